#pragma once

// The reference-counted object root shared by the graphics, input and sound stand-ins, and the one
// implementation of its counting that every stand-in object derives from.

#include "platform/windows/Win32.h"

#include <atomic>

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

// IUnknown for an object that implements Interface: an object is born with one reference (its
// creator's), answers QueryInterface for IID_IUnknown, and is deleted by the Release that takes the
// count to zero. The count is atomic: the render thread and the main thread share objects.
//
//     class HeadlessQuery final : public RefCounted<IDirect3DQuery9> { ... };
//
// An object whose last Release must do more than delete itself (tear down, report leaks, release its
// parent after it is gone) overrides LastReleased.
template <class Interface>
class RefCounted : public Interface {
public:
    HRESULT QueryInterface(REFIID riid, void** object) override {
        if (object == nullptr) return E_POINTER;
        if (riid == IID_IUnknown) {
            *object = static_cast<IUnknown*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
        const ULONG left = --refs_;
        if (left == 0) LastReleased();
        return left;
    }

    // The count as it stands (for leak reports and tests).
    ULONG RefCount() const { return refs_.load(); }

protected:
    RefCounted() = default;
    RefCounted(const RefCounted&) = delete;
    RefCounted& operator=(const RefCounted&) = delete;
    ~RefCounted() override = default;

    // Called once, by the Release that took the count to zero.
    virtual void LastReleased() { delete this; }

private:
    std::atomic<ULONG> refs_{1};
};
