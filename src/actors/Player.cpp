/*
 * Implements the player actor, the ships it owns and their script bindings. A player can swap its
 * script while running: the first script is kept as the base, and each replacement is loaded over
 * it, with weapons, timers, attachments and controller torn down first. Tick updates the engine
 * cue and the adrenaline bar, then either serves pending script changes (each followed by an actor
 * tick) or runs one plain actor tick. SetActiveShip chains a script change with re-equipping the
 * ship's items. Many steps run scripts that can call back, so lists and slots are detached or
 * nulled before references are released.
 */
#include "actors/Player.h"

#include <algorithm>
#include <cmath>

#include "actors/AIController.h"
#include "actors/EventArgs.h"
#include "actors/GameObjects.h"
#include "actors/HeldObjectProperty.h"
#include "actors/KeepAlive.h"
#include "actors/WeaponArray.h"
#include "app/App.h"
#include "app/ProfileData.h"
#include "core/Check.h"
#include "core/StringUtils.h"
#include "game/Game.h"
#include "game/Prototypes.h"
#include "ossel/HostCalls.h"
#include "ossel/Script.h"
#include "ossel/ValueArrays.h"
#include "ossel/VirtualMachine.h"
#include "scene/SceneNode.h"
#include "sound/ZelmSoundEngine.h"
#include "game/JoiningMembers.h"

namespace {

// A change that asks for another one is served again, up to this many loads per tick or forced change.
constexpr int kMaxScriptChangePasses = 3;
// The adrenaline bar fills at this share of adrenalineMax per second.
constexpr float kAdrenalineFillRate = 0.4f;
// The "RPM" cue variable is speed × 100, within 0..200.
constexpr float kRpmPerSpeed = 100.0f;
// Example: speed 1.5 gives RPM 150, while speed 3 gives 300, which is clamped to 200.
constexpr float kMaxRpm = 200.0f;
// The main-target type by which a squad member's controller follows the player.
constexpr std::int32_t kSquadTargetType = 3;
// The engine cue failed to attach: it is not tried again until the attached sounds are stopped.
constexpr std::int32_t kEngineCueFailed = -2;

// Without an application object the report is dropped.
void ReportTrivial(const std::string& text) {
    if (gApp) gApp->ErrorTrivial(text);
}

// The weapon's model node leaves the scene tree.
void UnlinkWeaponModel(CWeapon* weapon) {
    if (weapon && weapon->model) weapon->model->Detach();
}

// The array must not be null. Null entries are skipped, and the first weapon whose gameClassName
// matches case-insensitively is returned.
CWeapon* FindWeaponOfClass(CWeaponArray* array, const std::string& name) {
    for (std::int32_t i = 0; i < array->Size(); ++i) {
        CWeapon* weapon = array->GetItem(i);
        if (weapon && EqualsNoCase(weapon->gameClassName, name)) return weapon;
    }
    return nullptr;
}

}  // namespace

// ---- CPlayerShip ----

void CPlayerShip::DeleteByScript() {
    // A ship no player owns frees itself. A ship in a player's list stays there with a trivial
    // report, since the player's destructor deletes the ships it owns.
    if (!ownerPlayer) {
        delete this;
        return;
    }
    (SOFT_CHECK_SITE(REPORT_TRIVIAL, false, "0", "app") << "DeleteObject: a player ship belongs to its player")
        .Verify();
}

// Only the first equal name is removed, so a name equipped twice stays listed once.
void CPlayerShip::UnequipWeapon(const std::string& name) {
    if (auto it = std::find(equipedWeapons.begin(), equipedWeapons.end(), name); it != equipedWeapons.end())
        equipedWeapons.erase(it);
}

void CPlayerShip::UnequipUpgrade(const std::string& name) {
    if (auto it = std::find(equipedUpgrades.begin(), equipedUpgrades.end(), name); it != equipedUpgrades.end())
        equipedUpgrades.erase(it);
}

std::string CPlayerShip::GetEquipedWeaponAtIndex(std::int32_t index) {
    // The unsigned cast maps negative indices to huge values, so one comparison rejects both ends.
    // For example, -1 becomes 4294967295 and yields an empty string.
    return static_cast<std::uint32_t>(index) < equipedWeapons.size() ? equipedWeapons[static_cast<std::size_t>(index)]
                                                                     : std::string();
}

std::string CPlayerShip::GetEquipedUpgradeAtIndex(std::int32_t index) {
    return static_cast<std::uint32_t>(index) < equipedUpgrades.size() ? equipedUpgrades[static_cast<std::size_t>(index)]
                                                                      : std::string();
}

// Both the weapon list and the upgrade list are emptied.
void CPlayerShip::RemoveAllItems() {
    equipedWeapons.clear();
    equipedUpgrades.clear();
}

// ---- CPlayer: life ----

CPlayer* AsPlayer(CActor* actor) { return dynamic_cast<CPlayer*>(actor); }

// The player allocates its four weapon lists here; ApplyScriptChange replaces them and the
// destructor frees them.
CPlayer::CPlayer(const std::string& scriptName)
    : CActorWithInventory(scriptName),
      mainWeapons(new CUniqueStringArray()),
      sideWeapons(new CUniqueStringArray()),
      mineWeapons(new CUniqueStringArray()),
      torpedoWeapons(new CWeaponArray()) {
    name = "player";
    boostSpeedMultiplier = 2.3f;
}

// Teardown order matters. The torpedo's model and reference go before the lists, and each list's
// entries are cleared before the list is deleted. The mine field is nulled before its release, and
// the first script is restored so the base class frees it. Squad members are killed before the
// ships are deleted.
CPlayer::~CPlayer() {
    UnlinkWeaponModel(weaponTorpedo);
    HoldTorpedo(nullptr);
    delete mainWeapons;
    delete sideWeapons;
    delete mineWeapons;
    mainWeapons = sideWeapons = mineWeapons = nullptr;
    torpedoWeapons->Clear();
    delete torpedoWeapons;
    torpedoWeapons = nullptr;
    if (weaponMine) {
        // The field is emptied before the release, so nothing reached during the release still
        // finds the mine on the player.
        CWeapon* mine = weaponMine;
        weaponMine = nullptr;
        UnlinkWeaponModel(mine);
        mine->Release();
    }
    if (baseScript) {
        // The current script goes here; the first one is the object's own again, for the class part to free.
        if (script && ownsScript) ossel::DeleteScript(script);
        // On the path without a base script, the current script is the first one and is left for
        // the class part as it is.
        script = baseScript;
        ownsScript = true;
        baseScript = nullptr;
    }
    KillSquadMembers();
    activeShip = nullptr;
    std::vector<CPlayerShip*> owned;
    // Swapping the list out first means ships being deleted are no longer reachable through ships.
    owned.swap(ships);
    for (CPlayerShip* ship : owned) {
        if (!(SOFT_CHECK_SITE(REPORT_CRITICAL, ship != nullptr, "ship", "player") << "a null player ship").Ok())
            continue;
        // The ship is unowned when deleted, the same state in which its DeleteByScript frees it.
        ship->ownerPlayer = nullptr;
        delete ship;
    }
    squadCommands.clear();
}

CGameClass* CPlayer::CreateFromPrototype(const std::string& scriptName) {
    // An empty name makes the new player use the prototype's own scriptFileName.
    auto* player = new CPlayer(scriptName.empty() ? scriptFileName : scriptName);
    const CCreationHold hold(*player);
    // FinishCreation runs under the creation hold, so the player is held while its Init runs.
    player->FinishCreation();
    // Its "Init" asked for another script: loaded at once.
    if (!player->pendingScriptFileName.empty()) player->ApplyScriptChange();
    return player;
}

// A null name returns false. Otherwise the current script is checked before the first one, both
// without regard to case.
bool CPlayer::ScriptFuncExists(const char* functionName) {
    if (!functionName) return false;
    if (script && script->FindFunctionNoCase(functionName)) return true;
    return baseScript && baseScript->FindFunctionNoCase(functionName);
}

namespace {

// The player's handlers have no fallback to the game script: only a function of the player's current
// script or of its first script runs (the current one reaches the first as its base).
bool CallPlayerHandler(ossel::CScript* script, ossel::CScript* baseScript, const char* function,
                       const ossel::CArgs& args) {
    // A function that neither the current script nor the first script defines is not called at
    // all. A function only the first script has is still called through the current script.
    if (!script) return false;
    if (!script->FindFunction(function) && !(baseScript && baseScript->FindFunction(function))) return false;
    return ossel::CallScriptFunction(script, function, args, true);
}

}  // namespace

// A player that is not alive (lifeStatus non-zero) or not yet initialised ignores hits. Otherwise
// its own script handles the hit first, then the controller script does if that script defines
// "ProjectileHit".
void CPlayer::ProjectileHit(CProjectile* projectile) {
    if (lifeStatus != 0 || !initialised) return;
    CKeepAlive hold(this);
    CallPlayerHandler(script, baseScript, "ProjectileHit", MakeProjectileArgs(projectile));
    if (ossel::CScript* controllerScript = GetControllerScript()) {
        if (controllerScript->FindFunction("ProjectileHit"))
            ossel::CallScriptFunction(controllerScript, "ProjectileHit", MakeProjectileArgs(projectile), true);
    }
}

// Example: a handler that drops health to zero and changes lifeStatus leads to "ActorKilled" being
// sent to the mission script with this player. Damage that leaves the player alive sends nothing.
void CPlayer::TakeDamage(float amount) {
    if (lifeStatus != 0 || !initialised) return;
    CKeepAlive hold(this);
    CallPlayerHandler(script, baseScript, "TakeDamage", MakeFloatArgs(amount));
    if (lifeStatus != 0 && gGame)
        ossel::CallScriptFunction(gGame->missionScript, "ActorKilled", MakeActorArgs(this), true);
}

void CPlayer::EnableController() {
    // The controller's event may let go of the player's last holder; the controller is read again after it.
    const CKeepAlive keepSelf(this);
    if (controller) {
        ossel::CallScriptFunction(controller->GetScript(), "EnableController", ossel::NoArgs, true);
        // The controller is re-read because the script may have removed it.
        if (controller) controller->enabled = true;
    }
}

void CPlayer::DisableController() {
    const CKeepAlive keepSelf(this);
    if (controller) {
        ossel::CallScriptFunction(controller->GetScript(), "DisableController", ossel::NoArgs, true);
        if (controller) {
            controller->enabled = false;
            // The steered ship's desired speed is zeroed so that it stops.
            if (controller->owner) controller->owner->speedDesired = 0.0f;
        }
    }
    // The steering input is cleared even when there is no controller.
    volant = 0.0f;
}

// ---- CPlayer: scripts ----

void CPlayer::ApplyScriptChange() {
    // The player is held because the old script's unload event and the weapons' events below can
    // release it.
    CKeepAlive hold(this);
    // The list is taken out whole before the references go: a timer's release may run a script that touches
    // it, and timers made meanwhile go too.
    while (!timers.empty()) KillAllScriptTimers(timers);
    // The old script still sees all its state in "OnScriptUnload", since nothing has been torn
    // down yet.
    ossel::CallScriptFunction(script, "OnScriptUnload", ossel::NoArgs, true);
    // An empty name unmounts the main weapon, and the next line unmounts the mine the same way.
    SetWeapon("");
    MountWeapon(weaponMine, "");
    UnlinkWeaponModel(weaponTorpedo);
    HoldTorpedo(nullptr);
    // The lists leave the player before their entries go: a weapon's "OnDestroy" meets the new, empty ones.
    CWeaponArray* oldTorpedoes = torpedoWeapons;
    CUniqueStringArray* oldLists[] = {mainWeapons, sideWeapons, mineWeapons};
    mainWeapons = new CUniqueStringArray();
    sideWeapons = new CUniqueStringArray();
    mineWeapons = new CUniqueStringArray();
    torpedoWeapons = new CWeaponArray();
    // Clear runs before delete, so the weapons leave the array before the array itself goes.
    oldTorpedoes->Clear();
    delete oldTorpedoes;
    for (CUniqueStringArray* list : oldLists) delete list;
    DetachAllParticles();
    StopAllAttachedSounds();
    while (!attachments.empty()) {
        const std::size_t before = attachments.size();
        attachments.front()->Detach();
        // An attachment that would not leave is taken off the list, so that the loop ends.
        if (attachments.size() == before) attachments.erase(attachments.begin());
    }
    // The controller goes with the old script, and the new script's Init can set another one.
    SetController(nullptr);
    // Example: the first script is A. A change to B keeps A as baseScript and loads B. A later
    // change to C deletes B and loads C with base A. A is never freed here.
    if (baseScript) {
        // The change may come from inside the old script (its "Tick" or "Init"): the machine returns into it,
        // and DeleteScript lets it go only when that run has ended.
        if (script && ownsScript) ossel::DeleteScript(script);
    } else {
        baseScript = script;
    }
    script = nullptr;
    ownsScript = false;
    // The fixed-rotation flag is reset so a value set by the old script does not carry over.
    dontUseFixedRotationForModel = 0;
    // The pending name is cleared before loading, so a change that the new Init requests becomes a
    // fresh pending change that RunPendingScriptChanges serves in its next pass.
    scriptFileName = pendingScriptFileName;
    pendingScriptFileName.clear();
    // A missing file throws here; the player is left without a script, which its destruction handles.
    ossel::CScript* loaded = loadScript2(scriptFileName, baseScript);
    // Functions only the first script defines are reached through it.
    loaded->baseFallback = 1;
    // The new script's owner is set to this player.
    loaded->owner = this;
    script = loaded;
    // The player owns the replacement script, so the next change or the destructor deletes it.
    ownsScript = true;
    // What the actor learnt of the old script's functions does not hold for the new one.
    tickFunctionState = -1;
    hasContactCallback = -1;
    // "this" is bound only when the script declares such a global.
    if (script->FindGlobal("this")) script->SetGlobalObject("this", this);
    // Init runs before "OnScriptChanged", so the notification sees a fully set-up script.
    ossel::CallScriptFunction(script, "Init", ossel::NoArgs, true);
    ossel::CallScriptFunction(script, "OnScriptChanged", ossel::NoArgs, true);
}

// This serves at most three changes per call. Each pass removes all modifiers, swaps the script
// and, when given a dt, runs one actor tick. Example: a script whose Init keeps asking for another
// script changes three times, and the fourth request waits for the next call. The return value is
// the number of passes made.
std::int32_t CPlayer::RunPendingScriptChanges(const float* tickDt) {
    std::int32_t passes = 0;
    while (!pendingScriptFileName.empty() && passes < kMaxScriptChangePasses) {
        ++passes;
        RemoveAllModifiers();
        ApplyScriptChange();
        if (tickDt) CActor::Tick(*tickDt);
    }
    return passes;
}

// This is the same loop without an actor tick; SetActiveShip uses it after its own change to serve
// what the new Init asked for.
void CPlayer::ForceScriptChange() {
    CKeepAlive hold(this);
    RunPendingScriptChanges(nullptr);
}

// ---- CPlayer: tick ----

void CPlayer::UpdateEngineSound() {
    // No engine-sound update happens while the application is paused.
    if (gApp && gApp->IsPaused()) return;
    ZelmSoundEngine& engine = TheSoundEngine();
    // A value of -1 means not attached yet. A failed attach is stored as -2, so it is not retried
    // every tick. The RPM variable index is looked up only for a valid cue.
    if (engineSound == -1) {
        const std::int32_t handle = AttachSound(soundEngine);
        engineSound = handle < 0 ? kEngineCueFailed : handle;
        if (handle >= 0) engineSound2 = engine.GetCueVariableIndex(handle, "RPM");
    }
    if (engineSound < 0) return;
    // A frozen player sends RPM 0 whatever its speed.
    const float rpm = frozen ? 0.0f : std::clamp(speed * kRpmPerSpeed, 0.0f, kMaxRpm);
    engine.SetCueVariable(engineSound, engineSound2, rpm);
}

void CPlayer::Tick(float dt) {
    CKeepAlive hold(this);
    // Episode and chapter times advance with every tick, including ticks spent on script changes.
    episodeTime += dt;
    chapterTime += dt;
    UpdateEngineSound();
    // The displayed value rises toward adrenaline by adrenalineMax × 0.4 per second. Example: max
    // 100 and dt 0.5 add 20, capped at adrenaline. A display above the target rises and is then
    // capped, so it snaps straight down.
    if (adrenalinePointer != adrenaline) {
        adrenalinePointer += adrenalineMax * dt * kAdrenalineFillRate;
        if (adrenalinePointer > adrenaline) adrenalinePointer = adrenaline;
    }
    // The actor tick runs exactly once when no change is pending; RunPendingScriptChanges ticks
    // once per change it serves instead.
    if (RunPendingScriptChanges(&dt) == 0) CActor::Tick(dt);
    // The fading state ends once the real speed has dropped to 1 or below.
    if (boostFading && realSpeed <= 1.0f) boostFading = false;
}

// ---- CPlayer: adrenaline and boost ----

void CPlayer::AddAdrenaline(float amount) {
    // Additions are capped at adrenalineMax; negative amounts are applied without a lower bound.
    adrenaline += amount;
    if (adrenaline > adrenalineMax) adrenaline = adrenalineMax;
}

void CPlayer::EnableBoost() {
    // Enabling the boost cancels any fade from an earlier DisableBoost.
    boostEnabled = true;
    boostFading = false;
    if (controller) ossel::CallScriptFunction(controller->GetScript(), "EnableBoost", ossel::NoArgs, true);
}

void CPlayer::DisableBoost() {
    boostEnabled = false;
    // The fade is marked only when the ship is faster than 1; Tick clears it once the ship has
    // slowed.
    if (realSpeed > 1.0f) boostFading = true;
    if (controller) ossel::CallScriptFunction(controller->GetScript(), "DisableBoost", ossel::NoArgs, true);
}

// ---- CPlayer: weapons ----

void CPlayer::SetWeaponMine(const std::string& weaponName) { MountWeapon(weaponMine, weaponName); }

// The new weapon gains its reference before the old one loses its own, so passing the currently
// held torpedo again cannot free it in between.
void CPlayer::HoldTorpedo(CWeapon* torpedo) {
    if (torpedo) torpedo->AddRef();
    CWeapon* old = weaponTorpedo;
    weaponTorpedo = torpedo;
    if (old) old->Release();
}

// The torpedo must not be null. It is held during its "OnSet" event, has its last-fire time set to
// the game clock (0 without a game) and has its rotation reset.
void CPlayer::ReadyTorpedo(CWeapon* torpedo) {
    CKeepAlive hold(torpedo);
    torpedo->lastTimeFired = gGame ? gGame->time : 0.0f;
    CallWeaponEvent(torpedo, "OnSet");
    torpedo->SetRotation(0.0f);
}

// A null torpedo just drops the held one without any event.
void CPlayer::SetWeaponTorpedo(CWeapon* torpedo) {
    if (RefusedWhenDestroying(torpedo, "SetWeaponTorpedo")) return;
    HoldTorpedo(torpedo);
    if (torpedo) ReadyTorpedo(torpedo);
}

// This returns null when a torpedo of that class is already listed or when no weapon could be
// made. A new torpedo is owned by the player, listed, held and readied at once.
CWeapon* CPlayer::AddTorpedoWeapon(const std::string& weaponName) {
    if (FindWeaponOfClass(torpedoWeapons, weaponName)) return nullptr;
    CWeapon* torpedo = gGame ? gGame->CreateWeapon(weaponName) : nullptr;
    if (!torpedo) return nullptr;
    torpedo->owner = this;
    torpedoWeapons->Add(torpedo);
    HoldTorpedo(torpedo);
    ReadyTorpedo(torpedo);
    return torpedo;
}

// Once a torpedo is removed, the first listed one becomes the held torpedo, even when the removed
// one was not the held one. An empty list leaves no torpedo held.
void CPlayer::RemoveTorpedoWeapon(const std::string& weaponName) {
    CWeapon* torpedo = FindWeaponOfClass(torpedoWeapons, weaponName);
    if (!torpedo) return;
    torpedoWeapons->Remove(torpedo);
    if (torpedoWeapons->Size() == 0) {
        HoldTorpedo(nullptr);
        return;
    }
    CWeapon* first = torpedoWeapons->GetItem(0);
    HoldTorpedo(first);
    ReadyTorpedo(first);
}

std::int32_t CPlayer::AddMainWeapon(const std::string& weaponName) {
    const std::int32_t listed = mainWeapons->GetStringIndex(weaponName);
    // A listed name returns its index without mounting anything.
    if (listed >= 0) return listed;
    // The list may be replaced by a script the mounting runs; the index is taken before.
    const std::int32_t index = mainWeapons->AddString(weaponName);
    SetWeapon(weaponName);
    return index;
}

void CPlayer::RemoveMainWeapon(const std::string& weaponName) {
    if (weapon && EqualsNoCase(weapon->gameClassName, weaponName)) {
        // Example: with list [A, B, C] and C mounted, removing C mounts A, since index 3 wraps to
        // 0. If the mounted weapon is the only entry, it is mounted again before the list drops
        // it.
        std::int32_t next = mainWeapons->GetStringIndex(weaponName) + 1;
        if (next >= mainWeapons->Size()) next = 0;
        // A copy: mounting runs scripts that may change the list.
        const std::string nextName = mainWeapons->GetString(next);
        SetWeapon(nextName);
    }
    mainWeapons->RemoveString(weaponName);
}

void CPlayer::RemoveAllMainWeapons() {
    SetWeapon("");
    mainWeapons->RemoveAllStrings();
}

// The index is looked up from the last weapon name.
std::int32_t CPlayer::GetActiveWeaponIndex() { return mainWeapons->GetStringIndex(lastWeaponName); }

void CPlayer::SetWeaponOnIndex(std::int32_t index) {
    // An index outside the list is ignored, and the name is copied before mounting.
    if (index < 0 || index >= mainWeapons->Size()) return;
    const std::string weaponName = mainWeapons->GetString(index);
    SetWeapon(weaponName);
}

// ---- CPlayer: squad ----

CActor* CPlayer::GetSquadMember(std::int32_t index) {
    // Indices outside 0..kSquadSize-1 give null.
    return index >= 0 && index < kSquadSize ? squadMembers[index] : nullptr;
}

bool CPlayer::IsSquadMember(CActor* actor) {
    if (!actor) return false;
    // Null is never a member, even though empty slots hold null.
    return std::find(std::begin(squadMembers), std::end(squadMembers), actor) != std::end(squadMembers);
}

namespace {

// Empties the slot before the member's reference goes: its "OnDestroy" may call back into the squad.
void ReleaseSlot(CActor*& slot) {
    CActor* member = slot;
    slot = nullptr;
    if (member) member->Release();
}

}  // namespace

void CPlayer::AddSquadMember(CActor* actor) {
    // No actor joins while the player is being destroyed.
    if (RefusedWhenDestroying(actor, "AddSquadMember")) return;
    CKeepAlive hold(actor);
    // Slots whose member has been removed (lifeStatus 2) are freed first, so a full squad can make
    // room; a null actor only does this pruning.
    for (CActor*& slot : squadMembers)
        if (slot && slot->lifeStatus == 2) ReleaseSlot(slot);
    if (!actor) return;
    // The actor takes the first empty slot and gains a reference. With no empty slot it is not
    // added, and nothing is reported.
    for (CActor*& slot : squadMembers) {
        if (slot) continue;
        slot = actor;
        actor->AddRef();
        // A member without an AI controller joins without being pointed at the player.
        if (auto* ai = dynamic_cast<CAIController*>(actor->controller)) ai->AddMainTarget(this, kSquadTargetType);
        // lastSquadType is later sent to the controller script by SetActiveShip.
        lastSquadType = actor->gameClassName;
        return;
    }
}

std::int32_t CPlayer::GetSquadMemberCount() {
    // Only members with lifeStatus 0 count; dying or removed members still in their slots do not.
    std::int32_t living = 0;
    for (CActor* member : squadMembers)
        if (member && member->lifeStatus == 0) ++living;
    return living;
}

void CPlayer::RemoveAllSquadMembers() {
    // After the slots are emptied, the commands are cleared too, which also sends
    // "SquadCommandRemoved".
    for (CActor*& slot : squadMembers) ReleaseSlot(slot);
    RemoveAllSquadCommands();
}

void CPlayer::RemoveSquadMember(std::int32_t index) {
    // Indices outside the squad are ignored.
    if (index >= 0 && index < kSquadSize) ReleaseSlot(squadMembers[index]);
}

void CPlayer::KillSquadMembers() {
    for (CActor*& slot : squadMembers) {
        if (!slot) continue;
        // Members already removed are not killed again, but every slot is still released.
        if (slot->lifeStatus != 2) slot->SetDead();
        ReleaseSlot(slot);
    }
}

void CPlayer::AddSquadCommand(std::int32_t id, const std::string& commandName) {
    // A command whose id is already listed is ignored silently, and the script is not notified.
    for (const TSquadCommand& command : squadCommands)
        if (command.id == id) return;
    // Reaching the limit reports the rejected name; only an added command sends
    // "SquadCommandAdded".
    if (squadCommands.size() >= static_cast<std::size_t>(kMaxSquadCommands)) {
        ReportTrivial("Adding 5th squad command, only 4 commands are allowed. \"" + commandName + "\"");
        return;
    }
    squadCommands.push_back({id, commandName});
    ossel::CallScriptFunction(script, "SquadCommandAdded", ossel::NoArgs, true);
}

void CPlayer::RemoveSquadCommand(std::int32_t id) {
    auto it = std::find_if(squadCommands.begin(), squadCommands.end(),
                           [id](const TSquadCommand& command) { return command.id == id; });
    if (it != squadCommands.end()) squadCommands.erase(it);
    // The script is notified even when no command had that id.
    ossel::CallScriptFunction(script, "SquadCommandRemoved", ossel::NoArgs, true);
}

void CPlayer::RemoveAllSquadCommands() {
    squadCommands.clear();
    ossel::CallScriptFunction(script, "SquadCommandRemoved", ossel::NoArgs, true);
}

std::int32_t CPlayer::GetSquadCommandID(std::int32_t index) {
    // Indices outside the list give -1, and GetSquadCommandName gives an empty string.
    return index >= 0 && static_cast<std::size_t>(index) < squadCommands.size()
               ? squadCommands[static_cast<std::size_t>(index)].id
               : -1;
}

std::string CPlayer::GetSquadCommandName(std::int32_t index) {
    return index >= 0 && static_cast<std::size_t>(index) < squadCommands.size()
               ? squadCommands[static_cast<std::size_t>(index)].name
               : std::string();
}

// ---- CPlayer: ships ----

void CPlayer::AddShip(CPlayerShip* ship) {
    // A null ship and a ship already owned by any player are refused with a report; otherwise the
    // player takes ownership and deletes the ship in its destructor.
    if (!ship) {
        ReportTrivial("AddShip: the ship is NULL");
        return;
    }
    if (ship->ownerPlayer) {
        ReportTrivial("AddShip: the ship belongs to a player already");
        return;
    }
    ship->ownerPlayer = this;
    ships.push_back(ship);
}

CPlayerShip* CPlayer::GetShip(std::int32_t index) {
    // An empty list and an index out of range are reported differently, and both return null.
    if (ships.empty()) {
        ReportTrivial("No player ship is defined");
        return nullptr;
    }
    if (index < 0 || static_cast<std::size_t>(index) >= ships.size()) {
        ReportTrivial("Ship with index " + std::to_string(index) + " is not defined");
        return nullptr;
    }
    return ships[static_cast<std::size_t>(index)];
}

namespace {

std::int32_t IndexOf(const std::vector<CPlayerShip*>& ships, const CPlayerShip* ship) {
    // Null gives -1, as does a ship not in the list.
    if (!ship) return -1;
    auto it = std::find(ships.begin(), ships.end(), ship);
    return it == ships.end() ? -1 : static_cast<std::int32_t>(it - ships.begin());
}

}  // namespace

CPlayerShip* CPlayer::GetPrevShip() {
    if (ships.empty()) return nullptr;
    const std::int32_t count = GetShipsCount();
    const std::int32_t at = IndexOf(ships, activeShip);
    // Unlisted: as if past the end, so the last ship.
    const std::int32_t prev = at < 0 ? count - 1 : (at + count - 1) % count;
    return ships[static_cast<std::size_t>(prev)];
}

CPlayerShip* CPlayer::GetNextShip() {
    if (ships.empty()) return nullptr;
    const std::int32_t at = IndexOf(ships, activeShip);
    // Unlisted: the first ship.
    const std::int32_t next = at < 0 ? 0 : (at + 1) % GetShipsCount();
    return ships[static_cast<std::size_t>(next)];
}

void CPlayer::SetActiveShip(CPlayerShip* ship) {
    // Only the list keeps ships alive: another would stay named by activeShip after a script deleted it.
    if (ship && !(SOFT_CHECK_SITE(REPORT_TRIVIAL, IndexOf(ships, ship) >= 0, "ship in ships", "player")
                  << "SetActiveShip: the ship is not one of " << name << "'s ships")
                     .Ok())
        return;
    CKeepAlive hold(this);
    // The controller turns the boost off before the script change.
    if (ossel::CScript* controllerScript = GetControllerScript())
        ossel::CallScriptFunction(controllerScript, "TurnOffBoost", ossel::NoArgs, true);
    // A null ship keeps activeShip unchanged and reloads the player's own script file in place of
    // a ship's.
    if (!ship) {
        pendingScriptFileName = scriptFileName;
        // ForceScriptChange after the change serves any further change requested by the new Init
        // at once, with no tick in between.
        ApplyScriptChange();
        ForceScriptChange();
        return;
    }
    activeShip = ship;
    pendingScriptFileName = ship->scriptFileName;
    ApplyScriptChange();
    ForceScriptChange();
    // The finished modifiers are removed after the script changes.
    RemoveFinishedModifiers();
    // The script run above may have replaced the active ship; the inventory re-equips the one now active.
    inventory->EquipShipItems(activeShip);
    // The controller script is told the squad type of the last member added.
    if (ossel::CScript* controllerScript = GetControllerScript())
        ossel::CallScriptFunction(controllerScript, "SetActiveSquadType", MakeStringArgs(lastSquadType), true);
}

void CPlayer::SetActiveShip(IProfileShip* ship) {
    // A profile ship that is not a CPlayerShip becomes null, which reloads the player's own
    // script.
    CPlayerShip* own = dynamic_cast<CPlayerShip*>(ship);
    SetActiveShip(own);
}

namespace {

// Walks from the active ship by step (wrapping) to the next unlocked ship; one lap at most. An unlisted
// active ship starts the walk past the end (backward) or before the start (forward).
CPlayerShip* WalkToUnlocked(const std::vector<CPlayerShip*>& ships, const CPlayerShip* active, int step) {
    // Every slot is visited once, the active ship's own last, and null ships are skipped. Example:
    // with 4 ships and the active one at 0, a backward walk starts at ((-1 % 4) + 4) % 4 = 3. This
    // returns null when no ship is unlocked.
    const auto count = static_cast<std::int32_t>(ships.size());
    std::int32_t at = IndexOf(ships, active);
    if (at < 0) at = step > 0 ? -1 : count;
    for (std::int32_t i = 0; i < count; ++i) {
        at = ((at + step) % count + count) % count;
        CPlayerShip* ship = ships[static_cast<std::size_t>(at)];
        if (ship && ship->unlocked) return ship;
    }
    return nullptr;
}

}  // namespace

void CPlayer::ActivateNextShip() {
    if (ships.empty()) return;
    // When no other ship is unlocked but the active one is, that same ship is activated again,
    // which reloads its script.
    if (CPlayerShip* ship = WalkToUnlocked(ships, activeShip, 1)) SetActiveShip(ship);
}

void CPlayer::ActivatePrevShip() {
    if (ships.empty()) return;
    if (CPlayerShip* ship = WalkToUnlocked(ships, activeShip, -1)) SetActiveShip(ship);
}

std::int32_t CPlayer::GetActiveShipIndex() {
    // Only the first three ships are searched. An active ship among them returns its position; any
    // other case, a null one included, returns 1.
    const std::size_t first = std::min<std::size_t>(ships.size(), 3);
    for (std::size_t i = 0; i < first; ++i)
        if (activeShip && ships[i] == activeShip) return static_cast<std::int32_t>(i);
    return 1;
}

// ---- CPlayer: statistics and campaign ----

void CPlayer::SaveCampaignData() {
    // The current profile gets the totals. Counters are cut to their low 8 bits, so 300 deaths are
    // stored as 44. Each ship slot's names are cleared and then refilled from that ship's lists,
    // up to kSlots each, with further names left out. Unlocked items are rewritten from the secret
    // inventory items.
    if (!gApp) return;
    CProfileData& record = gApp->CurrentProfile();
    record.campaignScore = score;
    record.episodeScore = episodeScore;
    // The episode time is stored in whole seconds, with the fraction cut off.
    record.episodeTime = static_cast<std::int32_t>(episodeTime);
    record.episodeKills = episodeKills;
    record.episodeDeaths = static_cast<std::int8_t>(episodeDeaths & 0xFF);
    record.episodeCoins = static_cast<std::int8_t>(episodeCoins & 0xFF);
    record.episodeCollectibles = static_cast<std::int8_t>(episodeCollectibles & 0xFF);
    record.activeShip = static_cast<std::int8_t>(GetActiveShipIndex());
    for (int shipIndex = 0; shipIndex < CProfileData::kShips; ++shipIndex) {
        for (int slot = 0; slot < CProfileData::kSlots; ++slot) {
            CopyProfileName(record.equippedWeapons[shipIndex][slot], "");
            CopyProfileName(record.equippedUpgrades[shipIndex][slot], "");
        }
        // Only the ships present are read.
        if (static_cast<std::size_t>(shipIndex) >= ships.size() || !ships[static_cast<std::size_t>(shipIndex)])
            continue;
        const CPlayerShip* ship = ships[static_cast<std::size_t>(shipIndex)];
        for (int slot = 0; slot < CProfileData::kSlots; ++slot) {
            if (static_cast<std::size_t>(slot) < ship->equipedWeapons.size())
                CopyProfileName(record.equippedWeapons[shipIndex][slot],
                                ship->equipedWeapons[static_cast<std::size_t>(slot)]);
            if (static_cast<std::size_t>(slot) < ship->equipedUpgrades.size())
                CopyProfileName(record.equippedUpgrades[shipIndex][slot],
                                ship->equipedUpgrades[static_cast<std::size_t>(slot)]);
        }
    }
    for (auto& entry : record.unlockedItems) CopyProfileName(entry, "");
    for (CInventoryItem* item : inventory->secretItems) record.AddName(item->equipName);
}

void CPlayer::IncreaseScore(std::int32_t points) {
    // Every score total gets the points, negative ones included.
    score += points;
    episodeScore += points;
    chapterScore += points;
}

void CPlayer::ResetChapterStats() {
    chapterTime = 0.0f;
    chapterScore = 0;
    chapterKills = 0;
    chapterDeaths = 0;
    chapterCoins = 0;
    chapterCollectibles = 0;
}

void CPlayer::ResetEpisodeStats() {
    // Resetting the episode also resets the chapter.
    ResetChapterStats();
    episodeTime = 0.0f;
    episodeScore = 0;
    episodeKills = 0;
    episodeDeaths = 0;
    episodeCoins = 0;
    episodeCollectibles = 0;
}

// ---- CPlayer: what the profile loader asks ----

void CPlayer::AddInventoryItem(const std::string& itemName) { inventory->AddItem(itemName); }

void CPlayer::AddSecretInventoryItem(const std::string& itemName) { inventory->AddSecretItem(itemName); }

// Only lifetime and episode values are set; the chapter statistics keep their values.
void CPlayer::SetStatistics(const TPlayerStatistics& statistics) {
    killsTotal = statistics.totalKills;
    score = statistics.campaignScore;
    episodeTime = statistics.episodeTime;
    episodeScore = statistics.episodeScore;
    episodeEndScore = statistics.episodeEndScore;
    episodeDeaths = statistics.episodeDeaths;
    episodeKills = statistics.episodeKills;
    episodeCoins = statistics.episodeCoins;
    episodeCollectibles = statistics.episodeCollectibles;
}

// ---- Script interfaces ----

namespace {

template <class T>
ossel::interface_property* Owned(const char* propertyName, T* CPlayer::*member, const char* way) {
    // The member is exposed to scripts through CHeldObjectProperty, together with the given text.
    return new CHeldObjectProperty<CPlayer, T>(propertyName, member, way);
}

// SetActiveShip is overloaded, so this adapter pins the CPlayerShip* version for the binding.
void SetActiveShipOf(CPlayer* player, CPlayerShip* ship) { player->SetActiveShip(ship); }
CPlayerShip* GetShipOf(CPlayer* player, std::int32_t index) { return player->GetShip(index); }

}  // namespace

void CPlayerShip::DefineScriptInterface() {
    using S = CPlayerShip;
    ossel::CInterfaceDefinition<S> def;
    def.Property("enabled", &S::enabled, "lod sa smie pouzit");
    def.Property("unlocked", &S::unlocked, "lod je odomknuta (ukazuje sa v obchode)");
    def.Property("scriptFileName", &S::scriptFileName, "skript hraca pre tuto lod");
    def.Method("EquipWeapon", &S::EquipWeapon, "prida zbran do zoznamu vybavenych");
    def.Method("EquipUpgrade", &S::EquipUpgrade, "prida vylepsenie do zoznamu vybavenych");
    def.Method("UnequipWeapon", &S::UnequipWeapon, "odoberie prvu rovnaku zbran");
    def.Method("UnequipUpgrade", &S::UnequipUpgrade, "odoberie prve rovnake vylepsenie");
    def.Method("GetEquipedWeaponAtIndex", &S::GetEquipedWeaponAtIndex,
               "vybavena zbran na indexe alebo prazdny retazec");
    def.Method("GetEquipedUpgradeAtIndex", &S::GetEquipedUpgradeAtIndex,
               "vybavene vylepsenie na indexe alebo prazdny retazec");
    def.Method("RemoveAllItems", &S::RemoveAllItems, "vyprazdni oba zoznamy");
    def.WriteDocXml(ossel::CClassStatics<S>::documentation);
    // Ships are bound with CScriptableClass as their base class, not as actors.
    ossel::SetBaseClassIndex(ossel::ClassIndexOf<S>(), ossel::ClassIndexOf<CScriptableClass>());
}

void CPlayer::DefineScriptInterface() {
    using P = CPlayer;
    ossel::CInterfaceDefinition<P> def;
    def.Property("cameraRotatesWithPlayer", &P::cameraRotatesWithPlayer, "kamera sa otaca s hracom");
    def.Property("killsTotal", &P::killsTotal, "zabitych nepriatelov za celu hru");
    def.Property("burningShips", &P::burningShips, "lode, ktore hrac zapalil a horia");
    def.Property("napalmAcquired", &P::napalmAcquired, "hrac ziskal napalm");
    def.AddProperty(Owned("weaponMine", &P::weaponMine, "mounted with SetWeaponMine"), "minova zbran");
    def.AddProperty(Owned("weaponTorpedo", &P::weaponTorpedo, "set with SetWeaponTorpedo"), "torpedova zbran");
    def.AddProperty(Owned("mainWeapons", &P::mainWeapons, "the player's own list"), "hlavne zbrane");
    def.AddProperty(Owned("sideWeapons", &P::sideWeapons, "the player's own list"), "vedlajsie zbrane");
    def.AddProperty(Owned("mineWeapons", &P::mineWeapons, "the player's own list"), "minove zbrane");
    def.AddProperty(Owned("torpedoWeapons", &P::torpedoWeapons, "the player's own list"), "torpedove zbrane");
    def.Property("playerIndex", &P::playerIndex, "ktory hrac to je");
    def.Property("totalCollectibles", &P::totalCollectibles, "zobratych zberatelskych predmetov za celu hru");
    def.Property("adrenaline", &P::adrenaline, "hodnota, na ktoru sa plni adrenalin");
    def.Property("adrenalinePointer", &P::adrenalinePointer, "zobrazeny adrenalin");
    def.Property("adrenalineMax", &P::adrenalineMax, "najvyssi adrenalin");
    def.Property("adrenalineEnabled", &P::adrenalineEnabled, "adrenalin sa plni");
    def.Property("adrenalineInf", &P::adrenalineInf, "nekonecny adrenalin");
    def.Property("soundEngine", &P::soundEngine, "zvuk motora");
    def.Property("score", &P::score, "celkove skore");
    def.Property("chapterTime", &P::chapterTime, "cas kapitoly v sekundach");
    def.Property("episodeTime", &P::episodeTime, "cas epizody v sekundach");
    def.Property("episodeEndScore", &P::episodeEndScore, "skore na konci poslednej epizody");
    def.Property("episodeScore", &P::episodeScore, "skore epizody");
    def.Property("chapterScore", &P::chapterScore, "skore kapitoly");
    def.Property("episodeCoins", &P::episodeCoins, "mince epizody");
    def.Property("chapterCoins", &P::chapterCoins, "mince kapitoly");
    def.Property("episodeCollectibles", &P::episodeCollectibles, "zberatelske predmety epizody");
    def.Property("chapterCollectibles", &P::chapterCollectibles, "zberatelske predmety kapitoly");
    def.Property("episodeDeaths", &P::episodeDeaths, "smrti v epizode");
    def.Property("chapterDeaths", &P::chapterDeaths, "smrti v kapitole");
    def.Property("chapterKills", &P::chapterKills, "zabitych nepriatelov v kapitole");
    def.Property("episodeKills", &P::episodeKills, "zabitych nepriatelov v epizode");
    def.Method("AddAdrenaline", &P::AddAdrenaline, "prida adrenalin (najviac po adrenalineMax)");
    def.Property("torpedoAmmo", &P::torpedoAmmo, "pocet torped");
    def.Property("torpedoAmmoMax", &P::torpedoAmmoMax, "najviac torped");
    def.Property("torpedoesEnabled", &P::torpedoesEnabled, "torpeda su povolene");
    def.Property("mineAmmo", &P::mineAmmo, "pocet min");
    def.Property("mineAmmoMax", &P::mineAmmoMax, "najviac min");
    def.Property("minesEnabled", &P::minesEnabled, "miny su povolene");
    def.Property("ammoInf", &P::ammoInf, "nekonecne miny a torpeda");
    def.Property("boostEnabled", &P::boostEnabled, "boost je povoleny");
    def.Method("EnableBoost", &P::EnableBoost, "zapne boost");
    def.Method("DisableBoost", &P::DisableBoost, "vypne boost");
    def.Property("isSheltered", &P::isSheltered, "hrac je v kryte");
    JoiningMethod(def, "SetWeaponMine", &P::SetWeaponMine, "minova zbran podla mena; prazdne meno ju odoberie");
    JoiningMethod(def, "SetWeaponTorpedo", &P::SetWeaponTorpedo, "torpedova zbran, jedna z torpedoWeapons");
    JoiningMethod(def, "AddTorpedoWeapon", &P::AddTorpedoWeapon, "prida torpedovu zbran podla mena a vrati ju");
    def.Method("RemoveTorpedoWeapon", &P::RemoveTorpedoWeapon, "odoberie torpedovu zbran podla mena");
    def.Method("ChangeScript", &P::ChangeScript, "skript sa vymeni v dalsom ticku");
    def.Method("ForceScriptChange", &P::ForceScriptChange, "vymeni skript hned");
    def.Method("GetSquadMember", &P::GetSquadMember, "clen squadu v slote 0 az 3");
    def.Method("IsSquadMember", &P::IsSquadMember, "ci je aktor clenom squadu");
    JoiningMethod(def, "AddSquadMember", &P::AddSquadMember, "prida clena do volneho slotu");
    def.Method("GetSquadMemberCount", &P::GetSquadMemberCount, "pocet zijucich clenov");
    def.Method("RemoveAllSquadMembers", &P::RemoveAllSquadMembers, "uvolni vsetky sloty a zrusi prikazy");
    def.Method("RemoveSquadMember", &P::RemoveSquadMember, "uvolni slot squadu");
    def.Method("KillSquadMembers", &P::KillSquadMembers, "zabije vsetkych clenov squadu");
    def.Method("AddSquadCommand", &P::AddSquadCommand, "najviac 4 prikazy");
    def.Method("RemoveSquadCommand", &P::RemoveSquadCommand, "odoberie prikaz podla id");
    def.Method("RemoveAllSquadCommands", &P::RemoveAllSquadCommands, "odoberie vsetky prikazy");
    def.Method("GetSquadCommandCount", &P::GetSquadCommandCount, "pocet prikazov");
    def.Method("GetSquadCommandID", &P::GetSquadCommandID, "id prikazu na indexe");
    def.Method("GetSquadCommandName", &P::GetSquadCommandName, "meno prikazu na indexe");
    def.Property("lastSquadType", &P::lastSquadType, "herna trieda posledneho clena");
    def.Method("EnableController", &P::EnableController, "zapne controller hraca");
    def.Method("DisableController", &P::DisableController, "vypne controller hraca a zastavi lod");
    JoiningMethod(def, "AddMainWeapon", &P::AddMainWeapon, "prida hlavnu zbran podla mena; vrati jej index", -1);
    def.Method("RemoveMainWeapon", &P::RemoveMainWeapon, "odoberie hlavnu zbran podla mena");
    def.Method("RemoveAllMainWeapons", &P::RemoveAllMainWeapons, "odoberie vsetky hlavne zbrane");
    def.Method("GetActiveWeaponIndex", &P::GetActiveWeaponIndex, "index aktivnej zbrane v mainWeapons alebo -1");
    JoiningMethod(def, "SetWeaponOnIndex", &P::SetWeaponOnIndex, "nasadi hlavnu zbran z indexu");
    def.Property("lightWeaponSlotsCount", &P::lightWeaponSlotsCount, "sloty pre lahke zbrane");
    def.Property("mediumWeaponSlotsCount", &P::mediumWeaponSlotsCount, "sloty pre stredne zbrane");
    def.Property("heavyWeaponSlotsCount", &P::heavyWeaponSlotsCount, "sloty pre tazke zbrane");
    def.Property("upgradeSlotsCount", &P::upgradeSlotsCount, "sloty pre vylepsenia");
    def.Property("shipName", &P::shipName, "meno aktivnej lode");
    def.Property("modelName", &P::modelName, "meno modelu lode");
    def.Method("AddShip", &P::AddShip, "lod prejde do vlastnictva hraca");
    def.Method("GetShipsCount", &P::GetShipsCount, "pocet lodi");
    def.Method("GetShip", &GetShipOf, "lod na indexe");
    def.Method("GetActiveShip", &P::GetActiveShip, "aktivna lod");
    def.Method("GetPrevShip", &P::GetPrevShip, "predchadzajuca lod");
    def.Method("GetNextShip", &P::GetNextShip, "dalsia lod");
    JoiningMethod(def, "SetActiveShip", &SetActiveShipOf, "nahra skript lode a vybavi jej predmety");
    JoiningMethod(def, "ResetActiveShip", &P::ResetActiveShip, "znova nahra aktivnu lod");
    JoiningMethod(def, "ActivateNextShip", &P::ActivateNextShip, "prejde na dalsiu odomknutu lod");
    JoiningMethod(def, "ActivatePrevShip", &P::ActivatePrevShip, "prejde na predchadzajucu odomknutu lod");
    def.Method("GetActiveShipIndex", &P::GetActiveShipIndex, "poradie aktivnej lode");
    def.Method("SaveCampaignData", &P::SaveCampaignData, "zapise kampan do profilu");
    def.Property("chaseCheckpointsCount", &P::chaseCheckpointsCount, "checkpointy zobrate v nahanacke");
    def.Property("hordePickupCount", &P::hordePickupCount, "zbrane zobrate pocas hordy");
    def.Method("IncreaseScore", &P::IncreaseScore, "pripocita body ku vsetkym skore");
    def.Method("ResetChapterStats", &P::ResetChapterStats, "vynuluje statistiky kapitoly");
    def.Method("ResetEpisodeStats", &P::ResetEpisodeStats, "vynuluje statistiky epizody a kapitoly");
    def.WriteDocXml(ossel::CClassStatics<P>::documentation);
    ossel::SetBaseClassIndex(ossel::ClassIndexOf<P>(), ossel::ClassIndexOf<CActorWithInventory>());
}

// CPlayer and CPlayerShip are provided first, and the inventory classes are provided after them.
void ProvidePlayerScriptClasses() {
    ossel::ProvideScriptClass<CPlayer>("CPlayer");
    ossel::ProvideScriptClass<CPlayerShip>("CPlayerShip");
    ProvideInventoryScriptClasses();
}

// The registered prototype has an empty script name; CreateFromPrototype then falls back to the
// prototype's scriptFileName.
void RegisterPlayerPrototype() { RegisterPrototype(EPrototypeKind::Actor, "CPlayer", new CPlayer("")); }
