#pragma once

// The shader manager: compiled vertex-and-pixel shader pairs addressed by a stable index, compiled once
// per (source name, material flag word, define map), bound by index on the render thread, fed with the
// standard per-object and per-frame constants, and preloaded from the shader cache "shaderCache.PC".
//
// Index 0 of the pool is a placeholder added by the engine; every shader name adds two variants at
// adjacent indices, the second receiving shadows.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/d3d/D3D9.h"
#include "platform/d3d/D3DX9Math.h"
#include "platform/d3d/D3DX9Shader.h"
#include "platform/windows/ComPtr.h"
#include "scene/Lights.h"
#include "scene/ObjGroup.h"

class CShadowMaster;

using TShaderDefines = std::map<std::string, std::int32_t>;

// The defines of the material flag bits 0..23, one per bit.
// clang-format off
#define SKERROW_SHADER_FLAG_DEFINES(X)                                                                       \
    X("MD_MAP_DIFFUSE") X("MD_MAP_SPECULARCOLOR") X("MD_MAP_GLOSSINESS") X("MD_MAP_NORMALMAP")               \
    X("MD_MAP_LIGHTMAP") X("MD_MAP_ENVIRONMENT") X("MD_MAP_DISPLACEMENT") X("MD_SKINNED") X("MD_UNLIT")      \
    X("MD_SPECULAR") X("MD_GROUP") X("MD_GLOSSINDIFFUSE") X("MD_VERTEXCOLOR") X("MD_TRANSPARENT")            \
    X("MD_LIGHTNONE") X("MD_LIGHTDIR") X("MD_LIGHTPOINT") X("MD_RECEIVESHADOWS") X("MD_TOGGLE_DIFFUSEOFF")   \
    X("MD_TOGGLE_LIGHTINGOFF") X("MD_TOGGLE_LIGHTINGFULL") X("MD_TOGGLE_SPECULAROFF")                        \
    X("MD_TOGGLE_ENVIRONMENTOFF") X("MD_TOGGLE_SHOWNORMAL")
// clang-format on

// The define of flag bit `bit` (0..23), null above.
const char* ShaderFlagDefine(std::uint32_t bit);

inline constexpr std::uint32_t kShaderLightDir = 0x8000;
inline constexpr std::uint32_t kShaderReceiveShadows = 0x20000;

class CShader {
public:
    CShader() = default;
    virtual ~CShader() = default;
    CShader(const CShader&) = delete;
    CShader& operator=(const CShader&) = delete;

    virtual bool Recompile() { return false; }
    virtual IDirect3DPixelShader9* GetPixelShader() const { return nullptr; }
    virtual IDirect3DVertexShader9* GetVertexShader() const { return nullptr; }
    virtual std::int32_t GetVSConstantRegister(const std::string&) const { return -1; }
    virtual std::int32_t GetPSConstantRegister(const std::string&) const { return -1; }
    virtual void Apply() {}
    virtual const std::string& GetName() const {
        static const std::string none;
        return none;
    }
    virtual std::uint32_t GetFlags() const { return 0; }

    TShaderDefines defines;
};

class CRkShaders;

class CRkShader : public CShader {
public:
    explicit CRkShader(CRkShaders* owner) : manager(owner) {}
    ~CRkShader() override;

    // Copies the defines (unless they are the shader's own), stores flags and the lower-cased name,
    // and compiles.
    bool Setup(const std::string& shaderName, std::uint32_t flagWord, const TShaderDefines* defineMap);
    bool Compile();

    bool Recompile() override;
    IDirect3DPixelShader9* GetPixelShader() const override { return pshader.Get(); }
    IDirect3DVertexShader9* GetVertexShader() const override { return vshader.Get(); }
    std::int32_t GetVSConstantRegister(const std::string& constant) const override;
    std::int32_t GetPSConstantRegister(const std::string& constant) const override;
    void Apply() override;
    const std::string& GetName() const override { return name; }
    std::uint32_t GetFlags() const override { return flags; }

    std::map<std::string, std::int32_t> vsConstants;
    std::map<std::string, std::int32_t> psConstants;
    std::int32_t codeVSLen = 0;
    std::int32_t codePSLen = 0;
    std::vector<DWORD> codeVS;
    std::vector<DWORD> codePS;
    ComPtr<IDirect3DPixelShader9> pshader;
    ComPtr<IDirect3DVertexShader9> vshader;
    std::string name;
    std::uint32_t flags = 0;

private:
    void ReleaseDevice();
    CRkShaders* manager;
};

class CShaders : public CObjGroup<CShader, CObjGroupRefCountStrategyVoid> {
public:
    CShaders() = default;
    ~CShaders() override = default;

    virtual std::int32_t GetShader(std::string name, std::uint32_t flags, const TShaderDefines* defines) {
        (void)name, (void)flags, (void)defines;
        return 0;
    }
    virtual std::int32_t CreateShader(std::string name, std::uint32_t flags, const TShaderDefines* defines) {
        (void)name, (void)flags, (void)defines;
        return 0;
    }
    virtual DWORD GetPixelShaderVersion() const { return 0; }
    virtual DWORD GetVertexShaderVersion() const { return 0; }
    virtual void BeginShader(std::int32_t) {}
    virtual void EndShader() {}
    virtual void RecompileAll() {}
    // The per-object constants of an entry (world matrix, its inverse, the node's random value).
    virtual void SetObjectConstants(const D3DXMATRIX& world, const D3DXMATRIX& invWorld, float random) {
        (void)world, (void)invWorld, (void)random;
    }
    virtual void SetFrameConstants(float random) { (void)random; }
    virtual void LoadShaderCache(const char* fileName) { (void)fileName; }

    const std::vector<CShader*>& Shaders() const { return objs; }

    double loadTime = 0;
    double compileTime = 0;
};

// Supplies "nextTexture" as the next sampler register binding of a stage, other names from the data
// files.
class CIncludeTextureManager : public ID3DXInclude {
public:
    HRESULT Open(D3DXINCLUDE_TYPE type, const char* fileName, const void* parentData, const void** data,
                 UINT* bytes) override;
    HRESULT Close(const void* data) override;
    std::int32_t counter = 0;
};

class CRkShaders : public CShaders {
public:
    struct Source {
        std::vector<char> bytes;  // zero-terminated
        std::int32_t length = 0;
    };

    CRkShaders();
    ~CRkShaders() override = default;

    std::int32_t GetShader(std::string name, std::uint32_t flags, const TShaderDefines* defines) override;
    std::int32_t CreateShader(std::string name, std::uint32_t flags, const TShaderDefines* defines) override;
    DWORD GetPixelShaderVersion() const override { return psVersion; }
    DWORD GetVertexShaderVersion() const override { return vsVersion; }
    void BeginShader(std::int32_t index) override;
    void EndShader() override;
    void RecompileAll() override;
    void SetObjectConstants(const D3DXMATRIX& world, const D3DXMATRIX& invWorld, float random) override;
    void SetFrameConstants(float random) override;
    void LoadShaderCache(const char* fileName) override;
    // The records of a shader cache image; reading stops at the first field that does not fit.
    void ReadShaderCache(const std::uint8_t* data, std::size_t size);

    // Frees and rereads every ".fx" source the directory loader knows.
    void LoadAllSources();
    // Forgets which shader is bound, for code that unbinds the device's shaders behind the manager.
    void InvalidateCurrent() { current = -1; }

    std::map<std::string, std::vector<Source>> sources;
    DWORD psVersion = 0;
    DWORD vsVersion = 0;
    std::int32_t current = -1;
    // Read when compiling (map size; none: "1024") and for the shadow light direction.
    CShadowMaster* shadowMaster = nullptr;
    // The global directional light whose vectors the constants carry; null: a built-in default light.
    TLight* light = nullptr;
    // Hardware shadow maps supported and not switched off.
    bool hardwareShadows = false;

private:
    TLight defaultLight;
};

// Writes the shader cache file that LoadShaderCache reads, from a pool's shaders 1.. (slot 0 counted).
std::vector<std::uint8_t> WriteShaderCache(const CShaders& shaders);
