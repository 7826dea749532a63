// The application's script members of game inputs, player slots and pads: which input drives which
// player, actions and keys, the pad records, player names and pad vibration.

#include <array>
#include <mutex>
#include <string>
#include <vector>

#include "app/App.h"
#include "input/GameInput.h"
#include "input/GameInputXbox.h"
#include "input/GamepadDiscovery.h"
#include "input/KeyboardMouseInput.h"

namespace {

// Player slots and pad numbers index four-entry tables; anything else reaches none of them.
bool IsPlayerSlot(std::int32_t index) { return index >= 0 && index < CApp::kPlayerSlots; }

constexpr std::array<const char*, CApp::kPlayerSlots> kPlayerNames{"Player 1", "Player 2", "Player 3", "Player 4"};

}  // namespace

CGameInput* CApp::GetGameInput(std::int32_t index) {
    if (index < 0) return nullptr;
    return GameInputAt(static_cast<std::size_t>(index));
}

CGameInput* CApp::GetGameInputP1() { return GetGameInput(primaryPlayerInput); }

CGameInput* CApp::GetGameInputP2() { return GetGameInput(secondaryPlayerInput); }

std::int32_t CApp::GameInputJustPressed(std::int32_t action) {
    // The loading-screen thread asks this too, while the main thread may be appending pads.
    std::lock_guard<std::mutex> hold(gameInputsLock);
    for (std::size_t i = 0; i < gameInputs.size(); ++i) {
        CGameInput* input = gameInputs[i].get();
        if (input == nullptr || !input->connected || !input->configLoaded) continue;
        if (input->IsActionJustPressed(action)) return static_cast<std::int32_t>(i);
    }
    return -1;
}

std::int32_t CApp::GetNumberOfGameInputs() { return static_cast<std::int32_t>(GameInputCount()); }

std::int32_t CApp::GetNumberOfUsefullGameInputs() {
    std::lock_guard<std::mutex> hold(gameInputsLock);
    std::int32_t count = 0;
    for (const auto& input : gameInputs)
        if (input && input->connected && input->configLoaded) ++count;
    return count;
}

std::int32_t CApp::GetPrimaryPlayerInput() { return primaryPlayerInput; }

std::int32_t CApp::GetSecondaryPlayerInput() { return secondaryPlayerInput; }

void CApp::SetPrimaryPlayerInput(std::int32_t index) {
    primaryPlayerInput = index;
    // The button glyphs of texts show the primary player's bindings.
    if (CGameInput* input = GetGameInput(index)) input->UpdateButtonLabels();
}

void CApp::SetSecondaryPlayerInput(std::int32_t index) { secondaryPlayerInput = index; }

void CApp::CheckNewGamepads() {
    IInputHost& host = inputHost != nullptr ? *inputHost : static_cast<IInputHost&>(*this);
    std::lock_guard<std::mutex> hold(gameInputsLock);
    AddNewGamepadInputs(host, gameInputs);
}

bool CApp::UsingController() {
    const CGameInput* input = GetGameInput(primaryPlayerInput);
    return input != nullptr && input->type > GAMEINPUT_KEYBOARD && input->connected && input->configLoaded;
}

bool CApp::IsKeyJustPressed(std::uint8_t key) { return gKeyboardMouseInput.IsKeyJustPressed(key); }
bool CApp::IsKeyPressed(std::uint8_t key) { return gKeyboardMouseInput.IsKeyPressed(key); }
bool CApp::IsKeyJustReleased(std::uint8_t key) { return gKeyboardMouseInput.IsKeyJustReleased(key); }
bool CApp::IsKeyReleased(std::uint8_t key) { return gKeyboardMouseInput.IsKeyReleased(key); }

namespace {

// Appends {speed, the game's time + duration} to the list of the pad that the player's input is; nothing
// with vibrations off, without a game (whose clock the end time is counted on), or for an input that is
// not an XInput pad of slot 0..3.
void AddRumble(CApp& app, std::array<std::vector<TRumbleRequest>, CApp::kPlayerSlots>& lists, std::uint16_t speed,
               float duration, std::int32_t secondary) {
    if (app.CurrentProfile().vibrations == 0) return;
    IGameWorld* game = GameWorld();
    if (game == nullptr) return;
    CGameInput* input = app.GetGameInput(secondary != 0 ? app.secondaryPlayerInput : app.primaryPlayerInput);
    if (input == nullptr || input->type != GAMEINPUT_XBOX) return;
    const auto* pad = dynamic_cast<const CGameInput_Xbox*>(input);
    if (pad == nullptr || !IsPlayerSlot(pad->userIndex)) return;
    lists[static_cast<std::size_t>(pad->userIndex)].push_back({speed, game->GetTime() + duration});
}

}  // namespace

void CApp::SetLeftMotorRumble(std::uint16_t speed, float duration, std::int32_t secondary) {
    AddRumble(*this, leftMotorRequests, speed, duration, secondary);
}

void CApp::SetRightMotorRumble(std::uint16_t speed, float duration, std::int32_t secondary) {
    AddRumble(*this, rightMotorRequests, speed, duration, secondary);
}

std::int32_t CApp::GetPrimaryPlayerControllerIndex() { return controllerMap[0]; }

std::int32_t CApp::GetSecondaryPlayerControllerIndex() { return controllerMap[1]; }

std::string CApp::GetPlayerName(std::int32_t index) {
    return IsPlayerSlot(index) ? kPlayerNames[static_cast<std::size_t>(index)] : "";
}

std::string CApp::GetPlayerNameByControllerIndex(std::int32_t index) { return GetPlayerName(index); }

bool CApp::IsControllerConnected(std::int32_t slot) {
    if (!IsPlayerSlot(slot)) return false;
    // The loading screen's thread refills the pad records under this lock.
    std::lock_guard<std::mutex> hold(gameInputsLock);
    return padRecords[static_cast<std::size_t>(slot)].isConnected;
}

std::int32_t CApp::FindGameInputByDevice(const std::string& instanceId, const std::string& productId) {
    std::lock_guard<std::mutex> hold(gameInputsLock);
    std::int32_t found = 0;
    for (std::size_t i = 0; i < gameInputs.size(); ++i) {
        const CGameInput* input = gameInputs[i].get();
        if (input == nullptr) continue;
        if (input->GetInstanceGuidString() == instanceId) return static_cast<std::int32_t>(i);
        if (input->GetProductGuidString() == productId) found = static_cast<std::int32_t>(i);
    }
    return found;
}
