#pragma once

// The game world of the actor model, tick and physics suites: an application whose models the tests build
// from shape-node records (so that the shapes carry real outlines), a game whose script records the
// events it receives, and actors the test holds.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "actors/Actor.h"
#include "actors/Shape2DNode.h"
#include "app/App.h"
#include "core/ByteStream.h"
#include "game/GameWorldFixture.h"
#include "scene/NodeLoader.h"
#include "scene/ObjectNode.h"
#include "writers/ShapeNodeWriter.h"

namespace actortest {

using skerrow::writers::ShapeMesh;

// An axis-aligned rectangle of w × h around (cx, cy), as two counter-clockwise triangles.
inline ShapeMesh Rectangle(float w, float h, float cx = 0.0f, float cy = 0.0f) {
    const float x0 = cx - w / 2, x1 = cx + w / 2, y0 = cy - h / 2, y1 = cy + h / 2;
    return {{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, {{0, 1, 2}, {0, 2, 3}}};
}

// The game script records what reaches it: the actor of "OnDeathAnimationFinished" in `seen`.
inline const char* kActorGameScript =
    "CApp app;\n"
    "int destroyed = 0;\n"
    "int inits = 0;\n"
    "string seen = \"\";\n"
    "int inside = -1;\n"
    "float number = 0.0;\n"
    "float vx = 1.0;\n"
    "CVector got;\n"
    "void OnDeathAnimationFinished(CActor a) { seen = seen + \"game:\" + a.name; }\n";

class ActorWorld : public gametest::GameWorld {
protected:
    void SetUp() override {
        GameWorld::SetUp();
        RegisterShape2DNodes();
        previousApp = gApp;
        gApp = &app;
        if (gameScript->FindGlobal("app")) gameScript->SetGlobalObject("app", &app);
    }
    void TearDown() override {
        for (CActor* actor : game->physicsActors) actor->Release();
        game->physicsActors.clear();
        // The moved list holds references too.
        game->TearDownMission();
        for (CActor* actor : held) actor->Release();
        held.clear();
        game.reset();
        for (auto& [key, mesh] : app.objectMeshes) mesh->DeleteTree();
        app.objectMeshes.clear();
        gApp = previousApp;
        ei.gameTime = 0;
        GameWorld::TearDown();
    }
    std::string GameScriptSource() const override { return kActorGameScript; }

    // A shape node loaded from its record, so that its outline and polygons are built as a model's are.
    static CShape2DNode* NewShape(const ShapeMesh& mesh, std::int32_t layerMask, const std::string& name = "shape2D") {
        const std::vector<std::uint8_t> bytes =
            skerrow::writers::NodeRecordBytes(skerrow::writers::ShapeNodeCompact(name, mesh, "ship"));
        CByteReader reader(bytes.data(), bytes.size());
        CSceneNode* node = nullptr;
        LoadNodeRecord(&node, reader);
        auto* shape = dynamic_cast<CShape2DNode*>(node);
        EXPECT_NE(shape, nullptr);
        if (shape) shape->layerMask = layerMask;
        return shape;
    }

    // Stores a model the application hands out (a copy each time) under the name.
    CObjectNode* AddModel(const std::string& modelName, std::vector<CSceneNode*> children = {}) {
        auto* root = new CObjectNode();
        root->name = modelName + "_root";
        for (CSceneNode* child : children) root->AddChild(child);
        app.objectMeshes[modelName + "_root"] = root;
        return root;
    }

    static CSceneNode* Named(const std::string& nodeName, std::vector<CSceneNode*> children = {}) {
        auto* node = new CSceneNode();
        node->name = nodeName;
        for (CSceneNode* child : children) node->AddChild(child);
        return node;
    }

    // A native actor (no script) that the test holds.
    template <class Kind = CActor>
    Kind* Hold(Kind* actor) {
        actor->AddRef();
        held.push_back(actor);
        return actor;
    }
    CActor* NewActor() { return Hold(new CActor("")); }

    // An actor of a class script (listed in the game, which holds it).
    CActor* ScriptedActor(const std::string& gameClass, const std::string& body,
                          const std::string& nativeClass = "CActor") {
        AddClassScript("_" + gameClass + ".sc", "string GetCPPClassName() { return \"" + nativeClass +
                                                    "\"; }\nstring GetGameClassName() { return \"" + gameClass +
                                                    "\"; }\nCActor this;\n" + body);
        CActor* actor = game->CreateActor(gameClass);
        EXPECT_NE(actor, nullptr);
        return actor;
    }

    CApp app;
    CApp* previousApp = nullptr;
    std::vector<CActor*> held;
};

}  // namespace actortest
