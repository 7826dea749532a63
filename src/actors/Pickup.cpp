/*
 * Runs a pickup's tick and exposes it to scripts. The controller ticks first. A lifetime countdown
 * follows, which advances only while the first player is in control, blinks the model in its last
 * seconds and removes the pickup once time runs out. The class script's "Tick", steering, drift
 * and the scene node update come next. Each player slot within reach is then offered the pickup
 * through the script's "PickedUpByPlayer", and the offers stop as soon as the pickup is removed.
 */
#include "actors/Pickup.h"

#include <cmath>

#include "actors/EventArgs.h"
#include "actors/GameObjects.h"
#include "actors/KeepAlive.h"
#include "actors/Player.h"
#include "game/Game.h"
#include "game/Prototypes.h"
#include "ossel/HostCalls.h"
#include "ossel/InterfaceDefinition.h"
#include "ossel/RegisterClasses.h"
#include "ossel/VirtualMachine.h"
#include "scene/EngInterface.h"
#include "scene/Engine3D.h"

namespace {

// Blinking starts this long before the end, and turns fast for the last seconds.
constexpr float kBlinkStart = 7.5f;
// Blinking runs slowly while 3 <= timeToDeath < 7.5 and fast below 3. Above 7.5 the blink timer
// still counts down, so the first slow blink fires on the first tick below 7.5.
constexpr float kFastBlinkStart = 3.0f;
// Each blink flips visibility once, so a full on-off cycle takes two intervals, about 0.66 s slow
// and 0.3 s fast.
constexpr float kSlowBlinkInterval = 0.33f;
constexpr float kFastBlinkInterval = 0.15f;

}  // namespace

// Layer bit 2 is tested against each player's heightLayer when the pickup is offered, so only
// players sharing that bit can collect it.
CPickup::CPickup(const std::string& scriptName) : CActor(scriptName) {
    heightLayer = 2;
    destroyable = false;
}

// The state is read fresh on every tick, so a countdown pauses while the first player's controller
// is disabled and resumes when it is enabled again.
bool CPickup::FirstPlayerInControl() {
    if (!gGame) return false;
    const CActor* first = gGame->players[0];
    // A player without a controller has no control either: its pickups wait as for a disabled one.
    return first && first->controller && first->controller->enabled;
}

// Resetting the timer to the interval sets how long the new visibility state lasts.
void CPickup::Blink(float interval) {
    blinkTimer = interval;
    modelShown = !modelShown;
    SetModelVisibility(modelShown);
}

void CPickup::Tick(float dt) {
    // The pickup is held for the whole tick, because the steps below call Remove and scripts and
    // then still read its fields.
    CKeepAlive hold(this);
    if (controller) {
        // The controller is copied and held, so the tick finishes on that controller even if its
        // Tick replaces the field.
        CController* ticked = controller;
        CKeepAlive holdController(ticked);
        ticked->Tick(dt);
    }

    // Example: with timeToDeath 8 and dt 1 it drops to 7 and blinkTimer goes negative, so
    // Blink(0.33) runs. Later, at 2.9, the fast branch applies.
    if (timeToDeath != -1.0f && FirstPlayerInControl()) {
        timeToDeath -= dt;
        blinkTimer -= dt;
        if (timeToDeath >= kFastBlinkStart && timeToDeath < kBlinkStart && blinkTimer <= 0.0f)
            Blink(kSlowBlinkInterval);
        else if (timeToDeath < kFastBlinkStart && blinkTimer <= 0.0f)
            Blink(kFastBlinkInterval);
        // Remove does not end this tick; the script's Tick and the movement still run once, and
        // the offer loop then sees lifeStatus 2.
        if (timeToDeath < 0.0f) Remove();
    }

    ossel::CallScriptFunction(script, "Tick", ossel::NoArgs, true);

    UpdateMovement(dt);
    MoveKinematic(dt);
    if (model && ei.eng) ei.eng->UpdateNode(model, true, false);

    if (!pickable || !gGame) return;
    for (CActor* slot : gGame->players) {
        // Removed, by its lifetime or by an earlier player: nobody else gets it.
        if (lifeStatus == 2) return;
        // A health that is not a number also fails !(health > 0), so such a slot is skipped like a
        // dead one.
        if (!slot || (slot->heightLayer & heightLayer) == 0 || !(slot->health > 0.0f)) continue;
        const float dx = slot->position.x - position.x;
        const float dy = slot->position.y - position.y;
        // Example: with radius 10 a player is offered the pickup at a distance under 56. A
        // distance of exactly 56 does not qualify.
        if (!(std::sqrt(dx * dx + dy * dy) < radius + kPickupReach)) continue;
        CKeepAlive holdPlayer(slot);
        // A slot may hold another kind of actor (a script's SetPlayer takes any): it goes as an actor.
        if (CPlayer* player = AsPlayer(slot))
            ossel::CallScriptFunction(script, "PickedUpByPlayer",
                                      ossel::CArgsImpl1<CPlayer*>(ossel::GetVirtualMachine(), player), true);
        else
            ossel::CallScriptFunction(script, "PickedUpByPlayer", MakeActorArgs(slot), true);
    }
}

// Only timeToDeath and pickable are added to scripts; CActor is named as the base class, so
// scripts also reach an actor's members.
void CPickup::DefineScriptInterface() {
    ossel::CInterfaceDefinition<CPickup> def;
    def.Property("timeToDeath", &CPickup::timeToDeath, "kolko casu zivota mu ostava - skratka za kolko to ma");
    def.Property("pickable", &CPickup::pickable, "Ci je dana vec zobratelna. Pre specialne pripady.");
    def.WriteDocXml(ossel::CClassStatics<CPickup>::documentation);
    ossel::SetBaseClassIndex(ossel::ClassIndexOf<CPickup>(), ossel::ClassIndexOf<CActor>());
}

void ProvidePickupScriptClass() { ossel::ProvideScriptClass<CPickup>("CPickup"); }

// The registered prototype has an empty script name.
void RegisterPickupPrototype() { RegisterPrototype(EPrototypeKind::Actor, "CPickup", new CPickup("")); }
