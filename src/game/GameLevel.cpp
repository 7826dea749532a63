// The level model (the mission's scene file under the world root), comics pages and level animations,
// and the rebuild of the AI path graph.

#include "actors/PathGraph.h"
#include "app/App.h"
#include "core/Check.h"
#include "core/StringUtils.h"
#include "game/ComixMeshNode.h"
#include "game/Game.h"
#include "scene/AnimNode.h"
#include "scene/EngInterface.h"
#include "scene/Engine3D.h"
#include "scene/MeshNode.h"
#include "scene/NodeLoader.h"
#include "scene/SceneFile.h"
#include "scene/SceneNode.h"

namespace {

// ".zlm" is appended unless the name already ends with it in any letter case.
std::string LevelFileName(const std::string& name) {
    if (name.size() < 4 || StrICmp(std::string_view(name).substr(name.size() - 4), ".zlm") != 0) return name + ".zlm";
    return name;
}

// The scene file's root, made ready to draw under `parent` (when there is one); null for a missing or
// corrupt file, which the loader reports.
CSceneNode* LoadSceneUnder(const std::string& fileName, CSceneNode* parent) {
    CSceneNode* node = nullptr;
    LoadNodeFile(&node, LevelFileName(fileName), false, 0);
    if (!node) return nullptr;
    if (parent) parent->AddChild(node);
    node->CreateTree();
    if (ei.eng) ei.eng->UpdateNode(node, true, false);
    return node;
}

}  // namespace

void CGame::LoadLevel(const std::string& fileName) {
    if (level) {
        level->Detach();
        level->DeleteTree();
        level = nullptr;
    }
    level = LoadSceneUnder(fileName, ei.eng ? ei.eng->root : nullptr);
}

void CGame::LoadComix(const std::string& fileName) {
    // The plain prototype comes back on every way out, a throw included, so no later load makes
    // comics meshes by accident.
    struct TPlainMeshPrototype {
        ~TPlainMeshPrototype() { SetNodePrototype(NODE_MESH, new CMeshNode()); }
    } restore;
    SetNodePrototype(NODE_MESH, new CComixMeshNode());
    LoadLevel(fileName);
}

void CGame::AddLevelModel(const std::string& fileName) {
    if (!SOFT_CHECK_SITE(REPORT_TRIVIAL, level != nullptr, "level", "game", 2868).Ok()) return;
    LoadSceneUnder(fileName, level);
}

void CGame::LoadLevelAnimation(const std::string& name, float duration) {
    LoadLevelAnimationWithOffset(name, duration, 0.0f);
}

void CGame::LoadLevelAnimationWithOffset(const std::string& name, float duration, float start) {
    if (!level || !gApp) return;
    CAnimNode* animation = gApp->FindAnimation(name);
    if (!animation) return;
    PlayAnimationTree(level, animation, false, start, 0.0, duration);
}

void CGame::CalculatePaths() {
    delete pathGraph;
    pathGraph = nullptr;
    pathGraph = new CPathGraph();
}
