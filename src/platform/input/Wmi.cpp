/*
 * Implements the COM and WMI calls that pad discovery makes, backed by the process-wide FakeWmi
 * record. CoCreateInstance yields a locator and ConnectServer a services object for the one
 * accepted namespace. CreateInstanceEnum yields an enumerator over a copy of the entities, Next a
 * batch of class objects, and Get the "DeviceID" of one. Most calls record their arguments in
 * FakeWmi before checking their failure flag, so tests see what a failed call was given. Every
 * object adds itself to liveObjects when made and removes itself when destroyed.
 */
#include "platform/input/Wmi.h"

#include <cstring>
#include <utility>

namespace {

constexpr char16_t kNamespace[] = u"\\\\.\\root\\cimv2";
constexpr char16_t kPnpClass[] = u"Win32_PNPEntity";
constexpr char16_t kDeviceId[] = u"DeviceID";

// A null name is treated as empty, so a null class or namespace is recorded as "" and then refused
// as unknown.
std::u16string TextOf(const OLECHAR* text) { return text != nullptr ? std::u16string(text) : std::u16string(); }

// Every WMI object counts itself in the fake while it lives, so tests see what the engine forgot to
// release.
template <class Interface>
class CWmiObject : public RefCounted<Interface> {
protected:
    CWmiObject() { FakeWmi().liveObjects++; }
    ~CWmiObject() override { FakeWmi().liveObjects--; }
};

class CFakeClassObject final : public CWmiObject<IWbemClassObject> {
public:
    explicit CFakeClassObject(TFakePnpEntity entity) : entity_(std::move(entity)) {}

    HRESULT Get(LPCWSTR name, LONG /*flags*/, VARIANT* value, CIMTYPE* /*type*/, LONG* /*flavor*/) override {
        if (value == nullptr || name == nullptr) return E_INVALIDARG;
        // Initialised before any failure return, so the caller may clear the value whatever Get
        // returns.
        VariantInit(value);
        if (FakeWmi().failGet) return WBEM_E_FAILED;
        if (TextOf(name) != kDeviceId) return WBEM_E_NOT_FOUND;
        if (entity_.idIsString) {
            value->vt = VT_BSTR;
            value->bstrVal = SysAllocString(entity_.deviceId.c_str());
        } else {
            value->vt = VT_I4;
            // A non-string id reads as its length, e.g. 3 for a three-character id.
            value->lVal = static_cast<LONG>(entity_.deviceId.size());
        }
        return WBEM_S_NO_ERROR;
    }

private:
    TFakePnpEntity entity_;
};

class CFakeEnumerator final : public CWmiObject<IEnumWbemClassObject> {
public:
    // The entities as they stand when the enumeration is made.
    CFakeEnumerator() : entities_(FakeWmi().entities) {}

    HRESULT Next(LONG timeout, ULONG count, IWbemClassObject** objects, ULONG* returned) override {
        if (objects == nullptr || returned == nullptr) return E_INVALIDARG;
        *returned = 0;
        TFakeWmi& wmi = FakeWmi();
        wmi.lastTimeout = timeout;
        if (count > wmi.largestBatch) wmi.largestBatch = count;
        ULONG n = 0;
        while (n < count && next_ < entities_.size()) {
            // Checked before each object is made: with failNextAfter 2 and five entities, a call
            // for four returns two objects and WBEM_S_FALSE, and the next call returns none and
            // WBEM_E_FAILED.
            if (wmi.failNextAfter >= 0 && static_cast<int>(next_) >= wmi.failNextAfter) {
                *returned = n;
                return n > 0 ? WBEM_S_FALSE : WBEM_E_FAILED;
            }
            // The caller releases each object. Objects come from the snapshot, so later changes to
            // FakeWmi().entities do not reach this enumeration.
            objects[n++] = new CFakeClassObject(entities_[next_++]);
        }
        *returned = n;
        // A full batch is WBEM_S_NO_ERROR even when it takes the last entity; the following call
        // then returns 0 objects and WBEM_S_FALSE.
        return n == count ? WBEM_S_NO_ERROR : WBEM_S_FALSE;
    }

private:
    std::vector<TFakePnpEntity> entities_;
    std::size_t next_ = 0;
};

class CFakeServices final : public CWmiObject<IWbemServices> {
public:
    HRESULT CreateInstanceEnum(const BSTR className, LONG /*flags*/, IWbemContext* /*context*/,
                               IEnumWbemClassObject** out) override {
        if (out == nullptr) return E_INVALIDARG;
        *out = nullptr;
        TFakeWmi& wmi = FakeWmi();
        wmi.lastClass = TextOf(className);
        if (wmi.failCreateEnum) return WBEM_E_FAILED;
        if (wmi.lastClass != kPnpClass) return WBEM_E_INVALID_CLASS;
        *out = new CFakeEnumerator;
        return WBEM_S_NO_ERROR;
    }
};

class CFakeLocator final : public CWmiObject<IWbemLocator> {
public:
    HRESULT ConnectServer(const BSTR nameSpace, const BSTR /*user*/, const BSTR /*password*/, const BSTR /*locale*/,
                          LONG /*securityFlags*/, const BSTR /*authority*/, IWbemContext* /*context*/,
                          IWbemServices** out) override {
        if (out == nullptr) return E_INVALIDARG;
        *out = nullptr;
        TFakeWmi& wmi = FakeWmi();
        wmi.lastNamespace = TextOf(nameSpace);
        if (wmi.failConnect) return WBEM_E_FAILED;
        if (wmi.lastNamespace != kNamespace) return WBEM_E_INVALID_NAMESPACE;
        *out = new CFakeServices;
        return WBEM_S_NO_ERROR;
    }
};

}  // namespace

// Copies the terminator too, giving a NUL-terminated copy that SysFreeString releases with
// delete[].
BSTR SysAllocString(const OLECHAR* text) {
    if (text == nullptr) return nullptr;
    const std::size_t length = std::char_traits<char16_t>::length(text);
    auto* copy = new OLECHAR[length + 1];
    std::memcpy(copy, text, (length + 1) * sizeof(OLECHAR));
    return copy;
}

void SysFreeString(BSTR text) { delete[] text; }

HRESULT CoInitialize(void* reserved) { return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED); }

HRESULT CoCreateInstance(REFCLSID classId, IUnknown* outer, DWORD context, REFIID iid, void** object) {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (outer != nullptr) return E_NOINTERFACE;
    // Only an in-process WMI locator is made; any other class, context or interface gives
    // E_NOINTERFACE with *object left null.
    if (classId != CLSID_WbemLocator || (context & CLSCTX_INPROC_SERVER) == 0) return E_NOINTERFACE;
    if (iid != IID_IWbemLocator) return E_NOINTERFACE;
    TFakeWmi& wmi = FakeWmi();
    if (wmi.failCreateLocator) return E_FAIL;
    // Counted only when a locator is actually made, after the injected failure.
    wmi.locatorsCreated++;
    *object = static_cast<IWbemLocator*>(new CFakeLocator);
    return S_OK;
}

HRESULT CoSetProxyBlanket(IUnknown* proxy, DWORD authentication, DWORD /*authorization*/, OLECHAR* /*principal*/,
                          DWORD level, DWORD impersonation, void* /*identity*/, DWORD /*capabilities*/) {
    if (proxy == nullptr) return E_INVALIDARG;
    TFakeWmi& wmi = FakeWmi();
    wmi.lastAuthentication = authentication;
    wmi.lastAuthenticationLevel = level;
    wmi.lastImpersonation = impersonation;
    return wmi.failProxyBlanket ? E_ACCESSDENIED : S_OK;
}

void VariantInit(VARIANT* value) {
    if (value != nullptr) *value = VARIANT{VT_EMPTY, 0, nullptr};
}

HRESULT VariantClear(VARIANT* value) {
    if (value == nullptr) return E_INVALIDARG;
    // Only a VT_BSTR owns memory; the reset to VT_EMPTY afterwards makes a second clear free
    // nothing.
    if (value->vt == VT_BSTR) SysFreeString(value->bstrVal);
    VariantInit(value);
    return S_OK;
}

void TFakeWmi::AddDevice(const std::string& deviceId) {
    TFakePnpEntity entity;
    // Each byte is widened through unsigned char, so byte 0xE9 becomes U+00E9 instead of a
    // sign-extended value.
    for (char c : deviceId) entity.deviceId.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
    entities.push_back(std::move(entity));
}

TFakeWmi& FakeWmi() {
    // Never destroyed: objects released at exit still count themselves out.
    static TFakeWmi* wmi = new TFakeWmi;
    return *wmi;
}

void ResetFakeWmi() {
    TFakeWmi& wmi = FakeWmi();
    // liveObjects survives the reset because objects made earlier still decrement it when
    // released; zeroing it would drive the count negative.
    const int live = wmi.liveObjects;
    wmi = TFakeWmi{};
    wmi.liveObjects = live;
}
