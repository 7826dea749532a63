/*
 * Compiles vertex and pixel shader pairs from .fx sources, using defines taken from a flag word
 * and a name-to-value map, and sets the per-draw and per-frame shader constants. CRkShaders loads
 * every .fx source at construction and finds or creates shaders by lowercased name, flags and
 * defines. It also tracks which shader is current on the device. Each CRkShader compiles its pair
 * through D3DX, with CIncludeTextureManager resolving includes, and records the registers of its
 * constants. A shader cache holds compiled byte code, constant maps and defines, so
 * ReadShaderCache can create device shaders without compiling; WriteShaderCache produces the same
 * layout.
 */
#include "render/Shaders.h"

#include <chrono>
#include <cstring>
#include <memory>

#include "core/ByteStream.h"
#include "core/Check.h"
#include "core/DirLoader.h"
#include "core/LogFile.h"
#include "core/RenderThread.h"
#include "core/StringUtils.h"
#include "render/ShadowMaster.h"
#include "render/TextureManager.h"
#include "scene/Camera.h"
#include "scene/EngInterface.h"
#include "scene/Engine3D.h"

namespace {

// Holds the names of shader flag bits 0 to 23, indexed by bit. The static_assert keeps the macro
// list in step with ShaderFlagDefine's bound of 24.
constexpr const char* kFlagDefines[] = {
#define SKERROW_FLAG_DEFINE(name) name,
    SKERROW_SHADER_FLAG_DEFINES(SKERROW_FLAG_DEFINE)
#undef SKERROW_FLAG_DEFINE
};
static_assert(std::size(kFlagDefines) == 24);

// Gives seconds on a monotonic clock; only differences are used, for the load and compile timings.
double Now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// The number of DWORDs of a shader token stream (version to end token) that lies wholly inside `count`
// DWORDs; 0 when the stream does not end inside them or does not start with the version tag.
std::size_t TokenStreamLength(const DWORD* tokens, std::size_t count, DWORD versionTag) {
    // The high word of the version token is the shader type tag: 0xFFFE0000 for vertex shaders,
    // 0xFFFF0000 for pixel shaders.
    if (count == 0 || (tokens[0] & 0xFFFF0000u) != versionTag) return 0;
    std::size_t i = 1;
    while (i < count) {
        const DWORD token = tokens[i];
        if (token == D3DSIO_END) return i + 1;
        // A comment token (low word 0xFFFE) carries its length in DWORDs in bits 16 to 30; other
        // instructions carry theirs in bits 24 to 27. Example: 0x0003FFFE skips itself plus 3
        // DWORDs, 4 in all. A jump past count leaves the loop and gives 0.
        if ((token & 0xFFFF) == 0xFFFE)
            i += 1 + ((token >> 16) & 0x7FFF);
        else
            i += 1 + ((token >> 24) & 0x0F);
    }
    return 0;
}

}  // namespace

// Returns nullptr for bits without a name, which Compile then skips.
const char* ShaderFlagDefine(std::uint32_t bit) { return bit < 24 ? kFlagDefines[bit] : nullptr; }

// ---- include handler ----

HRESULT CIncludeTextureManager::Open(D3DXINCLUDE_TYPE, const char* fileName, const void*, const void** data,
                                     UINT* bytes) {
    if (!fileName || !data || !bytes) return E_FAIL;
    // Each include of "nextTexture" yields the next sampler register, one higher per include. The
    // byte count is snprintf's length, without the zero.
    if (std::strcmp(fileName, "nextTexture") == 0) {
        // Room for any counter: ": register(s%i);" needs 16 bytes with the zero only up to s9.
        constexpr std::size_t kSize = 32;
        char* text = new char[kSize];
        const int n = std::snprintf(text, kSize, ": register(s%i);", counter);
        ++counter;
        *data = text;
        *bytes = static_cast<UINT>(n);
        return S_OK;
    }
    CDirLoader* loader = TextureDirLoader();
    CFileHandle fh;
    if (loader) fh = loader->FindFile(fileName);
    if (!fh.Valid()) return E_FAIL;
    void* buffer = nullptr;
    const std::int32_t n = LoadFileIntoMemory(loader, &buffer, true, 0x7FFFFFFF, 0, fh);
    // A failed or empty load frees any buffer and fails the include.
    if (n <= 0 || !buffer) {
        delete[] static_cast<char*>(buffer);
        return E_FAIL;
    }
    *data = buffer;
    *bytes = static_cast<UINT>(n - 1);  // without the terminating zero
    return S_OK;
}

HRESULT CIncludeTextureManager::Close(const void* data) {
    // Frees the buffer that Open handed out, for both kinds of include.
    delete[] static_cast<const char*>(data);
    return S_OK;
}

// ---- one shader pair ----

CRkShader::~CRkShader() { ReleaseDevice(); }

void CRkShader::ReleaseDevice() {
    vshader.Reset();
    pshader.Reset();
}

bool CRkShader::Setup(const std::string& shaderName, std::uint32_t flagWord, const TShaderDefines* defineMap) {
    // The map is copied only when it is not the shader's own; a null map keeps the current
    // defines.
    if (defineMap && defineMap != &defines) defines = *defineMap;
    flags = flagWord;
    name = shaderName;
    // The name is lowercased to match the keys of the source table and the lookup in
    // CRkShaders::GetShader.
    StrToLower(name);
    return Compile();
}

std::int32_t CRkShader::GetVSConstantRegister(const std::string& constant) const {
    const auto it = vsConstants.find(constant);
    return it == vsConstants.end() ? -1 : it->second;
}

std::int32_t CRkShader::GetPSConstantRegister(const std::string& constant) const {
    const auto it = psConstants.find(constant);
    return it == psConstants.end() ? -1 : it->second;
}

bool CRkShader::Compile() {
    // Earlier device shaders and register maps are dropped first, so a failed compile leaves none
    // behind.
    ReleaseDevice();
    vsConstants.clear();
    psConstants.clear();
    if (!manager || !ei.pd3dDevice) return false;

    // The define list, in its fixed order.
    std::vector<std::pair<std::string, std::string>> list;
    // The shadow map size defaults to 1024 when no shadow master exists.
    list.emplace_back("SHADOWMAP_SIZE",
                      manager->shadowMaster ? std::to_string(manager->shadowMaster->mapSize) : std::string("1024"));
    if (manager->hardwareShadows) list.emplace_back("USE_HW_SHADOWMAP", "1");
    // Each set flag bit adds its define, from the low bit up. Example: a word of 0b101 adds the
    // names of bits 0 and 2. The loop stops once no set bits remain.
    for (std::uint32_t bit = 0, word = flags; word != 0 && bit < 32; ++bit, word >>= 1)
        if ((word & 1) && ShaderFlagDefine(bit)) list.emplace_back(ShaderFlagDefine(bit), "1");
    for (const auto& [define, value] : defines) list.emplace_back(define, std::to_string(value));
    list.emplace_back("MD_NO_EFFECT", "1");
    std::vector<D3DXMACRO> macros;
    // The macros point into the strings of list, so list is not changed after this and outlives
    // both compiles.
    for (const auto& [define, value] : list) macros.push_back({define.c_str(), value.c_str()});
    // D3DX reads the macro array up to this null pair.
    macros.push_back({nullptr, nullptr});

    // A source loaded at construction is used first. Otherwise the file name plus ".fx" is read
    // and kept for later compiles.
    auto found = manager->sources.find(name);
    if (found == manager->sources.end() || found->second.empty()) {
        CDirLoader* loader = TextureDirLoader();
        CFileHandle fhandle;
        if (loader) fhandle = loader->FindFile(name + ".fx");
        if (!(SOFT_CHECK(REPORT_TRIVIAL, fhandle.Valid()) << "shader file not found: " << name).Ok()) return false;
        void* bytes = nullptr;
        const std::int32_t n = LoadFileIntoMemory(loader, &bytes, true, 0x7FFFFFFF, 0, fhandle);
        std::unique_ptr<char[]> data(static_cast<char*>(bytes));
        if (n <= 0 || !data) return false;
        // The count includes the terminating zero.
        CRkShaders::Source source;
        source.bytes.assign(data.get(), data.get() + n);
        source.length = n - 1;
        found = manager->sources.emplace(name, std::vector<CRkShaders::Source>{std::move(source)}).first;
    }
    // When several files share one key, the first is compiled.
    const CRkShaders::Source& source = found->second.front();

    const double start = Now();
    double compileSeconds = 0;
    ComPtr<ID3DXBuffer> code;
    ComPtr<ID3DXBuffer> errors;
    ComPtr<ID3DXConstantTable> vsTable;
    ComPtr<ID3DXConstantTable> psTable;
    auto errorText = [&]() -> std::string {
        return errors && errors->GetBufferPointer() ? std::string(static_cast<const char*>(errors->GetBufferPointer()))
                                                    : std::string();
    };
    // A failed compile removes the source, so the next attempt reads the file again.
    auto dropSource = [&]() { manager->sources.erase(name); };

    CIncludeTextureManager vsInclude;
    double t = Now();
    // The length excludes the terminating zero. The vertex stage is compiled at optimisation level
    // 3, and the pixel stage with no flags.
    HRESULT hr = D3DXCompileShader(source.bytes.data(), static_cast<UINT>(source.length), macros.data(), &vsInclude,
                                   "vsMain", "vs_3_0", D3DXSHADER_OPTIMIZATION_LEVEL3, code.ReleaseAndGetAddressOf(),
                                   errors.ReleaseAndGetAddressOf(), vsTable.ReleaseAndGetAddressOf());
    // compileSeconds counts only the D3DX compile calls, while loadTime also counts file reading
    // and device creation.
    compileSeconds += Now() - t;
    if (FAILED(hr)) {
        (SOFT_CHECK(REPORT_TRIVIAL, hr) << "Error compiling vertex shader " << name << ": " << errorText()).Verify();
        dropSource();
        return false;
    }
    ei.pd3dDevice->CreateVertexShader(static_cast<const DWORD*>(code->GetBufferPointer()),
                                      vshader.ReleaseAndGetAddressOf());
    code.Reset();
    errors.Reset();

    CIncludeTextureManager psInclude;
    t = Now();
    hr = D3DXCompileShader(source.bytes.data(), static_cast<UINT>(source.length), macros.data(), &psInclude, "psMain",
                           "ps_3_0", 0, code.ReleaseAndGetAddressOf(), errors.ReleaseAndGetAddressOf(),
                           psTable.ReleaseAndGetAddressOf());
    compileSeconds += Now() - t;
    if (FAILED(hr)) {
        (SOFT_CHECK(REPORT_TRIVIAL, hr) << "Error compiling pixel shader " << name << ": " << errorText()).Verify();
        dropSource();
        return false;
    }
    ei.pd3dDevice->CreatePixelShader(static_cast<const DWORD*>(code->GetBufferPointer()),
                                     pshader.ReleaseAndGetAddressOf());
    code.Reset();
    errors.Reset();

    // The timings are added only when both stages compiled.
    manager->loadTime += Now() - start;
    manager->compileTime += compileSeconds;
    // Records each constant's register by name for GetVSConstantRegister and
    // GetPSConstantRegister, which return -1 for unknown names.
    for (auto [table, map] : {std::pair{vsTable.Get(), &vsConstants}, std::pair{psTable.Get(), &psConstants}}) {
        D3DXCONSTANTTABLE_DESC desc{};
        table->GetDesc(&desc);
        for (UINT i = 0; i < desc.Constants; ++i) {
            D3DXCONSTANT_DESC c{};
            UINT count = 1;
            if (SUCCEEDED(table->GetConstantDesc(table->GetConstant(nullptr, i), &c, &count)))
                (*map)[c.Name] = static_cast<std::int32_t>(c.RegisterIndex);
        }
    }
    LogText("OK\n");
    return true;
}

bool CRkShader::Recompile() {
    // Only shaders that already hold a device shader are rebuilt; shaders that never compiled stay
    // as they are.
    if (!vshader && !pshader) return false;
    return Compile();
}

void CRkShader::Apply() {
    CHECK_ON_RENDER_THREAD().Verify();
    // Compiles on first use when no vertex shader exists yet.
    if (!vshader) Compile();
    if (!ei.pd3dDevice) return;
    SOFT_CHECK_SITE(REPORT_TRIVIAL, ei.pd3dDevice->SetVertexShader(vshader.Get()),
                    "ei.pd3dDevice->SetVertexShader( vshader )", __FILE__, __LINE__)
        .Verify();
    SOFT_CHECK_SITE(REPORT_TRIVIAL, ei.pd3dDevice->SetPixelShader(pshader.Get()),
                    "ei.pd3dDevice->SetPixelShader( pshader )", __FILE__, __LINE__)
        .Verify();
}

// ---- the manager ----

CRkShaders::CRkShaders() {
    // The caps versions are read only when a device exists; otherwise they keep their initial
    // values.
    if (ei.pd3dDevice) {
        D3DCAPS9 caps{};
        ei.pd3dDevice->GetDeviceCaps(&caps);
        psVersion = caps.PixelShaderVersion;
        vsVersion = caps.VertexShaderVersion;
    }
    LoadAllSources();
}

void CRkShaders::LoadAllSources() {
    // Replaces the whole table, so sources dropped after failed compiles come back.
    sources.clear();
    CDirLoader* loader = TextureDirLoader();
    if (!loader) return;
    std::vector<CFileHandle> files;
    loader->FindAllWithExtension(&files, "fx", true);
    for (const CFileHandle& fh : files) {
        std::string key = fh->name;
        StrToLower(key);
        void* bytes = nullptr;
        const std::int32_t n = LoadFileIntoMemory(loader, &bytes, true, 0x7FFFFFFF, 0, fh);
        std::unique_ptr<char[]> data(static_cast<char*>(bytes));
        // Files that fail to load are skipped.
        if (n <= 0 || !data) continue;
        // The count includes the terminating zero.
        Source source;
        source.bytes.assign(data.get(), data.get() + n);
        // The length leaves out the terminating zero for the compiler.
        source.length = n - 1;
        // Several files with one lowercased name share a key, kept in the loader's order.
        sources[key].push_back(std::move(source));
    }
}

namespace {

bool SameDefines(const TShaderDefines& stored, const TShaderDefines* asked) {
    // A null request matches only shaders stored with no defines.
    if (!asked) return stored.empty();
    return stored == *asked;
}

}  // namespace

std::int32_t CRkShaders::GetShader(std::string name, std::uint32_t flags, const TShaderDefines* defines) {
    StrToLower(name);
    // The search starts at 1, so slot 0 is never matched.
    for (std::size_t i = 1; i < objs.size(); ++i) {
        const CShader* s = objs[i];
        if (!s || s->GetName() != name) continue;
        // A stored shader matches when its flags equal the request, or the request plus
        // kShaderLightDir, because CreateShader always adds that bit.
        if (s->GetFlags() != flags && s->GetFlags() != (flags | kShaderLightDir)) continue;
        if (SameDefines(s->defines, defines)) return static_cast<std::int32_t>(i);
    }
    return CreateShader(name, flags, defines);
}

std::int32_t CRkShaders::CreateShader(std::string name, std::uint32_t flags, const TShaderDefines* defines) {
    // Creates two shaders, and both carry kShaderLightDir; the second also adds
    // kShaderReceiveShadows. Only the first's index is returned. A shader whose compile failed is
    // still added, and Apply retries it on use.
    auto* first = new CRkShader(this);
    first->Setup(name, flags | kShaderLightDir, defines);
    const auto index = static_cast<std::int32_t>(Add(first));
    auto* second = new CRkShader(this);
    second->Setup(name, flags | kShaderLightDir | kShaderReceiveShadows, defines);
    Add(second);
    return index;
}

void CRkShaders::BeginShader(std::int32_t i) {
    CHECK_ON_RENDER_THREAD().Verify();
    const bool inPool = i >= 0 && static_cast<std::size_t>(i) < objs.size();
    // Indices out of range are reported and ignored.
    if (!SOFT_CHECK_SITE(REPORT_TRIVIAL, inPool, "i<objs.size()", "rkShaders").Ok()) return;
    // Asking again for the current shader skips the device calls.
    if (i == current) return;
    // An empty slot still becomes current.
    if (CShader* s = objs[static_cast<std::size_t>(i)]) s->Apply();
    current = i;
}

void CRkShaders::EndShader() {
    CHECK_ON_RENDER_THREAD().Verify();
    // Ending with nothing current does nothing.
    if (current == -1) return;
    current = -1;
    if (!ei.pd3dDevice) return;
    SOFT_CHECK(REPORT_TRIVIAL, ei.pd3dDevice->SetPixelShader(0)).Verify();
    SOFT_CHECK(REPORT_TRIVIAL, ei.pd3dDevice->SetVertexShader(0)).Verify();
}

void CRkShaders::RecompileAll() {
    // Sources are reloaded from disk first, so edited files reach the recompile.
    LoadAllSources();
    for (std::size_t i = 1; i < objs.size(); ++i)
        if (objs[i]) objs[i]->Recompile();
}

void CRkShaders::SetObjectConstants(const D3DXMATRIX& world, const D3DXMATRIX& invWorld, float random) {
    IDirect3DDevice9* dev = ei.pd3dDevice;
    if (!dev) return;
    const CCamera* camera = ei.frameData ? ei.frameData->camera : nullptr;
    D3DXMATRIX viewProj;
    D3DXMatrixIdentity(&viewProj);
    if (camera) viewProj = camera->viewProj;
    D3DXMATRIX m;
    // c0 to c3 hold world times view-projection, transposed; view-projection is identity without a
    // camera.
    D3DXMatrixMultiplyTranspose(&m, &world, &viewProj);
    dev->SetVertexShaderConstantF(0, m, 4);
    D3DXMatrixTranspose(&m, &world);
    // c7 to c10 hold the transposed world matrix.
    dev->SetVertexShaderConstantF(7, m, 4);
    // c27 holds the random value in x and zero in the rest.
    static float randomConstant[4];
    randomConstant[0] = random;
    randomConstant[1] = randomConstant[2] = randomConstant[3] = 0.0f;
    dev->SetVertexShaderConstantF(27, randomConstant, 1);

    TLight& l = light ? *light : defaultLight;
    // The light's world direction, with w 0, is taken into object space by the inverse world
    // matrix and normalised. Vertex c4 and pixel c0 receive it.
    D3DXVec4Transform(&l.shaderVector, &l.worldVector, &invWorld);
    D3DXVec4Normalize(&l.shaderVector, &l.shaderVector);
    const float* ambient = ei.eng ? ei.eng->ambientColour : nullptr;
    // Ambient defaults to 0.1 grey when there is no engine or no colour.
    l.ambient = ambient ? D3DXVECTOR4(ambient) : D3DXVECTOR4(0.1f, 0.1f, 0.1f, 0.0f);
    // Pixel c0 to c3 hold the light direction, the diffuse colour with range, the ambient colour
    // and the specular colour.
    const D3DXVECTOR4 pixel[4] = {l.shaderVector, l.diffuseRange, l.ambient, l.specular};
    dev->SetPixelShaderConstantF(0, &pixel[0].x, 4);
    dev->SetVertexShaderConstantF(4, &l.shaderVector.x, 1);

    // The camera position is the translation of the camera-to-world matrix.
    const D3DXVECTOR3 cameraPos =
        camera ? D3DXVECTOR3(camera->invView._41, camera->invView._42, camera->invView._43) : D3DXVECTOR3(0, 0, 0);
    D3DXVECTOR3 local;
    // c6 holds the camera position in object space, with w 1.
    D3DXVec3TransformCoord(&local, &cameraPos, &invWorld);
    const float c6[4] = {local.x, local.y, local.z, 1.0f};
    dev->SetVertexShaderConstantF(6, c6, 1);
    const float c5[4] = {world._41, world._42, world._43, world._44};
    // c5 holds the fourth row of the world matrix, its translation.
    dev->SetVertexShaderConstantF(5, c5, 1);
    // c14 holds the shadow light vector, or (0,0,-1,0) without a shadow master.
    const D3DXVECTOR4 lightDir = shadowMaster ? shadowMaster->lightVector : D3DXVECTOR4(0, 0, -1, 0);
    dev->SetVertexShaderConstantF(14, &lightDir.x, 1);
    D3DXMATRIX shadow;
    D3DXMatrixIdentity(&shadow);
    if (ei.frameData) shadow = ei.frameData->matrices[0];
    // c15 to c18 hold world times the frame's first matrix, transposed; that matrix is identity
    // without frame data.
    D3DXMatrixMultiplyTranspose(&m, &world, &shadow);
    dev->SetVertexShaderConstantF(15, m, 4);
}

// Uses the same register layout as SetObjectConstants, for skinned vertices already in world
// space. c0 gets view-projection alone, the light direction and camera position stay in world
// space, c7 gets identity and c15 gets the frame's second matrix. c5 is not written.
void CRkShaders::SetFrameConstants(float random) {
    IDirect3DDevice9* dev = ei.pd3dDevice;
    if (!dev) return;
    const CCamera* camera = ei.frameData ? ei.frameData->camera : nullptr;
    D3DXMATRIX m;
    D3DXMatrixIdentity(&m);
    // viewProjT is sent as it is, with no transpose here.
    if (camera) m = camera->viewProjT;
    dev->SetVertexShaderConstantF(0, m, 4);
    static float randomConstant[4];
    randomConstant[0] = random;
    randomConstant[1] = randomConstant[2] = randomConstant[3] = 0.0f;
    dev->SetVertexShaderConstantF(27, randomConstant, 1);

    TLight& l = light ? *light : defaultLight;
    l.shaderVector = l.worldVector;
    const float* ambient = ei.eng ? ei.eng->ambientColour : nullptr;
    l.ambient = ambient ? D3DXVECTOR4(ambient) : D3DXVECTOR4(0.1f, 0.1f, 0.1f, 0.0f);
    const D3DXVECTOR4 pixel[4] = {l.shaderVector, l.diffuseRange, l.ambient, l.specular};
    dev->SetPixelShaderConstantF(0, &pixel[0].x, 4);
    dev->SetVertexShaderConstantF(4, &l.shaderVector.x, 1);
    const float c6[4] = {camera ? camera->invView._41 : 0.0f, camera ? camera->invView._42 : 0.0f,
                         camera ? camera->invView._43 : 0.0f, 1.0f};
    dev->SetVertexShaderConstantF(6, c6, 1);
    const D3DXVECTOR4 lightDir = shadowMaster ? shadowMaster->lightVector : D3DXVECTOR4(0, 0, -1, 0);
    dev->SetVertexShaderConstantF(14, &lightDir.x, 1);
    D3DXMatrixIdentity(&m);
    if (ei.frameData) m = ei.frameData->matrices[1];
    dev->SetVertexShaderConstantF(15, m, 4);
    D3DXMatrixIdentity(&m);
    dev->SetVertexShaderConstantF(7, m, 4);
}

// ---- the shader cache ----

namespace {

// The failure text of a length check of the cache reader, which names its own expression.
#define CACHE_CHECK_TEXT(expression) CHECK_SITE_TEXT(expression, "rkShaders")

// A length check of the cache reader; false stops the reading.
bool Fits(bool ok, const char* failureText) { return CCheck<bool>(REPORT_TRIVIAL, ok, failureText).Ok(); }

// Reads an int32 count, then that many entries of a zero-terminated name and an int32, into out.
// Example: a count of 1000 with 100 bytes left fails the count check, because each entry needs at
// least 5 bytes.
bool ReadMap(CByteReader& r, std::map<std::string, std::int32_t>& out, const char* countCheck, const char* valueCheck) {
    if (!Fits(r.Has(4), countCheck)) return false;
    const std::int32_t count = r.I32();
    // Each entry holds at least its name's zero and its int32.
    if (!Fits(count >= 0 && r.HasItems(static_cast<std::uint64_t>(count), 5), countCheck)) return false;
    for (std::int32_t i = 0; i < count; ++i) {
        const std::string key(r.CString());
        if (!Fits(r.Ok() && r.Has(4), valueCheck)) return false;
        out[key] = r.I32();
    }
    return true;
}

// Reads an int32 byte length, then the bytes, into a DWORD vector rounded up. Example: a length of
// 10 gives 3 DWORDs, with the last two bytes zero.
bool ReadCode(CByteReader& r, std::int32_t& length, std::vector<DWORD>& code, const char* sizeCheck,
              const char* lengthCheck) {
    if (!Fits(r.Has(4), sizeCheck)) return false;
    length = r.I32();
    if (!Fits(length >= 0 && r.Has(static_cast<std::size_t>(length)), lengthCheck)) return false;
    code.assign((static_cast<std::size_t>(length) + 3) / 4, 0);
    r.Bytes(code.data(), static_cast<std::size_t>(length));
    return true;
}

}  // namespace

// A missing file or empty load returns with nothing changed. The elapsed time, file reading
// included, is added to compileTime.
void CRkShaders::LoadShaderCache(const char* fileName) {
    const double start = Now();
    CDirLoader* loader = TextureDirLoader();
    CFileHandle fh;
    if (loader && fileName) fh = loader->FindFile(fileName);
    if (!fh.Valid()) return;
    void* bytes = nullptr;
    const std::int32_t len = LoadFileIntoMemory(loader, &bytes, false, 0x7FFFFFFF, 0, fh);
    std::unique_ptr<std::uint8_t[]> data(static_cast<std::uint8_t*>(bytes));
    if (len <= 0 || !data) return;
    ReadShaderCache(data.get(), static_cast<std::size_t>(len));
    const double elapsed = Now() - start;
    LogPrintf("it took %.1fs.", elapsed);
    compileTime += elapsed;
}

// The layout is an int32 count, then per shader a zero-terminated name, uint32 flags, the define,
// vertex-constant and pixel-constant maps, then the vertex and pixel byte code. Each block of byte
// code is an int32 length followed by the bytes.
void CRkShaders::ReadShaderCache(const std::uint8_t* data, std::size_t len) {
    CByteReader r(data, len);
    if (!Fits(r.Has(4), CACHE_CHECK_TEXT("(sizeof(numShaders)<=len)"))) return;
    const std::int32_t numShaders = r.I32();
    LogPrintf("loading shader cache for %i shaders:\n", numShaders);
    // The count includes slot 0, so count minus 1 records follow.
    for (std::int32_t slot = 1; slot < numShaders; ++slot) {
        // A record that fails a check ends the reading; nothing of it is kept.
        auto shader = std::make_unique<CRkShader>(this);
        shader->name = std::string(r.CString());
        if (!Fits(r.Ok(), CACHE_CHECK_TEXT("(shader->name)"))) break;
        if (!Fits(r.Has(4), CACHE_CHECK_TEXT("(sizeof(shader->flags)<=len)"))) break;
        shader->flags = r.U32();
        if (!ReadMap(r, shader->defines, CACHE_CHECK_TEXT("(sizeof(numDefs)<=len)"),
                     CACHE_CHECK_TEXT("(sizeof(defValue)<=len)")))
            break;
        if (!ReadMap(r, shader->vsConstants, CACHE_CHECK_TEXT("(sizeof(numVSconstants)<=len)"),
                     CACHE_CHECK_TEXT("(sizeof(constIndex)<=len)")))
            break;
        if (!ReadMap(r, shader->psConstants, CACHE_CHECK_TEXT("(sizeof(numPSconstants)<=len)"),
                     CACHE_CHECK_TEXT("(sizeof(constIndex)<=len)")))
            break;
        if (!ReadCode(r, shader->codeVSLen, shader->codeVS, CACHE_CHECK_TEXT("(sizeof(shader->codeVSLen)<=len)"),
                      CACHE_CHECK_TEXT("(shader->codeVSLen<=len)")))
            break;
        if (!ReadCode(r, shader->codePSLen, shader->codePS, CACHE_CHECK_TEXT("(sizeof(shader->codePSLen)<=len)"),
                      CACHE_CHECK_TEXT("(shader->codePSLen<=len)")))
            break;
        LogPrintf("shader %i : %s\n", static_cast<int>(slot), shader->name.c_str());
        // Byte code from the file reaches the device only when it is a whole token stream.
        if (ei.pd3dDevice) {
            // The tag argument selects the vertex or pixel version token, so a stream of the wrong
            // type is never created.
            if (TokenStreamLength(shader->codeVS.data(), shader->codeVS.size(), 0xFFFE0000u) != 0)
                ei.pd3dDevice->CreateVertexShader(shader->codeVS.data(), shader->vshader.ReleaseAndGetAddressOf());
            if (TokenStreamLength(shader->codePS.data(), shader->codePS.size(), 0xFFFF0000u) != 0)
                ei.pd3dDevice->CreatePixelShader(shader->codePS.data(), shader->pshader.ReleaseAndGetAddressOf());
        }
        // Byte code is not kept; the cache writer reads it back from the device shaders.
        shader->codeVS.clear();
        shader->codePS.clear();
        shader->codeVSLen = shader->codePSLen = 0;
        // Each record that was read in full is added, even when its byte code was rejected; Apply
        // then compiles that shader from source.
        Add(shader.release());
    }
}

// Walks the shaders from slot 1 and writes the layout that ReadShaderCache reads; entries that are
// not CRkShader are skipped.
std::vector<std::uint8_t> WriteShaderCache(const CShaders& shaders) {
    CByteWriter w;
    const auto& all = shaders.Shaders();
    w.I32(static_cast<std::int32_t>(all.size()));
    for (std::size_t i = 1; i < all.size(); ++i) {
        const auto* s = dynamic_cast<const CRkShader*>(all[i]);
        if (!s) continue;
        w.CString(s->name);
        w.U32(s->flags);
        for (const auto* map : {&s->defines, &s->vsConstants, &s->psConstants}) {
            w.I32(static_cast<std::int32_t>(map->size()));
            for (const auto& [key, value] : *map) {
                w.CString(key);
                w.I32(value);
            }
        }
        // Vertex code is written before pixel code, and a missing shader is written as length 0.
        // GetFunction is called once for the size and once to fill the buffer.
        for (auto* shader : {static_cast<IUnknown*>(s->vshader.Get()), static_cast<IUnknown*>(s->pshader.Get())}) {
            std::vector<std::uint8_t> code;
            UINT size = 0;
            if (shader == s->vshader.Get() && s->vshader) {
                s->vshader->GetFunction(nullptr, &size);
                code.resize(size);
                s->vshader->GetFunction(code.data(), &size);
            } else if (shader == s->pshader.Get() && s->pshader) {
                s->pshader->GetFunction(nullptr, &size);
                code.resize(size);
                s->pshader->GetFunction(code.data(), &size);
            }
            w.I32(static_cast<std::int32_t>(code.size()));
            w.Bytes(code.data(), code.size());
        }
    }
    return w.Take();
}
