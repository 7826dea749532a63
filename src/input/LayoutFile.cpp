#include "input/LayoutFile.h"

#include "core/ByteStream.h"
#include "core/RegularFile.h"
#include "core/ReplacementFile.h"
#include "input/InputHost.h"

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

void AppendHexByte(std::string& text, std::uint8_t byte) {
    text.push_back(kHexDigits[byte >> 4]);
    text.push_back(kHexDigits[byte & 0x0F]);
}

// The layout replaces the stored file only once it is written whole; the temporary file beside it is created
// new, so a link standing at its name is never written through.
bool WriteFileReplacing(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    CReplacementFile file(path);
    return file.Write(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())) && file.Commit();
}

}  // namespace

std::string DeviceIdText(const TDeviceId& id) {
    std::string text;
    text.reserve(38);
    for (std::size_t i = 0; i < id.size(); ++i) {
        const std::uint8_t byte = id[i];
        if (byte < 0x80) {
            AppendHexByte(text, byte);
        } else if (i + 1 < id.size()) {
            // The sign-extended print of a high byte, of which only the first two characters survive.
            text += "FF";
        } else {
            text += "FFFFFF";
            AppendHexByte(text, byte);
        }
    }
    return text;
}

TDeviceId DeviceIdFromGuid(const GUID& guid) {
    TDeviceId id{};
    for (int i = 0; i < 4; ++i) id[i] = static_cast<std::uint8_t>(guid.Data1 >> (8 * i));
    for (int i = 0; i < 2; ++i) id[4 + i] = static_cast<std::uint8_t>(guid.Data2 >> (8 * i));
    for (int i = 0; i < 2; ++i) id[6 + i] = static_cast<std::uint8_t>(guid.Data3 >> (8 * i));
    for (int i = 0; i < 8; ++i) id[8 + i] = guid.Data4[i];
    return id;
}

bool ReadLayoutFile(CGameInput& device, const fs::path& path) {
    // Anything but a regular file (a pipe, a device, a folder) counts as no layout.
    std::string bytes;
    if (!ReadRegularFile(path, bytes, kLayoutFileMaxSize)) return false;
    CByteReader reader(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    device.ReadLayout(reader);
    return true;
}

void LoadLayoutFile(CGameInput& device) {
    const fs::path folder = device.Host().GetUserFolder();
    if (ReadLayoutFile(device, folder / DeviceIdText(device.instanceId))) return;
    ReadLayoutFile(device, folder / DeviceIdText(device.productId));
}

bool SaveLayout(CGameInput& device) {
    CByteWriter writer;
    device.WriteLayout(writer);
    const fs::path folder = device.Host().GetUserFolder();
    const bool instanceSaved = WriteFileReplacing(folder / DeviceIdText(device.instanceId), writer.Buffer());
    const bool productSaved = WriteFileReplacing(folder / DeviceIdText(device.productId), writer.Buffer());
    return instanceSaved && productSaved;
}
