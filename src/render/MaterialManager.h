#pragma once

// The manager that pools materials and material scripts: it merges equal materials, makes a material
// current on the render thread doing only the work that changed, and chooses scripts for materials of
// scene export files through the material configurations. Reading the configuration lists and the
// .mtl scripts is in MaterialFiles.cpp.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "render/Material.h"
#include "render/RenderStates.h"
#include "scene/ObjGroup.h"

class CMaterialManager : public CObjGroup<CMaterial> {
public:
    // Takes the default state set (null: a fresh one).
    explicit CMaterialManager(std::unique_ptr<CRenderStateSet> defaultStates = nullptr);
    ~CMaterialManager() override;

    // --- Main thread ------------------------------------------------------------------------------------
    // Merges into the first equal material (deleting the new one) or adds it; the index.
    std::uint32_t AddMaterial(CMaterial* material);
    bool UsesAlphaTest(std::uint32_t index) const;
    HRESULT LoadMaterialCfgs();
    // Adds one configuration file by name and parses it.
    HRESULT AddMaterialCfgFile(const std::string& name);
    // The script of the first configuration that matches the properties (else the first's).
    const std::string& SelectConfiguration(const TMaterialConfig& properties) const;
    void LoadScriptFiles();
    std::uint32_t FindOrLoadScript(const std::string& name);
    bool LoadScriptFile(const std::string& path);
    // Appends a script read from text (the configuration reader's exception passes on); its index.
    std::uint32_t LoadScriptFromText(const std::string& path, const std::string& text);
    const TMaterialScript* Script(std::int32_t index) const;
    void DumpMaterials() const;

    // --- Render thread ----------------------------------------------------------------------------------
    void ApplyMaterial(std::uint32_t index, std::int32_t shader);
    void ResetCurrentMaterial();
    void UnbindAll();
    void ApplyPass(const TMaterialScript& script, const CMaterial& material);
    void EndScript(const TMaterialScript& script);

    std::int32_t currentMaterial = -1;
    std::int32_t currentScript = -1;
    std::int32_t currentShader = 0;
    std::vector<std::string> configFiles;
    std::vector<TMaterialConfig> configs;
    std::vector<TMaterialScript> scripts;
    std::int32_t lockOwner = 0;
    std::unique_ptr<CRenderStateSet> defaultStates;
    // The shader manager that ApplyMaterial starts and ends shaders with.
    CShaders* shaders = nullptr;
    // The loading-screen thread applies materials while the main thread loads more. This lock guards
    // the growth of the material and script tables: the main thread takes it to add a material or a
    // script (its own reads need none), ApplyMaterial for the whole apply.
    std::mutex tableLock;

private:
    void ParseConfigFile(const std::string& path);
    void ReadScriptText(std::size_t index, const std::string& path, const std::string& text);
};

// The manager that materials and fonts use (the engine's; set by whoever makes it).
extern CMaterialManager* gMaterialManager;

// Makes itself the manager's lock owner when there is none.
class CMaterialLock {
public:
    CMaterialLock();
    ~CMaterialLock();
    std::int32_t id;
};
