// The game's remaining small services to scripts: the players and their ships, stain heights, and
// forgetting a compiled class script.

#include <cmath>
#include <iterator>

#include "actors/Inventory.h"
#include "actors/Player.h"
#include "core/Check.h"
#include "core/StringUtils.h"
#include "game/Game.h"
#include "ossel/Script.h"
#include "ossel/VirtualMachine.h"

namespace {

// A stain height is kStainBase plus the slot index over kStainSlotsPerUnit, so slot 0 is 2.0, slot
// 1 is 2.25 and slot 3 is 2.75; UnlockStainHeight runs the same formula backwards.
constexpr float kStainBase = 2.0f;
constexpr float kStainSlotsPerUnit = 4.0f;

// The ship scripts by kind; other kinds get none.
constexpr const char* kShipScripts[] = {"playerFlipper.sc", "playerDefault.sc", "playerJuggernaut.sc"};

CPlayerShip* NewShip(CPlayer& player, const char* script, const char* weapon) {
    auto* ship = new CPlayerShip();
    ship->scriptFileName = script;
    if (weapon) ship->EquipWeapon(weapon);
    player.AddShip(ship);
    return ship;
}

}  // namespace

// Takes the first free slot, or appends one when all are taken, and marks it taken. With
// stainLayers {1, 0, 1} this gives slot 1 and 2.25; with {1, 1, 1} it grows the list to four and
// gives 2.75.
float CGame::LockStainHeight() {
    std::size_t slot = 0;
    while (slot < stainLayers.size() && stainLayers[slot] != 0) ++slot;
    if (slot == stainLayers.size()) stainLayers.push_back(0);
    stainLayers[slot] = 1;
    return kStainBase + static_cast<float>(slot) / kStainSlotsPerUnit;
}

void CGame::UnlockStainHeight(float height) {
    // A script may pass anything: only a finite height of a slot that exists frees it.
    if (!std::isfinite(height) || height < kStainBase) return;
    // Truncation frees the slot whose band the height falls in: 2.3 gives (0.3 * 4) = 1.2, so slot
    // 1, the same slot that LockStainHeight handed out as 2.25.
    const float index = std::trunc((height - kStainBase) * kStainSlotsPerUnit);
    if (index >= static_cast<float>(stainLayers.size())) return;
    stainLayers[static_cast<std::size_t>(index)] = 0;
}

// The cache is keyed by lower-case name. A script that is being registered, or that the virtual
// machine is running, stays cached; the call then reports it and returns false. The entry is
// erased before the script is deleted, so the cache never points at a deleted script.
bool CGame::ForgetScript(const std::string& name) {
    const auto it = scriptCache.find(ToLowerCopy(name));
    if (it == scriptCache.end()) return false;
    ossel::CScript* script = it->second;
    const ossel::CVirtualMachine* vm = ossel::GetVirtualMachine();
    const bool running = script == registeringScript_ || (vm && vm->RunDepth() > 0 && vm->CurrentScript() == script);
    if (!(SOFT_CHECK_SITE(REPORT_TRIVIAL, !running, "!running", "game")
          << "ForgetScript: " << it->first << " is running; it stays cached")
             .Ok())
        return false;
    scriptCache.erase(it);
    ossel::DeleteScript(script);
    return true;
}

CPlayer* CGame::GetPlayer(std::int32_t index) {
    if (index < 0 || index >= kMaxPlayers) return nullptr;
    return AsPlayer(players[index]);
}

CPlayerShip* CGame::AddShip(std::int32_t playerIndex, std::int32_t kind) {
    CPlayer* player = GetPlayer(playerIndex);
    if (!player) return nullptr;
    // An unknown kind, such as 3 or -1, still adds a ship, with an empty script file name.
    const bool known = kind >= 0 && kind < static_cast<std::int32_t>(std::size(kShipScripts));
    return NewShip(*player, known ? kShipScripts[kind] : "", nullptr);
}

// Does nothing without player 0. The items are added only when the player has an inventory, but
// the three ships are added either way, and the second one becomes the active ship.
void CGame::CreateBasicTestPlayerSetup() {
    CPlayer* player = GetPlayer(0);
    if (!player) return;
    if (player->inventory) {
        for (const char* item : {"ItemWGatlingMedium", "ItemWGatlingLight", "ItemWGatlingHeavy"})
            player->inventory->AddItem(item);
    }
    NewShip(*player, kShipScripts[0], "WGatlingLight");
    CPlayerShip* active = NewShip(*player, kShipScripts[1], "WGatlingMedium");
    player->SetActiveShip(active);
    NewShip(*player, kShipScripts[2], "WGatlingHeavy");
}
