#pragma once

// CGameInput: the action mapper of one input device. The game never asks whether a key or a pad button is
// down; it asks a device whether one of the 25 actions is pressed, just pressed, released or just
// released, and where and how hard the player steers and aims. Each device answers from its own bindings,
// one per action, so that the keyboard and mouse, an XInput pad and a DirectInput pad drive the same
// scripts, menus and ship.
//
// The kinds: CGameInput_Keyboard (GameInputKeyboard.h), CGameInput_Xbox (GameInputXbox.h) and the
// DirectInput pad. A device is made by its kind, then added: its bindings become its defaults and its
// stored layout is loaded (AdoptDefaults, then LoadLayoutFile).

#include "ossel/ScriptableClass.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CByteReader;
class CByteWriter;
class CStringWrap;
class CWeapon;
class IInputHost;

// The actions. Movement reads 13 to 16, aiming 21 to 24; menus confirm with 17 and go back with 18.
inline constexpr int kActionCount = 25;
enum EAction : int {
    ACTION_MINE_FIRE = 0,
    ACTION_TORPEDO_FIRE = 1,
    ACTION_TORPEDO_CHANGE = 2,
    ACTION_WEAPON_CHANGE = 3,
    ACTION_BOOST = 4,
    ACTION_CARDS = 5,
    ACTION_SPECIAL_ATTACK = 6,
    ACTION_SQUADRON_COMMANDS = 7,
    ACTION_WEAPON_FIRE = 8,
    ACTION_SQUADRON_UP = 11,
    ACTION_SQUADRON_DOWN = 12,
    ACTION_UP = 13,
    ACTION_DOWN = 14,
    ACTION_LEFT = 15,
    ACTION_RIGHT = 16,
    ACTION_OK = 17,
    ACTION_CANCEL = 18,
    ACTION_START = 19,
    ACTION_SKIP = 20,
    ACTION_FIRE_UP = 21,
    ACTION_FIRE_DOWN = 22,
    ACTION_FIRE_LEFT = 23,
    ACTION_FIRE_RIGHT = 24,
};

constexpr bool IsValidAction(int action) { return action >= 0 && action < kActionCount; }

// One action per row: the glyph tag under which texts show its button (null for 9, 10 and 19) and its
// keyboard default.
struct TActionInfo {
    const char* glyphTag;
    std::int32_t keyboardDefault;
};
// clang-format off
inline constexpr TActionInfo kActions[kActionCount] = {
    {"MINE_FIRE", 57},           // space
    {"TORPEDO_FIRE", 241},       // right mouse button
    {"TORPEDO_CHANGE", 16},      // Q
    {"WEAPON_CHANGE", 18},       // E
    {"BOOST", 255},              // no key
    {"CARDS", 59},               // F1
    {"SPECIAL_ATTACK", 2},       // digit 1
    {"SQUADRON_COMMANDS", 15},   // Tab
    {"WEAPON_FIRE", 240},        // left mouse button
    {nullptr, -1},
    {nullptr, -1},
    {"SQUADRON_UP", 243},        // wheel up
    {"SQUADRON_DOWN", 244},      // wheel down
    {"UP", 17},                  // W
    {"DOWN", 31},                // S
    {"LEFT", 30},                // A
    {"RIGHT", 32},               // D
    {"OK", 28},                  // Return
    {"CANCEL", 1},               // Escape
    {nullptr, 1},                // Escape
    {"SKIP", 28},                // Return
    {"FIRE_UP", -1},
    {"FIRE_DOWN", -1},
    {"FIRE_LEFT", -1},
    {"FIRE_RIGHT", -1},
};
// clang-format on

// What an action is bound to. The meaning of the code depends on the device kind: a key code for the
// keyboard, a button-array index for an XInput pad, a button, axis or hat code for a DirectInput pad
// (whose axis bindings carry the direction in the kind, +1 or -1).
struct TBinding {
    std::int32_t kind = 0;
    std::int32_t code = -1;
    friend bool operator==(const TBinding&, const TBinding&) = default;
};
using TBindings = std::array<TBinding, kActionCount>;

// A device id: 16 bytes in GUID layout.
using TDeviceId = std::array<std::uint8_t, 16>;

// Device kinds.
inline constexpr std::int8_t GAMEINPUT_KEYBOARD = 0;
inline constexpr std::int8_t GAMEINPUT_XBOX = 1;
inline constexpr std::int8_t GAMEINPUT_DIGAMEPAD = 2;

// Menu directions.
inline constexpr int MENU_UP = 0;
inline constexpr int MENU_RIGHT = 1;
inline constexpr int MENU_DOWN = 2;
inline constexpr int MENU_LEFT = 3;
inline constexpr int MENU_NONE = -1;

class CGameInput : public CScriptableClass {
    OSSEL_SCRIPT_CLASS(CGameInput)

public:
    explicit CGameInput(IInputHost& host);
    ~CGameInput() override = default;

    // The kind's operations. An action outside 0 to 24 answers false or 0 in every kind.
    virtual void ApplyLayout(int layoutIndex);
    virtual void Update();
    virtual void UpdateButtonLabels();
    // Binds the control the player just pressed to `action`; true when done (or cancelled), false while
    // nothing acceptable was pressed, so the caller asks again next frame.
    virtual bool CaptureBinding(int action);
    // The stored layout: the binding file here; the XInput pad overrides both for its layout number.
    virtual void ReadLayout(CByteReader& file);
    virtual void WriteLayout(CByteWriter& file) const;
    virtual int GetMenuDirectionInternal(bool secondStick);
    virtual bool IsActionPressed(int action);
    virtual bool IsActionReleased(int action);
    virtual bool IsActionJustPressed(int action);
    virtual bool IsActionJustReleased(int action);
    // Radians, 0 pointing right and pi/2 up; a strength is 0 while the player does not steer.
    virtual float ComputeMovementAngle();
    virtual float ComputeMovementStrength();
    virtual float ComputeFireAngle(CWeapon* weapon);
    virtual float ComputeFireStrength(CWeapon* weapon);

    // The menu direction for the GUI, which tests connected and configLoaded itself.
    int GetMenuDirection(bool secondStick) { return GetMenuDirectionInternal(secondStick); }

    // Takes the current bindings and layout as the device's defaults and backup: done once, when the
    // device is added, before its stored layout is loaded.
    void AdoptDefaults();
    void BackupLayout() { backupBindings = bindings; }
    void RestoreLayout() { bindings = backupBindings; }
    void RestoreDefaultLayout();
    // Writes the layout files named by the instance and the product id.
    void SaveLayout();
    int GetLayoutIndex() const { return layoutIndex; }
    // Rebuilds an XInput pad's fixed layout; nothing on the other kinds.
    void SetLayoutIndex(int index) { ApplyLayout(index); }
    bool CaptureNewButtonForAction(int action) { return CaptureBinding(action); }
    // A new text object with the name menus show: the localised text whose key is the device's name;
    // a DirectInput pad shows its own name.
    virtual CStringWrap* GetLocalizedName();
    // The file-name texts of the two ids (32 or 38 characters).
    std::string GetInstanceGuidString() const;
    std::string GetProductGuidString() const;

    // The queries of scripts and the application: they ask the kind only while the device is connected
    // and configured, and otherwise answer false or 0.
    bool ButtonPressed(int action);
    bool ButtonReleased(int action);
    bool ButtonJustPressed(int action);
    bool ButtonJustReleased(int action);
    float GetMovementAngle();
    float GetMovementStrength();
    float GetFireAngle(CWeapon* weapon);
    float GetFireStrength(CWeapon* weapon);

    IInputHost& Host() const { return host_; }

    std::string name;
    TDeviceId productId{};
    TDeviceId instanceId{};
    std::int8_t type = GAMEINPUT_KEYBOARD;
    bool connected = false;
    bool configLoaded = false;
    TBindings bindings{};
    TBindings backupBindings{};
    TBindings defaultBindings{};
    std::int32_t layoutIndex = 0;
    std::int32_t defaultLayoutIndex = 0;

protected:
    bool IsUsable() const { return connected && configLoaded; }

private:
    IInputHost& host_;
};

// The application's list of devices: the keyboard first, then pads in the order they were found. Never
// shrunk while the program runs.
using TGameInputList = std::vector<std::unique_ptr<CGameInput>>;
