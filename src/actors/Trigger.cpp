// The triggers' records of the actors touching them, their evaluation and their events.

#include <algorithm>
#include <cmath>

#include "actors/EventArgs.h"
#include "actors/KeepAlive.h"
#include "actors/Volumes.h"
#include "game/Game.h"
#include "ossel/HostCalls.h"
#include "ossel/VirtualMachine.h"

CTriggerRect::CTriggerRect(const std::string& scriptName) : CRectangleVolume(scriptName) { heightLayer = 6; }

CTriggerRect::~CTriggerRect() {
    // Taken out of the members first: a release may run scripts that look at the trigger.
    TActorSet inside;
    inside.swap(touched);
    TActorSet registered;
    registered.swap(touchers);
    for (CActor* actor : inside) actor->Release();
    for (CActor* actor : registered) actor->Release();
}

void CTriggerRect::Release() {
    if (destroying_ || reportingRelease_ || refCount != 1) {
        CRectangleVolume::Release();
        return;
    }
    // The last reference. The events need the whole trigger, so they come before the base's release,
    // under a reference of our own: a script that takes the trigger and lets it go again meanwhile only
    // moves the count.
    reportingRelease_ = true;
    ++refCount;
    TActorSet inside;
    inside.swap(touched);
    for (CActor* actor : inside) {
        RaiseTouchEvent("ActorUnTouched", actor);
        actor->Release();
    }
    TActorSet registered;
    registered.swap(touchers);
    for (CActor* actor : registered) actor->Release();
    --refCount;
    reportingRelease_ = false;
    // A script may have kept the trigger; then this is not the last reference any more.
    CRectangleVolume::Release();
}

bool CTriggerRect::IsActorInside(CActor* actor) {
    const float c = std::cos(rotation);
    const float s = std::sin(rotation);
    const float halfL = length / 2.0f;
    const float halfW = width / 2.0f;
    // From the front corner on the left of the heading, along the two sides that meet there.
    const float kx = position.x + c * halfL - s * halfW;
    const float ky = position.y + s * halfL + c * halfW;
    const float e1x = -c * length, e1y = -s * length;
    const float e2x = s * width, e2y = -c * width;
    const float dx = actor->position.x - kx;
    const float dy = actor->position.y - ky;
    const float along = dx * e1x + dy * e1y;
    const float across = dx * e2x + dy * e2y;
    return along >= 0.0f && along <= e1x * e1x + e1y * e1y && across >= 0.0f && across <= e2x * e2x + e2y * e2y;
}

bool CTrigger::IsActorInside(CActor* actor) {
    const float dx = actor->position.x - position.x;
    const float dy = actor->position.y - position.y;
    return std::sqrt(dx * dx + dy * dy) < radius;
}

void CTriggerRect::RegisterTouch(CActor* actor) {
    if (!actor || !enabled) return;
    if (playerOnly && !actor->IsGameClass("player")) return;
    if (std::find(ignoredActors.begin(), ignoredActors.end(), actor->serial) != ignoredActors.end()) return;
    if (!IsActorInside(actor)) return;
    if (touchers.insert(actor).second) actor->AddRef();
}

void CTriggerRect::AddIgnoredActor(CActor* actor) {
    if (!actor) return;
    if (std::find(ignoredActors.begin(), ignoredActors.end(), actor->serial) == ignoredActors.end())
        ignoredActors.push_back(actor->serial);
    const auto found = touchers.find(actor);
    if (found != touchers.end() && *found == actor) {
        touchers.erase(found);
        actor->Release();
    }
}

void CTriggerRect::RaiseTouchEvent(const char* event, CActor* actor) {
    CKeepAlive holdActor(actor);
    ossel::CallScriptFunction(script, event, MakeActorArgs(actor), true);
    if (!gGame || !gGame->GetMissionScript()) return;
    // The mission sees every trigger as CTrigger, whatever its kind; the slot holds the object's own
    // interface, so no cast to a kind the object is not.
    ossel::CArgsImpl2<CTrigger*, CActor*> args(ossel::GetVirtualMachine(), nullptr, actor);
    args.values[0] = ossel::PtrToSlot(static_cast<ossel::CObjectInterface*>(this));
    ossel::CallScriptFunction(gGame->GetMissionScript(), event, args, true);
}

void CTriggerRect::Tick(float /*dt*/) {
    if (!gGame || !gGame->physicsStepped) return;
    CKeepAlive hold(this);
    ossel::CallScriptFunction(script, "Tick", ossel::NoArgs, true);

    // The sets change hands before any event: registrations that the events cause go to the next round.
    TActorSet before;
    before.swap(touched);
    touched.swap(touchers);
    const TActorSet& now = touched;
    std::vector<std::pair<const char*, CActor*>> events;
    auto a = now.begin();
    auto b = before.begin();
    const TActorBySerial less;
    while (a != now.end() || b != before.end()) {
        if (b == before.end() || (a != now.end() && less(*a, *b))) {
            events.emplace_back("ActorTouched", *a++);
        } else if (a == now.end() || less(*b, *a)) {
            events.emplace_back("ActorUnTouched", *b++);
        } else {
            ++a;
            ++b;
        }
    }
    // The events run after the walk: a script may change the sets (AddIgnoredActor) while they run.
    for (const auto& [event, actor] : events) RaiseTouchEvent(event, actor);
    for (CActor* actor : before) actor->Release();
}
