/*
 * Gives the blocking rectangles their collision outline and pass rules, and hands every volume
 * kind to the script system and the prototype list. An outline is built by writing a 2D shape node
 * record and reading it back. It then becomes the volume's model under the engine's root, placed
 * where the volume stands, and the volume's width, length and radius are recomputed from its
 * corners. The script interfaces are defined class by class, each naming its base, so the chain
 * runs from CActor down to the trigger and blocking kinds.
 */
#include "actors/Volumes.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "actors/Shape2DNode.h"
#include "actors/Stream.h"
#include "core/ByteStream.h"
#include "core/Check.h"
#include "game/ObjectTransform.h"
#include "game/Prototypes.h"
#include "ossel/InterfaceDefinition.h"
#include "ossel/RegisterClasses.h"
#include "scene/EngInterface.h"
#include "scene/Engine3D.h"
#include "scene/NodeLoader.h"
#include "game/JoiningMembers.h"

namespace {

// The rectangle's outline node, read back from its own record so that it is built exactly as a model's
// shape node is (outline, polygons, radius). The layer name only matters until the caller sets the mask.
CShape2DNode* NewRectangleOutline(float width, float length) {
    // Half sizes give corners centred on the origin, with width along x and length along y: width
    // 100 and length 200 put them at (±50, ±100).
    const float w = width / 2.0f;
    const float l = length / 2.0f;
    CShape2DNode source;
    source.name = "shape2D";
    source.vertices = {{w, l}, {w, -l}, {-w, l}, {-w, -l}};
    // Triangles 0-2-1 and 1-2-3 share the diagonal from corner 1 to corner 2 and together cover
    // the rectangle.
    source.faces = {TShapeFace{0, 2, 1}, TShapeFace{1, 2, 3}};
    source.layerName = "highland";
    source.dataChunks.push_back(TDataChunk{1, 0, {}});  // the compact payload form
    CByteWriter out;
    // A failed save or load gives no outline, which CreateCollision reports and treats as blocking
    // nothing.
    if (!SaveNodeRecord(&source, out, {})) return nullptr;
    const std::vector<std::uint8_t> bytes = out.Take();
    CByteReader reader(bytes.data(), bytes.size());
    CSceneNode* node = nullptr;
    if (LoadNodeRecord(&node, reader) < 0 || !node) return nullptr;
    auto* shape = dynamic_cast<CShape2DNode*>(node);
    // A loaded node of any other kind is freed at once, and the null cast result is returned.
    if (!shape) DeleteSubtreeNow(node);
    return shape;
}

}  // namespace

// A plain volume stays disabled until a script enables it; only rectangles start enabled.
CVolume::CVolume(const std::string& scriptName) : CActor(scriptName) {
    staticActor = 1;
    destroyable = false;
}

// The default rectangle is 100 across by 200 along its heading, and enabled.
CRectangleVolume::CRectangleVolume(const std::string& scriptName) : CVolume(scriptName) {
    width = 100.0f;
    length = 200.0f;
    enabled = true;
}

// heightLayer later becomes the outline's layer mask in CreateCollision.
CBlockVolume::CBlockVolume(const std::string& scriptName) : CRectVolumeWithCollision(scriptName) {
    heightLayer = 7;
    // A wall never acts by itself: no tick and no timers.
    tickable = false;
}

void CRectVolumeWithCollision::CreateCollision() {
    // The earlier outline is this volume's model: it goes with it, so that a rebuilt volume never leaves
    // a stray outline under the root.
    shapeNodes.clear();
    DeleteModel();
    CShape2DNode* shape = NewRectangleOutline(width, length);
    // Sizes that are not finite make no outline: the volume then blocks nothing, as before its first build.
    if (!(SOFT_CHECK_SITE(REPORT_TRIVIAL, shape != nullptr, "shape", "volume")
          << "CreateCollision: no outline for " << name << " of width " << width << " and length " << length)
             .Ok())
        return;
    // The outline is both the volume's only shape node and its model; the cleared list and
    // DeleteModel above keep it that way on a rebuild.
    shapeNodes.push_back(shape);
    model = shape;
    // Set again with the volume's own values, now that the outline is its model.
    SetPosition(position.x, position.y);
    SetRotation(rotation);
    // Without an engine or a root, the outline is still the model but hangs under no scene node.
    if (ei.eng && ei.eng->root) ei.eng->root->AddChild(shape);
    // The outline stands where the volume stands from now on, not only after the game's next sync.
    SyncObjectTransform(this, false);
    // The mask is set after the transform sync and before the engine update, from the layer the
    // kind chose: 7 for a blocking volume, 0 for the AI one.
    shape->layerMask = static_cast<std::int32_t>(heightLayer);
    if (ei.eng) ei.eng->UpdateNode(shape, false, false);

    // Starting from the widest possible bounds lets the first corner set them.
    float minX = std::numeric_limits<float>::max(), minY = minX;
    float maxX = -minX, maxY = -minX;
    for (const D3DXVECTOR2& v : shape->vertices) {
        minX = std::min(minX, v.x);
        maxX = std::max(maxX, v.x);
        minY = std::min(minY, v.y);
        maxY = std::max(maxY, v.y);
    }
    // With the corners as built for 100 by 200, width and length stay 100 and 200, the centre
    // offsets are 0, and radius is sqrt(50² + 100²) ≈ 111.8, the half diagonal. A negative width
    // gives the same corners, so it comes back positive.
    width = maxX - minX;
    length = maxY - minY;
    centerOffsetX = (minX + maxX) / 2.0f;
    centerOffsetY = (minY + maxY) / 2.0f;
    radius = std::sqrt(width * width / 4.0f + length * length / 4.0f);
}

// Unlike a trigger's list, this one holds no reference and has no registration to drop.
void CBlockVolume::AddIgnoredActor(CActor* actor) {
    if (actor && std::find(ignoredActors.begin(), ignoredActors.end(), actor->serial) == ignoredActors.end())
        ignoredActors.push_back(actor->serial);
}

void CBlockVolume::RemoveIgnoredActor(CActor* actor) {
    if (!actor) return;
    // The add above keeps serials unique, so erasing the first match clears the actor entirely.
    const auto found = std::find(ignoredActors.begin(), ignoredActors.end(), actor->serial);
    if (found != ignoredActors.end()) ignoredActors.erase(found);
}

bool CBlockVolume::Blocks(const CActor& actor) const {
    // The rules run in order: a disabled volume or a non-unit never blocks, then each allow flag
    // may let the actor through, and the ignored list is checked last.
    if (!enabled || !actor.isUnit) return false;
    const std::string& gameClass = actor.gameClassName;
    if (allowPlayer && actor.IsGameClass("player")) return false;
    if (allowSquadShips && gameClass.starts_with("squadron")) return false;
    // A class containing "squadron" anywhere but at the start, such as "enemysquadron", counts
    // neither as a squad ship nor as an AI ship, so neither flag lets it through.
    if (allowAIShips && gameClass.find("squadron") == std::string::npos && !actor.IsGameClass("player")) return false;
    return std::find(ignoredActors.begin(), ignoredActors.end(), actor.serial) == ignoredActors.end();
}

// Scripts get the enabled flag and the Enable and Disable methods here; the kinds below reach them
// through the base class links.
void CVolume::DefineScriptInterface() {
    ossel::CInterfaceDefinition<CVolume> def;
    def.Property("enabled", &CVolume::enabled, "ci je volume enablovany");
    JoiningMethod(def, "Enable", &CVolume::Enable, "no hadaj");
    def.Method("Disable", &CVolume::Disable, "");
    def.WriteDocXml(ossel::CClassStatics<CVolume>::documentation);
    ossel::SetBaseClassIndex(ossel::ClassIndexOf<CVolume>(), ossel::ClassIndexOf<CActor>());
}
// A rectangle adds no script members; it only takes its place under CVolume.
void CRectangleVolume::DefineScriptInterface() {
    ossel::SetBaseClassIndex(ossel::ClassIndexOf<CRectangleVolume>(), ossel::ClassIndexOf<CVolume>());
}
void CTriggerRect::DefineScriptInterface() {
    using T = CTriggerRect;
    ossel::CInterfaceDefinition<T> def;
    def.Property("checkProjectiles", &T::checkProjectiles, "ci ma trigger kontrolovat aj projektily");
    def.Property("playerOnly", &T::playerOnly, "ci reaguje len na hraca. defaultne TRUE");
    JoiningMethod(def, "Enable", &T::Enable,
                  "enabluje trigger s tym ze checkne ci je v nom niekto, ak hej tak zavola touch");
    def.Method("Disable", &T::Disable,
               "disabluje trigger s tym ze checkne ci je v nom niekto, ak hej tak zavola untouch");
    def.Method("AddIgnoredActor", &T::AddIgnoredActor, "");
    def.WriteDocXml(ossel::CClassStatics<T>::documentation);
    ossel::SetBaseClassIndex(ossel::ClassIndexOf<CTriggerRect>(), ossel::ClassIndexOf<CRectangleVolume>());
}
// radius here is the actor's own radius, which sizes the round trigger.
void CTrigger::DefineScriptInterface() {
    ossel::CInterfaceDefinition<CTrigger> def;
    def.Property("radius", &CTrigger::radius, "radius of trigger");
    def.WriteDocXml(ossel::CClassStatics<CTrigger>::documentation);
    ossel::SetBaseClassIndex(ossel::ClassIndexOf<CTrigger>(), ossel::ClassIndexOf<CTriggerRect>());
}
void CRectVolumeWithCollision::DefineScriptInterface() {
    ossel::SetBaseClassIndex(ossel::ClassIndexOf<CRectVolumeWithCollision>(), ossel::ClassIndexOf<CRectangleVolume>());
}
// CreateCollision is exposed so that scripts rebuild the outline once they have set its sizes.
void CBlockVolume::DefineScriptInterface() {
    using B = CBlockVolume;
    ossel::CInterfaceDefinition<B> def;
    def.Method("AddIgnoredActor", &B::AddIgnoredActor, "");
    def.Method("RemoveIgnoredActor", &B::RemoveIgnoredActor, "");
    def.Method("CreateCollision", &B::CreateCollision, "run this function when rotation, width and lenght are set");
    def.Property("allowPlayer", &B::allowPlayer, "can player pass?");
    def.Property("allowProjectiles", &B::allowProjectiles, "can projectiles pass?");
    def.Property("allowSquadShips", &B::allowSquadShips, "can squadships pass?");
    def.Property("allowAIShips", &B::allowAIShips, "if checked, all ships except player and squads");
    def.WriteDocXml(ossel::CClassStatics<B>::documentation);
    ossel::SetBaseClassIndex(ossel::ClassIndexOf<CBlockVolume>(), ossel::ClassIndexOf<CRectVolumeWithCollision>());
}
// The AI volume sits beside CBlockVolume, not under it, so scripts see none of the pass rules on
// it.
void CAIBlockVolume::DefineScriptInterface() {
    ossel::SetBaseClassIndex(ossel::ClassIndexOf<CAIBlockVolume>(), ossel::ClassIndexOf<CRectVolumeWithCollision>());
}

void ProvideVolumeScriptClasses() {
    ossel::ProvideScriptClass<CVolume>("CVolume");
    ossel::ProvideScriptClass<CRectangleVolume>("CRectangleVolume");
    ossel::ProvideScriptClass<CTriggerRect>("CTriggerRect");
    ossel::ProvideScriptClass<CTrigger>("CTrigger");
    ossel::ProvideScriptClass<CVortex>("CVortex");
    ossel::ProvideScriptClass<CStream>("CStream");
    ossel::ProvideScriptClass<CRectVolumeWithCollision>("CRectVolumeWithCollision");
    ossel::ProvideScriptClass<CBlockVolume>("CBlockVolume");
    ossel::ProvideScriptClass<CAIBlockVolume>("CAIBlockVolume");
}

// Only these seven kinds get prototypes, each made with an empty script name; CVolume and
// CRectVolumeWithCollision get none.
void RegisterVolumePrototypes() {
    RegisterPrototype(EPrototypeKind::Actor, "CRectangleVolume", new CRectangleVolume(""));
    RegisterPrototype(EPrototypeKind::Actor, "CTrigger", new CTrigger(""));
    RegisterPrototype(EPrototypeKind::Actor, "CTriggerRect", new CTriggerRect(""));
    RegisterPrototype(EPrototypeKind::Actor, "CVortex", new CVortex(""));
    RegisterPrototype(EPrototypeKind::Actor, "CStream", new CStream(""));
    RegisterPrototype(EPrototypeKind::Actor, "CBlockVolume", new CBlockVolume(""));
    RegisterPrototype(EPrototypeKind::Actor, "CAIBlockVolume", new CAIBlockVolume(""));
}
