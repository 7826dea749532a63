/*
 * Three fakes share one FakeServiceLog: FakeShaders, FakeShadowMaster and FakeMaterialManager.
 * FakeShadeCreator builds each fake on the same log and keeps a pointer to each so tests can reach
 * the instances the engine received. FakeShaders hands out shader indices counting up from 1.
 * FakeMaterialManager keeps a name and a reference count per index, and a slot whose count has
 * fallen to zero is never reused or revived. Export material records go both ways through this
 * class: AddExportMaterial reads the size and name back from the layout that WriteRecord writes.
 */
#pragma once

// Recording stand-ins for the rendering services the engine calls: every call is appended to a shared
// log that tests read, and materials are kept by name so scene files can be written and read back.

#include <cstdint>
#include <string>
#include <vector>

#include "core/ByteStream.h"
#include "scene/RenderServices.h"

struct FakeServiceLog {
    std::vector<std::string> calls;
    // Linear scan for an exact match of the whole logged string, so callers must spell arguments
    // exactly as the fakes format them, e.g. "GetShader name 3".
    bool Has(const std::string& call) const {
        for (const auto& c : calls)
            if (c == call) return true;
        return false;
    }
};

class FakeShaders : public IShaders {
public:
    explicit FakeShaders(FakeServiceLog& log_) : log(log_) {}
    // The third argument is ignored. Each call returns a fresh index, so the first shader is 1 and
    // the second is 2, even for a repeated name.
    std::int32_t GetShader(const std::string& name, std::uint32_t flags, const std::string&) override {
        log.calls.push_back("GetShader " + name + " " + std::to_string(flags));
        return next++;
    }
    void ReleaseShader(std::int32_t index) override { log.calls.push_back("ReleaseShader " + std::to_string(index)); }
    void AddCreatedShader() override { log.calls.push_back("AddCreatedShader"); }
    void LoadShaderCache(const std::string& name) override { log.calls.push_back("LoadShaderCache " + name); }
    // Keeps the four components of each vector so tests can check the values passed, not just that
    // the call happened.
    void SetLightConstants(const float diffuse[4], const float direction[4]) override {
        log.calls.push_back("SetLightConstants");
        for (int i = 0; i < 4; ++i) {
            lastDiffuse[i] = diffuse[i];
            lastDirection[i] = direction[i];
        }
    }
    // Per-draw set-up is not logged: draw tests read the device's call log instead.
    void SetupDraw(const TRenderQueueEntry*, std::uint32_t, std::uint32_t) override {}
    void SetupSkinnedDraw(const TRenderQueueEntry*) override {}
    // Every shader reports no flags here.
    std::uint32_t GetShaderFlags(std::int32_t) override { return 0; }
    FakeServiceLog& log;
    // The index that the next GetShader returns.
    std::int32_t next = 1;
    float lastDiffuse[4] = {};
    float lastDirection[4] = {};
};

class FakeShadowMaster : public IShadowMaster {
public:
    explicit FakeShadowMaster(FakeServiceLog& log_) : log(log_) {}
    void ResetCounter() override { log.calls.push_back("ResetCounter"); }
    void DrawDebugView() override { log.calls.push_back("DrawDebugView"); }
    // Shadows always report disabled, so callers take their no-shadow path.
    bool IsEnabled() const override { return false; }
    std::int32_t GetMaterial() const override { return 0; }
    std::int32_t GetTechnique(std::int32_t) const override { return 0; }
    FakeServiceLog& log;
};

// Materials are names; a material record in a scene file is the layout of the real reader with the
// name, zero colours and settings, and no textures.
class FakeMaterialManager : public IMaterialManager {
public:
    explicit FakeMaterialManager(FakeServiceLog& log_) : log(log_) {}

    void ResetRenderStates() override { log.calls.push_back("ResetRenderStates"); }
    void LoadScriptFiles() override { log.calls.push_back("LoadScriptFiles"); }
    void LoadMaterialCfgsOnce() override { log.calls.push_back("LoadMaterialCfgsOnce"); }
    std::int32_t AddScriptMaterial(const std::string& script, const std::string& name,
                                   const std::string& texture) override {
        // The texture is appended only when non-empty, e.g. "AddScriptMaterial s m" versus
        // "AddScriptMaterial s m t".
        log.calls.push_back("AddScriptMaterial " + script + " " + name + (texture.empty() ? "" : " " + texture));
        return Add(name);
    }
    std::int32_t GetMaterialShader(std::int32_t material, std::uint32_t flags) override {
        log.calls.push_back("GetMaterialShader " + std::to_string(material) + " " + std::to_string(flags));
        // Derived shader index, e.g. material 10 gives shader 110. Tests use this to predict sort
        // keys.
        return 100 + material;
    }
    std::int32_t AddExportMaterial(CByteReader& record, CNodeLoaderMaterialCallBack* callback) override {
        // The leading size field is read and discarded; only the name that follows is used.
        record.I32();
        const std::string_view name = record.CString();
        // A truncated or failed record returns -1 before anything is logged or added.
        if (!record.Ok()) return -1;
        log.calls.push_back("AddExportMaterial " + std::string(name));
        // The callback gets nullptr because no material info object exists here.
        if (callback) callback->OnMaterial(nullptr);
        return Add(std::string(name));
    }
    bool WriteExportMaterial(std::int32_t index, CByteWriter& out) override {
        // Refuses indices out of range and slots whose count has dropped to zero, so a released
        // material cannot be written back.
        if (index < 0 || static_cast<std::size_t>(index) >= names.size() || refs[index] == 0) return false;
        WriteRecord(out, names[static_cast<std::size_t>(index)]);
        return true;
    }
    void Release(std::int32_t index) override {
        // Logged even for an invalid or already released index. The count only goes down while it
        // is above zero, so it never goes negative.
        log.calls.push_back("Release " + std::to_string(index));
        if (index >= 0 && static_cast<std::size_t>(index) < refs.size() && refs[index] > 0) --refs[index];
    }
    // Materials are names only: meshes learn nothing about them.
    void RegisterNamedTexture(const std::string&, IDirect3DBaseTexture9*) override {}
    void UnregisterNamedTexture(const std::string&) override {}
    bool GetMaterialInfo(std::int32_t, TMaterialInfo&) override { return false; }
    void AddRef(std::int32_t index) override {
        // Only live slots gain a reference. A slot at zero stays dead, matching Add, which never
        // reuses it.
        if (index >= 0 && static_cast<std::size_t>(index) < refs.size() && refs[index] > 0) ++refs[index];
    }
    void ApplyMaterial(std::int32_t material, std::int32_t shader) override {
        // While lockToken is nonzero, material changes are neither applied nor logged.
        if (lockToken != 0) return;
        log.calls.push_back("ApplyMaterial " + std::to_string(material) + " " + std::to_string(shader));
    }
    void ResetCurrentMaterial() override { log.calls.push_back("ResetCurrentMaterial"); }
    void UnbindAll() override { log.calls.push_back("UnbindAll"); }

    // The record layout: size, name, 2×3 colour floats, power, opacity, texture count 0, 18 settings
    // bytes, int32 0 = name length + 60 bytes.
    static void WriteRecord(CByteWriter& out, const std::string& name) {
        // For example, a 5-character name gives a size field of 65.
        out.I32(static_cast<std::int32_t>(name.size() + 60));
        out.CString(name);
        for (int i = 0; i < 8; ++i) out.F32(0.0f);
        out.U8(0);
        for (int i = 0; i < 18; ++i) out.U8(0);
        out.I32(0);
    }

    // Returns the existing index of a live slot with the same name and bumps its count. Otherwise
    // it appends. For example, Add("a") returns 0 and Add("a") returns 0 with count 2. After two
    // Releases of 0, Add("a") returns 1.
    std::int32_t Add(const std::string& name) {
        for (std::size_t i = 0; i < names.size(); ++i)
            if (names[i] == name && refs[i] > 0) {
                ++refs[i];
                return static_cast<std::int32_t>(i);
            }
        names.push_back(name);
        refs.push_back(1);
        return static_cast<std::int32_t>(names.size()) - 1;
    }

    FakeServiceLog& log;
    std::vector<std::string> names;
    std::vector<std::int32_t> refs;
};

class FakeShadeCreator : public CShadeCreator {
public:
    explicit FakeShadeCreator(FakeServiceLog& log_) : log(log_) {}
    // Only the shadow master's creation is logged. The shader and material fakes are created
    // silently.
    IShaders* CreateShaders() override { return shadersMade = new FakeShaders(log); }
    IMaterialManager* CreateMaterialManager() override { return matsMade = new FakeMaterialManager(log); }
    IShadowMaster* CreateShadowMaster(std::int32_t size) override {
        log.calls.push_back("CreateShadowMaster " + std::to_string(size));
        return shadowMade = new FakeShadowMaster(log);
    }
    FakeServiceLog& log;
    // Raw pointers to what was handed out. Nothing here deletes them.
    FakeShaders* shadersMade = nullptr;
    FakeMaterialManager* matsMade = nullptr;
    FakeShadowMaster* shadowMade = nullptr;
};
