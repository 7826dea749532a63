#pragma once

// What the engine core asks of the rendering subsystem: the material manager, the shader manager, the
// shadow master and the factory that makes them. The engine calls them through these interfaces; the
// rendering library supplies the implementations through the global shade creator, and tests supply
// recording fakes. Nothing here draws by itself.

#include <cstdint>
#include <string>

#include "platform/d3d/D3D9.h"
#include "platform/windows/Win32.h"

class CByteReader;
class CByteWriter;
class CMaterial;
struct TLight;
class CCamera;

struct TRenderQueueEntry;

// Adapts each material of a scene file before it enters the manager (decal and sky materials).
class CNodeLoaderMaterialCallBack {
public:
    virtual ~CNodeLoaderMaterialCallBack() = default;
    virtual void OnMaterial(CMaterial* material) = 0;
};

// The shader manager (ei.shaders).
class IShaders {
public:
    virtual ~IShaders() = default;
    // Index of the shader for a material's shader name, flag word and define set.
    virtual std::int32_t GetShader(const std::string& name, std::uint32_t flags, const std::string& defines) = 0;
    // Gives back one reference of a shader index.
    virtual void ReleaseShader(std::int32_t index) = 0;
    // The shader that the shade creator made for immediate drawing joins the manager's shader group.
    virtual void AddCreatedShader() = 0;
    virtual void LoadShaderCache(const std::string& fileName) = 0;
    // Per-frame light constants of the global directional light: diffuse (r, g, b, 0), direction (x, y, z, 0).
    virtual void SetLightConstants(const float diffuse[4], const float direction[4]) = 0;

    // Per-draw set-up of a mesh draw: the entry's matrices and the flag words of the mesh's techniques.
    virtual void SetupDraw(const TRenderQueueEntry* entry, std::uint32_t flagsOr, std::uint32_t flagsAnd) = 0;
    // The same for a skinned draw, whose vertices the palette (uploaded by the skin) puts in world space.
    virtual void SetupSkinnedDraw(const TRenderQueueEntry* entry) = 0;
    // The flag word a shader index was made with; 0 for an index that holds no shader.
    virtual std::uint32_t GetShaderFlags(std::int32_t shader) = 0;
};

// The shadow master (ei.shadowMaster).
class IShadowMaster {
public:
    virtual ~IShadowMaster() = default;
    // Zeroed when the scene is culled for a new frame.
    virtual void ResetCounter() = 0;
    virtual void DrawDebugView() = 0;

    // The techniques of the shadow material.
    enum : std::int32_t {
        TECHNIQUE_PLAIN = 0,
        TECHNIQUE_ALPHA_TESTED = 1,
        TECHNIQUE_GROUPED = 2,
        TECHNIQUE_GROUPED_ALPHA_TESTED = 3,
        TECHNIQUE_SKINNED = 4,
    };
    // True while the frame being drawn has a valid shadow map: receivers then draw their shadowed variant.
    virtual bool IsEnabled() const = 0;
    // The "shadow" material and its shader index for one of the techniques above.
    virtual std::int32_t GetMaterial() const = 0;
    virtual std::int32_t GetTechnique(std::int32_t which) const = 0;
};

// The material manager (ei.mats). Material indices are handles of a counting object group: index 0 is
// the "default0" material.
class IMaterialManager {
public:
    virtual ~IMaterialManager() = default;

    // Remakes the render-state set from the built-in defaults, then loads every ".mtl" script.
    virtual void ResetRenderStates() = 0;
    virtual void LoadScriptFiles() = 0;
    // Loads "configList.mcfg" when no material configurations are loaded yet.
    virtual void LoadMaterialCfgsOnce() = 0;

    // A new material bound to a ".mtl" script, named `name`, optionally with a stage-0 texture (empty:
    // none), added to the manager (an equal material already held is reused). Returns its index.
    virtual std::int32_t AddScriptMaterial(const std::string& script, const std::string& name,
                                           const std::string& texture) = 0;
    // The shader manager's shader for the material's shader name and define set with these flags.
    virtual std::int32_t GetMaterialShader(std::int32_t material, std::uint32_t flags) = 0;
    // Reads one material record of a scene file (the reader spans exactly the record), lets the callback
    // (may be null) adapt it and adds it. Returns the material index, or -1 when the record is corrupt.
    virtual std::int32_t AddExportMaterial(CByteReader& record, CNodeLoaderMaterialCallBack* callback) = 0;
    // Writes the material record of a held material; false when the index holds none.
    virtual bool WriteExportMaterial(std::int32_t index, CByteWriter& out) = 0;
    // Gives back one reference of a material index.
    virtual void Release(std::int32_t index) = 0;

    // What meshes read of a material: its shader, its script record's settings and its stage-0 texture.
    struct TMaterialInfo {
        std::string name;               // as the material was named (shape nodes take their layer from it)
        std::string shaderName;         // empty: the material has no shader
        std::uint32_t shaderFlags = 0;  // the material's own MD_* flags
        std::int32_t shadows = 3;       // bit 0 casts shadows, bit 1 receives them
        std::int32_t scriptIndex = 0;   // the script record's index in the manager
        bool transparent = false;       // the script sets needSorting
        bool needFaceSorting = false;
        bool inReflections = true;
        bool alphaTested = false;  // render state 15 is set in its render states
        IDirect3DBaseTexture9* texture = nullptr;
    };
    // False when the index holds no material.
    virtual bool GetMaterialInfo(std::int32_t index, TMaterialInfo& out) = 0;
    // Takes one more reference of a material index (an index that holds no material is left alone).
    virtual void AddRef(std::int32_t index) = 0;

    // Publishes a texture the engine made (the depth texture, the reflection target) to the texture
    // manager under the name materials give it; the manager holds one device reference until the name is
    // unregistered.
    virtual void RegisterNamedTexture(const std::string& name, IDirect3DBaseTexture9* texture) = 0;
    virtual void UnregisterNamedTexture(const std::string& name) = 0;

    virtual void ApplyMaterial(std::int32_t material, std::int32_t shader) = 0;
    virtual void ResetCurrentMaterial() = 0;
    virtual void UnbindAll() = 0;

    // While a lock token is held, ApplyMaterial changes nothing (the texture-size debug view).
    HRESULT Lock(std::int32_t token) {
        if (lockToken != 0) return E_ACCESSDENIED;
        lockToken = token;
        return S_OK;
    }
    HRESULT Unlock(std::int32_t token) {
        if (lockToken == 0) return E_INVALIDARG;
        if (lockToken != token) return E_ACCESSDENIED;
        lockToken = 0;
        return S_OK;
    }
    // Clears the token when it equals `token`; returns the token held before.
    std::int32_t ClearLockIf(std::int32_t token) {
        const std::int32_t previous = lockToken;
        if (lockToken == token) lockToken = 0;
        return previous;
    }

    std::int32_t lockToken = 0;
};

// The global factory of the rendering services, made at program start before the engine. The engine
// deletes it at its end.
class CShadeCreator {
public:
    virtual ~CShadeCreator() = default;
    virtual IShaders* CreateShaders() = 0;
    virtual IMaterialManager* CreateMaterialManager() = 0;
    virtual IShadowMaster* CreateShadowMaster(std::int32_t size) = 0;
};

extern CShadeCreator* shadeCreator;
