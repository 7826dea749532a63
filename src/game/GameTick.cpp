// The game's frame: the mission load that a script asked for, or one frame of play (team lists, stick
// directions, the game and mission scripts with their timers, the actors in three passes, the removal of
// the dead); the player slots, the mission timers and the calls into the mission script.

#include <algorithm>
#include <cmath>

#include "actors/Actor.h"
#include "actors/EventArgs.h"
#include "actors/GameObjects.h"
#include "actors/Player.h"
#include "app/App.h"
#include "app/LoadingTimes.h"
#include "app/StartupSteps.h"
#include "actors/KeepAlive.h"
#include "core/Check.h"
#include "core/Exceptions.h"
#include "core/LogFile.h"
#include "core/StringUtils.h"
#include "game/Game.h"
#include "game/HeightPointReach.h"
#include "game/ScriptCalls.h"
#include "game/ScriptRand.h"
#include "input/XboxGamepadInput.h"
#include "ossel/Compiler.h"
#include "ossel/HostCalls.h"
#include "ossel/HostHelpers.h"
#include "ossel/Script.h"
#include "ossel/ScriptArray.h"
#include "ossel/ValueArrays.h"
#include "ossel/VirtualMachine.h"
#include "scene/Camera.h"
#include "scene/EngInterface.h"
#include "scene/SceneNode.h"

namespace {

float gHeightPointReach = 0.0f;
float gPreviousHeightPointReach = 0.0f;

}  // namespace

void RaiseHeightPointReach(float distance) {
    if (distance <= 500.0f && distance > gHeightPointReach) gHeightPointReach = distance;
}
float HeightPointReach() { return gHeightPointReach; }
float PreviousHeightPointReach() { return gPreviousHeightPointReach; }

std::int32_t CGame::Tick(float dt) {
    BlendSceneSettings(dt);
    if (!pendingMission.empty()) {
        const double start = GetLoadingTime();
        LoadMissionInternal();
        LogLoadingTime(start, "- LoadMissionInternal");
        PrintLoadingTimes();
        // The application frame takes the next step as 1/60 s when the tick reports a load.
        time = 0.0f;
        ResetGameTime();
        // An error deferred by the load (a release's "OnDestroy") ends the tick as a script error would.
        RethrowDeferredError();
        return 1;
    }

    {
        // The list keeps its storage: the two trade it, as in the physics step.
        CReused<std::vector<CActor*>>::CUse simulatedUse(physicsSimulated_);
        std::vector<CActor*>& simulated = *simulatedUse;
        simulated.swap(physicsActors);
        for (CActor* actor : simulated) actor->Release();
    }

    RebuildTeamLists();
    TransformStickAngles();
    ossel::CallScriptFunction(gameScript.get(), "GameTick", ossel::NoArgs, true);
    FireDueTimers(missionTimers, missionScript, time);
    ossel::CallScriptFunction(missionScript, "MissionTick", ossel::NoArgs, true);
    gHeightPointReach = 0.0f;

    if (!tickableActors.empty()) {
        TickActorPass(dt, [](CActor* a) { return a->GetTypeCode() == TYPE_TRIGGER; });
        TickActorPass(dt, [](CActor* a) { return a->GetTypeCode() == TYPE_PROJECTILE; });
        TickActorPass(dt, [](CActor* a) {
            const std::int32_t kind = a->GetTypeCode();
            return kind != TYPE_TRIGGER && kind != TYPE_PROJECTILE;
        });
        DropDeadMissionStoredObjects();
        MarkActorsWithDeadParents();
        RemoveDeadActors();
    }

    physicsStepped = false;
    gPreviousHeightPointReach = gHeightPointReach;
    // The script errors that arose inside passes (an "OnDestroy" run by a release, an "OnDetach") leave here,
    // now that the passes have finished.
    RethrowDeferredError();
    return 0;
}

// Moves the settings in effect towards the target so that they arrive when the game time reaches
// sceneBlendEnd; from then on (or without a blend) the target's values are copied over them.
void CGame::BlendSceneSettings(float dt) {
    const float remaining = sceneBlendEnd - time;
    if (time < sceneBlendEnd && remaining > 0.0f) {
        const float share = dt / remaining;
        ForEachBlendedSceneValue(sceneSettings, sceneSettingsTarget,
                                 [share](float& current, float target) { current += (target - current) * share; });
        return;
    }
    CopySceneSettingsValues(sceneSettingsTarget, sceneSettings);
}

void CGame::LoadMission(const std::string& mission, const std::string& configuration) {
    if (mission.empty()) return;
    pendingMission = mission;
    navPointFileName = configuration;
}

void CGame::RebuildTeamLists() {
    neutralActors.clear();
    allyActors.clear();
    allyProjectiles.clear();
    enemyActors.clear();
    enemyProjectiles.clear();
    for (CActor* actor : allActors) {
        const std::int32_t relation = TeamRelation(actor->teamID, 1);
        const bool projectile = actor->GetTypeCode() == TYPE_PROJECTILE;
        if (relation == 0)
            neutralActors.push_back(actor);
        else if (relation == 1)
            (projectile ? allyProjectiles : allyActors).push_back(actor);
        else
            (projectile ? enemyProjectiles : enemyActors).push_back(actor);
    }
}

void CGame::TransformStickAngles() {
    CCamera* camera = ei.mainCamera;
    if (!camera || !gApp) return;
    for (std::int32_t i = 0; i < numPlayers && i < kMaxPlayers; ++i) {
        CActor* player = players[i];
        if (!player) continue;
        const D3DXVECTOR3 p(player->position.x, player->position.y, 0.0f);
        D3DXVECTOR3 s;
        D3DXVec3TransformCoord(&s, &p, &camera->viewProj);
        // Outside the depth range the ship is not between the near and far planes.
        if (!(s.z >= 0.0f && s.z <= 1.0f)) continue;
        // A player keeps its pad when SetPlayer moves it down a slot; a script may set any index, and one
        // outside the pads steers nothing.
        const CPlayer* own = AsPlayer(player);
        const std::int32_t padIndex = own ? own->playerIndex : i;
        if (padIndex < 0 || padIndex >= kMaxPlayers) continue;
        CXboxGamepadInput& pad = gApp->GetGamepadRecord(padIndex);
        const float a = pad.xboxL_Angle;
        const float b = pad.xboxR_Angle;
        const D3DXVECTOR3 dl = camera->GetPickRay(s.x + 0.2f * std::cos(a), -(s.y + 0.2f * std::sin(a)));
        const D3DXVECTOR3 dr = camera->GetPickRay(s.x + 0.2f * std::cos(b), -(s.y + 0.2f * std::sin(b)));
        if (std::fabs(dl.z) < 0.001f || std::fabs(dr.z) < 0.001f) continue;
        const D3DXVECTOR3 eye = camera->GetPosition();
        const D3DXVECTOR3 ql = eye - (eye.z / dl.z) * dl;
        const D3DXVECTOR3 qr = eye - (eye.z / dr.z) * dr;
        pad.pretransformLAngle = pad.xboxL_Angle;
        pad.xboxL_Angle = std::atan2(ql.y - p.y, ql.x - p.x);
        pad.pretransformRAngle = pad.xboxR_Angle;
        pad.xboxR_Angle = std::atan2(qr.y - p.y, qr.x - p.x);
    }
}

// One pass over tickableActors: each actor of the pass's kinds, its timers and then its tick. The list may
// change under the pass (ticks add and remove actors); an actor is taken once per pass, and when the list
// moved around the current place the pass looks again from the front for actors it has not taken, so no
// actor misses its turn because another left. Each actor is held while its turn runs.
template <class Taken>
void CGame::TickActorPass(float dt, Taken taken) {
    CReused<CPointerSet<CActor>>::CUse done(tickPassTaken_);
    std::size_t i = 0;
    while (i < tickableActors.size()) {
        CActor* actor = tickableActors[i];
        if (done->Contains(actor) || !taken(actor)) {
            ++i;
            continue;
        }
        done->Insert(actor);
        bool inPlace = false;
        {
            // Given back also when a script error leaves the turn.
            const CKeepAlive hold(actor);
            FireDueTimers(actor->timers, actor->GetScript(), time);
            actor->Tick(dt);
            inPlace = i < tickableActors.size() && tickableActors[i] == actor;
        }
        i = inPlace ? i + 1 : 0;
    }
}

void CGame::DropDeadMissionStoredObjects() {
    std::size_t i = 0;
    while (i < missionStoredObjects.size()) {
        auto* object = dynamic_cast<CLocatedNamedObject*>(missionStoredObjects[i]);
        if (!object || object->lifeStatus != 2) {
            ++i;
            continue;
        }
        if (missionScript) ossel::ForgetObjectsInScript(missionScript, {object->ExistingSlot()});
        missionStoredObjects.erase(missionStoredObjects.begin() + static_cast<std::ptrdiff_t>(i));
        object->Release();
    }
}

void CGame::MarkActorsWithDeadParents() {
    for (std::size_t i = 0; i < allActors.size(); ++i) {
        CActor* actor = allActors[i];
        if (actor->attachParent && actor->attachParent->lifeStatus == 2 && actor->lifeStatus != 2) {
            deadActors.push_back(actor);
            actor->lifeStatus = 2;
        }
    }
}

void CGame::RemoveDeadActors() {
    for (std::size_t i = 0; i < deadActors.size(); ++i) {
        CActor* actor = deadActors[i];
        if (!actor) continue;  // freed meanwhile (it was in no list that holds a reference)
        if (!SOFT_CHECK_SITE(REPORT_TRIVIAL, actor->lifeStatus == 2, "actor->lifeStatus==2", "game", 4208).Ok())
            continue;
        actor->RemoveAllModifiersDeferringErrors();
        actor->SetTickable(false);
        actor->SetDestroyable(false);
        actor->SetController(nullptr);
        actor->UnmountWeaponDeferringErrors(actor->weapon);
        actor->UnmountWeaponDeferringErrors(actor->weaponSecondary);
        actor->DetachAllParticles();
        actor->StopAllAttachedSounds();
        if (actor->model) actor->model->Detach();
        grid.Unfile(actor);
        std::fill(std::begin(actor->gridRect), std::end(actor->gridRect), -1);
        // Out of the tick, its timers would never fire, yet they hold their arguments: an attachment that
        // holds the actor back would keep both for good. Scripts may hold it a while longer; from here on
        // it joins nothing.
        KillAllScriptTimers(actor->timers);
        actor->LeaveGame();
        // The index the actor keeps is trusted only when it still names the actor.
        std::int32_t index = actor->allActorsIndex;
        if (index < 0 || index >= static_cast<std::int32_t>(allActors.size()) ||
            allActors[static_cast<std::size_t>(index)] != actor) {
            auto it = std::find(allActors.begin(), allActors.end(), actor);
            index = it == allActors.end() ? -1 : static_cast<std::int32_t>(it - allActors.begin());
        }
        if (index < 0) continue;  // not in the game: no reference of allActors to give back
        CActor* last = allActors.back();
        allActors[static_cast<std::size_t>(index)] = last;
        last->allActorsIndex = index;
        allActors.pop_back();
        actor->allActorsIndex = -1;
        actor->Release();
    }
    deadActors.clear();
}

void CGame::SetPlayer(std::int32_t index, CActor* actor) {
    if (!(SOFT_CHECK_SITE(REPORT_TRIVIAL, index >= 0 && index < kMaxPlayers, "index>=0 && index<4", "game")
          << "SetPlayer: no player slot " << index)
             .Ok())
        return;
    if (RefusedToHold(actor, "SetPlayer")) return;
    CActor* old = players[index];
    if (actor) {
        // The new player is held before the old one goes, so setting the same player again keeps it.
        actor->AddRef();
        players[index] = actor;
        if (CPlayer* player = AsPlayer(actor)) player->playerIndex = index;
        if (old && old != actor) old->SetController(nullptr);
        if (old) old->Release();
        numPlayers = std::max(numPlayers, index + 1);
        ossel::CallScriptFunction(actor->GetScript(), "OnSetPlayerId", ossel::NoArgs, true);
        return;
    }
    if (!old) return;
    for (std::int32_t i = index; i + 1 < kMaxPlayers; ++i) players[i] = players[i + 1];
    players[kMaxPlayers - 1] = nullptr;
    if (numPlayers > 0) --numPlayers;
    old->SetController(nullptr);
    old->Release();
}

void CGame::KillTimer(std::int32_t id) { KillScriptTimer(missionTimers, id); }

void CGame::KillAllTimers() { KillAllScriptTimers(missionTimers); }

std::int32_t CGame::CreateTimer(int count, const intptr_t* values, ossel::CType* const* types) {
    if (!(SOFT_CHECK_SITE(REPORT_TRIVIAL, count >= 2, "0", "game", 5643) << kTimerTooFewArguments).Ok()) return -1;
    const bool numberFirst = types[0] == ossel::CTypes::Float || types[0] == ossel::CTypes::Integer;
    if (!(SOFT_CHECK_SITE(REPORT_TRIVIAL, numberFirst, "0", "game", 5657) << kTimerDelayNotANumber).Ok()) return -1;
    const float delay = types[0] == ossel::CTypes::Float ? ossel::SlotToFloat(values[0])
                                                         : static_cast<float>(ossel::SlotToInt(values[0]));
    if (!(SOFT_CHECK_SITE(REPORT_TRIVIAL, types[1] == ossel::CTypes::String, "0", "game", 5662) << kTimerNameNotAString)
             .Ok())
        return -1;
    CheckTimerRoom(missionTimers, "the mission");
    CScriptTimer timer;
    if (!AppendTimerArguments(timer, count - 1, values + 1, types + 1, nullptr)) return -1;
    timer.id = NextScriptTimerID();
    timer.dueTime = delay + time;
    const std::int32_t id = timer.id;
    missionTimers.Add(std::move(timer));
    return id;
}

std::int32_t CGame::CallMissionFunction(const std::string& functionName, CActor* actor) {
    std::int32_t result = -1;
    CallScriptFunctionInt(missionScript, functionName.c_str(), result, MakeActorArgs(actor));
    return result;
}

std::int32_t CGame::RunScriptSnippet(const std::string& text) {
    if (text.empty()) return 0;
    ossel::CVirtualMachine* vm = ossel::GetVirtualMachine();
    ossel::CScript* appScript = gApp ? gApp->appScript.get() : nullptr;
    for (ossel::CScript* script : {missionScript, gameScript.get(), appScript}) {
        const ossel::CScriptFunction* function = script ? script->FindFunctionNoCase(text) : nullptr;
        if (!function) continue;
        // The run may end the script, and the function record with it.
        const ossel::CType* const returnType = function->returnType;
        try {
            ossel::InvokeFunction(script, vm, function, ossel::NoArgs);
        } catch (const std::exception&) {
            return 0;
        }
        if (returnType == ossel::CTypes::Integer) return ossel::SlotToInt(vm->ReturnValue());
        if (returnType == ossel::CTypes::Boolean) return vm->ReturnValue() != 0 ? 1 : 0;
        return 0;
    }
    // The temporary script goes whatever happens in it.
    try {
        const ossel::ScriptPtr temporary(ossel::CompileScript("temporary", "void go(){" + text + ";}", missionScript));
        ossel::CallScriptFunction(temporary.get(), "go", ossel::NoArgs, true);
    } catch (const std::exception&) {
        // A line that does not compile or fails as it runs ends here, unseen: it is the developer's to fix.
    }
    return 1;
}

std::int32_t CGame::MissionFunc(int count, const intptr_t* values, ossel::CType* const* types) {
    if (!missionScript) return -1;
    return ossel::InvokeUnknownFunctionInt(missionScript, count, values, types);
}

float CGame::MissionFuncFloat(int count, const intptr_t* values, ossel::CType* const* types) {
    if (!missionScript) return -1.0f;
    return ossel::InvokeUnknownFunctionFloat(missionScript, count, values, types);
}

std::string CGame::MissionFuncString(int count, const intptr_t* values, ossel::CType* const* types) {
    if (!missionScript) return std::string();
    return ossel::InvokeUnknownFunctionString(missionScript, count, values, types);
}

CLocatedNamedObject* CGame::MissionFuncLNO(int count, const intptr_t* values, ossel::CType* const* types) {
    if (!missionScript) return nullptr;
    return ossel::InvokeUnknownFunctionObject(missionScript, count, values, types);
}

CStringArray* CGame::GetMissionList() {
    // Lists that no script refers to any more go now, so a menu that asks every frame keeps one.
    ossel::CVirtualMachine* vm = ossel::GetVirtualMachine();
    std::erase_if(missionLists, [vm](const std::unique_ptr<CStringArray>& list) {
        const ossel::Slot slot = list->ExistingSlot();
        return slot == 0 || !ossel::ScriptsHoldValue(vm, slot);
    });
    std::unique_ptr<CStringArray> list = std::make_unique<CHandedMissionList>();
    if (ei.dirLoader) FillMissionList(*ei.dirLoader, *list);
    missionLists.push_back(std::move(list));
    return missionLists.back().get();
}

void CGame::BuildMPMissionList() {
    mpMissionNames = std::make_unique<CGameOwnedStringArray>();
    mpMissionFlags = std::make_unique<CIntArray>();
    if (ei.dirLoader) FillMPMissionList(*ei.dirLoader, *mpMissionNames, *mpMissionFlags);
}

bool CGame::ForgetMissionList(CStringArray* list) {
    auto it = std::find_if(missionLists.begin(), missionLists.end(),
                           [list](const std::unique_ptr<CStringArray>& held) { return held.get() == list; });
    if (it == missionLists.end()) return false;
    missionLists.erase(it);
    return true;
}

void CHandedMissionList::ReleaseByScript(const char*) {
    if (gGame && gGame->ForgetMissionList(this)) return;
    delete this;
}

void CGameOwnedStringArray::ReleaseByScript(const char* member) {
    (SOFT_CHECK_SITE(REPORT_TRIVIAL, false, "0", "app") << member << ": the array belongs to the game").Verify();
}

void CGame::AddMissionLoadingTip(const std::string& mission, const std::string& tip) { loadingTips.Add(mission, tip); }

std::string CGame::GetMissionLoadingTip() const { return loadingTips.Pick(pendingMission); }

float CGame::GetHeightOverFrustum(float x, float y) {
    const CCamera* camera = ei.mainCamera;
    if (!camera) return 0.0f;
    const D3DXVECTOR3& n = camera->frustumNormals[4];
    if (n.z == 0.0f) return 0.0f;
    return -(n.x * x + n.y * y + camera->frustumDistances[4]) / n.z;
}

CScriptRand* CGame::CreateRandGenerator(std::int32_t seed) { return CScriptRand::Create(seed); }

void CGame::ReleaseRandGenerator(CScriptRand* generator) { CScriptRand::Destroy(generator); }
