#pragma once

// The reference-counted object root shared by the graphics, input and sound stand-ins.

#include "platform/windows/Win32.h"

// The interface id every object answers to.
inline constexpr IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

struct IUnknown {
    virtual HRESULT QueryInterface(REFIID riid, void** object) = 0;
    virtual ULONG AddRef() = 0;
    // Returns the count left; the object is gone when it returns 0.
    virtual ULONG Release() = 0;

protected:
    // Objects die through Release, never through delete on an interface pointer.
    virtual ~IUnknown() = default;
};
