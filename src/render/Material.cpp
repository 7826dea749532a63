/*
 * Reads materials from export records and writes them back in the same layout. Each material holds
 * up to eight texture slots; the destructor releases the first numTex of them. The global material
 * manager supplies shader name, defines, shadow mode and sorting flags through the script index.
 * LoadFromExport empties the texture slots first, then reads the whole record before it changes
 * any other member, so a corrupt record leaves the name, colours and chunks as they were.
 */
#include "render/Material.h"

#include "core/ByteStream.h"
#include "core/Check.h"
#include "core/StringUtils.h"
#include "render/MaterialManager.h"
#include "render/TextureManager.h"
#include "scene/EngInterface.h"

CMaterialManager* gMaterialManager = nullptr;

// A null params array gives all six parameters as zero.
CMaterialAnimFrames::CMaterialAnimFrames(double offset, const float params[6]) : startTime(offset) {
    for (int i = 0; i < 6; ++i) parameters[i] = params ? params[i] : 0.0f;
}

CMaterial::~CMaterial() {
    for (std::int32_t i = 0; i < numTex; ++i) ReleaseTexture(textures[i]);
}

void CMaterial::SetScript(const std::string& script) {
    scriptName = script;
    StrToLower(scriptName);
    // Without a material manager the index is -1, and the script lookups below fall back to their
    // defaults.
    scriptIndex = gMaterialManager ? static_cast<std::int32_t>(gMaterialManager->FindOrLoadScript(scriptName)) : -1;
}

HRESULT CMaterial::AddTexture(const std::string& fileName) {
    // A ninth texture is refused with E_FAIL and a report, and the material is left unchanged.
    if (!(SOFT_CHECK_SITE(REPORT_TRIVIAL, numTex < 8, "numTex<8", __FILE__, __LINE__)
          << "Too much textures in material " << name)
             .Ok())
        return E_FAIL;
    TPreloadedTexture* tex = LoadTexture(fileName, false);
    if (!tex) return E_FAIL;
    textures[numTex++] = tex;
    return S_OK;
}

HRESULT CMaterial::AddLocalTexture(TPreloadedTexture* tex) {
    if (!SOFT_CHECK(REPORT_TRIVIAL, tex).Ok()) return E_INVALIDARG;
    if (!(SOFT_CHECK_SITE(REPORT_TRIVIAL, numTex < 8, "numTex<8", __FILE__, __LINE__)
          << "Too much textures in material " << name)
             .Ok())
        return E_FAIL;
    textures[numTex++] = RegisterLocalTexture(tex);
    return S_OK;
}

void CMaterial::SetLocalTexture(std::int32_t slot, TPreloadedTexture* tex) {
    if (slot < 0 || slot >= kMaxTextures) return;
    // A replaced slot gives back its old reference before it takes the newly registered one.
    if (textures[slot]) ReleaseTexture(textures[slot]);
    textures[slot] = RegisterLocalTexture(tex);
    // For example, numTex 2 and slot 5 give numTex 6.
    if (slot >= numTex) {
        // Slots below stay as they were; an empty one binds no texture.
        numTex = slot + 1;
    }
}

void CMaterial::GetShaderName(std::string& out) const {
    const TMaterialScript* s = gMaterialManager ? gMaterialManager->Script(scriptIndex) : nullptr;
    out = s ? s->shader : std::string();
}

const std::map<std::string, std::int32_t>* CMaterial::GetShaderDefines() const {
    const TMaterialScript* s = gMaterialManager ? gMaterialManager->Script(scriptIndex) : nullptr;
    return s && !s->defines.empty() ? &s->defines : nullptr;
}

std::int32_t CMaterial::GetShadows() const {
    const TMaterialScript* s = gMaterialManager ? gMaterialManager->Script(scriptIndex) : nullptr;
    // With no script the result is 3.
    return s ? s->shadows : 3;
}

IDirect3DBaseTexture9* CMaterial::DeviceTexture(std::int32_t slot) const {
    // Null for a negative slot, a slot at or past numTex, or an empty slot.
    return slot >= 0 && slot < numTex && textures[slot] ? textures[slot]->texture.Get() : nullptr;
}

bool CMaterial::Equals(const CMaterial& o) const {
    auto rgb = [](const D3DCOLORVALUE& a, const D3DCOLORVALUE& b) { return a.r == b.r && a.g == b.g && a.b == b.b; };
    // Only RGB is compared for the colours, so alpha never makes two materials differ; texture
    // slots are compared by pointer.
    if (scriptIndex != o.scriptIndex || numTex != o.numTex || opacity != o.opacity) return false;
    if (!rgb(colours.Diffuse, o.colours.Diffuse) || !rgb(colours.Specular, o.colours.Specular)) return false;
    if (colours.Power != o.colours.Power) return false;
    for (std::int32_t i = 0; i < numTex; ++i)
        if (textures[i] != o.textures[i]) return false;
    return rgb(colours.Ambient, o.colours.Ambient) && rgb(colours.Emissive, o.colours.Emissive);
}

std::int32_t CMaterial::LoadFromExport(CByteReader& record) {
    CMaterialManager* mats = gMaterialManager;
    if (!mats) return -1;
    // The configurations are loaded on the first record read, and a failed load rejects the
    // record.
    if (mats->configs.empty()) {
        const HRESULT loaded = mats->LoadMaterialCfgs();
        if (!SOFT_CHECK_SITE(REPORT_TRIVIAL, loaded, "ei.mats->LoadMaterialCfgs()", "materials\\Materials").Ok())
            return -1;
    }
    for (std::int32_t i = 0; i < numTex; ++i) ReleaseTexture(textures[i]);
    for (auto& t : textures) t = nullptr;
    numTex = 0;

    // The leading value is the record length including its own four bytes, and it is returned
    // unchanged to the caller.
    const std::int32_t leading = record.I32();
    const std::string recordName(record.CString());
    float diffuse[3], specular[3];
    for (float& c : diffuse) c = record.F32();
    for (float& c : specular) c = record.F32();
    const float power = record.F32();
    const float alpha = record.F32();
    const std::uint8_t n = record.U8();
    std::vector<std::string> names;
    // Name reading stops as soon as the stream fails, and the check after the chunks rejects the
    // record.
    for (std::uint8_t i = 0; i < n && record.Ok(); ++i) names.emplace_back(record.CString());
    std::uint8_t block[18] = {};
    record.Bytes(block, sizeof block);
    std::vector<TDataChunk> chunks;
    if (record.Ok()) ReadDataChunks(record, chunks);
    if (!(SOFT_CHECK(REPORT_TRIVIAL, record.Ok()) << "corrupt material record").Ok()) return -1;

    name = recordName;
    dataChunks = std::move(chunks);
    colours.Diffuse = {diffuse[0], diffuse[1], diffuse[2], alpha};
    colours.Specular = {specular[0], specular[1], specular[2], alpha};
    colours.Power = power;
    opacity = alpha;
    const float constants[12] = {diffuse[0],  diffuse[1], diffuse[2], alpha, specular[0], specular[1],
                                 specular[2], power,      1,          1,     1,           1};
    std::copy(std::begin(constants), std::end(constants), shaderConstants);
    for (std::size_t i = 0; i < names.size() && i < static_cast<std::size_t>(kMaxTextures); ++i)
        textureNames[i] = names[i];

    TMaterialConfig& p = exportProperties;
    // Bytes 0-5 of the 18-byte block are copied as they are, and block bytes 6-17 move to bytes
    // 8-19. Bits 1 and 2 of byte 0 become bytes 6 and 7. For example, block[0]=0x7 gives
    // bytes[0]=1, bytes[6]=1 and bytes[7]=1.
    for (int i = 0; i < 6; ++i) p.bytes[i] = block[i];
    for (int i = 0; i < 12; ++i) p.bytes[8 + i] = block[6 + i];
    p.bytes[6] = (p.bytes[0] & 0x2) ? 1 : 0;
    p.bytes[7] = (p.bytes[0] & 0x4) ? 1 : 0;
    p.bytes[0] &= 1;

    std::string script;
    // An explicit "(mtl=...)" tag in the name selects the script. For example, "Hull(mtl=Metal)"
    // gives "metal.mtl"; without a closing parenthesis, the configuration chooses it instead.
    const std::size_t tag = name.rfind("(mtl=");
    const std::size_t close = tag == std::string::npos ? std::string::npos : name.find(')', tag + 5);
    if (close != std::string::npos) {
        script = name.substr(tag + 5, close - tag - 5);
        StrToLower(script);
        if (script.find(".mtl") == std::string::npos) script += ".mtl";
    } else {
        script = mats->SelectConfiguration(p);
    }
    scriptIndex = static_cast<std::int32_t>(mats->FindOrLoadScript(script));
    featureBits = 0;
    // The feature bits do not follow map order: map 5 sets 0x10 and map 8 sets 0x8.
    if (p.Map(1)) featureBits |= 0x1;
    if (p.Map(2)) featureBits |= 0x2;
    if (p.Map(4)) featureBits |= 0x4;
    if (p.Map(5)) featureBits |= 0x10;
    if (p.Map(8)) featureBits |= 0x8;
    if (p.Map(9)) featureBits |= 0x20;
    if (p.Map(11)) featureBits |= 0x40;
    if (p.Property(3)) featureBits |= 0x200;
    if (p.bytes[6]) featureBits |= 0x100;
    if (p.bytes[7]) featureBits |= 0x800;

    if (const TMaterialScript* s = mats->Script(scriptIndex)) {
        needSorting = s->needSorting;
        needFaceSorting = s->needFaceSorting;
        dot3 = s->dot3;
        // A full-diffuse script forces the diffuse colour to white, and ambient then copies that
        // white.
        if (s->fullDiffuse) colours.Diffuse.r = colours.Diffuse.g = colours.Diffuse.b = 1.0f;
        scriptName = s->name;
        StrToLower(scriptName);
    }
    colours.Ambient = {colours.Diffuse.r, colours.Diffuse.g, colours.Diffuse.b, 1.0f};
    // Failures are not checked here. Names past the eighth fail in AddTexture, though textureNames
    // already holds up to kMaxTextures of them.
    for (const std::string& texture : names) AddTexture(texture);
    return leading;
}

void CMaterial::SaveToExport(CByteWriter& out) const {
    CByteWriter body;
    body.CString(name);
    for (float c : {colours.Diffuse.r, colours.Diffuse.g, colours.Diffuse.b}) body.F32(c);
    for (float c : {colours.Specular.r, colours.Specular.g, colours.Specular.b}) body.F32(c);
    body.F32(colours.Power);
    body.F32(opacity);
    std::vector<std::string> names;
    // Empty names are skipped, so the written count is the number of non-empty slots.
    for (const std::string& t : textureNames)
        if (!t.empty()) names.push_back(t);
    body.U8(static_cast<std::uint8_t>(names.size()));
    for (const std::string& t : names) body.CString(t);
    std::uint8_t block[18] = {};
    for (int i = 0; i < 6; ++i) block[i] = exportProperties.bytes[i];
    // This packing reverses the load step: bytes 6 and 7 go back into bits 1 and 2 of byte 0
    // alongside bit 0.
    block[0] = static_cast<std::uint8_t>((block[0] & 1) | (exportProperties.bytes[6] ? 2 : 0) |
                                         (exportProperties.bytes[7] ? 4 : 0));
    for (int i = 0; i < 12; ++i) block[6 + i] = exportProperties.bytes[8 + i];
    body.Bytes(block, sizeof block);
    WriteDataChunks(dataChunks, body);
    // The length counts its own four bytes, so a 100-byte body is written as 104.
    out.I32(static_cast<std::int32_t>(body.Size() + 4));
    out.Bytes(body.Buffer().data(), body.Size());
}
