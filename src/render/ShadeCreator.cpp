/*
 * Adapts the engine core's shader and material service interfaces to CRkShaders and
 * CMaterialManager, which each service owns as impl. The two services find each other through the
 * file-scope pointers below. Whichever service is constructed second links the material manager's
 * shaders pointer to the shader manager, and the shader service's destructor undoes that link.
 * Each material call that reaches the device first stamps the manager's lock owner. The install
 * functions swap the global shadeCreator that makes these services.
 */
#include "render/ShadeCreator.h"

#include "core/ByteStream.h"
#include "core/StringUtils.h"
#include "render/TextureManager.h"
#include "scene/EngInterface.h"

namespace {
// The services of the engine being built; each links to the others as they appear, in any order.
CRkShaderService* gShaderService = nullptr;
CRkMaterialService* gMaterialService = nullptr;
}  // namespace

CRkShaderService::CRkShaderService() {
    gShaderService = this;
    // The manager reads the light through this pointer, so values given to SetLightConstants reach
    // the per-draw constants.
    impl.light = &light;
    if (gMaterialService) gMaterialService->impl.shaders = &impl;
}

CRkShaderService::~CRkShaderService() {
    // The link is cleared only while it still points here, so a link made by a newer shader
    // service survives.
    if (gMaterialService && gMaterialService->impl.shaders == &impl) gMaterialService->impl.shaders = nullptr;
    if (gShaderService == this) gShaderService = nullptr;
}

// Parses "NAME=value" entries split on ';'. Example: "A;B=3;;C=x" gives A=1, B=3 and C=0, because
// atoi of non-numeric text is 0 and the empty entry is skipped.
std::int32_t CRkShaderService::GetShader(const std::string& name, std::uint32_t flags, const std::string& defines) {
    TShaderDefines map;
    std::size_t start = 0;
    while (start < defines.size()) {
        std::size_t end = defines.find(';', start);
        if (end == std::string::npos) end = defines.size();
        const std::string entry = defines.substr(start, end - start);
        const std::size_t eq = entry.find('=');
        if (!entry.empty()) map[entry.substr(0, eq)] = eq == std::string::npos ? 1 : std::atoi(entry.c_str() + eq + 1);
        start = end + 1;
    }
    // An empty map is passed as null, which the manager matches only against shaders stored with
    // no defines.
    return impl.GetShader(name, flags, map.empty() ? nullptr : &map);
}

void CRkShaderService::SetLightConstants(const float diffuse[4], const float direction[4]) {
    // A w of 0 makes the direction ignore translation when the inverse world matrix later takes it
    // into object space.
    light.worldVector = D3DXVECTOR4(direction[0], direction[1], direction[2], 0.0f);
    // Only the colour changes; the range already stored in w is kept.
    light.diffuseRange = D3DXVECTOR4(diffuse[0], diffuse[1], diffuse[2], light.diffuseRange.w);
}

void CRkShaderService::SetupDraw(const TRenderQueueEntry* entry, std::uint32_t, std::uint32_t) {
    if (!entry) return;
    impl.SetObjectConstants(entry->world, entry->invWorld, entry->random);
}

void CRkShaderService::SetupSkinnedDraw(const TRenderQueueEntry* entry) {
    // A null entry still sets the frame constants, with a random value of 0.
    impl.SetFrameConstants(entry ? entry->random : 0.0f);
}

std::uint32_t CRkShaderService::GetShaderFlags(std::int32_t shader) {
    // Negative handles and unknown shaders give flags 0.
    const CShader* s = shader >= 0 ? impl.Get(static_cast<std::uint32_t>(shader)) : nullptr;
    return s ? s->GetFlags() : 0;
}

CRkMaterialService::CRkMaterialService() {
    gMaterialService = this;
    // Also publishes the manager through the global gMaterialManager.
    gMaterialManager = &impl;
    if (gShaderService) impl.shaders = &gShaderService->impl;
}

CRkMaterialService::~CRkMaterialService() {
    if (gMaterialService == this) gMaterialService = nullptr;
}

void CRkMaterialService::LoadMaterialCfgsOnce() {
    // Loads only while no configurations are held, so a load that yields none is tried again on
    // the next call.
    if (impl.configs.empty()) impl.LoadMaterialCfgs();
}

std::int32_t CRkMaterialService::AddScriptMaterial(const std::string& script, const std::string& name,
                                                   const std::string& texture) {
    // Ownership of the material passes to the manager through AddMaterial.
    auto* m = new CMaterial;
    m->SetScript(script);
    m->name = name;
    if (!texture.empty()) m->AddTexture(texture);
    return static_cast<std::int32_t>(impl.AddMaterial(m));
}

std::int32_t CRkMaterialService::GetMaterialShader(std::int32_t material, std::uint32_t flags) {
    const CMaterial* m = impl.Get(static_cast<std::uint32_t>(material));
    // Returns 0 when the material is unknown or no shader service is linked.
    if (!m || !impl.shaders) return 0;
    std::string shaderName;
    m->GetShaderName(shaderName);
    return impl.shaders->GetShader(shaderName, flags, m->GetShaderDefines());
}

std::int32_t CRkMaterialService::AddExportMaterial(CByteReader& record, CNodeLoaderMaterialCallBack* callback) {
    auto* m = new CMaterial;
    if (m->LoadFromExport(record) < 0) {
        delete m;
        return -1;
    }
    // The callback sees the loaded material before the manager adds it; a failed load never
    // reaches the callback.
    if (callback) callback->OnMaterial(m);
    return static_cast<std::int32_t>(impl.AddMaterial(m));
}

bool CRkMaterialService::WriteExportMaterial(std::int32_t index, CByteWriter& out) {
    const CMaterial* m = impl.Get(static_cast<std::uint32_t>(index));
    if (!m) return false;
    m->SaveToExport(out);
    return true;
}

void CRkMaterialService::Release(std::int32_t index) {
    auto handle = static_cast<std::uint32_t>(index);
    impl.Release(handle);
}

bool CRkMaterialService::GetMaterialInfo(std::int32_t index, TMaterialInfo& out) {
    const CMaterial* m = index >= 0 ? impl.Get(static_cast<std::uint32_t>(index)) : nullptr;
    if (!m) return false;
    // The struct is reset first, so fields not filled below hold their defaults.
    out = TMaterialInfo{};
    out.name = m->name;
    m->GetShaderName(out.shaderName);
    out.shaderFlags = m->featureBits;
    out.shadows = m->GetShadows();
    out.scriptIndex = m->scriptIndex;
    out.transparent = m->needSorting;
    out.needFaceSorting = m->needFaceSorting;
    out.inReflections = m->flag;
    out.alphaTested = impl.UsesAlphaTest(static_cast<std::uint32_t>(index));
    out.texture = m->DeviceTexture(0);
    return true;
}

void CRkMaterialService::AddRef(std::int32_t index) {
    if (index >= 0) impl.GetAddRef(static_cast<std::uint32_t>(index));
}

void CRkMaterialService::RegisterNamedTexture(const std::string& name, IDirect3DBaseTexture9* texture) {
    if (!texture) return;
    // Any earlier texture of the same name is dropped first, so the name maps to one entry.
    UnregisterNamedTexture(name);
    auto* entry = new TPreloadedTexture;
    entry->texture = ComPtr<IDirect3DBaseTexture9>::Retain(texture);
    entry->owned = true;
    RegisterTextureAs(entry, name);
}

void CRkMaterialService::UnregisterNamedTexture(const std::string& name) {
    std::string key = name;
    // Names are looked up lowercased.
    StrToLower(key);
    const auto& names = TextureNameMap();
    const auto it = names.find(key);
    if (it == names.end()) return;
    TPreloadedTexture* entry = it->second;
    // Every reference materials took goes with the engine's texture.
    while (TextureRegistrationMap().count(entry)) ReleaseTexture(entry);
}

void CRkMaterialService::ApplyMaterial(std::int32_t material, std::int32_t shader) {
    // Each call that touches the device first stamps the manager's lock owner with this service's
    // token.
    impl.lockOwner = lockToken;
    impl.ApplyMaterial(static_cast<std::uint32_t>(material), shader);
}

void CRkMaterialService::ResetCurrentMaterial() {
    impl.lockOwner = lockToken;
    impl.ResetCurrentMaterial();
}

void CRkMaterialService::UnbindAll() {
    impl.lockOwner = lockToken;
    impl.UnbindAll();
}

IShaders* CRkShadeCreator::CreateShaders() { return new CRkShaderService; }
IMaterialManager* CRkShadeCreator::CreateMaterialManager() { return new CRkMaterialService; }

IShadowMaster* CRkShadeCreator::CreateShadowMaster(std::int32_t size) { return new CRkShadowMaster(size); }

CShadeCreator* InstallRkShadeCreator() {
    // The old creator is deleted before the new one is made.
    DeleteShadeCreator();
    shadeCreator = new CRkShadeCreator;
    return shadeCreator;
}

void DeleteShadeCreator() {
    // The global is cleared before deletion, so it never points at a creator that is being
    // destroyed.
    CShadeCreator* old = shadeCreator;
    shadeCreator = nullptr;
    delete old;
}
