#pragma once

// COM and WMI, declared afresh as far as pad discovery calls them: the locator made through COM, the
// connection to the local namespace, the walk over the instances of a class and the read of one string
// property. The stand-in's WMI knows one class, "Win32_PNPEntity", whose instances and "DeviceID" values
// tests set through FakeWmi; every step can be made to fail.

#include "platform/windows/Com.h"
#include "platform/windows/IUnknown.h"

#include <string>
#include <vector>

using OLECHAR = char16_t;
using BSTR = OLECHAR*;
using LPCWSTR = const char16_t*;
using CLSID = GUID;
using REFCLSID = const CLSID&;

// A string the callee may keep: allocated by SysAllocString, freed by SysFreeString (null is accepted).
BSTR SysAllocString(const OLECHAR* text);
void SysFreeString(BSTR text);

// Initialises COM on the calling thread (as CoInitializeEx with an apartment); balanced by
// CoUninitialize when it succeeds.
HRESULT CoInitialize(void* reserved);

inline constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;

inline constexpr CLSID CLSID_WbemLocator = {
    0x6A1F0B10, 0x3C2D, 0x4E5F, {0x81, 0x92, 0xA3, 0xB4, 0xC5, 0xD6, 0xE7, 0x01}};
inline constexpr IID IID_IWbemLocator = {0x6A1F0B11, 0x3C2D, 0x4E5F, {0x81, 0x92, 0xA3, 0xB4, 0xC5, 0xD6, 0xE7, 0x02}};

// Makes an object of a registered class. The only class the engine creates is the WMI locator.
HRESULT CoCreateInstance(REFCLSID classId, IUnknown* outer, DWORD context, REFIID iid, void** object);

// The authentication of calls through a proxy.
inline constexpr DWORD RPC_C_AUTHN_WINNT = 10;
inline constexpr DWORD RPC_C_AUTHZ_NONE = 0;
inline constexpr DWORD RPC_C_AUTHN_LEVEL_CALL = 3;
inline constexpr DWORD RPC_C_IMP_LEVEL_IMPERSONATE = 3;
inline constexpr DWORD EOAC_NONE = 0;
HRESULT CoSetProxyBlanket(IUnknown* proxy, DWORD authentication, DWORD authorization, OLECHAR* principal, DWORD level,
                          DWORD impersonation, void* identity, DWORD capabilities);

using VARTYPE = std::uint16_t;
inline constexpr VARTYPE VT_EMPTY = 0;
inline constexpr VARTYPE VT_I4 = 3;
inline constexpr VARTYPE VT_BSTR = 8;

// A typed value; a VT_BSTR value owns its string until VariantClear.
struct VARIANT {
    VARTYPE vt;
    LONG lVal;
    BSTR bstrVal;
};
void VariantInit(VARIANT* value);
HRESULT VariantClear(VARIANT* value);

using CIMTYPE = LONG;

inline constexpr HRESULT WBEM_S_NO_ERROR = S_OK;
inline constexpr HRESULT WBEM_S_FALSE = S_FALSE;  // fewer objects than asked for
inline constexpr HRESULT WBEM_E_FAILED = MakeHResult(0x80041001u);
inline constexpr HRESULT WBEM_E_NOT_FOUND = MakeHResult(0x80041002u);
inline constexpr HRESULT WBEM_E_INVALID_CLASS = MakeHResult(0x80041010u);
inline constexpr HRESULT WBEM_E_INVALID_NAMESPACE = MakeHResult(0x8004100Eu);
inline constexpr LONG WBEM_INFINITE = -1;

struct IWbemContext;

struct IWbemClassObject : IUnknown {
    // The value of a property into a VARIANT the caller clears.
    virtual HRESULT Get(LPCWSTR name, LONG flags, VARIANT* value, CIMTYPE* type, LONG* flavor) = 0;
};

struct IEnumWbemClassObject : IUnknown {
    // Up to `count` next objects, waiting at most `timeout` ms; WBEM_S_FALSE when fewer were left. The
    // caller releases each object.
    virtual HRESULT Next(LONG timeout, ULONG count, IWbemClassObject** objects, ULONG* returned) = 0;
};

struct IWbemServices : IUnknown {
    virtual HRESULT CreateInstanceEnum(const BSTR className, LONG flags, IWbemContext* context,
                                       IEnumWbemClassObject** out) = 0;
};

struct IWbemLocator : IUnknown {
    virtual HRESULT ConnectServer(const BSTR nameSpace, const BSTR user, const BSTR password, const BSTR locale,
                                  LONG securityFlags, const BSTR authority, IWbemContext* context,
                                  IWbemServices** out) = 0;
};

// ---- The fake WMI ----

// One Plug-and-Play entity. A device id that is not a string (`idIsString` false) reads as VT_I4.
struct TFakePnpEntity {
    std::u16string deviceId;
    bool idIsString = true;
};

struct TFakeWmi {
    std::vector<TFakePnpEntity> entities;

    // Injections; each makes its step fail until cleared.
    bool failCreateLocator = false;
    bool failConnect = false;
    bool failProxyBlanket = false;
    bool failCreateEnum = false;
    bool failGet = false;
    int failNextAfter = -1;  // Next fails once this many objects were handed out (-1: never)

    // What the engine did.
    int locatorsCreated = 0;
    int liveObjects = 0;  // locator, services, enumerators and class objects not yet released
    std::u16string lastNamespace;
    std::u16string lastClass;
    DWORD lastAuthentication = 0;
    DWORD lastImpersonation = 0;
    DWORD lastAuthenticationLevel = 0;
    LONG lastTimeout = 0;
    ULONG largestBatch = 0;

    // Adds a device whose id holds the text (ASCII).
    void AddDevice(const std::string& deviceId);
};

// The one fake WMI of the process (main thread only).
TFakeWmi& FakeWmi();
void ResetFakeWmi();
