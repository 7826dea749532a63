/*
 * Builds and extends the device list: the keyboard first, then an XInput device for each user that
 * answers a fresh poll, then a DirectInput device for each attached game controller. The XInput
 * ids that WMI lists are gathered before the DirectInput enumeration. TEnumerationContext carries
 * the host, the list and those ids through the enumeration's void pointer to AddController, which
 * skips a controller whose product GUID matches one of the ids. Every device joins through Add: it
 * takes its defaults before it enters the list and loads its stored layout after.
 */
#include "input/GamepadDiscovery.h"

#include "core/StringUtils.h"
#include "input/ButtonLabels.h"
#include "input/GameInputDiGamepad.h"
#include "input/GameInputKeyboard.h"
#include "input/GameInputXbox.h"
#include "input/InputHost.h"
#include "input/KeyboardMouseInput.h"
#include "input/LayoutFile.h"
#include "platform/input/Wmi.h"
#include "platform/input/XInput.h"
#include "platform/windows/ComPtr.h"

#include <algorithm>
#include <memory>

namespace {

// What the enumeration callback works on.
struct TEnumerationContext {
    IInputHost* host;
    TGameInputList* devices;
    const std::vector<std::uint32_t>* xinputIds;
};

// The defaults are taken before the stored layout loads. The layout is read into the object the
// list already owns, and that object's address stays fixed when the vector grows.
void Add(TGameInputList& devices, std::unique_ptr<CGameInput> device) {
    device->AdoptDefaults();
    CGameInput& added = *devices.emplace_back(std::move(device));
    LoadLayoutFile(added);
}

bool HasInstance(const TGameInputList& devices, const TDeviceId& instanceId) {
    return std::any_of(devices.begin(), devices.end(),
                       [&](const auto& device) { return device && device->instanceId == instanceId; });
}

// Every path answers DIENUM_CONTINUE, so a controller that is skipped, fails to open or is
// rejected never stops the enumeration of the others.
BOOL AddController(const DIDEVICEINSTANCEA* instance, void* context) {
    auto& work = *static_cast<TEnumerationContext*>(context);
    if (instance == nullptr) return DIENUM_CONTINUE;
    // For pads the product GUID starts with (product << 16) | vendor.
    const std::uint32_t id = instance->guidProduct.Data1;
    if (std::find(work.xinputIds->begin(), work.xinputIds->end(), id) != work.xinputIds->end()) return DIENUM_CONTINUE;
    IDirectInput8A* directInput = gKeyboardMouseInput.GetDirectInput();
    if (directInput == nullptr) return DIENUM_CONTINUE;
    ComPtr<IDirectInputDevice8A> created;
    if (FAILED(directInput->CreateDevice(instance->guidInstance, created.ReleaseAndGetAddressOf(), nullptr)))
        return DIENUM_CONTINUE;
    auto pad = std::make_unique<CGameInput_diGamepad>(*work.host, std::move(created));
    // A rejected pad (also one already listed) is destroyed here, which releases its device.
    if (!pad->InitDevice(*work.devices)) return DIENUM_CONTINUE;
    pad->type = GAMEINPUT_DIGAMEPAD;
    Add(*work.devices, std::move(pad));
    return DIENUM_CONTINUE;
}

bool IsHexDigit(char16_t c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
// Valid only after IsHexDigit has passed: letters of either case map to 10 to 15, so 'B' and 'b'
// both give 11.
int HexValue(char16_t c) { return c <= '9' ? c - '0' : AsciiToLower(c) - u'a' + 10; }

// The number after the first `tag`, read as a hexadecimal field of at most four characters (leading
// blanks skipped, an optional "0x" counted in the four); 0 when there is no tag or no digit.
std::uint32_t HexAfter(std::u16string_view text, std::u16string_view tag) {
    // Example: after the tag, " 0x1A2B" skips the blank, takes the four-character field "0x1A",
    // steps over "0x" because a digit follows it, and gives 0x1A; "1A2B" gives 0x1A2B.
    const std::size_t at = text.find(tag);
    if (at == std::u16string_view::npos) return 0;
    std::size_t i = at + tag.size();
    while (i < text.size() && (text[i] == u' ' || (text[i] >= u'\t' && text[i] <= u'\r'))) ++i;
    const std::size_t end = std::min(text.size(), i + 4);
    // The prefix is stepped over only when a hex digit follows it inside the field; "0x" alone
    // reads as the digit 0.
    if (i + 2 < end && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X') && IsHexDigit(text[i + 2]))
        i += 2;
    std::uint32_t value = 0;
    for (; i < end && IsHexDigit(text[i]); ++i) value = value * 16 + static_cast<std::uint32_t>(HexValue(text[i]));
    return value;
}

}  // namespace

std::optional<std::uint32_t> XInputIdOfDevice(std::u16string_view deviceId) {
    // Example: an id holding "IG_", "VID_1234" and "PID_ABCD" gives 0xABCD1234; a missing field
    // adds 0.
    if (deviceId.find(u"IG_") == std::u16string_view::npos) return std::nullopt;
    const std::uint32_t vendor = HexAfter(deviceId, u"VID_");
    const std::uint32_t product = HexAfter(deviceId, u"PID_");
    return (product << 16) | vendor;
}

HRESULT IsXInputDevice(std::vector<std::uint32_t>& ids) {
    // Any success code here, including the one for an already initialised thread, must be matched
    // by the final CoUninitialize; only a failure returns before it.
    const HRESULT initialised = CoInitialize(nullptr);
    if (FAILED(initialised)) return initialised;
    HRESULT result = initialised;
    {
        ComPtr<IWbemLocator> locator;
        ComPtr<IWbemServices> services;
        ComPtr<IEnumWbemClassObject> walk;
        const std::unique_ptr<OLECHAR, decltype(&SysFreeString)> nameSpace(SysAllocString(u"\\\\.\\root\\cimv2"),
                                                                           &SysFreeString);
        const std::unique_ptr<OLECHAR, decltype(&SysFreeString)> deviceIdName(SysAllocString(u"DeviceID"),
                                                                              &SysFreeString);
        const std::unique_ptr<OLECHAR, decltype(&SysFreeString)> className(SysAllocString(u"Win32_PNPEntity"),
                                                                           &SysFreeString);
        // Each step runs only when the one before it succeeded and produced its object; result
        // keeps the code of the last step that ran.
        result = CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER, IID_IWbemLocator,
                                  reinterpret_cast<void**>(locator.ReleaseAndGetAddressOf()));
        if (SUCCEEDED(result) && locator)
            result = locator->ConnectServer(nameSpace.get(), nullptr, nullptr, nullptr, 0, nullptr, nullptr,
                                            services.ReleaseAndGetAddressOf());
        if (SUCCEEDED(result) && services)
            result = CoSetProxyBlanket(services.Get(), RPC_C_AUTHN_WINNT, RPC_C_AUTHZ_NONE, nullptr,
                                       RPC_C_AUTHN_LEVEL_CALL, RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE);
        if (SUCCEEDED(result) && services)
            result = services->CreateInstanceEnum(className.get(), 0, nullptr, walk.ReleaseAndGetAddressOf());
        if (SUCCEEDED(result) && walk) {
            constexpr ULONG kBatch = 20;
            constexpr LONG kTimeoutMs = 10000;
            for (;;) {
                IWbemClassObject* objects[kBatch] = {};
                ULONG returned = 0;
                // Fetches up to 20 objects per call and waits at most 10 seconds. The loop ends on
                // a failure or an empty batch.
                result = walk->Next(kTimeoutMs, kBatch, objects, &returned);
                if (FAILED(result) || returned == 0) break;
                for (ULONG i = 0; i < std::min(returned, kBatch); ++i) {
                    // Each returned object is adopted, so it is released at the end of its pass
                    // even when its id cannot be read.
                    ComPtr<IWbemClassObject> object = ComPtr<IWbemClassObject>::Adopt(objects[i]);
                    if (!object) continue;
                    VARIANT value;
                    VariantInit(&value);
                    result = object->Get(deviceIdName.get(), 0, &value, nullptr, nullptr);
                    if (SUCCEEDED(result) && value.vt == VT_BSTR && value.bstrVal != nullptr) {
                        if (const auto id = XInputIdOfDevice(value.bstrVal)) ids.insert(ids.begin(), *id);
                    }
                    VariantClear(&value);
                }
            }
        }
    }
    // Each pass balances its own initialisation.
    CoUninitialize();
    return result;
}

void CreateGameInputs(IInputHost& host, TGameInputList& devices) {
    BuildKeyNameTable();
    Add(devices, std::make_unique<CGameInput_Keyboard>(host));
    AddNewGamepadInputs(host, devices);
}

void AddNewGamepadInputs(IInputHost& host, TGameInputList& devices) {
    for (int user = 0; user < static_cast<int>(XUSER_MAX_COUNT); ++user) {
        // A user that already has a device is not polled again, so repeated calls never duplicate
        // an XInput device.
        if (HasInstance(devices, CGameInput_Xbox::InstanceIdOfUser(user))) continue;
        TXInputPollEntry& entry = host.GetXInputPollEntry(user);
        // The entry is cleared and then filled by this poll; a user that does not answer keeps a
        // disconnected entry and gets no device.
        entry = TXInputPollEntry{};
        entry.connected = XInputGetState(static_cast<DWORD>(user), &entry.state) == ERROR_SUCCESS;
        if (!entry.connected) continue;
        Add(devices, std::make_unique<CGameInput_Xbox>(host, user));
    }

    std::vector<std::uint32_t> xinputIds;
    // Its result is not checked, so whatever ids were gathered are the ones that get skipped.
    IsXInputDevice(xinputIds);
    if (IDirectInput8A* directInput = gKeyboardMouseInput.GetDirectInput()) {
        TEnumerationContext context{&host, &devices, &xinputIds};
        directInput->EnumDevices(DI8DEVCLASS_GAMECTRL, &AddController, &context, DIEDFL_ATTACHEDONLY);
    }
}
