/*
 * Supplies the behaviour shared by every device kind, with do-nothing kind operations so that a
 * kind overrides only what it supports. The stubs answer not pressed, zero, no menu direction, and
 * capture done. The shared part keeps the binding table with its default and backup copies and
 * reads and writes its layout file. The public queries call the kind only while IsUsable holds.
 * AdoptDefaults must run before the stored layout is read, because a rejected file falls back to
 * the defaults it records.
 */
#include "input/GameInput.h"

#include "core/ByteStream.h"
#include "input/InputHost.h"
#include "input/LayoutFile.h"

CGameInput::CGameInput(IInputHost& host) : host_(host) {}

void CGameInput::ApplyLayout(int /*layoutIndex*/) {}
void CGameInput::Update() {}
void CGameInput::UpdateButtonLabels() {}
bool CGameInput::CaptureBinding(int /*action*/) { return true; }
int CGameInput::GetMenuDirectionInternal(bool /*secondStick*/) { return MENU_NONE; }
bool CGameInput::IsActionPressed(int /*action*/) { return false; }
bool CGameInput::IsActionReleased(int /*action*/) { return false; }
bool CGameInput::IsActionJustPressed(int /*action*/) { return false; }
bool CGameInput::IsActionJustReleased(int /*action*/) { return false; }
float CGameInput::ComputeMovementAngle() { return 0.0f; }
float CGameInput::ComputeMovementStrength() { return 0.0f; }
float CGameInput::ComputeFireAngle(CWeapon* /*weapon*/) { return 0.0f; }
float CGameInput::ComputeFireStrength(CWeapon* /*weapon*/) { return 0.0f; }

// Layout format: one version byte, then per action three 32-bit integers giving the action index,
// the code and the kind.
void CGameInput::ReadLayout(CByteReader& file) {
    const std::uint8_t version = file.U8();
    // An unreadable or unknown version leaves the bindings untouched.
    if (!file.Ok() || (version != kLayoutFileVersion && version != kLayoutFileOldVersion)) return;
    // An old-version file carries fewer rows; actions beyond its count keep their current
    // bindings.
    const int count = version == kLayoutFileVersion ? kActionCount : kLayoutFileOldActionCount;
    for (int i = 0; i < count; ++i) {
        const std::int32_t action = file.I32();
        const std::int32_t code = file.I32();
        const std::int32_t kind = file.I32();
        // Each row must carry its own position as the action index, so rows out of order also
        // count as inconsistent.
        if (!file.Ok() || action != i) {
            // A short or inconsistent file is not half applied: the device goes back to its defaults.
            bindings = defaultBindings;
            ApplyLayout(defaultLayoutIndex);
            return;
        }
        bindings[i].code = code;
        bindings[i].kind = kind;
    }
}

void CGameInput::WriteLayout(CByteWriter& file) const {
    // Always writes the current version with all 25 rows, so an old file is upgraded at the next
    // save.
    file.U8(kLayoutFileVersion);
    for (int i = 0; i < kActionCount; ++i) {
        file.I32(i);
        file.I32(bindings[i].code);
        file.I32(bindings[i].kind);
    }
}

void CGameInput::AdoptDefaults() {
    // Bindings and layout index are copied as they stand when the device is added.
    backupBindings = bindings;
    defaultBindings = bindings;
    defaultLayoutIndex = layoutIndex;
}

void CGameInput::RestoreDefaultLayout() {
    bindings = defaultBindings;
    ApplyLayout(defaultLayoutIndex);
}

// The global qualifier calls the free SaveLayout rather than this member.
void CGameInput::SaveLayout() { ::SaveLayout(*this); }

CStringWrap* CGameInput::GetLocalizedName() { return host_.CreateLocalizedString(name.c_str()); }

std::string CGameInput::GetInstanceGuidString() const { return DeviceIdText(instanceId); }
std::string CGameInput::GetProductGuidString() const { return DeviceIdText(productId); }

// The gate sits here, so kinds never see queries while disconnected or unconfigured.
bool CGameInput::ButtonPressed(int action) { return IsUsable() && IsActionPressed(action); }
bool CGameInput::ButtonReleased(int action) { return IsUsable() && IsActionReleased(action); }
bool CGameInput::ButtonJustPressed(int action) { return IsUsable() && IsActionJustPressed(action); }
bool CGameInput::ButtonJustReleased(int action) { return IsUsable() && IsActionJustReleased(action); }
float CGameInput::GetMovementAngle() { return IsUsable() ? ComputeMovementAngle() : 0.0f; }
float CGameInput::GetMovementStrength() { return IsUsable() ? ComputeMovementStrength() : 0.0f; }
float CGameInput::GetFireAngle(CWeapon* weapon) { return IsUsable() ? ComputeFireAngle(weapon) : 0.0f; }
float CGameInput::GetFireStrength(CWeapon* weapon) { return IsUsable() ? ComputeFireStrength(weapon) : 0.0f; }
