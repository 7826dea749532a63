#pragma once

// Named values that an emitter hands to its effect's shader: floats, four-component values, textures,
// matrices, arrays of four-component values and defines. The register indices stay -1 until the render
// interface resolves them against the effect's shader.

#include <array>
#include <string>
#include <vector>

class Serializer;

namespace Particle {

// A loaded texture as the render side hands it back: an opaque handle and the function that releases it.
// The record releases the handle when it is destroyed; copies carry the file name only, so a copied
// emitter loads its own texture.
class EffectTextureHandle {
public:
    using ReleaseFn = void (*)(void* handle);

    EffectTextureHandle() = default;
    EffectTextureHandle(void* handle, ReleaseFn release) : handle_(handle), release_(release) {}
    ~EffectTextureHandle() { Reset(); }
    EffectTextureHandle(const EffectTextureHandle&) {}
    EffectTextureHandle& operator=(const EffectTextureHandle&) {
        Reset();
        return *this;
    }
    EffectTextureHandle(EffectTextureHandle&& other) noexcept : handle_(other.handle_), release_(other.release_) {
        other.handle_ = nullptr;
    }
    EffectTextureHandle& operator=(EffectTextureHandle&& other) noexcept {
        if (this != &other) {
            Reset();
            handle_ = other.handle_;
            release_ = other.release_;
            other.handle_ = nullptr;
        }
        return *this;
    }

    void* Get() const { return handle_; }
    void Reset() {
        if (handle_ && release_) release_(handle_);
        handle_ = nullptr;
    }

private:
    void* handle_ = nullptr;
    ReleaseFn release_ = nullptr;
};

struct EffectParamFloat {
    std::string name;
    int vsIndex = -1;
    int psIndex = -1;
    float value = 0.0f;
};

struct EffectParamFloat4 {
    std::string name;
    int vsIndex = -1;
    int psIndex = -1;
    std::array<float, 4> value{};
};

struct EffectParamTexture {
    std::string name;
    int vsIndex = -1;
    int psIndex = -1;
    std::string fileName;
    EffectTextureHandle texture;
};

struct EffectParamMatrix {
    std::string name;
    int vsIndex = -1;
    int psIndex = -1;
    std::array<float, 16> value{};
};

struct EffectParamFloat4Array {
    std::string name;
    int vsIndex = -1;
    int psIndex = -1;
    std::vector<std::array<float, 4>> items;
};

class EffectParams {
public:
    EffectParams() = default;
    virtual ~EffectParams() = default;
    EffectParams(const EffectParams&) = default;
    EffectParams& operator=(const EffectParams&) = default;

    // Index of the first define whose name equals the text ignoring letter case, -1 when none does.
    int FindDefine(const std::string& name) const;
    // 0 and the define's value, or -1 when there is no such define.
    int GetDefine(const std::string& name, float* value) const;

    void Clear();

    // The effect block: floats, four-component values and textures, then after each boundary the
    // matrices, the arrays and the defines, then END. Reading empties every list first.
    void Serialize(Serializer& serializer);

    std::vector<EffectParamFloat> floats;
    std::vector<EffectParamFloat4> float4s;
    std::vector<EffectParamTexture> textures;
    std::vector<EffectParamMatrix> matrices;
    std::vector<EffectParamFloat4Array> float4Arrays;
    std::vector<EffectParamFloat> defines;
};

}  // namespace Particle
