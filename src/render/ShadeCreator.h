#pragma once

// The render back end behind the engine core's service interfaces: the material manager, the shader
// manager and the shadow master, made through the global shade creator. Install a CRkShadeCreator in
// shadeCreator before the engine is constructed; the engine deletes the creator and the services.

#include <string>

#include "render/MaterialManager.h"
#include "render/Shaders.h"
#include "render/ShadowMaster.h"
#include "scene/RenderServices.h"

class CRkShaderService : public IShaders {
public:
    CRkShaderService();
    ~CRkShaderService() override;
    // defines: "NAME=value" entries separated by ';' (a bare name means 1); empty: none.
    std::int32_t GetShader(const std::string& name, std::uint32_t flags, const std::string& defines) override;
    void ReleaseShader(std::int32_t) override {}
    void AddCreatedShader() override { impl.Add(new CShader); }
    void LoadShaderCache(const std::string& fileName) override { impl.LoadShaderCache(fileName.c_str()); }
    void SetLightConstants(const float diffuse[4], const float direction[4]) override;
    // Mesh vertices are in object space: the entry's per-object constants.
    void SetupDraw(const TRenderQueueEntry* entry, std::uint32_t flagsOr, std::uint32_t flagsAnd) override;
    // The palette puts skinned vertices in world space: the frame constants.
    void SetupSkinnedDraw(const TRenderQueueEntry* entry) override;
    std::uint32_t GetShaderFlags(std::int32_t shader) override;

    CRkShaders impl;
    TLight light;
};

class CRkMaterialService : public IMaterialManager {
public:
    CRkMaterialService();
    ~CRkMaterialService() override;
    void ResetRenderStates() override { impl.defaultStates->SetDefaults(); }
    void LoadScriptFiles() override { impl.LoadScriptFiles(); }
    void LoadMaterialCfgsOnce() override;
    std::int32_t AddScriptMaterial(const std::string& script, const std::string& name,
                                   const std::string& texture) override;
    std::int32_t GetMaterialShader(std::int32_t material, std::uint32_t flags) override;
    std::int32_t AddExportMaterial(CByteReader& record, CNodeLoaderMaterialCallBack* callback) override;
    bool WriteExportMaterial(std::int32_t index, CByteWriter& out) override;
    void Release(std::int32_t index) override;
    bool GetMaterialInfo(std::int32_t index, TMaterialInfo& out) override;
    void AddRef(std::int32_t index) override;
    void RegisterNamedTexture(const std::string& name, IDirect3DBaseTexture9* texture) override;
    void UnregisterNamedTexture(const std::string& name) override;
    void ApplyMaterial(std::int32_t material, std::int32_t shader) override;
    void ResetCurrentMaterial() override;
    void UnbindAll() override;

    CMaterialManager impl;
};

class CRkShadeCreator : public CShadeCreator {
public:
    IShaders* CreateShaders() override;
    IMaterialManager* CreateMaterialManager() override;
    IShadowMaster* CreateShadowMaster(std::int32_t size) override;
};

// Puts a new CRkShadeCreator into shadeCreator, deleting the one it held, and returns it.
CShadeCreator* InstallRkShadeCreator();
// Deletes the creator that shadeCreator holds and clears the pointer.
void DeleteShadeCreator();
