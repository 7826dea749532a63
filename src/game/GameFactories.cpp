/*
 * Loads the class scripts, keeps each compiled script once under its lower-cased name, and enters
 * each into one game-class registry by the prototype that knows its native class. Scripts come
 * from the package "scripts.all" when it loads, otherwise from a walk of the scripts folder; each
 * goes through GetScript and then RegisterClassScript. A factory lower-cases the class name, finds
 * the registry entry, lets the entry's prototype make the object, and then sets its class names
 * and a name from the factory's counter. Actors and projectiles also go through AddActor, which
 * takes a reference and sorts them into lists by their team's relation to team 1.
 */
#include "game/Game.h"

#include <algorithm>
#include <filesystem>
#include <set>

#include "actors/Actor.h"
#include "actors/EventArgs.h"
#include "actors/GameObjects.h"
#include "core/Check.h"
#include "core/DirLoader.h"
#include "core/Exceptions.h"
#include "core/LogFile.h"
#include "core/Package.h"
#include "core/StringUtils.h"
#include "game/Prototypes.h"
#include "game/ScriptCalls.h"
#include "ossel/Compiler.h"
#include "ossel/HostCalls.h"
#include "ossel/Script.h"
#include "ossel/ScriptLoader.h"
#include "platform/windows/FileIO.h"
#include "scene/EngInterface.h"

namespace {

// One creation counter per factory, never reset.
std::int32_t gWeaponCounter = 1;
std::int32_t gActorCounter = 1;
std::int32_t gProjectileCounter = 1;
std::int32_t gControllerCounter = 1;
std::int32_t gModifierNameCounter = 1;
std::int32_t gInventoryItemCounter = 1;

// Accepts 0..15 (kTeamCount is 16); 16 or -1 are out of range.
bool ValidTeam(std::int32_t team) { return team >= 0 && team < kTeamCount; }

// The registry entry of the lower-cased name, or null after the factory's report.
const TGameClassEntry* FindEntry(const TGameClassRegistry& registry, const std::string& lowerName,
                                 const char* message) {
    // Registry keys are lower-cased at registration, so callers pass names that are already
    // lower-cased.
    auto it = registry.find(lowerName);
    const bool found = it != registry.end();
    // Ok() is false when nothing was found; the report is the message followed by the name, for
    // example "Error: Can not create WEAPON called rifle".
    if (!(SOFT_CHECK_SITE(REPORT_TRIVIAL, found, "0", "game") << message << lowerName).Ok()) return nullptr;
    return &it->second;
}

}  // namespace

namespace {

// std::filesystem::canonical is given forward slashes only; for example "a\b//" becomes "a/b//".
std::string SlashedPath(std::string path) {
    for (char& c : path)
        if (c == '\\') c = '/';
    return path;
}

// "_Gun.SC" passes; "Gun.sc", "_gun" (no dot) and "_gun.scx" do not. An empty name fails on npos
// before it is indexed.
bool IsClassScriptName(const std::string& fileName) {
    const std::size_t dot = fileName.find_last_of('.');
    if (dot == std::string::npos || fileName.empty() || fileName[0] != '_') return false;
    return ToLowerCopy(fileName.substr(dot + 1)) == "sc";
}

// The walk of one folder (path ending in "//"); `visited` holds the folders already walked.
void WalkScriptFolder(CGame& game, const std::string& folder, std::set<std::filesystem::path>& visited) {
    std::error_code error;
    // The canonical path resolves links, so a folder reached a second time is found in `visited`
    // and skipped. A path that cannot be resolved ends the walk of that folder without a report.
    const std::filesystem::path real = std::filesystem::canonical(SlashedPath(folder), error);
    if (error || !visited.insert(real).second) return;
    WIN32_FIND_DATAA found{};
    HANDLE search = FindFirstFileA((folder + "*.*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    // A class script that does not compile throws out of the walk.
    const CFindCloser closer(search);
    do {
        const std::string entry = found.cFileName;
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            // Names beginning with "." include "." and "..", so the walk never climbs back to a
            // parent folder.
            if (!entry.empty() && entry[0] != '.') WalkScriptFolder(game, folder + entry + "//", visited);
        } else if (IsClassScriptName(entry)) {
            // Only the bare name is passed, and the directory loader looks it up; two files with
            // the same name in different subfolders share one cache entry.
            game.RegisterClassScript(game.GetScript(entry), entry);
        }
    } while (FindNextFileA(search, &found));
}

}  // namespace

void CGame::LoadClassScripts(const std::string& scriptsFolder) {
    LogText("Loading scripts..");
    if (CPackage* loaded = ei.dirLoader ? ei.dirLoader->LoadPackage("scripts.all") : nullptr) {
        // Closed also when a class script does not compile and the registration throws.
        const std::unique_ptr<CPackage, void (*)(CPackage*)> package(loaded, &ClosePackageStream);
        // Names taken before compiling: every entry is offered, whatever its name.
        for (const CPackageEntry& entry : package->entries) {
            // A null name becomes "", and null data gives an empty source.
            const std::string name = entry.name ? entry.name : "";
            const std::string_view source(reinterpret_cast<const char*>(entry.data),
                                          static_cast<std::size_t>(entry.data ? entry.size : 0));
            // A name that is already cached returns the cached script, and this entry's source is
            // not compiled.
            RegisterClassScript(GetScript(name, source), name);
        }
        // When the package loads, the folder is not walked.
        return;
    }
    std::set<std::filesystem::path> visited;
    const std::string folder = scriptsFolder + "//";
    // WalkScriptFolder returns silently on a folder it cannot open, so the top folder is probed
    // here to report it.
    const bool readable = [&] {
        WIN32_FIND_DATAA probe{};
        HANDLE search = FindFirstFileA((folder + "*.*").c_str(), &probe);
        if (search == INVALID_HANDLE_VALUE) return false;
        FindClose(search);
        return true;
    }();
    if (!(SOFT_CHECK_SITE(REPORT_TRIVIAL, readable, "handle != ((HANDLE)(LONG_PTR)-1)", "game")
          << "Can not read scripts folder " << scriptsFolder)
             .Ok())
        return;
    WalkScriptFolder(*this, folder, visited);
}

ossel::CScript* CGame::GetScript(const std::string& fileName) {
    const std::string key = ToLowerCopy(fileName);
    // The cached pointer is shared; CGameClass gives each object its own Clone of it.
    if (auto it = scriptCache.find(key); it != scriptCache.end()) return it->second;
    std::string source;
    if (!ei.dirLoader || !ossel::LoadScriptSource(*ei.dirLoader, key, source))
        throw CRuntimeError("Nepodarilo sa naloadovat script " + key);
    // The source is passed under the lower-cased key, so the overload below finds the same cache
    // slot.
    return GetScript(key, source);
}

ossel::CScript* CGame::GetScript(const std::string& fileName, std::string_view source) {
    const std::string key = ToLowerCopy(fileName);
    if (auto it = scriptCache.find(key); it != scriptCache.end()) return it->second;
    // A script that does not compile throws here, before anything is cached.
    ossel::CScript* script = ossel::CompileScript(key, source, gameScript.get());
    // Clones copy this flag, so every object's script falls back to the game script as the
    // compiled one does.
    if (gameScript) script->baseFallback = 1;
    scriptCache.emplace(key, script);
    return script;
}

void CGame::DeleteScriptCache() {
    std::map<std::string, ossel::CScript*> cache;
    // The swap empties scriptCache before any script is deleted, so a lookup made while the
    // deletes run finds nothing rather than a deleted script.
    cache.swap(scriptCache);
    for (auto& [key, script] : cache) ossel::DeleteScript(script);
}

void CGame::RegisterClassScript(ossel::CScript* script, const std::string& fileName) {
    std::string nativeName, gameName, soundName;
    {
        // The cached script runs here: its functions may ask the game to forget it.
        struct CRegistering {
            const ossel::CScript*& slot;
            const ossel::CScript* previous;
            // The destructor restores the previous value even when a call below throws, and a
            // nested registration restores the outer one.
            ~CRegistering() { slot = previous; }
        } registering{registeringScript_, registeringScript_};
        registeringScript_ = script;
        CallScriptFunctionString(script, "GetCPPClassName", nativeName);
        CallScriptFunctionString(script, "GetGameClassName", gameName);
        CallScriptFunctionString(script, "GetSoundClassName", soundName);
    }
    // For example, a script whose GetGameClassName is "Tank" and which has no sound class gets the
    // sound class "Tank" before lower-casing.
    if (soundName.empty()) soundName = gameName;
    // Such a script stays compiled in the cache but is registered nowhere.
    if (nativeName.empty() || gameName.empty()) return;
    StrToLower(nativeName);
    StrToLower(gameName);
    // `kind` indexes this array and is also cast to EPrototypeKind, so the array has to follow the
    // order of that enum.
    TGameClassRegistry* registries[kPrototypeKindCount] = {
        &actorRegistry,    &weaponRegistry,   &projectileRegistry,   &controllerRegistry,
        &aiModuleRegistry, &modifierRegistry, &inventoryItemRegistry};
    for (int kind = 0; kind < kPrototypeKindCount; ++kind) {
        const auto prototypeKind = static_cast<EPrototypeKind>(kind);
        CScriptableClassWithScript* prototype = FindPrototype(prototypeKind, nativeName);
        if (!prototype) continue;
        TGameClassEntry entry;
        entry.prototype = prototype;
        entry.scriptFileName = fileName;
        if (prototypeKind == EPrototypeKind::Weapon || prototypeKind == EPrototypeKind::Actor ||
            prototypeKind == EPrototypeKind::Projectile)
            entry.soundClassName = soundName;
        if (prototypeKind == EPrototypeKind::Actor) entry.nativeClassName = nativeName;
        (*registries[kind])[gameName] = std::move(entry);
        return;
    }
}

CWeapon* CGame::CreateWeapon(const std::string& gameClass) {
    // An empty name returns before the refusal check and before FindEntry, so it is never
    // reported.
    if (gameClass.empty() || RefusedWhenEnding("CreateWeapon")) return nullptr;
    const std::string key = ToLowerCopy(gameClass);
    const TGameClassEntry* entry = FindEntry(weaponRegistry, key, "Error: Can not create WEAPON called ");
    if (!entry) return nullptr;
    // The cast relies on registration: only a weapon prototype is filed in weaponRegistry.
    auto* prototype = static_cast<CGameClass*>(entry->prototype);
    auto* weapon = static_cast<CWeapon*>(prototype->CreateFromPrototype(entry->scriptFileName));
    weapon->gameClassName = key;
    weapon->soundClassName = entry->soundClassName;
    // With key "rifle" and the counter at 3, the name is "rifle3" and the counter becomes 4. The
    // weapon is in no list, so the caller is its first holder.
    weapon->name = key + std::to_string(gWeaponCounter++);
    return weapon;
}

CActor* CGame::CreateActor(const std::string& gameClass) {
    if (RefusedWhenEnding("CreateActor")) return nullptr;
    const std::string key = ToLowerCopy(gameClass);
    const TGameClassEntry* entry = FindEntry(actorRegistry, key, "Error: Can not create ACTOR called ");
    if (!entry) return nullptr;
    auto* prototype = static_cast<CGameClass*>(entry->prototype);
    auto* actor = static_cast<CActor*>(prototype->CreateFromPrototype(entry->scriptFileName));
    // Runs before the class names and the name are set.
    actor->StartMovementSound();
    actor->gameClassName = key;
    actor->soundClassName = entry->soundClassName;
    actor->nativeClassName = entry->nativeClassName;
    actor->name = key + std::to_string(gActorCounter++);
    // allActors now holds the actor's reference, so it is named and listed before the mission
    // script below can reach it.
    AddActor(actor);
    // Volumes, triggers and the other actor kinds neither animate nor announce themselves.
    if (actor->GetTypeCode() == TYPE_ACTOR) {
        actor->PlayAmbientAnimation();
        ossel::CallScriptFunction(missionScript, "OnActorSpawned", MakeActorArgs(actor), true);
    }
    return actor;
}

CProjectile* CGame::CreateProjectile(const std::string& gameClass) {
    if (RefusedWhenEnding("CreateProjectile")) return nullptr;
    const std::string key = ToLowerCopy(gameClass);
    const TGameClassEntry* entry = FindEntry(projectileRegistry, key, "Error: Can not create PROJECTILE called ");
    if (!entry) return nullptr;
    auto* prototype = static_cast<CGameClass*>(entry->prototype);
    auto* projectile = static_cast<CProjectile*>(prototype->CreateFromPrototype(entry->scriptFileName));
    projectile->gameClassName = key;
    projectile->soundClassName = entry->soundClassName;
    // Projectiles are listed before they are named, so a refusal report from AddActor shows the
    // name they had from creation.
    AddActor(projectile);
    projectile->name = key + std::to_string(gProjectileCounter++);
    return projectile;
}

CController* CGame::CreateController(const std::string& gameClass) {
    if (RefusedWhenEnding("CreateController")) return nullptr;
    const std::string key = ToLowerCopy(gameClass);
    const TGameClassEntry* entry = FindEntry(controllerRegistry, key, "Error: Can not create CONTROLLER called ");
    if (!entry) return nullptr;
    auto* prototype = static_cast<CGameClass*>(entry->prototype);
    auto* controller = static_cast<CController*>(prototype->CreateFromPrototype(entry->scriptFileName));
    controller->gameClassName = key;
    // Controllers get no sound class and are in no list.
    controller->name = key + std::to_string(gControllerCounter++);
    return controller;
}

CAIModule* CGame::CreateAIModule(const std::string& gameClass) {
    if (RefusedWhenEnding("CreateAIModule")) return nullptr;
    const std::string key = ToLowerCopy(gameClass);
    const TGameClassEntry* entry = FindEntry(aiModuleRegistry, key, "Error: Can not create AIModule called ");
    if (!entry) return nullptr;
    auto* prototype = static_cast<CAIModule*>(entry->prototype);
    // The factory's object is returned as it is: no class name, name or counter is set here.
    return prototype->CreateFromPrototype(entry->scriptFileName);
}

CModifier* CGame::CreateModifier(const std::string& gameClass, CActor* owner) {
    if (RefusedWhenEnding("CreateModifier")) return nullptr;
    const std::string key = ToLowerCopy(gameClass);
    const TGameClassEntry* entry = FindEntry(modifierRegistry, key, "Error: Can not create MODIFIER called ");
    if (!entry) return nullptr;
    auto* prototype = static_cast<CModifier*>(entry->prototype);
    // Modifiers are built directly, not by the prototype, and an entry without a script file uses
    // the prototype's own file.
    auto* modifier = new CModifier(entry->scriptFileName.empty() ? prototype->scriptFileName : entry->scriptFileName);
    // The owner and id are set before FinishModifierCreation so that its scripts see them; the
    // names are set only after those scripts.
    modifier->owner = owner;
    modifier->id = CModifier::NextModifierID();
    modifier->FinishModifierCreation();
    modifier->gameClassName = key;
    modifier->name = key + std::to_string(gModifierNameCounter++);
    return modifier;
}

CInventoryItem* CGame::CreateInventoryItem(const std::string& gameClass, CInventory* owner) {
    if (RefusedWhenEnding("CreateInventoryItem")) return nullptr;
    const std::string key = ToLowerCopy(gameClass);
    const TGameClassEntry* entry =
        FindEntry(inventoryItemRegistry, key, "Error: Can not create INVENTORY ITEM called ");
    if (!entry) return nullptr;
    auto* prototype = static_cast<CGameClass*>(entry->prototype);
    auto* item = static_cast<CInventoryItem*>(prototype->CreateFromPrototype(entry->scriptFileName));
    item->gameClassName = key;
    // The owner is set after CreateFromPrototype, so "Init" runs with no owner set.
    item->owner = owner;
    item->name = key + std::to_string(gInventoryItemCounter++);
    return item;
}

void CGame::AddActor(CActor* actor) {
    if (!actor) return;
    // Its end has begun: the lists would name it once it is freed.
    if (actor->RefusedWhenGone("AddActor") || RefusedWhenEnding("AddActor")) return;
    // A script may add an actor twice: a second entry would tick it twice a frame and outlive its removal.
    if (actor->allActorsIndex >= 0 && static_cast<std::size_t>(actor->allActorsIndex) < allActors.size() &&
        allActors[static_cast<std::size_t>(actor->allActorsIndex)] == actor)
        return;
    // The reference is taken before the actor enters any list, and ReleaseAllActors gives it back.
    actor->AddRef();
    allActors.push_back(actor);
    if (actor->tickable) tickableActors.push_back(actor);
    if (actor->destroyable) destroyableActors.push_back(actor);
    // A team outside the matrix counts as neutral to the players.
    const std::int32_t relation = TeamRelation(actor->teamID, 1);
    if (relation == 0)
        neutralActors.push_back(actor);
    else if (actor->GetTypeCode() == TYPE_PROJECTILE)
        (relation == 1 ? allyProjectiles : enemyProjectiles).push_back(actor);
    else
        (relation == 1 ? allyActors : enemyActors).push_back(actor);
    // The index is allActors' new last slot; with 4 entries before the push it is 4. The check
    // above accepts it only while that slot still names this actor.
    actor->allActorsIndex = static_cast<std::int32_t>(allActors.size()) - 1;
}

CActor* CGame::GetActor(const std::string& actorName) {
    // A linear search; the first match wins when two actors' names differ only in case.
    for (CActor* actor : allActors)
        if (EqualsNoCase(actor->name, actorName)) return actor;
    return nullptr;
}

void CGame::FreezeActor(const std::string& actorName) {
    // Only the flag is set; any use of it happens elsewhere.
    if (CActor* actor = GetActor(actorName)) actor->frozen = true;
}

void CGame::UnfreezeActor(const std::string& actorName) {
    if (CActor* actor = GetActor(actorName)) actor->frozen = false;
}

void CGame::FreezeAllActors() {
    for (CActor* actor : allActors) actor->frozen = true;
}

void CGame::UnfreezeAllActors() {
    for (CActor* actor : allActors) actor->frozen = false;
}

void CGame::SetTeamRelation(std::int32_t a, std::int32_t b, std::int32_t value) {
    // The report names the values given; no cell changes.
    if (!(SOFT_CHECK_SITE(REPORT_TRIVIAL, ValidTeam(a) && ValidTeam(b), "team<16", "game")
          << "SetTeamRelation: team out of range " << a << ", " << b)
             .Ok())
        return;
    teamRelation[a][b] = value;
    // When a equals b, both writes hit the same diagonal cell.
    teamRelation[b][a] = value;
}

void CGame::SetTeamRelationAsymetric(std::int32_t a, std::int32_t b, std::int32_t value) {
    if (!(SOFT_CHECK_SITE(REPORT_TRIVIAL, ValidTeam(a) && ValidTeam(b), "team<16", "game")
          << "SetTeamRelationAsymetric: team out of range " << a << ", " << b)
             .Ok())
        return;
    teamRelation[a][b] = value;
}

std::int32_t CGame::TeamRelation(std::int32_t a, std::int32_t b) const {
    // AddActor relies on this 0 to put actors of out-of-range teams into the neutral list.
    if (!ValidTeam(a) || !ValidTeam(b)) return 0;
    return teamRelation[a][b];
}
