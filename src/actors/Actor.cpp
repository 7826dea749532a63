#include "actors/Actor.h"

#include <algorithm>

#include <ode/ode.h>

#include "actors/ActorLink.h"
#include "actors/EventArgs.h"
#include "actors/GameObjects.h"
#include "actors/KeepAlive.h"
#include "core/Check.h"
#include "game/Game.h"
#include "game/Prototypes.h"
#include "ossel/HostCalls.h"
#include "ossel/Script.h"
#include "ossel/StringObject.h"
#include "ossel/VirtualMachine.h"
#include "scene/SceneNode.h"

namespace {

std::uint32_t gCollisionCounter = 0;

template <class List, class T>
void EraseFirst(List& list, T* item) {
    auto it = std::find(list.begin(), list.end(), item);
    if (it != list.end()) list.erase(it);
}

template <class T>
void EraseAll(std::vector<T*>& list, T* item) {
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

}  // namespace

std::uint32_t CActor::LastCollisionID() { return gCollisionCounter; }

CActor::CActor(const std::string& scriptName)
    : CLocatedNamedObject(scriptName), collisionID(++gCollisionCounter), attackedPoint(&ownAttackedPoint_) {
    radius = 50.0f;
    maximumSpeed = 60.0f;
    speed = 0.0f;
    rotation = 0.0f;
    lifeStatus = 0;
    heightLayer = 6;
    destroyable = true;
    tickable = true;
    spawnTime = gGame ? gGame->time : 0.0f;
}

CActor::~CActor() {
    // Deleted outright as well as by its last release: scripts that run from here on (a modifier's
    // "OnDetach", a weapon's "OnUnset") find it dying and cannot list it again.
    destroying_ = true;
    CActorLink::ActorGone(this);
    // Out of the list before their references go: a last release runs a script.
    KillAllScriptTimers(timers);
    // The game's plain lists hold no reference; none may keep naming a freed actor. The removal of the dead
    // walks its list by index while releasing, so there the entry only becomes null.
    if (gGame) {
        for (auto* list : {&gGame->tickableActors, &gGame->destroyableActors, &gGame->neutralActors, &gGame->allyActors,
                           &gGame->allyProjectiles, &gGame->enemyActors, &gGame->enemyProjectiles})
            EraseAll(*list, this);
        std::replace(gGame->deadActors.begin(), gGame->deadActors.end(), static_cast<CActor*>(this),
                     static_cast<CActor*>(nullptr));
        if (gGame->terrainActor == this) gGame->terrainActor = nullptr;
    }
    if (odeBody) {
        dBodyDestroy(odeBody);
        odeBody = nullptr;
    }
    DetachAllAttachments();
    // Held by its own attachment, an attached actor goes only when deleted outright: its parent must not
    // keep naming it.
    if (attachParent) EraseFirst(attachParent->attachments, static_cast<CActor*>(this));
    RemoveAllModifiersDeferringErrors();
    if (controller) {
        CController* old = controller;
        controller = nullptr;
        old->owner = nullptr;
        old->Release();
    }
    UnmountWeaponDeferringErrors(weapon);
    UnmountWeaponDeferringErrors(weaponSecondary);
}

CGameClass* CActor::CreateFromPrototype(const std::string& scriptName) {
    CActor* actor = NewOfKind(scriptName.empty() ? scriptFileName : scriptName);
    actor->FinishCreation();
    return actor;
}

bool CActor::CallInit() {
    const bool ran = CLocatedNamedObject::CallInit();
    initialised = true;
    return ran;
}

ossel::CScript* CActor::GetControllerScript() { return controller ? controller->GetScript() : nullptr; }

bool CActorSpawner::CallInit() {
    const bool ran = ossel::CallScriptFunction(script, "Init", ossel::NoArgs, true);
    initialised = true;
    return ran;
}

CActorWithInventory::CActorWithInventory(const std::string& scriptName)
    : CActor(scriptName), inventory(new CInventory(this)) {}

CActorWithInventory::~CActorWithInventory() {
    delete inventory;
    inventory = nullptr;
}

void CActor::DeleteByScript() {
    if (gGame && allActorsIndex >= 0 && static_cast<std::size_t>(allActorsIndex) < gGame->allActors.size() &&
        gGame->allActors[static_cast<std::size_t>(allActorsIndex)] == this) {
        SetDead();
        return;
    }
    CLocatedNamedObject::DeleteByScript();
}

void CActor::SetTickable(bool flag) {
    if (flag == tickable) return;
    if (RefusedWhenGone("SetTickable")) return;
    if (gGame) {
        auto& list = gGame->tickableActors;
        if (flag) {
            list.push_back(this);
        } else {
            auto it = std::find(list.begin(), list.end(), this);
            if ((SOFT_CHECK_SITE(REPORT_TRIVIAL, it != list.end(), "it!=gGame->tickableActors.end()", "actor")
                 << "Actor (name:" << name << ",gc:" << gameClassName
                 << ") was tickable, but not in the tickableActors array")
                    .Ok())
                list.erase(it);
        }
    }
    tickable = flag;
}

void CActor::SetDestroyable(bool flag) {
    if (flag == destroyable) return;
    if (flag && lifeStatus == 2) return;
    if (RefusedWhenGone("SetDestroyable")) return;
    if (gGame) {
        auto& list = gGame->destroyableActors;
        if (flag) {
            list.push_back(this);
        } else {
            auto it = std::find(list.begin(), list.end(), this);
            if ((SOFT_CHECK_SITE(REPORT_TRIVIAL, it != list.end(), "it!=gGame->destroyableActors.end()", "actor")
                 << "Actor (name:" << name << ",gc:" << gameClassName
                 << ") was destroyable, but not in the destroyableActors array")
                    .Ok())
                list.erase(it);
        }
    }
    destroyable = flag;
}

namespace {
// True when no script function runs, or the running one is "Init".
bool RunningInInit() {
    ossel::CVirtualMachine* vm = ossel::GetVirtualMachine();
    if (!vm) return true;
    const std::string& function = vm->FuncName();
    return function.empty() || function == "Init";
}
std::string RunningFunctionName() {
    ossel::CVirtualMachine* vm = ossel::GetVirtualMachine();
    return vm ? vm->FuncName() : std::string();
}
}  // namespace

void CActor::SetTickableInInit(bool flag) {
    (SOFT_CHECK_SITE(REPORT_CRITICAL, RunningInInit(), "funcName == \"Init\"", "actor")
     << "SetTickableInInit called from " << RunningFunctionName() << " in class " << gameClassName)
        .Verify();
    tickable = flag;
}

void CActor::SetDestroyableInInit(bool flag) {
    (SOFT_CHECK_SITE(REPORT_CRITICAL, RunningInInit(), "funcName == \"Init\"", "actor")
     << "SetDestroyableInInit called from " << RunningFunctionName() << " in class " << gameClassName)
        .Verify();
    destroyable = flag;
}

CActor* CActor::SetDead() {
    if (lifeStatus != 2) {
        // The removal of the dead would release it once more after it is freed.
        if (RefusedWhenGone("SetDead")) return nullptr;
        if (gGame) gGame->deadActors.push_back(this);
        lifeStatus = 2;
    }
    return nullptr;
}

CActor* CActor::Remove() { return SetDead(); }

void CActor::Revive() {
    // Revival holds only within the tick of the death. An actor that has left the game is past it: the removal
    // took it out, or is walking the list that held it (its "OnDestroy" runs from there), and an actor whose
    // end has begun is past it too. Either is left as it is, with nothing to report.
    if (Gone()) return;
    if (gGame) EraseFirst(gGame->deadActors, this);
    lifeStatus = 0;
}

void CActor::CreateTimer(int count, const intptr_t* values, ossel::CType* const* types) {
    // Its timers went first in the destructor: one made later would never fire nor be freed.
    if (RefusedWhenGone("CreateTimer")) return;
    (SOFT_CHECK_SITE(REPORT_TRIVIAL, tickable, "tickable", "actor", 467)
     << "Actor->CreateTimer called on actor which is not tickable. Actor name: " << name)
        .Verify();
    if (!(SOFT_CHECK_SITE(REPORT_TRIVIAL, count >= 2, "0", "actor", 471)
          << "CreateTimer - prilis malo parametrov, prvy parameter urci cas, druhy nazov funkcie ktora sa vola")
             .Ok())
        return;
    float delay = 0.0f;
    const bool numberFirst = types[0] == ossel::CTypes::Float || types[0] == ossel::CTypes::Integer;
    if (!(SOFT_CHECK_SITE(REPORT_TRIVIAL, numberFirst, "0", "actor", 485)
          << "CreateTimer - prvy parameter musi byt cislo ktore urci trvanie timeru")
             .Ok())
        return;
    delay = types[0] == ossel::CTypes::Float ? ossel::SlotToFloat(values[0])
                                             : static_cast<float>(ossel::SlotToInt(values[0]));
    if (!(SOFT_CHECK_SITE(REPORT_TRIVIAL, types[1] == ossel::CTypes::String, "0", "actor", 490)
          << "CreateTimer - druhy parameter musi byt nazov funkcie ktoru timer zavola")
             .Ok())
        return;
    CheckTimerRoom(timers, "actor " + name);
    CScriptTimer timer;
    if (!AppendTimerArguments(timer, count - 1, values + 1, types + 1, this)) return;
    timer.id = NextScriptTimerID();
    const double now = gGame ? gGame->GetGameTime() : 0.0;
    timer.dueTime = static_cast<float>(static_cast<double>(delay) + now);
    timers.Add(std::move(timer));
}

void CActor::CreateUniqueCollisionID() { collisionID = ++gCollisionCounter; }

void CActor::PlayAmbientAnimation() { SetModelAnimationCustom(modelName + "_Ambient.ani", -1.0f, 1.0f, true, 0.0f); }

void CActor::UnmountWeapon(CWeapon*& slot, EEventErrors errors) {
    // An "OnUnset" that mounts another weapon has that one unmounted in turn. A weapon whose "OnUnset" is
    // running gets no second one from a nested unmount, and a script that mounts again every time is cut
    // off after a few rounds, its last weapon released without its event. `slot` is one of the actor's own
    // members: an "OnUnset" may let go of the actor's last holder, so the actor is held to the end.
    const CKeepAlive keepSelf(this);
    for (int round = 0; slot; ++round) {
        CWeapon* old = slot;
        CKeepAlive hold(old);
        if (round < 4 && !old->unmounting) {
            old->unmounting = true;
            try {
                CallWeaponEvent(old, "OnUnset", errors);
            } catch (...) {
                old->unmounting = false;
                throw;
            }
            old->unmounting = false;
            // A nested mount already let this one go.
            if (slot != old) continue;
        }
        slot = nullptr;
        if (old->model) old->model->Detach();
        old->Release();
    }
}

void CActor::MountWeapon(CWeapon*& slot, const std::string& weaponName) {
    // The weapons' events may let go of the actor's last holder; the mounting goes on with the actor.
    const CKeepAlive keepSelf(this);
    lastWeaponName = weaponName;
    CWeapon* fresh = gGame ? gGame->CreateWeapon(weaponName) : nullptr;
    if (!fresh) {
        UnmountWeapon(slot, EEventErrors::ToCaller);
        return;
    }
    // Held from here on: the old weapon's "OnUnset" may run any script.
    fresh->AddRef();
    const float offset = slot ? slot->rotation : -rotation;
    fresh->owner = this;
    try {
        UnmountWeapon(slot, EEventErrors::ToCaller);
    } catch (...) {
        // The old weapon's failed "OnUnset" ends the mounting: the new one was never mounted.
        fresh->owner = nullptr;
        fresh->Release();
        throw;
    }
    slot = fresh;
    fresh->lastTimeFired = (gGame ? gGame->time : 0.0f) - fresh->fireDelay;
    CallWeaponEvent(fresh, "OnSet");
    // "OnSet" may have replaced or unmounted it; only a weapon still mounted is turned.
    if (slot == fresh) fresh->SetRotation(offset + rotation);
}

void CActor::SetWeapon(const std::string& weaponName) { MountWeapon(weapon, weaponName); }

void CActor::SetWeaponSecondary(const std::string& weaponName) { MountWeapon(weaponSecondary, weaponName); }

void CActor::UnmountWeaponDeferringErrors(CWeapon*& slot) {
    lastWeaponName.clear();
    UnmountWeapon(slot, EEventErrors::Deferred);
}

void CActor::SetController(CController* newController) {
    // A controller would hold the actor back (its targets, its scripts) while the actor holds it.
    if (newController && RefusedWhenGone("SetController")) return;
    if (RefusedWhenDestroying(newController, "SetController")) return;
    // The new one is referenced before the old one is given back, so setting the same one is safe.
    if (newController) {
        newController->AddRef();
        newController->owner = this;
    }
    CController* old = controller;
    controller = newController;
    if (old) {
        if (old != newController) old->owner = nullptr;
        old->Release();
    }
}

CAIController* CActor::GetAIController() {
    auto* ai = dynamic_cast<CAIController*>(controller);
    if (!ai) return nullptr;
    for (const char* kind : {"controllerAI", "controllerAIAngelCraft", "controllerAIFixed"})
        if (ai->IsGameClass(kind)) return ai;
    return nullptr;
}

void CActor::EnableController() {
    if (controller) controller->enabled = true;
}

void CActor::DisableController() {
    if (controller) {
        controller->enabled = false;
        if (controller->owner) controller->owner->speedDesired = 0.0f;
    }
    volant = 0.0f;
}

void CActor::AddMainTarget(CLocatedNamedObject* target, std::int32_t type) {
    if (CAIController* ai = GetAIController()) ai->AddMainTarget(target, type);
}

void CActor::AddIdleTarget(CLocatedNamedObject* target, std::int32_t type) {
    if (CAIController* ai = GetAIController()) ai->AddIdleTarget(target, type);
}

void RegisterActorPrototypes() {
    RegisterPrototype(EPrototypeKind::Actor, "CActor", new CActor(""));
    RegisterPrototype(EPrototypeKind::Actor, "CActorSimple", new CActorSimple(""));
    RegisterPrototype(EPrototypeKind::Actor, "CActorWithInventory", new CActorWithInventory(""));
    RegisterPrototype(EPrototypeKind::Actor, "CActorSpawner", new CActorSpawner(""));
}
