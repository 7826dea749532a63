#pragma once

// Materials and the material scripts they are drawn with (the manager that pools both is in
// render/MaterialManager.h).
//
// A material holds colours, up to eight textures and the index of its script.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/d3d/D3D9.h"
#include "render/RenderStates.h"
#include "scene/DataChunk.h"
#include "scene/ObjGroup.h"

class CByteReader;
class CByteWriter;
class CShaders;
struct TPreloadedTexture;

// One configuration of configList.mcfg, or the export properties of a material: 48 bytes in the
// original layout, kept here as named fields with the byte view the readers index.
struct TMaterialConfig {
    // byte 0 transparency kind (0 none, 1 ALPHAX, 2 ADDITIVEX, 3 SUBTRACTIVEX); bytes 1..6 WIRE,
    // 2-SIDED, SPECULAR, FACETED, FACEMAP, UNLIT; byte 7 set only from export records; bytes 8..19 the
    // map channels 0..11.
    std::uint8_t bytes[20] = {};
    std::string script;

    std::uint8_t Transparency() const { return bytes[0]; }
    std::uint8_t Property(int id) const { return bytes[id]; }
    std::uint8_t Map(int channel) const { return bytes[8 + channel]; }
};

class CMaterialAnim {
public:
    virtual ~CMaterialAnim() = default;
    virtual void Apply() = 0;
};

class CMaterialAnimFrames : public CMaterialAnim {
public:
    CMaterialAnimFrames(double offset, const float params[6]);
    void Apply() override {}
    double startTime;
    float parameters[6];
};

class CMaterialAnimWorldSpaceCoords : public CMaterialAnim {
public:
    explicit CMaterialAnimWorldSpaceCoords(float p) : parameter(p) {}
    void Apply() override {}
    float parameter;
};

struct D3DMaterialColours {
    D3DCOLORVALUE Diffuse{0, 0, 0, 0};
    D3DCOLORVALUE Ambient{1, 1, 1, 0};
    D3DCOLORVALUE Specular{0, 0, 0, 0};
    D3DCOLORVALUE Emissive{0, 0, 0, 0};
    float Power = 0.0f;
};

class CMaterial {
public:
    static constexpr std::int32_t kMaxTextures = 8;

    CMaterial() = default;
    virtual ~CMaterial();
    CMaterial(const CMaterial&) = delete;
    CMaterial& operator=(const CMaterial&) = delete;

    void SetScript(const std::string& scriptName);
    HRESULT AddTexture(const std::string& fileName);
    HRESULT AddLocalTexture(TPreloadedTexture* texture);
    void SetLocalTexture(std::int32_t slot, TPreloadedTexture* texture);
    void GetShaderName(std::string& out) const;
    // The define map of the script, null when it has none.
    const std::map<std::string, std::int32_t>* GetShaderDefines() const;
    std::int32_t GetShadows() const;

    // Reads a material record of a scene export file from the reader's position. Returns the int32 that
    // starts the record (its size in bytes), or -1 when the configurations cannot be loaded or the record
    // does not fit the bytes given (the material is then left without textures).
    std::int32_t LoadFromExport(CByteReader& record);
    // Writes the record that LoadFromExport reads; the leading int32 is the record's size.
    void SaveToExport(CByteWriter& out) const;

    // Same script, textures, opacity, colours and power (alpha aside), compared exactly.
    bool Equals(const CMaterial& other) const;

    IDirect3DBaseTexture9* DeviceTexture(std::int32_t slot) const;

    std::vector<TDataChunk> dataChunks;
    std::string name = "material";
    D3DMaterialColours colours;
    float opacity = 1.0f;
    bool dot3 = false;
    bool needSorting = false;
    bool flag = true;
    bool needFaceSorting = false;
    std::int32_t scriptIndex = -1;
    std::string scriptName;
    TMaterialConfig exportProperties;
    std::unique_ptr<CMaterialAnim> animator;
    std::int32_t numTex = 0;
    TPreloadedTexture* textures[kMaxTextures] = {};
    std::string textureNames[kMaxTextures];
    float shaderConstants[12] = {};
    std::uint32_t featureBits = 0;
};

// One pass of device states of a material script.
struct TMaterialPass {
    struct State {
        std::uint32_t state;
        std::uint32_t value;
    };
    struct StageState {
        std::uint32_t stage;
        std::uint32_t state;
        std::uint32_t value;
    };
    struct Texture {
        std::int32_t stage;
        std::int32_t texture;  // -1 for "NULL"
    };

    std::vector<State> renderStates;
    std::vector<StageState> stageStates;
    std::vector<StageState> samplerStates;
    std::vector<Texture> textures;
    std::vector<std::int32_t> environment;
    std::int32_t highestStage = 0;
};

// The defaults to put back when a script ends.
struct CStateUndoList {
    enum Kind : std::int32_t { kRenderState = 0, kSamplerState = 1, kStageState = 2 };
    struct Entry {
        Kind kind;
        std::uint32_t state;
        std::uint32_t value;
        std::uint32_t stage;
    };

    IDirect3DDevice9* device = nullptr;
    std::vector<Entry> entries;
    const CRenderStateSet* defaults = nullptr;
};

struct TMaterialScript {
    std::string name;
    std::string path;
    std::string shader;
    std::map<std::string, std::int32_t> defines;
    std::int32_t shadows = 3;
    bool needSorting = false;
    bool needFaceSorting = false;
    bool fullDiffuse = false;
    bool dot3 = false;
    TMaterialPass pass;
    std::unique_ptr<CStateUndoList> undo;
};
