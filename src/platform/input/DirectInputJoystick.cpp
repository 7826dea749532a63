// The game controllers of the DirectInput stand-in: enumeration, device status and the device object
// over one fake controller.

#include "platform/input/DirectInput.h"
#include "platform/input/FakeInput.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

// Its size is 272 bytes, the only format the controller's SetDataFormat accepts.
const DIDATAFORMAT c_dfDIJoystick2 = {sizeof(DIJOYSTATE2)};

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

// A hat with this value is centred. Centre writes it to every hat.
constexpr DWORD kHatCentred = 0xFFFFFFFFu;
// These limits match the four rgdwPOV and 128 rgbButtons slots of DIJOYSTATE2, so EnumObjects
// never lists a control past them.
constexpr int kMaxHats = 4;
constexpr int kMaxButtons = 128;

// Copies at most MAX_PATH - 1 characters and always ends with a terminator, so a longer name is
// cut off rather than overrunning.
void CopyName(char (&to)[MAX_PATH], const std::string& from) {
    const std::size_t n = std::min<std::size_t>(from.size(), MAX_PATH - 1);
    std::memcpy(to, from.data(), n);
    to[n] = '\0';
}

// Builds the record that both EnumDevices and GetDeviceInfo hand out. The force-feedback GUID and
// the usage fields stay zero.
DIDEVICEINSTANCEA InstanceRecord(const TFakeJoystick& joystick) {
    DIDEVICEINSTANCEA info{};
    info.dwSize = sizeof(info);
    info.guidInstance = joystick.instance;
    info.guidProduct = joystick.product;
    info.dwDevType = DI8DEVCLASS_GAMECTRL;
    CopyName(info.tszInstanceName, joystick.instanceName);
    CopyName(info.tszProductName, joystick.productName);
    return info;
}

// Where each axis kind sits in DIJOYSTATE2, by its type GUID; -1 for a slider or an unknown type.
int AxisSlot(const GUID& type) {
    // The order follows the fields of DIJOYSTATE2, so the index found here is also the slot that
    // AxisField writes.
    const GUID* order[] = {&GUID_XAxis, &GUID_YAxis, &GUID_ZAxis, &GUID_RxAxis, &GUID_RyAxis, &GUID_RzAxis};
    for (int i = 0; i < 6; ++i)
        if (*order[i] == type) return i;
    return -1;
}

// The slot must be 0 to 5, and both callers check this before they call.
LONG& AxisField(DIJOYSTATE2& state, int slot) {
    LONG* fields[] = {&state.lX, &state.lY, &state.lZ, &state.lRx, &state.lRy, &state.lRz};
    return *fields[slot];
}

// A device object over one controller. It holds only the instance GUID: a controller removed from the
// fake hardware answers every call as unplugged.
class CFakeJoystickDevice final : public RefCounted<IDirectInputDevice8A> {
public:
    // A controller missing from the list is not counted, and the object then answers as unplugged.
    explicit CFakeJoystickDevice(const GUID& instance) : instance_(instance) {
        Lock lock(FakeInputHardware().lock);
        if (TFakeJoystick* joystick = FindFakeJoystick(instance_)) {
            joystick->created++;
            joystick->live++;
        }
    }
    // After a reset has cleared the list, the destructor finds nothing and changes no counts.
    ~CFakeJoystickDevice() override {
        Lock lock(FakeInputHardware().lock);
        if (TFakeJoystick* joystick = FindFakeJoystick(instance_)) {
            joystick->live--;
            joystick->acquired = false;
        }
    }

    // Being unplugged is checked before stateReads is counted, so reads of an unplugged controller
    // leave no count.
    HRESULT GetDeviceState(DWORD size, void* data) override {
        Lock lock(FakeInputHardware().lock);
        TFakeJoystick* joystick = Plugged();
        if (joystick == nullptr) return DIERR_INPUTLOST;
        joystick->stateReads++;
        if (data == nullptr || joystick->format == nullptr || size != joystick->format->dwDataSize)
            return DIERR_INVALIDPARAM;
        // This injected loss does not unacquire, unlike Poll's, so the next read after it succeeds
        // without a new Acquire.
        if (joystick->failStates > 0) {
            joystick->failStates--;
            return DIERR_INPUTLOST;
        }
        if (!joystick->acquired) return DIERR_NOTACQUIRED;
        std::memcpy(data, &joystick->state, sizeof(DIJOYSTATE2));
        return DI_OK;
    }

    // The count is zeroed whenever it is given, so a caller never reads stale events.
    HRESULT GetDeviceData(DWORD /*sizeOfObjectData*/, DIDEVICEOBJECTDATA* /*data*/, DWORD* count,
                          DWORD /*flags*/) override {
        if (count != nullptr) *count = 0;
        return DIERR_NOTACQUIRED;  // controllers are read immediately, never buffered
    }

    HRESULT SetDataFormat(const DIDATAFORMAT* format) override {
        Lock lock(FakeInputHardware().lock);
        TFakeJoystick* joystick = FindFakeJoystick(instance_);
        // FindFakeJoystick rather than Plugged is used here, so a format can be set on an
        // unplugged controller that is still listed.
        if (joystick == nullptr || format == nullptr || joystick->failSetDataFormat) return DIERR_INVALIDPARAM;
        if (format->dwDataSize != sizeof(DIJOYSTATE2)) return DIERR_INVALIDPARAM;
        joystick->format = format;
        return DI_OK;
    }

    HRESULT SetCooperativeLevel(HWND window, DWORD flags) override {
        Lock lock(FakeInputHardware().lock);
        TFakeJoystick* joystick = FindFakeJoystick(instance_);
        if (joystick == nullptr || joystick->failCooperativeLevel) return E_FAIL;
        joystick->window = window;
        joystick->cooperativeLevel = flags;
        return DI_OK;
    }

    HRESULT SetProperty(REFGUID /*property*/, const DIPROPHEADER* /*header*/) override { return DIERR_UNSUPPORTED; }

    // Acquire needs the controller plugged in and a format already set. An injected failure does
    // not change the acquired state.
    HRESULT Acquire() override {
        Lock lock(FakeInputHardware().lock);
        TFakeJoystick* joystick = Plugged();
        if (joystick == nullptr) return DIERR_INPUTLOST;
        joystick->acquireCalls++;
        if (joystick->failAcquires > 0) {
            joystick->failAcquires--;
            return DIERR_INPUTLOST;
        }
        if (joystick->format == nullptr) return DIERR_INVALIDPARAM;
        joystick->acquired = true;
        return DI_OK;
    }

    // This answers DI_OK even for a controller that is gone, so releasing code never sees an
    // error.
    HRESULT Unacquire() override {
        Lock lock(FakeInputHardware().lock);
        if (TFakeJoystick* joystick = FindFakeJoystick(instance_)) {
            joystick->unacquireCalls++;
            joystick->acquired = false;
        }
        return DI_OK;
    }

    HRESULT GetDeviceInfo(DIDEVICEINSTANCEA* info) override {
        Lock lock(FakeInputHardware().lock);
        TFakeJoystick* joystick = FindFakeJoystick(instance_);
        // A missing controller or an injected failure is reported before the argument is checked.
        if (joystick == nullptr || joystick->failDeviceInfo) return E_FAIL;
        if (info == nullptr || info->dwSize != sizeof(DIDEVICEINSTANCEA)) return DIERR_INVALIDPARAM;
        joystick->infoReads++;
        *info = InstanceRecord(*joystick);
        return DI_OK;
    }

    // The list is built under the lock, then the callbacks run after it is released.
    HRESULT EnumObjects(LPDIENUMDEVICEOBJECTSCALLBACKA callback, void* context, DWORD flags) override {
        std::vector<DIDEVICEOBJECTINSTANCEA> objects;
        {
            Lock lock(FakeInputHardware().lock);
            TFakeJoystick* joystick = FindFakeJoystick(instance_);
            if (joystick == nullptr || joystick->failEnumObjects || callback == nullptr) return E_FAIL;
            const auto add = [&](const GUID& type, DWORD kind, DWORD instance, DWORD offset, const char* name) {
                DIDEVICEOBJECTINSTANCEA object{};
                object.dwSize = sizeof(object);
                object.guidType = type;
                object.dwOfs = offset;
                // The dwType field packs the kind with the instance number. For example, button 3
                // is 0x04 | (3 << 8) = 0x304, the same id that GetProperty decodes.
                object.dwType = kind | DIDFT_MAKEINSTANCE(instance);
                CopyName(object.tszName, name);
                // A kind matches when it shares any bit with flags. For example, DIDFT_AXIS (0x03)
                // selects DIDFT_ABSAXIS controls, and DIDFT_BUTTON (0x0C) selects push buttons.
                if (flags == DIDFT_ALL || (kind & flags) != 0) objects.push_back(object);
            };
            // Axis i sits at offset 4 * i, matching lX to lRz in DIJOYSTATE2.
            for (std::size_t i = 0; i < joystick->axes.size(); ++i)
                add(joystick->axes[i].guidType, DIDFT_ABSAXIS, static_cast<DWORD>(i), static_cast<DWORD>(4 * i),
                    "Axis");
            // Buttons start at offset 48, after six axes (24 bytes), two sliders (8) and four hats
            // (16).
            for (int i = 0; i < std::min(joystick->buttonCount, kMaxButtons); ++i)
                add(GUID_Button, DIDFT_PSHBUTTON, static_cast<DWORD>(i), static_cast<DWORD>(48 + i), "Button");
            // Hats start at offset 32, after the axes and sliders.
            for (int i = 0; i < std::min(joystick->hatCount, kMaxHats); ++i)
                add(GUID_POV, DIDFT_POV, static_cast<DWORD>(i), static_cast<DWORD>(32 + 4 * i), "Hat");
        }
        // The callback runs without the lock: it may call back into the device.
        for (const DIDEVICEOBJECTINSTANCEA& object : objects)
            if (callback(&object, context) == DIENUM_STOP) break;
        return DI_OK;
    }

    HRESULT GetProperty(REFGUID property, DIPROPHEADER* header) override {
        if (header == nullptr || property != DIPROP_RANGE) return DIERR_UNSUPPORTED;
        // Only a range addressed by id is answered, and the header must be the full DIPROPRANGE.
        if (header->dwSize != sizeof(DIPROPRANGE) || header->dwHow != DIPH_BYID) return DIERR_INVALIDPARAM;
        Lock lock(FakeInputHardware().lock);
        TFakeJoystick* joystick = FindFakeJoystick(instance_);
        if (joystick == nullptr) return E_FAIL;
        joystick->rangeReads++;
        const DWORD index = DIDFT_GETINSTANCE(header->dwObj);
        // The id must carry an axis bit and name an existing axis. For example, 0x102 is
        // DIDFT_ABSAXIS with instance 1, which is the Y axis.
        if ((header->dwObj & DIDFT_AXIS) == 0 || index >= joystick->axes.size()) return DIERR_INVALIDPARAM;
        const TFakeJoystickAxis& axis = joystick->axes[index];
        if (!axis.rangeReadable) return DIERR_UNSUPPORTED;
        // The range fields follow the header inside DIPROPRANGE, and the caller's size check above
        // makes writing them in bounds.
        auto* range = reinterpret_cast<DIPROPRANGE*>(header);
        range->lMin = axis.min;
        range->lMax = axis.max;
        return DI_OK;
    }

    // A poll reads nothing. It checks for a lost or unacquired device and counts the call.
    HRESULT Poll() override {
        Lock lock(FakeInputHardware().lock);
        TFakeJoystick* joystick = Plugged();
        if (joystick == nullptr) return DIERR_INPUTLOST;
        joystick->pollCalls++;
        // An injected poll failure unacquires, so the engine has to Acquire again.
        if (joystick->failPolls > 0) {
            joystick->failPolls--;
            joystick->acquired = false;
            return DIERR_INPUTLOST;
        }
        if (!joystick->acquired) return DIERR_NOTACQUIRED;
        return DI_OK;
    }

private:
    // The controller while it is plugged in; null once it is unplugged or gone.
    TFakeJoystick* Plugged() {
        TFakeJoystick* joystick = FindFakeJoystick(instance_);
        return joystick != nullptr && joystick->attached ? joystick : nullptr;
    }

    GUID instance_;
};

}  // namespace

// The midpoint is computed in 64 bits so that min + max cannot overflow LONG. Range 0 to 65535
// gives 32767, and -32768 to 32767 gives 0. Slider-type axes keep 0.
void TFakeJoystick::Centre() {
    DIJOYSTATE2 centred{};
    for (const TFakeJoystickAxis& axis : axes) {
        const int slot = AxisSlot(axis.guidType);
        if (slot >= 0)
            AxisField(centred, slot) = static_cast<LONG>((static_cast<std::int64_t>(axis.min) + axis.max) / 2);
    }
    for (DWORD& hat : centred.rgdwPOV) hat = kHatCentred;
    state = centred;
}

void TFakeJoystick::SetAxis(int axis, LONG value) {
    // Indices outside 0 to 5 are ignored.
    if (axis >= 0 && axis < 6) AxisField(state, axis) = value;
}

TFakeJoystick& AddFakeJoystick(const std::string& instanceName, std::uint32_t serial, std::uint32_t productVendor) {
    TFakeInputHardware& hardware = FakeInputHardware();
    Lock lock(hardware.lock);
    // The list is a deque, so the returned reference stays valid while more controllers are added.
    TFakeJoystick& joystick = hardware.joysticks.emplace_back();
    // Only the low 24 bits of serial go into the GUID, so serials that agree there give the same
    // instance, and lookups return the first one.
    joystick.instance = GUID{0x4A000000u | (serial & 0xFFFFFF), 0x2F11, 0x11E0, {0x80, 0, 0, 0, 0, 0, 0, 0x01}};
    // The first 32 bits hold productVendor. The remaining bytes are fixed.
    joystick.product = GUID{productVendor, 0, 0, {0, 0, 0x50, 0x49, 0x44, 0x56, 0x49, 0x44}};
    joystick.instanceName = instanceName;
    joystick.productName = instanceName;
    // Default axes keep the default 0 to 65535 range, and Centre then sets both to 32767.
    joystick.axes = {TFakeJoystickAxis{GUID_XAxis}, TFakeJoystickAxis{GUID_YAxis}};
    joystick.Centre();
    return joystick;
}

// The lock is recursive, so callers that already hold it can look a controller up. The first
// controller with the GUID is returned.
TFakeJoystick* FindFakeJoystick(REFGUID instance) {
    TFakeInputHardware& hardware = FakeInputHardware();
    Lock lock(hardware.lock);
    for (TFakeJoystick& joystick : hardware.joysticks)
        if (joystick.instance == instance) return &joystick;
    return nullptr;
}

HRESULT CreateFakeJoystickDevice(REFGUID instance, IDirectInputDevice8A** out) {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    Lock lock(FakeInputHardware().lock);
    TFakeJoystick* joystick = FindFakeJoystick(instance);
    // An unplugged controller, or one with failCreate set, is refused as not registered. That flag
    // holds until a test clears it.
    if (joystick == nullptr || !joystick->attached || joystick->failCreate) return DIERR_DEVICENOTREG;
    *out = new CFakeJoystickDevice(instance);
    return DI_OK;
}

// Every call is counted, even one for another device class, which lists nothing and succeeds.
HRESULT EnumFakeJoysticks(DWORD deviceClass, LPDIENUMDEVICESCALLBACKA callback, void* context, DWORD flags) {
    if (callback == nullptr) return DIERR_INVALIDPARAM;
    std::vector<DIDEVICEINSTANCEA> listed;
    {
        TFakeInputHardware& hardware = FakeInputHardware();
        Lock lock(hardware.lock);
        hardware.enumerations++;
        if (deviceClass != DI8DEVCLASS_GAMECTRL) return DI_OK;
        // Records are copied out under the lock. Without DIEDFL_ATTACHEDONLY, unplugged
        // controllers are listed too.
        for (const TFakeJoystick& joystick : hardware.joysticks)
            if (joystick.attached || (flags & DIEDFL_ATTACHEDONLY) == 0) listed.push_back(InstanceRecord(joystick));
    }
    // The callback runs without the lock: it creates devices and may add to the hardware's list.
    for (const DIDEVICEINSTANCEA& instance : listed)
        if (callback(&instance, context) == DIENUM_STOP) break;
    return DI_OK;
}

// An unknown GUID and an unplugged controller both answer DI_NOTATTACHED, a success code.
HRESULT FakeJoystickStatus(REFGUID instance) {
    Lock lock(FakeInputHardware().lock);
    const TFakeJoystick* joystick = FindFakeJoystick(instance);
    return joystick != nullptr && joystick->attached ? DI_OK : DI_NOTATTACHED;
}
