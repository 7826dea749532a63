#pragma once

// The holder of one reference to an IUnknown object: it releases what it holds when it lets go, so no
// owner writes `if (p) p->Release(); p = nullptr;` by hand.
//
//     ComPtr<IDirect3DTexture9> texture;
//     device->CreateTexture(..., texture.ReleaseAndGetAddressOf(), nullptr);   // out-parameter: adopts
//     ComPtr<IDirect3DSurface9> target = ComPtr<IDirect3DSurface9>::Adopt(MakeSurface());
//     ComPtr<IDirect3DSurface9> bound = ComPtr<IDirect3DSurface9>::Retain(target.Get());   // AddRefs
//     texture->GetLevelDesc(0, &desc);
//     texture.Reset();
//
// Copies AddRef, moves transfer. Get hands out the pointer without a reference; Detach hands the
// reference to the caller.

#include <cstddef>
#include <utility>

template <class T>
class ComPtr {
public:
    ComPtr() = default;
    ComPtr(std::nullptr_t) {}
    ComPtr(const ComPtr& other) : p_(other.p_) {
        if (p_ != nullptr) p_->AddRef();
    }
    ComPtr(ComPtr&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
    // From a holder of a derived type: shares its reference.
    template <class U>
    ComPtr(const ComPtr<U>& other) : p_(other.Get()) {
        if (p_ != nullptr) p_->AddRef();
    }
    ~ComPtr() { Reset(); }

    ComPtr& operator=(const ComPtr& other) {
        // AddRef before Release, so assigning an object to its own holder keeps it alive.
        if (other.p_ != nullptr) other.p_->AddRef();
        Attach(other.p_);
        return *this;
    }
    ComPtr& operator=(ComPtr&& other) noexcept {
        if (this != &other) Attach(std::exchange(other.p_, nullptr));
        return *this;
    }
    ComPtr& operator=(std::nullptr_t) {
        Reset();
        return *this;
    }

    // Takes over a reference the caller owns (a Create result, a new object): no AddRef.
    [[nodiscard]] static ComPtr Adopt(T* object) {
        ComPtr held;
        held.p_ = object;
        return held;
    }
    // Takes a reference of its own on an object someone else holds.
    [[nodiscard]] static ComPtr Retain(T* object) {
        if (object != nullptr) object->AddRef();
        return Adopt(object);
    }

    // Releases what it held and adopts object's reference.
    void Attach(T* object) {
        T* old = std::exchange(p_, object);
        if (old != nullptr) old->Release();
    }
    // Hands its reference to the caller and holds nothing.
    [[nodiscard]] T* Detach() { return std::exchange(p_, nullptr); }
    void Reset() { Attach(nullptr); }

    T* Get() const { return p_; }
    T* operator->() const { return p_; }
    T& operator*() const { return *p_; }
    explicit operator bool() const { return p_ != nullptr; }

    // For an out-parameter that hands back a new reference: releases what was held first.
    T** ReleaseAndGetAddressOf() {
        Reset();
        return &p_;
    }
    // The holder's own slot, for calls that read it (an array of one bound object); the holder keeps
    // its reference.
    T* const* GetAddressOf() const { return &p_; }

    friend bool operator==(const ComPtr& a, const ComPtr& b) { return a.p_ == b.p_; }
    friend bool operator==(const ComPtr& a, const T* b) { return a.p_ == b; }
    friend bool operator==(const ComPtr& a, std::nullptr_t) { return a.p_ == nullptr; }

private:
    T* p_ = nullptr;
};
