#pragma once

// Pad discovery: fills the application's device list with the keyboard and mouse, then one device per
// XInput pad that answers, then one per attached DirectInput game controller that is no XInput pad.
// XInput pads show up in DirectInput's enumeration too, so discovery first asks WMI for the vendor and
// product numbers of the Plug-and-Play devices marked as XInput devices, and skips those controllers.
//
// Devices are appended and never removed: a pad plugged in later is found by a later call of
// AddNewGamepadInputs (a script asks for it), one unplugged keeps its device.

#include "input/GameInput.h"
#include "platform/windows/Win32.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

// Once, at start-up: the key-name table, the keyboard device with its stored layout, then the pads.
void CreateGameInputs(IInputHost& host, TGameInputList& devices);

// Adds the pads not yet in the list: XInput users that answer, then DirectInput controllers.
void AddNewGamepadInputs(IInputHost& host, TGameInputList& devices);

// The ids of the XInput devices, (product << 16) | vendor, from WMI's Plug-and-Play entities; appended
// to `ids` (the most recently found first). Answers the last COM result; a failure leaves the list as far
// as it got.
HRESULT IsXInputDevice(std::vector<std::uint32_t>& ids);

// The XInput id of one Plug-and-Play device id: none unless it contains "IG_"; the vendor and product
// are the hexadecimal numbers after the first "VID_" and "PID_" (0 when missing or unreadable).
std::optional<std::uint32_t> XInputIdOfDevice(std::u16string_view deviceId);
