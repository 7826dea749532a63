/*
 * Turns one XInput pad into a game-input device that never polls the pad itself. The application's
 * pad record for its user supplies every button state, stick angle and strength, and its
 * poll-table entry supplies the connection flag. Bindings come only from ApplyLayout's two fixed
 * layouts, so the stored layout is just the layout number.
 */
#include "input/GameInputXbox.h"

#include "core/ByteStream.h"
#include "input/InputHost.h"
#include "input/XboxGamepadInput.h"

namespace {

// Packs `number` into the id's first four bytes, lowest byte first, and leaves the rest
// value-initialised; 3 gives the bytes 3, 0, 0, 0.
TDeviceId IdOfNumber(std::uint32_t number) {
    TDeviceId id{};
    for (int i = 0; i < 4; ++i) id[i] = static_cast<std::uint8_t>(number >> (8 * i));
    return id;
}

}  // namespace

TDeviceId CGameInput_Xbox::ProductIdOfPads() { return IdOfNumber(100); }
// Users 0 to 3 get instance numbers 1 to 4.
TDeviceId CGameInput_Xbox::InstanceIdOfUser(int userIndex) {
    return IdOfNumber(static_cast<std::uint32_t>(userIndex) + 1);
}

// The mask keeps the user in 0 to 3 (5 becomes 1) before the name and ids use it; user 2 is named
// "XBOX3".
CGameInput_Xbox::CGameInput_Xbox(IInputHost& host, int userIndex_) : CGameInput(host), userIndex(userIndex_ & 3) {
    name = "XBOX";
    name.push_back(static_cast<char>('1' + userIndex));
    productId = ProductIdOfPads();
    instanceId = InstanceIdOfUser(userIndex);
    type = GAMEINPUT_XBOX;
    connected = true;
    configLoaded = true;
    ApplyLayout(1);
}

const CXboxGamepadInput& CGameInput_Xbox::Record() const { return Host().GetGamepadRecord(userIndex); }

// An invalid action reads as released and never reaches the record.
std::int32_t CGameInput_Xbox::ActionState(int action) const {
    if (!IsValidAction(action)) return PAD_RELEASED;
    return Record().ButtonState(bindings[action].code);
}

// Every action starts bound to A, so any action a layout leaves out holds A. For an index other
// than 0 or 1, only the four menu actions are set, yet layoutIndex still takes that index. The two
// layouts differ only in mine fire, torpedo change and boost.
void CGameInput_Xbox::ApplyLayout(int index) {
    bindings.fill(TBinding{0, XBOX_BUTTON_A});
    layoutIndex = index;
    bindings[ACTION_OK].code = XBOX_BUTTON_A;
    bindings[ACTION_CANCEL].code = XBOX_BUTTON_B;
    bindings[ACTION_START].code = XBOX_BUTTON_START;
    bindings[ACTION_SKIP].code = XBOX_BUTTON_A;
    if (index == 0) {
        bindings[ACTION_MINE_FIRE].code = XBOX_BUTTON_RB;
        bindings[ACTION_TORPEDO_CHANGE].code = XBOX_BUTTON_B;
        bindings[ACTION_BOOST].code = XBOX_BUTTON_LT;
    } else if (index == 1) {
        bindings[ACTION_MINE_FIRE].code = XBOX_BUTTON_LT;
        bindings[ACTION_TORPEDO_CHANGE].code = XBOX_BUTTON_RB;
        bindings[ACTION_BOOST].code = XBOX_BUTTON_B;
    } else {
        return;
    }
    bindings[ACTION_TORPEDO_FIRE].code = XBOX_BUTTON_RT;
    bindings[ACTION_WEAPON_CHANGE].code = XBOX_BUTTON_A;
    bindings[ACTION_CARDS].code = XBOX_BUTTON_BACK;
    bindings[ACTION_SPECIAL_ATTACK].code = XBOX_BUTTON_Y;
    bindings[ACTION_SQUADRON_COMMANDS].code = XBOX_BUTTON_LB;
}

// Only the connection flag is refreshed here; button and stick states are read from the record at
// each query.
void CGameInput_Xbox::Update() { connected = Host().GetXInputPollEntry(userIndex).connected; }

void CGameInput_Xbox::ReadLayout(CByteReader& file) {
    const std::int8_t index = file.I8();
    // A failed read leaves the current layout in place.
    if (file.Ok()) ApplyLayout(index);
}

void CGameInput_Xbox::WriteLayout(CByteWriter& file) const { file.U8(static_cast<std::uint8_t>(layoutIndex)); }

bool CGameInput_Xbox::IsActionPressed(int action) { return ActionState(action) >= PAD_PRESSED; }
// The validity check is needed because ActionState reports an invalid action as released.
bool CGameInput_Xbox::IsActionReleased(int action) {
    return IsValidAction(action) && ActionState(action) <= PAD_RELEASED;
}
bool CGameInput_Xbox::IsActionJustReleased(int action) { return ActionState(action) == PAD_JUST_RELEASED; }

bool CGameInput_Xbox::IsActionJustPressed(int action) {
    // Start confirms and Back goes back in menus, whatever the layout.
    if (action == ACTION_OK && Record().xboxStart == PAD_JUST_PRESSED) return true;
    if (action == ACTION_CANCEL && Record().xboxBack == PAD_JUST_PRESSED) return true;
    return ActionState(action) == PAD_JUST_PRESSED;
}

float CGameInput_Xbox::ComputeMovementAngle() { return Record().xboxL_Angle; }
float CGameInput_Xbox::ComputeMovementStrength() { return Record().xboxL_Strength; }
float CGameInput_Xbox::ComputeFireAngle(CWeapon* /*weapon*/) { return Record().xboxR_Angle; }
float CGameInput_Xbox::ComputeFireStrength(CWeapon* /*weapon*/) { return Record().xboxR_Strength; }

// The first held direction wins, in the order up, down, left, right, with the d-pad and the chosen
// stick merged for each direction; up and right held together answer MENU_UP.
int CGameInput_Xbox::GetMenuDirectionInternal(bool secondStick) {
    const CXboxGamepadInput& record = Record();
    const std::int32_t* stick = secondStick ? record.rightStickDirections : record.leftStickDirections;
    // Only a held direction counts (state 1): the first frame of a press does not move the menu.
    const auto held = [](std::int32_t dpad, std::int32_t stickState) {
        return dpad == PAD_PRESSED || stickState == PAD_PRESSED;
    };
    if (held(record.xboxUp, stick[STICK_UP])) return MENU_UP;
    if (held(record.xboxDown, stick[STICK_DOWN])) return MENU_DOWN;
    if (held(record.xboxLeft, stick[STICK_LEFT])) return MENU_LEFT;
    if (held(record.xboxRight, stick[STICK_RIGHT])) return MENU_RIGHT;
    return MENU_NONE;
}
