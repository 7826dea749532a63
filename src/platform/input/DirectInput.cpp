#include "platform/input/DirectInput.h"

#include "platform/input/FakeInput.h"
#include "platform/windows/IUnknown.h"

#include <cstring>
#include <mutex>

// Formats are told apart only by size, so the keyboard format is its 256-byte key array.
const DIDATAFORMAT c_dfDIKeyboard = {256};
const DIDATAFORMAT c_dfDIMouse2 = {sizeof(DIMOUSESTATE2)};

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

// One device object over the system keyboard or mouse. Its state lives in the fake hardware, so that
// scripting needs no pointer to the object.
class CFakeDevice final : public RefCounted<IDirectInputDevice8A> {
public:
    // The counts go to the shared record, not to the object, so a test can still read them after
    // the release.
    explicit CFakeDevice(bool keyboard) : keyboard_(keyboard) {
        Lock lock(FakeInputHardware().lock);
        Record().created++;
        Record().live++;
    }
    // Releasing a device also unacquires it, so a later device over the same record must call
    // Acquire again.
    ~CFakeDevice() override {
        Lock lock(FakeInputHardware().lock);
        Record().live--;
        Record().acquired = false;
    }

    HRESULT GetDeviceState(DWORD size, void* data) override {
        Lock lock(FakeInputHardware().lock);
        TFakeDeviceRecord& record = Record();
        record.stateReads++;
        // Arguments are checked before a failure is injected, so a bad call never uses up a
        // failStates count. The size must equal the format that was set, for example 256 for
        // c_dfDIKeyboard.
        if (data == nullptr || record.format == nullptr || size != record.format->dwDataSize) return DIERR_INVALIDPARAM;
        // An injected loss also unacquires, so the caller has to Acquire again before reads
        // succeed.
        if (record.failStates > 0) {
            record.failStates--;
            record.acquired = false;
            return DIERR_INPUTLOST;
        }
        if (!record.acquired) return DIERR_NOTACQUIRED;
        if (keyboard_) {
            // Each byte is 0x80 while its key is down, as TFakeKeyboard::Key writes it.
            std::memcpy(data, FakeInputHardware().keyboard.down, 256);
            return DI_OK;
        }
        TFakeMouse& mouse = FakeInputHardware().mouse;
        DIMOUSESTATE2 state{};
        state.lX = mouse.moveX;
        state.lY = mouse.moveY;
        state.lZ = mouse.wheel;
        std::memcpy(state.rgbButtons, mouse.buttons, sizeof(state.rgbButtons));
        // Motion is relative. For example, moveX 5 read once gives lX 5, and a second read with no
        // new motion gives 0. The buttons are not cleared because they report held state.
        mouse.moveX = mouse.moveY = mouse.wheel = 0;
        std::memcpy(data, &state, sizeof(state));
        return DI_OK;
    }

    HRESULT GetDeviceData(DWORD sizeOfObjectData, DIDEVICEOBJECTDATA* data, DWORD* count, DWORD /*flags*/) override {
        Lock lock(FakeInputHardware().lock);
        TFakeDeviceRecord& record = Record();
        record.dataReads++;
        // *count is read as the caller's room before it is zeroed, so every failure below reports
        // zero events.
        if (count == nullptr || sizeOfObjectData != sizeof(DIDEVICEOBJECTDATA)) return DIERR_INVALIDPARAM;
        const DWORD room = *count;
        *count = 0;
        // The mouse has no buffer here, and the keyboard buffers nothing until DIPROP_BUFFERSIZE
        // is set above 0.
        if (!keyboard_ || record.bufferSize == 0) return DIERR_NOTACQUIRED;
        TFakeKeyboard& keyboard = FakeInputHardware().keyboard;
        if (keyboard.failReads > 0) {
            // A lost device loses its buffer with it.
            keyboard.failReads--;
            record.acquired = false;
            keyboard.pending.clear();
            return DIERR_INPUTLOST;
        }
        if (!record.acquired) return DIERR_NOTACQUIRED;
        // The device keeps at most bufferSize events; the ones beyond are lost.
        const bool overflow = keyboard.pending.size() > record.bufferSize;
        DWORD n = 0;
        while (n < room && n < record.bufferSize && !keyboard.pending.empty()) {
            // With data null the events are still taken off the queue and only counted.
            if (data != nullptr) data[n] = keyboard.pending.front();
            keyboard.pending.pop_front();
            ++n;
        }
        if (overflow) keyboard.pending.clear();
        *count = n;
        return overflow ? DI_BUFFEROVERFLOW : DI_OK;
    }

    HRESULT SetDataFormat(const DIDATAFORMAT* format) override {
        if (format == nullptr) return DIERR_INVALIDPARAM;
        Lock lock(FakeInputHardware().lock);
        Record().format = format;
        return DI_OK;
    }

    HRESULT SetCooperativeLevel(HWND window, DWORD flags) override {
        Lock lock(FakeInputHardware().lock);
        Record().window = window;
        Record().cooperativeLevel = flags;
        return DI_OK;
    }

    HRESULT SetProperty(REFGUID property, const DIPROPHEADER* header) override {
        if (header == nullptr) return DIERR_INVALIDPARAM;
        // The header is taken to start a DIPROPDWORD, so its dwSize must match before the cast
        // reads dwData.
        if (property != DIPROP_BUFFERSIZE || header->dwSize != sizeof(DIPROPDWORD)) return DIERR_INVALIDPARAM;
        Lock lock(FakeInputHardware().lock);
        const auto* value = reinterpret_cast<const DIPROPDWORD*>(header);
        Record().bufferSize = value->dwData;
        Record().bufferSizeHow = header->dwHow;
        Record().bufferSizeObj = header->dwObj;
        return DI_OK;
    }

    HRESULT Acquire() override {
        Lock lock(FakeInputHardware().lock);
        TFakeDeviceRecord& record = Record();
        record.acquireCalls++;
        // An injected failure leaves the acquired state as it was and is used up one call at a
        // time.
        if (record.failAcquires > 0) {
            record.failAcquires--;
            return DIERR_INPUTLOST;
        }
        // A device with no data format cannot be acquired.
        if (record.format == nullptr) return DIERR_INVALIDPARAM;
        record.acquired = true;
        return DI_OK;
    }

    HRESULT Unacquire() override {
        Lock lock(FakeInputHardware().lock);
        Record().unacquireCalls++;
        Record().acquired = false;
        return DI_OK;
    }

    // The system keyboard and mouse are not enumerated as controllers: they report nothing about
    // themselves and need no poll.
    HRESULT GetDeviceInfo(DIDEVICEINSTANCEA* /*info*/) override { return DIERR_UNSUPPORTED; }
    HRESULT EnumObjects(LPDIENUMDEVICEOBJECTSCALLBACKA /*callback*/, void* /*context*/, DWORD /*flags*/) override {
        return DI_OK;
    }
    HRESULT GetProperty(REFGUID /*property*/, DIPROPHEADER* /*header*/) override { return DIERR_UNSUPPORTED; }
    HRESULT Poll() override { return DI_NOEFFECT; }

private:
    // Keyboard and mouse both derive from TFakeDeviceRecord, so shared bookkeeping goes through
    // this one base reference.
    TFakeDeviceRecord& Record() {
        TFakeInputHardware& hardware = FakeInputHardware();
        return keyboard_ ? static_cast<TFakeDeviceRecord&>(hardware.keyboard)
                         : static_cast<TFakeDeviceRecord&>(hardware.mouse);
    }

    bool keyboard_;
};

class CFakeDirectInput final : public RefCounted<IDirectInput8A> {
public:
    CFakeDirectInput() {
        Lock lock(FakeInputHardware().lock);
        FakeInputHardware().directInputCreated++;
        FakeInputHardware().directInputLive++;
    }
    ~CFakeDirectInput() override {
        Lock lock(FakeInputHardware().lock);
        FakeInputHardware().directInputLive--;
    }

    HRESULT CreateDevice(REFGUID device, IDirectInputDevice8A** out, IUnknown* /*outer*/) override {
        if (out == nullptr) return E_POINTER;
        *out = nullptr;
        // Only the two system GUIDs make a CFakeDevice. Anything else is looked up as a controller
        // instance and fails with DIERR_DEVICENOTREG when unknown.
        if (device == GUID_SysKeyboard) {
            *out = new CFakeDevice(true);
        } else if (device == GUID_SysMouse) {
            *out = new CFakeDevice(false);
        } else {
            return CreateFakeJoystickDevice(device, out);
        }
        return DI_OK;
    }

    HRESULT EnumDevices(DWORD deviceClass, LPDIENUMDEVICESCALLBACKA callback, void* context, DWORD flags) override {
        return EnumFakeJoysticks(deviceClass, callback, context, flags);
    }

    HRESULT GetDeviceStatus(REFGUID instance) override {
        // The keyboard and mouse always report attached, and every other GUID is answered from the
        // controller list.
        if (instance == GUID_SysKeyboard || instance == GUID_SysMouse) return DI_OK;
        return FakeJoystickStatus(instance);
    }
};

}  // namespace

void TFakeKeyboard::Key(BYTE code, bool isDown) {
    Lock lock(FakeInputHardware().lock);
    // The immediate state changes whether or not the device is acquired.
    down[code] = isDown ? 0x80 : 0;
    // An unacquired device buffers nothing.
    if (!acquired) return;
    DIDEVICEOBJECTDATA event{};
    event.dwOfs = code;
    event.dwData = isDown ? 0x80 : 0;
    // The sequence is incremented first, so the first event after a reset is 1. It also serves as
    // the timestamp.
    event.dwSequence = ++sequence;
    event.dwTimeStamp = sequence;
    pending.push_back(event);
}

TFakeInputHardware& FakeInputHardware() {
    // Never destroyed: device objects that a global holder releases at exit still reach it.
    static TFakeInputHardware* hardware = new TFakeInputHardware;
    return *hardware;
}

void ResetFakeInputHardware() {
    TFakeInputHardware& hardware = FakeInputHardware();
    Lock lock(hardware.lock);
    // Live device objects count themselves out of the fresh records when they are released.
    const int keyboardLive = hardware.keyboard.live;
    const int mouseLive = hardware.mouse.live;
    const int directInputLive = hardware.directInputLive;
    // Fresh records drop format, acquisition and buffer size, so live keyboard and mouse objects
    // must set a format and Acquire again.
    hardware.keyboard = TFakeKeyboard{};
    hardware.mouse = TFakeMouse{};
    hardware.keyboard.live = keyboardLive;
    hardware.mouse.live = mouseLive;
    // Clearing the list makes existing controller device objects find nothing, so they answer as
    // unplugged.
    hardware.joysticks.clear();
    hardware.enumerations = 0;
    hardware.directInputCreated = 0;
    hardware.directInputLive = directInputLive;
    hardware.version = 0;
    hardware.instance = nullptr;
    hardware.failDirectInputCreate = false;
}

HRESULT DirectInput8Create(HINSTANCE instance, DWORD version, REFIID iid, void** out, IUnknown* /*outer*/) {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    TFakeInputHardware& hardware = FakeInputHardware();
    {
        Lock lock(hardware.lock);
        // The instance and version are recorded even when creation then fails.
        hardware.instance = instance;
        hardware.version = version;
        // The injected failure is one-shot: it clears itself, so the next call succeeds.
        if (hardware.failDirectInputCreate) {
            hardware.failDirectInputCreate = false;
            return E_FAIL;
        }
    }
    // The interface id is checked after the failure injection, so a wrong id still records the
    // call.
    if (iid != IID_IDirectInput8A) return E_NOINTERFACE;
    *out = static_cast<IDirectInput8A*>(new CFakeDirectInput);
    return DI_OK;
}
