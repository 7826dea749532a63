/*
 * Links a building actor to the island that has its own name, and gives scripts a counted
 * "targetIsland" property. The tick finds the island once, copies the island's height layer and
 * attackability, and passes the building's team to the island. After that it mirrors the island's
 * life status until the island dies. Every change of the link goes through SetTargetIsland, in the
 * property, the tick and the destructor alike, so each reference taken on an island is given back
 * exactly once.
 */
#include "actors/BuildingTarget.h"

#include "actors/Island.h"
#include "actors/KeepAlive.h"
#include "game/Game.h"
#include "game/Prototypes.h"
#include "ossel/Exceptions.h"
#include "ossel/HostCalls.h"
#include "ossel/InterfaceDefinition.h"
#include "ossel/RegisterClasses.h"
#include "game/JoiningMembers.h"

using namespace ossel;

namespace {

// The island a building belongs to. A write goes through SetTargetIsland, so the building's later release
// always gives back a reference it took.
class CTargetIslandProperty : public interface_property {
public:
    CTargetIslandProperty() : interface_property("targetIsland", CClassStatics<CIsland>::type) {}

    intptr_t Get(CVirtualMachine* vm, CObjectInterface* object) const override {
        // Reads the field directly; no reference is taken for the script's copy.
        return detail::ResultConv<CIsland*>::To(vm, Owner(object)->targetIsland);
    }
    void Set(CObjectInterface* object, intptr_t value) const override {
        Owner(object)->SetTargetIsland(detail::ArgConv<CIsland*>::From(value, GetName(), 0));
    }

private:
    // dynamic_cast gives null for any object that is not a building target, and the property then
    // throws a script runtime error instead of writing through a wrong type.
    static CBuildingTarget* Owner(CObjectInterface* object) {
        auto* building = dynamic_cast<CBuildingTarget*>(object);
        if (!building) throw CScriptRuntimeError("property of CBuildingTarget used on another object", "");
        return building;
    }
};

}  // namespace

CBuildingTarget::CBuildingTarget(const std::string& scriptName) : CActor(scriptName) {
    radius = 0.0f;
    visibleOnRadar = 0;
    destroyable = false;
}

// Gives back the island reference taken when the link was made.
CBuildingTarget::~CBuildingTarget() { SetTargetIsland(nullptr); }

void RegisterBuildingTargetPrototype() {
    RegisterPrototype(EPrototypeKind::Actor, "CBuildingTarget", new CBuildingTarget(""));
}

void CBuildingTarget::SetTargetIsland(CIsland* island) {
    if (RefusedWhenDestroying(island, "targetIsland")) return;
    // The new island gets its reference before the old one loses its own, so setting the same
    // island again never lets its count reach zero in between.
    if (island) island->AddRef();
    CIsland* old = targetIsland;
    targetIsland = island;
    if (old) old->Release();
}

CVector* CBuildingTarget::GetAttackedPoint() {
    return targetIsland ? targetIsland->GetAttackedPoint() : CActor::GetAttackedPoint();
}

void CBuildingTarget::Tick(float /*dt*/) {
    // The hold spans the whole tick, across SetDead and the island's release.
    CKeepAlive hold(this);
    if (!targetIsland && gGame) {
        if (CIsland* island = gGame->GetIsland(name)) {
            SetTargetIsland(island);
            // These are copied only once, when the link is made; later changes on the island are
            // not followed.
            heightLayer = island->heightLayer;
            attackable = island->attackable;
            island->teamID = teamID;
        }
    }
    if (!targetIsland) return;
    if (targetIsland->lifeStatus == 2) {
        // Dead with its island, and removed by the game as every dead actor is; the next tick looks for an
        // island of the name again.
        SetDead();
        SetTargetIsland(nullptr);
        return;
    }
    // Each tick the building takes the linked island's status as its own.
    lifeStatus = targetIsland->lifeStatus;
}

void CBuildingTarget::DebugRender() {
    if (gGame && gGame->showActorBounds != 0) CallScriptFunction(script, "DebugRender", NoArgs, true);
}

void CBuildingTarget::DefineScriptInterface() {
    using B = CBuildingTarget;
    CInterfaceDefinition<B> def;
    def.AddProperty(RefusingGone(new CTargetIslandProperty()), "ostrov, ku ktoremu budova patri");
    def.WriteDocXml(CClassStatics<B>::documentation);
    // Registers CActor as the base class, so scripts also see the building's actor members.
    SetBaseClassIndex(ClassIndexOf<B>(), ClassIndexOf<CActor>());
}
