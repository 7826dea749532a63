#pragma once

// The stored control layout of a device: small binary files in the per-user folder, one named by the
// device's instance id and one by its product id, so a new controller of a known model starts with the
// layout saved for the model. The keyboard and DirectInput pads store a binding file, XInput pads one
// layout-number byte (CGameInput::ReadLayout and WriteLayout and their overrides).
//
// Binding file, little-endian: a version byte (9 is written; 7 is read too), then per action i, in order,
// {int32 i, int32 code, int32 kind}: 25 records in version 9 (301 bytes), 21 in version 7.

#include "input/GameInput.h"
#include "platform/windows/Win32.h"

#include <filesystem>
#include <string>

inline constexpr std::uint8_t kLayoutFileVersion = 9;
inline constexpr std::uint8_t kLayoutFileOldVersion = 7;
inline constexpr int kLayoutFileOldActionCount = 21;
inline constexpr std::size_t kLayoutRecordSize = 12;
// Files are never larger than a version 9 binding file; nothing past that is read.
inline constexpr std::size_t kLayoutFileMaxSize = 1 + kActionCount * kLayoutRecordSize;

// The file-name text of an id. Each byte prints as two upper-case hexadecimal digits, except that a byte
// of 0x80 or above prints as "FF", or as "FFFFFF" and its two digits when it is the last: the stored
// files carry names made by this rule. 32 characters, or 38 when the last byte is 0x80 or above.
std::string DeviceIdText(const TDeviceId& id);

// The id bytes of a GUID, in its memory layout (the three numbers little-endian, then the eight bytes).
TDeviceId DeviceIdFromGuid(const GUID& guid);

// Loads the stored layout of a device that is being added: the file of its instance id, else the file of
// its product id, else nothing (the device keeps its defaults).
void LoadLayoutFile(CGameInput& device);

// Writes the device's layout to both files. Each file is written beside itself under a temporary name
// and renamed over the old one, so a failed write never leaves half a layout. False when a file could not
// be written.
bool SaveLayout(CGameInput& device);

// Reads the layout of a device from one file; false when it cannot be opened.
bool ReadLayoutFile(CGameInput& device, const std::filesystem::path& path);
