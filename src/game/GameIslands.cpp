// Islands of the mission (island objects by name, stored islands), the objects that scripts store across
// calls, and the mission teardown's steps that let them go.

#include <algorithm>
#include <unordered_set>

#include "actors/Actor.h"
#include "actors/Island.h"
#include "app/App.h"
#include "core/Check.h"
#include "core/LogFile.h"
#include "core/StringUtils.h"
#include "game/Game.h"
#include "ossel/HostHelpers.h"
#include "ossel/VirtualMachine.h"

CIsland* CGame::CreateIsland(float x, float y, float z, const std::string& modelName, const std::string& islandName,
                             float rotation, float angle1, float angle2) {
    CActor* made = CreateActor("island");
    if (!made) return nullptr;
    auto* island = dynamic_cast<CIsland*>(made);
    if (island) {
        island->name = islandName;
        island->angle1 = angle1;
        island->angle2 = angle2;
        island->LoadModel(modelName);
    }
    if (!island || !island->model) {
        if (gApp)
            gApp->ErrorTrivial("Model \"" + modelName + "\" for island \"" + islandName +
                               "\" is missing.\nDo NOT save this level until this is fixed");
        made->SetDead();
        RemoveDeadActors();
        return nullptr;
    }
    island->SetModelAnimationCustom(modelName + "_Ambient.ani", -1.0f, 0.0f, true, 0.0f);
    island->SetPosition3(x, y, z);
    island->SetRotation(rotation);
    island->AddRef();
    islands.push_back(island);
    islandsByName[ToLowerCopy(islandName)].push_back(island);
    return island;
}

TStoredIsland* CGame::CreateStoredIsland(const std::string& modelName, const TStoredIslandPlacement& placement) {
    std::unique_ptr<TStoredIsland> record = BuildStoredIsland(modelName, placement, particlesEnabled, time);
    if (!record) return nullptr;
    storedIslands.push_back(std::move(record));
    return storedIslands.back().get();
}

CIsland* CGame::GetIsland(const std::string& islandName) {
    auto it = islandsByName.find(ToLowerCopy(islandName));
    if (it == islandsByName.end() || it->second.empty()) return nullptr;
    (SOFT_CHECK_SITE(REPORT_TRIVIAL, it->second.size() == 1, "it->second.size()==1", "game", 5289)
     << "skript si pyta ostrov podla nazvu a je tu takych viac!!!")
        .Verify();
    return it->second.front();
}

// Both stored lists take an actor that has left the game as well: every mission's teardown empties them, and
// while a teardown runs or the game ends they take nothing (RefusedToHold), so a stored actor is held at most
// until the next teardown. One whose end has begun is refused: it would be held past its end.
CActor* CGame::StoreActor(CActor* actor) {
    if (!actor || RefusedToHold(actor, "StoreActor")) return nullptr;
    actor->AddRef();
    storedObjects.push_back(actor);
    return actor;
}

CActor* CGame::StoreActorInMission(CActor* actor) {
    if (!actor || RefusedToHold(actor, "StoreActorInMission")) return nullptr;
    if (std::find(missionStoredObjects.begin(), missionStoredObjects.end(), actor) != missionStoredObjects.end())
        return actor;
    actor->AddRef();
    missionStoredObjects.push_back(actor);
    return actor;
}

void CGame::ReleaseActor(CActor* actor) {
    if (!actor) return;
    auto it = std::find(storedObjects.begin(), storedObjects.end(), actor);
    if (it != storedObjects.end()) {
        storedObjects.erase(it);
        actor->Release();
        return;
    }
    if (std::find(releasedStoredObjects.begin(), releasedStoredObjects.end(), actor) != releasedStoredObjects.end()) {
        DebugPrintf("stored object has been already deleted, it is ok\n");
        return;
    }
    ossel::CVirtualMachine* vm = ossel::GetVirtualMachine();
    (SOFT_CHECK_SITE(REPORT_CRITICAL, false, "0", "game", 5375)
     << "Attempting to release actor that was not stored! Its name is: " << actor->name << ", called from called from "
     << (vm ? vm->FuncName() : std::string()) << " in script " << (vm ? vm->ScriptName() : std::string()))
        .Verify();
}

void CGame::ReleasePlayers() {
    for (CActor*& slot : players) {
        if (!slot) continue;
        CActor* player = slot;
        slot = nullptr;
        player->SetController(nullptr);
        player->Release();
    }
    numPlayers = 0;
}

void CGame::ReportAndReleaseStoredObjects() {
    if (storedObjects.empty()) {
        LogText(
            "----------------------------------------\nGREAT !!! THERE ARE NO STORED OBJECTS :)\n"
            "----------------------------------------\n");
        return;
    }
    (SOFT_CHECK_SITE(REPORT_TRIVIAL, storedObjects.empty(), "storedObjects.empty()", "game") << "check log for details")
        .Verify();
    LogPrintf("There are still %i stored objects!\n----------------------------------\n",
              static_cast<int>(storedObjects.size()));
    for (std::size_t i = 0; i < storedObjects.size(); ++i)
        LogPrintf("%i. %s (%s):\n    stores:\n", static_cast<int>(i + 1), storedObjects[i]->name.c_str(),
                  storedObjects[i]->gameClassName.c_str());
    LogText("----------------------------------\n");
    // While they go, a ReleaseActor that their OnDestroy makes for one released earlier is recognised.
    releasedStoredObjects.assign(storedObjects.begin(), storedObjects.end());
    while (!storedObjects.empty()) {
        CGameClass* first = storedObjects.front();
        storedObjects.erase(storedObjects.begin());
        first->Release();
    }
    releasedStoredObjects.clear();
}

void CGame::ReleaseIslandsAndMarkers() {
    std::vector<CIsland*> held;
    held.swap(islands);
    islandsByName.clear();
    // Scripts hold no count on islands: their globals let go of each island here, even of one that a
    // list still keeps alive.
    std::unordered_set<ossel::Slot> named;
    for (CIsland* island : held) named.insert(island->ExistingSlot());
    ossel::ForgetObjectsInScripts(ossel::GetVirtualMachine(), named);
    for (CIsland* island : held) island->Release();
    markers.DeleteMarkers();
}
