/*
 * Keeps the pooled materials with reference counts and drives the Direct3D device from them on the
 * render thread. ApplyMaterial tracks the current material, script and shader so that device calls
 * happen only on changes. When the script changes, the old script's defaults are put back through
 * EndScript before ApplyPass binds the new textures and states. ResetCurrentMaterial forgets all
 * three, and applying or resetting does nothing while a CMaterialLock holds lockOwner.
 */
#include <bit>
#include <memory>

#include "core/Check.h"
#include "core/ConfigParser.h"
#include "core/DirLoader.h"
#include "core/Exceptions.h"
#include "core/LogFile.h"
#include "core/Random.h"
#include "core/RenderThread.h"
#include "core/StringUtils.h"
#include "render/MaterialManager.h"
#include "render/Shaders.h"
#include "render/TextureManager.h"
#include "scene/EngInterface.h"

// ---- the manager ----

CMaterialManager::CMaterialManager(std::unique_ptr<CRenderStateSet> states)
    : defaultStates(states ? std::move(states) : std::make_unique<CRenderStateSet>()) {}

// Materials still referenced at destruction are logged with their texture names. The global
// pointer is cleared only when it points at this manager.
CMaterialManager::~CMaterialManager() {
    for (std::uint32_t i = 0; i < objs.size(); ++i) {
        const CMaterial* m = objs[i];
        if (!m || refs[i] == 0) continue;
        DebugPrintf("Warning: material %s [index do obj=%i] ma este %i referencii\n", m->name.c_str(),
                    static_cast<int>(i), static_cast<int>(refs[i]));
        for (std::int32_t t = 0; t < m->numTex; ++t)
            DebugPrintf("    - tex%i: %s\n", static_cast<int>(t), m->textureNames[t].c_str());
    }
    if (gMaterialManager == this) gMaterialManager = nullptr;
}

// Takes ownership of the material. If an existing material Equals it, the new one is deleted and
// the existing count is raised, so the caller's pointer must not be used afterwards.
std::uint32_t CMaterialManager::AddMaterial(CMaterial* material) {
    (CHECK_NOT_RENDER_THREAD() << "Adding material in rendering thread").Verify();
    std::lock_guard<std::mutex> hold(tableLock);
    for (std::uint32_t i = 0; i < objs.size(); ++i) {
        if (objs[i] && objs[i]->Equals(*material)) {
            delete material;
            ++refs[i];
            return i;
        }
    }
    return Add(material);
}

// A negative or too-large index gives null, for example -1 for a material that has no script.
const TMaterialScript* CMaterialManager::Script(std::int32_t index) const {
    return index >= 0 && static_cast<std::size_t>(index) < scripts.size() ? &scripts[static_cast<std::size_t>(index)]
                                                                          : nullptr;
}

// Index 0 stands for no material. The result is true only when the material's script sets alpha
// testing to a nonzero value.
bool CMaterialManager::UsesAlphaTest(std::uint32_t index) const {
    if (index == 0) return false;
    const CMaterial* m = Get(index);
    const TMaterialScript* s = m ? Script(m->scriptIndex) : nullptr;
    if (!s) return false;
    for (const auto& rs : s->pass.renderStates)
        if (rs.state == D3DRS_ALPHATESTENABLE && rs.value != 0) return true;
    return false;
}

void CMaterialManager::ApplyMaterial(std::uint32_t index, std::int32_t shader) {
    CHECK_ON_RENDER_THREAD().Verify();
    // While a lock is held, or for index 0, the device and the tracked state stay untouched.
    if (lockOwner != 0 || index == 0) return;
    std::lock_guard<std::mutex> hold(tableLock);
    const CMaterial* m = Get(index);
    if (!m) {
        DebugPrintf("Nenasiel sa material s indexom %d", static_cast<int>(index));
        return;
    }
    // A material whose script never loaded has no pass to apply.
    const TMaterialScript* script = Script(m->scriptIndex);
    if (!(SOFT_CHECK(REPORT_TRIVIAL, script) << "material " << m->name << " has no script").Ok()) return;
    IDirect3DDevice9* dev = ei.pd3dDevice;
    bool reapply = false;
    // Shader changes come first. Entering a shader for the already-current material sends its
    // constants again, because the material branch below will not run for it. Leaving a shader
    // forces the pass to be applied again.
    if (shader != currentShader) {
        if (shader != 0) {
            if (shaders) shaders->BeginShader(shader);
            if (currentShader == 0 && static_cast<std::int32_t>(index) == currentMaterial && dev)
                dev->SetPixelShaderConstantF(4, m->shaderConstants, 3);
        } else {
            if (shaders) shaders->EndShader();
            reapply = true;
        }
        currentShader = shader;
    }
    if (static_cast<std::int32_t>(index) != currentMaterial) {
        if (m->scriptIndex != currentScript) {
            // The previous script's defaults are put back only when a material had been current.
            if (currentScript >= 0 && currentMaterial >= 0) {
                if (const TMaterialScript* old = Script(currentScript)) EndScript(*old);
            }
            currentScript = m->scriptIndex;
        }
        ApplyPass(*script, *m);
        // The twelve shader constants go to pixel registers 4..6 as three four-float vectors.
        if (currentShader != 0 && dev) dev->SetPixelShaderConstantF(4, m->shaderConstants, 3);
        currentMaterial = static_cast<std::int32_t>(index);
    } else if (reapply) {
        ApplyPass(*script, *m);
    }
    if (m->animator) m->animator->Apply();
}

// The next ApplyMaterial then applies everything in full, because no material or script is tracked
// anymore.
void CMaterialManager::ResetCurrentMaterial() {
    CHECK_ON_RENDER_THREAD().Verify();
    if (lockOwner != 0 || currentScript < 0 || currentMaterial < 0) return;
    if (const TMaterialScript* s = Script(currentScript)) EndScript(*s);
    currentMaterial = -1;
    currentScript = -1;
    if (currentShader != 0) {
        if (shaders) shaders->EndShader();
        currentShader = 0;
    }
}

void CMaterialManager::UnbindAll() {
    if (lockOwner != 0) return;
    ResetCurrentMaterial();
}

// Binds textures 0..numTex-1, then the script's render states and sampler states.
void CMaterialManager::ApplyPass(const TMaterialScript& script, const CMaterial& material) {
    IDirect3DDevice9* dev = ei.pd3dDevice;
    if (!dev) return;
    for (std::int32_t i = 0; i < material.numTex; ++i)
        dev->SetTexture(static_cast<DWORD>(i), material.DeviceTexture(i));
    for (const auto& rs : script.pass.renderStates)
        dev->SetRenderState(static_cast<D3DRENDERSTATETYPE>(rs.state), rs.value);
    for (const auto& ss : script.pass.samplerStates)
        dev->SetSamplerState(ss.stage, static_cast<D3DSAMPLERSTATETYPE>(ss.state), ss.value);
}

// Clears texture stages starting at 1, then replays the recorded defaults.
void CMaterialManager::EndScript(const TMaterialScript& script) {
    IDirect3DDevice9* dev = ei.pd3dDevice;
    if (!dev) return;
    for (std::int32_t i = 1; i < script.pass.highestStage; ++i) dev->SetTexture(static_cast<DWORD>(i), nullptr);
    if (!script.undo) return;
    for (const CStateUndoList::Entry& e : script.undo->entries) {
        if (e.kind == CStateUndoList::kRenderState)
            dev->SetRenderState(static_cast<D3DRENDERSTATETYPE>(e.state), e.value);
        else if (e.kind == CStateUndoList::kSamplerState)
            dev->SetSamplerState(e.stage, static_cast<D3DSAMPLERSTATETYPE>(e.state), e.value);
    }
}

void CMaterialManager::DumpMaterials() const {
    DebugPrintf("MaterialList contains %i materials:\n", static_cast<int>(liveCount));
    for (std::uint32_t i = 0; i < objs.size(); ++i)
        if (objs[i])
            DebugPrintf("  %i: %s (%s)\n", static_cast<int>(i), objs[i]->name.c_str(), objs[i]->scriptName.c_str());
    DebugPrintf("ScriptList contains %i scripts:\n", static_cast<int>(scripts.size()));
    for (const TMaterialScript& s : scripts) DebugPrintf("  %s\n", s.path.c_str());
}

// The low bit is forced on so the id is never 0, which means unlocked. Only the first lock takes
// ownership, and only the owner releases it, so a nested lock leaves the outer one in charge.
CMaterialLock::CMaterialLock() : id(static_cast<std::int32_t>(RandomInt(0x7FFFFFFF)) | 1) {
    if (gMaterialManager && gMaterialManager->lockOwner == 0) gMaterialManager->lockOwner = id;
}

CMaterialLock::~CMaterialLock() {
    if (gMaterialManager && gMaterialManager->lockOwner == id) gMaterialManager->lockOwner = 0;
}
