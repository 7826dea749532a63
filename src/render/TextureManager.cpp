/*
 * Keeps a registry of device textures shared by a lowercase base name. The loaders find an image
 * through a directory loader or a package stream, restore scrambled images, create a managed
 * texture through D3DX and file the entry in two maps: one by name and one by entry pointer, with
 * the reference count kept on the entry itself. LoadTexture and LoadTextureFromStream hand back an
 * existing entry with its count raised; ReleaseTexture lowers the count and, at zero, frees the
 * device resource, drops the entry from both maps and deletes the entries the manager created.
 * CheckTexturesForModification reloads entries whose file time changed, and the file also holds
 * render targets, TGA dumps and colour packing.
 */
#include "render/TextureManager.h"

#include <cstring>
#include <filesystem>
#include <memory>

#include "core/Check.h"
#include "core/DirLoader.h"
#include "core/LogFile.h"
#include "core/Package.h"
#include "core/RenderThread.h"
#include "core/StringUtils.h"
#include "scene/EngInterface.h"

// Passed as the mip level count to every D3DX load and requirement check below, as
// defaultMipfilter is passed as their mip filter.
UINT defaultMiplevels = 0;
DWORD defaultMipfilter = D3DX_DEFAULT;

namespace {

// Set by SetTextureDirLoader; while it is null, TextureDirLoader falls back to the engine's
// loader.
CDirLoader* gLoader = nullptr;

// A function-local static, so the map exists on first use whatever the order of static
// initialisation. Its keys come from LookupName or a registration; the entries are not owned by
// the map.
std::map<std::string, TPreloadedTexture*>& NameMap() {
    static std::map<std::string, TPreloadedTexture*> map;
    return map;
}

// Holds the entries registered here; ReleaseTexture frees only what it finds in this map. Every
// value stored is 1.
std::map<TPreloadedTexture*, std::int32_t>& RegistrationMap() {
    static std::map<TPreloadedTexture*, std::int32_t> map;
    return map;
}

// Numbers the names local1, local2, … given by RegisterLocalTexture; it only grows, so a name is
// not handed out twice in one run.
std::int32_t gLocalCounter = 1;

// Only the base part from SplitPath, lowercased, forms the key, so paths that differ in directory,
// extension or case of the base share one entry.
std::string LookupName(const std::string& path) {
    std::string dir, base, ext;
    SplitPath(path, dir, base, ext);
    StrToLower(base);
    return base;
}

}  // namespace

void SetTextureDirLoader(CDirLoader* loader) { gLoader = loader; }
// Without a loader of its own the manager uses the engine's.
CDirLoader* TextureDirLoader() { return gLoader ? gLoader : ei.dirLoader; }

const std::map<std::string, TPreloadedTexture*>& TextureNameMap() { return NameMap(); }
const std::map<TPreloadedTexture*, std::int32_t>& TextureRegistrationMap() { return RegistrationMap(); }

// Null both without a resource and for a cube texture; the cast happens only after the type check.
IDirect3DTexture9* TPreloadedTexture::Tex() const {
    if (!texture || texture->GetType() != D3DRTYPE_TEXTURE) return nullptr;
    return static_cast<IDirect3DTexture9*>(texture.Get());
}

// Detach keeps the ComPtr from releasing a second time; the result is the count left after this
// release, or 0 when there was nothing to release.
std::int32_t TPreloadedTexture::ReleaseResource() {
    if (!texture) return 0;
    // The count the device reports is the answer, so the reference is released by hand here.
    return static_cast<std::int32_t>(texture.Detach()->Release());
}

// Releases the colour texture and then the depth surface, and answers the smaller of the two
// counts left; without a depth surface it answers the texture's count.
std::int32_t TRenderTarget::ReleaseResource() {
    const std::int32_t textureLeft = TPreloadedTexture::ReleaseResource();
    if (!depthSurface) return textureLeft;
    const auto depthLeft = static_cast<std::int32_t>(depthSurface.Detach()->Release());
    return depthLeft < textureLeft ? depthLeft : textureLeft;
}

// Builds a one-level render target in the default pool, with the float sizes truncated through
// int32. A depth surface is made only when depthFormat is nonzero; if it fails, the texture is
// dropped as well, so no half-built target remains.
HRESULT TRenderTarget::Create() {
    if (!ei.pd3dDevice) return E_FAIL;
    ComPtr<IDirect3DTexture9> tex;
    HRESULT hr = ei.pd3dDevice->CreateTexture(
        static_cast<UINT>(static_cast<std::int32_t>(width)), static_cast<UINT>(static_cast<std::int32_t>(height)), 1,
        D3DUSAGE_RENDERTARGET, format, D3DPOOL_DEFAULT, tex.ReleaseAndGetAddressOf(), nullptr);
    if (FAILED(hr)) return hr;
    texture = tex;
    if (depthFormat != 0) {
        hr = ei.pd3dDevice->CreateDepthStencilSurface(static_cast<UINT>(static_cast<std::int32_t>(width)),
                                                      static_cast<UINT>(static_cast<std::int32_t>(height)),
                                                      static_cast<D3DFORMAT>(depthFormat), D3DMULTISAMPLE_NONE, 0, TRUE,
                                                      depthSurface.ReleaseAndGetAddressOf(), nullptr);
        if (FAILED(hr)) {
            texture.Reset();
            return hr;
        }
    }
    return D3D_OK;
}

HRESULT TRenderTarget::Recreate(std::int32_t newWidth, std::int32_t newHeight, std::int32_t newFormat,
                                std::int32_t newDepthFormat) {
    // The old resources go before the fields change. If Create then fails, the target keeps the
    // new sizes but has no resources.
    ReleaseResource();
    width = static_cast<float>(newWidth);
    height = static_cast<float>(newHeight);
    format = static_cast<D3DFORMAT>(newFormat);
    depthFormat = newDepthFormat;
    return Create();
}

// ---- scrambled images ----

std::uint8_t ZlmKey(std::size_t position) {
    // The key depends on the position alone, and XOR with the same byte twice cancels, so one key
    // both scrambles and unscrambles.
    const auto p = static_cast<std::uint32_t>(position);
    return static_cast<std::uint8_t>((p * 167u + 13u) ^ (p >> 8) ^ 0x5Au);
}

// Acts only on more than three bytes that start with "ZLM": the header becomes "DDS" and each byte
// from index 3 on is XORed with its key. Any other input is left untouched and gives false, which
// is why callers can pass every image through and ignore the result.
bool UnscrambleZlmImage(std::uint8_t* data, std::size_t size) {
    if (!data || size <= 3 || std::memcmp(data, "ZLM", 3) != 0) return false;
    data[0] = 'D', data[1] = 'D', data[2] = 'S';
    for (std::size_t i = 3; i < size; ++i) data[i] ^= ZlmKey(i);
    return true;
}

// Works on a copy and returns input of three bytes or fewer unchanged. The first three bytes
// become "ZLM" whatever they were, and UnscrambleZlmImage writes "DDS" back in their place.
std::vector<std::uint8_t> ScrambleZlmImage(const std::vector<std::uint8_t>& dds) {
    std::vector<std::uint8_t> out(dds);
    if (out.size() <= 3) return out;
    out[0] = 'Z', out[1] = 'L', out[2] = 'M';
    for (std::size_t i = 3; i < out.size(); ++i) out[i] ^= ZlmKey(i);
    return out;
}

// ---- loading ----

HRESULT CTextureLoader::LoadTextureFromFileInMemory(const std::string& fullPath, const void* data, std::int32_t size,
                                                    IDirect3DTexture9** texture, D3DXIMAGE_INFO* info,
                                                    D3DFORMAT format) {
    HRESULT hr = E_FAIL;
    // At most two tries, and the second runs only if the first failed. One report is made with the
    // code from HResultCode, and the caller gets E_FAIL rather than the D3DX code.
    for (int attempt = 0; attempt < 2 && FAILED(hr); ++attempt) {
        hr = D3DXCreateTextureFromFileInMemoryEx(ei.pd3dDevice, data, static_cast<UINT>(size), 0, 0, defaultMiplevels,
                                                 0, format, D3DPOOL_MANAGED, D3DX_FILTER_NONE, defaultMipfilter, 0,
                                                 info, nullptr, texture);
    }
    if (FAILED(hr)) {
        char code[32];
        std::snprintf(code, sizeof code, " (0x%X)\n", static_cast<unsigned>(HResultCode(hr)));
        (SOFT_CHECK(REPORT_TRIVIAL, hr) << "Failed to create texture " << fullPath << code).Verify();
        return E_FAIL;
    }
    return S_OK;
}

HRESULT CTextureLoader::LoadCubeTextureFromFileInMemory(const std::string& fullPath, const void* data,
                                                        std::int32_t size, IDirect3DCubeTexture9** texture,
                                                        D3DXIMAGE_INFO* info, D3DFORMAT format) {
    // Makes a single try into the managed pool with no image filter; any failure is reported with
    // the path and becomes E_FAIL.
    const HRESULT hr = D3DXCreateCubeTextureFromFileInMemoryEx(
        ei.pd3dDevice, data, static_cast<UINT>(size), 0, defaultMiplevels, 0, format, D3DPOOL_MANAGED, D3DX_FILTER_NONE,
        defaultMipfilter, 0, info, nullptr, texture);
    if (!(SOFT_CHECK(REPORT_TRIVIAL, hr) << fullPath).Ok()) return E_FAIL;
    return S_OK;
}

HRESULT CTextureLoader::LoadVolumeTextureFromFileInMemory(const std::string& fullPath, const void* data,
                                                          std::int32_t size, IDirect3DVolumeTexture9** texture,
                                                          D3DXIMAGE_INFO* info, D3DFORMAT format) {
    const HRESULT hr = D3DXCreateVolumeTextureFromFileInMemoryEx(
        ei.pd3dDevice, data, static_cast<UINT>(size), 0, 0, 0, defaultMiplevels, 0, format, D3DPOOL_MANAGED,
        D3DX_FILTER_NONE, defaultMipfilter, 0, info, nullptr, texture);
    if (!(SOFT_CHECK(REPORT_TRIVIAL, hr) << fullPath).Ok()) return E_FAIL;
    return S_OK;
}

namespace {

// Runs the requirement check and the loader of the image's resource type. Null on any failure; a
// volume image is refused, so no entry is ever made without a texture.
ComPtr<IDirect3DBaseTexture9> CreateDeviceTexture(const std::uint8_t* data, std::int32_t size,
                                                  const std::string& fullPath, const D3DXIMAGE_INFO& info,
                                                  D3DFORMAT format) {
    // The requirement checks may lower the level count and change the format in place, and the
    // loader then uses that format. The adjusted sizes are not used.
    UINT levels = defaultMiplevels;
    if (info.ResourceType == D3DRTYPE_TEXTURE) {
        UINT w = info.Width, h = info.Height;
        if (!SOFT_CHECK(REPORT_TRIVIAL,
                        D3DXCheckTextureRequirements(ei.pd3dDevice, &w, &h, &levels, 0, &format, D3DPOOL_MANAGED))
                 .Ok())
            return nullptr;
        ComPtr<IDirect3DTexture9> tex;
        if (FAILED(CTextureLoader::LoadTextureFromFileInMemory(fullPath, data, size, tex.ReleaseAndGetAddressOf(),
                                                               nullptr, format)))
            return nullptr;
        return tex;
    }
    if (info.ResourceType == D3DRTYPE_CUBETEXTURE) {
        UINT edge = info.Width;
        if (!SOFT_CHECK(REPORT_TRIVIAL,
                        D3DXCheckCubeTextureRequirements(ei.pd3dDevice, &edge, &levels, 0, &format, D3DPOOL_MANAGED))
                 .Ok())
            return nullptr;
        ComPtr<IDirect3DCubeTexture9> tex;
        if (FAILED(CTextureLoader::LoadCubeTextureFromFileInMemory(fullPath, data, size, tex.ReleaseAndGetAddressOf(),
                                                                   nullptr, format)))
            return nullptr;
        return tex;
    }
    (SOFT_CHECK(REPORT_TRIVIAL, 0) << "unsupported texture type: " << fullPath).Verify();
    return nullptr;
}

}  // namespace

// Takes ownership of data, an array from new[], and frees it on every path, right after the device
// texture exists. The new entry starts with refCount 1, is marked owned so ReleaseTexture deletes
// it, and replaces any name-map entry under the same name.
TPreloadedTexture* CreateTextureFromMemory(std::uint8_t* data, std::int32_t size, const std::string& name,
                                           const std::string& extension, const std::string& fullPath) {
    std::unique_ptr<std::uint8_t[]> image(data);
    if (!image || size <= 0 || !ei.pd3dDevice) return nullptr;
    D3DXIMAGE_INFO info{};
    if (!(SOFT_CHECK(REPORT_TRIVIAL, D3DXGetImageInfoFromFileInMemory(image.get(), static_cast<UINT>(size), &info))
          << fullPath)
             .Ok())
        return nullptr;
    ComPtr<IDirect3DBaseTexture9> tex = CreateDeviceTexture(image.get(), size, fullPath, info, info.Format);
    image.reset();
    if (!tex) return nullptr;

    auto* entry = new TPreloadedTexture;
    std::string dir, base, ext;
    SplitPath(fullPath, dir, base, ext);
    entry->resourceType = static_cast<std::int32_t>(info.ResourceType);
    entry->owned = true;
    entry->name = name;
    // The path is kept without its extension; the extension is stored apart and appended to read
    // the file time, both here and in CheckTexturesForModification.
    entry->path = dir + "\\" + base;
    entry->extension = extension;
    entry->width = static_cast<float>(info.Width);
    entry->height = static_cast<float>(info.Height);
    entry->fileTime = GetFileLastWriteTime(entry->path + "." + extension);
    entry->format = info.Format;
    entry->refCount = 1;
    entry->texture = std::move(tex);
    NameMap()[entry->name] = entry;
    RegistrationMap()[entry] = 1;
    return entry;
}

// A name already in the map returns the shared entry with its count raised, without touching any
// file. When the file is missing, optional returns null without a report.
TPreloadedTexture* LoadTexture(const std::string& path, bool optional) {
    (CHECK_NOT_RENDER_THREAD() << "Loading texture " << path << " in rendering thread").Verify();
    const std::string name = LookupName(path);
    const auto known = NameMap().find(name);
    if (known != NameMap().end()) {
        ++known->second->refCount;
        return known->second;
    }
    CDirLoader* loader = TextureDirLoader();
    CFileHandle fhandle;
    if (loader) fhandle = loader->FindImage(path);
    if (!fhandle.Valid()) {
        if (optional) return nullptr;
        (SOFT_CHECK(REPORT_TRIVIAL, fhandle.Valid()) << "File not found: " << path).Verify();
        return nullptr;
    }
    void* bytes = nullptr;
    // The size cap is the largest int32.
    const std::int32_t size = LoadFileIntoMemory(loader, &bytes, false, 0x7FFFFFFF, 0, fhandle);
    auto* data = static_cast<std::uint8_t*>(bytes);
    if (size <= 0 || !data) {
        delete[] data;
        (SOFT_CHECK(REPORT_TRIVIAL, 0) << "cannot read " << path).Verify();
        return nullptr;
    }
    // The result is ignored: an image that is not scrambled passes through unchanged.
    UnscrambleZlmImage(data, static_cast<std::size_t>(size));
    const CFileEntry& entry = fhandle.GetEntry();
    // A file on disk is named by its disk path; otherwise the loader's file path stands for it.
    const std::string fullPath = entry.diskPath.empty() ? entry.filePath : entry.diskPath;
    return CreateTextureFromMemory(data, size, name, entry.extension, fullPath);
}

// Expects the stream at the start of the entry. On success, or when the name is already known, the
// stream is left just past the entry, so the pack loop reads the entries in sequence.
TPreloadedTexture* LoadTextureFromStream(std::FILE* file, const std::string& name, std::int32_t size) {
    (CHECK_NOT_RENDER_THREAD() << "Loading texture " << name << " in rendering thread").Verify();
    if (!file || size < 0) return nullptr;
    // The entry's size comes from the pack: never read or skip past the end of the stream.
    const long here = std::ftell(file);
    std::fseek(file, 0, SEEK_END);
    const long end = std::ftell(file);
    std::fseek(file, here, SEEK_SET);
    // For example, with here = 100, end = 150 and size = 60, 60 > 50 does not fit. The stream then
    // moves to the end, so the later entries fail the same check instead of reading misaligned
    // bytes.
    const bool fits = here >= 0 && end >= here && static_cast<long>(size) <= end - here;
    if (!(SOFT_CHECK(REPORT_TRIVIAL, fits) << "texture pack entry " << name << " runs past the end").Ok()) {
        std::fseek(file, 0, SEEK_END);
        return nullptr;
    }
    const std::string lookup = LookupName(name);
    const auto known = NameMap().find(lookup);
    if (known != NameMap().end()) {
        ++known->second->refCount;
        std::fseek(file, size, SEEK_CUR);
        return known->second;
    }
    // A zero-byte entry makes no texture.
    if (size == 0) return nullptr;
    auto* data = new std::uint8_t[static_cast<std::size_t>(size)];
    if (std::fread(data, 1, static_cast<std::size_t>(size), file) != static_cast<std::size_t>(size)) {
        delete[] data;
        return nullptr;
    }
    std::string dir, base, ext;
    SplitPath(name, dir, base, ext);
    UnscrambleZlmImage(data, static_cast<std::size_t>(size));
    return CreateTextureFromMemory(data, size, lookup, ext, base + "." + ext);
}

// Returns the number of entries made or found, or -1 without a loader or a package. The loop stops
// early if the package's file becomes null, and nextEntry follows each step.
std::int32_t LoadTexturePack(const std::string& packName, std::vector<TPreloadedTexture*>* out) {
    CDirLoader* loader = TextureDirLoader();
    if (!loader) return -1;
    CPackage* pack = loader->OpenPackageStream(packName);
    if (!pack) return -1;
    std::int32_t loaded = 0;
    for (std::int32_t i = 0; i < pack->count && pack->file; ++i) {
        const CPackageEntry& entry = pack->entries[static_cast<std::size_t>(i)];
        TPreloadedTexture* tex = LoadTextureFromStream(pack->file, entry.name ? entry.name : "", entry.size);
        pack->nextEntry = i + 1;
        if (tex) {
            ++loaded;
            if (out) out->push_back(tex);
        }
    }
    ClosePackageStream(pack);
    return loaded;
}

// Takes an entry built by the caller and does not set owned, so whatever the caller put there
// stands. An entry already registered only gets its count raised and keeps its name.
TPreloadedTexture* RegisterLocalTexture(TPreloadedTexture* tx) {
    (CHECK_NOT_RENDER_THREAD() << "Registering texture in rendering thread").Verify();
    if (!SOFT_CHECK(REPORT_INFO, tx).Ok()) return nullptr;
    const auto known = RegistrationMap().find(tx);
    if (known != RegistrationMap().end()) {
        ++tx->refCount;
        return tx;
    }
    D3DSURFACE_DESC tex_sd{};
    if (tx->Tex())
        SOFT_CHECK_SITE(REPORT_TRIVIAL, tx->Tex()->GetLevelDesc(0, &tex_sd), "tx->Tex()->GetLevelDesc(0,&tex_sd)",
                        __FILE__, __LINE__)
            .Verify();
    // Both name and path become local<n>. The fileTime of 0 and the empty extension are what
    // CheckTexturesForModification compares against.
    char generated[32];
    std::snprintf(generated, sizeof generated, "local%i", gLocalCounter++);
    tx->extension.clear();
    tx->name = generated;
    tx->path = generated;
    tx->fileTime = 0;
    tx->refCount = 1;
    // Without a 2D texture, tex_sd stays zeroed, so the format becomes D3DFMT_UNKNOWN.
    tx->format = tex_sd.Format;
    NameMap()[tx->name] = tx;
    RegistrationMap()[tx] = 1;
    return tx;
}

// Registers the entry first, then moves it from its current key to the lowercased name. The erase
// happens only when that slot still points to this entry, and any other texture filed under the
// new key is displaced. The cleared path makes CheckTexturesForModification skip the entry.
TPreloadedTexture* RegisterTextureAs(TPreloadedTexture* texture, const std::string& name) {
    if (!RegisterLocalTexture(texture)) return nullptr;
    std::string key = name;
    StrToLower(key);
    const auto generated = NameMap().find(texture->name);
    if (generated != NameMap().end() && generated->second == texture) NameMap().erase(generated);
    texture->name = key;
    texture->path.clear();
    NameMap()[key] = texture;
    return texture;
}

void ReleaseTexture(TPreloadedTexture* texture) {
    if (!texture) return;
    (CHECK_NOT_RENDER_THREAD() << "Releasing texture in rendering thread").Verify();
    // Entries absent from the registration map, never registered or already released, only have
    // their count lowered.
    if (--texture->refCount > 0) return;
    auto reg = RegistrationMap().find(texture);
    if (reg == RegistrationMap().end()) return;
    // A nonzero count left means something else still holds the device resource, which is
    // reported.
    const std::int32_t refCount = texture->ReleaseResource();
    texture->texture = nullptr;
    (SOFT_CHECK_SITE(REPORT_INFO, refCount == 0, "refCount==0", __FILE__, __LINE__)
     << "Released texture " << texture->name << " has still " << refCount << " references.")
        .Verify();
    RegistrationMap().erase(reg);
    const auto named = NameMap().find(texture->name);
    // The name slot may have been taken over by a later entry, so it is removed only when it still
    // points here. Only entries created by CreateTextureFromMemory, or by a caller that set owned,
    // are deleted.
    if (named != NameMap().end() && named->second == texture) NameMap().erase(named);
    if (texture->owned) delete texture;
}

// Frees the device resource of every registered entry and empties both maps. The entry objects
// themselves are not deleted here, and their counts are not reset.
void ReleaseAllTextures() {
    for (auto& [entry, one] : RegistrationMap()) {
        (void)one;
        entry->ReleaseResource();
        entry->texture = nullptr;
    }
    RegistrationMap().clear();
    NameMap().clear();
}

// Returns 0 when the path does not resolve or the time cannot be read; otherwise it returns
// FILETIME-style 100 ns ticks. A file stamped at the Unix epoch gives ns = 0 and so ticks =
// kEpochDifference, while times before 1601 give 0.
std::uint64_t GetFileLastWriteTime(const std::string& path) {
    std::error_code ec;
    std::string disk = ResolveDiskPath(ToSlashes(path));
    if (disk.empty()) return 0;
    const auto t = std::filesystem::last_write_time(disk, ec);
    if (ec) return 0;
    // FILETIME counts 100 ns from 1601-01-01; the file clock here counts from its own epoch, so shift
    // through the system clock.
    const auto sys = std::chrono::time_point_cast<std::chrono::nanoseconds>(std::chrono::file_clock::to_sys(t));
    const std::int64_t ns = sys.time_since_epoch().count();
    constexpr std::int64_t kEpochDifference = 116444736000000000LL;  // 1601 to 1970 in 100 ns
    const std::int64_t ticks = ns / 100 + kEpochDifference;
    return ticks > 0 ? static_cast<std::uint64_t>(ticks) : 0;
}

// A changed file time triggers a reload in place: the entry pointer and its count stay, and the
// replaced texture is released by the ComPtr assignment. Any failure keeps the old texture and the
// old time, so the next call tries again. The stored format is reused when known, so a reload does
// not change it.
void CheckTexturesForModification() {
    CDirLoader* loader = TextureDirLoader();
    for (auto& [name, entry] : NameMap()) {
        (void)name;
        if (entry->path.empty() || !loader) continue;
        const std::uint64_t now = GetFileLastWriteTime(entry->path + "." + entry->extension);
        if (now == entry->fileTime) continue;
        CFileHandle fh = loader->FindImage(entry->path);
        if (!fh.Valid()) continue;
        void* bytes = nullptr;
        const std::int32_t size = LoadFileIntoMemory(loader, &bytes, false, 0x7FFFFFFF, 0, fh);
        std::unique_ptr<std::uint8_t[]> data(static_cast<std::uint8_t*>(bytes));
        if (size <= 0 || !data) continue;
        UnscrambleZlmImage(data.get(), static_cast<std::size_t>(size));
        D3DXIMAGE_INFO info{};
        if (FAILED(D3DXGetImageInfoFromFileInMemory(data.get(), static_cast<UINT>(size), &info))) continue;
        const D3DFORMAT format = entry->format != D3DFMT_UNKNOWN ? entry->format : info.Format;
        ComPtr<IDirect3DBaseTexture9> tex = CreateDeviceTexture(data.get(), size, entry->path, info, format);
        if (!tex) continue;
        entry->width = static_cast<float>(info.Width);
        entry->height = static_cast<float>(info.Height);
        entry->fileTime = now;
        entry->texture = std::move(tex);
    }
}

// For "data\\low2_rock.dds" the base is "low2_rock.dds": it starts with "low" in any case, then
// '2', then '_', so the answer is 2. Only digits 1 to 9 count, so "low0_…" and "low12_…" give 0.
std::int32_t ParseLowResLevel(const std::string& fileName) {
    const std::size_t slash = fileName.find_last_of('\\');
    const std::string base = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
    if (base.size() < 5 || StrICmp(base.substr(0, 3), "low") != 0) return 0;
    if (base[3] < '1' || base[3] > '9' || base[4] != '_') return 0;
    return base[3] - '0';
}

namespace {

// Only 32-bit ARGB or XRGB surfaces whose pitch holds width × 4 bytes are written. The 24-bit form
// copies the first three bytes of each pixel (B, G, R) and drops the fourth.
bool DumpTextureToTga(IDirect3DTexture9* texture, const std::string& fileName, int bytesPerPixel) {
    D3DSURFACE_DESC desc{};
    if (!texture || FAILED(texture->GetLevelDesc(0, &desc))) return false;
    if (desc.Format != D3DFMT_A8R8G8B8 && desc.Format != D3DFMT_X8R8G8B8) return false;
    if (desc.Width == 0 || desc.Height == 0 || desc.Width > 0xFFFF || desc.Height > 0xFFFF) return false;
    D3DLOCKED_RECT locked{};
    if (FAILED(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY)) || !locked.pBits) return false;
    const auto width = static_cast<std::size_t>(desc.Width);
    const auto height = static_cast<std::size_t>(desc.Height);
    if (locked.Pitch < 0 || static_cast<std::size_t>(locked.Pitch) < width * 4) {
        texture->UnlockRect(0);
        return false;
    }
    // An 18-byte header followed by the pixels; header bytes not set below stay zero.
    std::vector<std::uint8_t> file(18 + width * height * static_cast<std::size_t>(bytesPerPixel));
    file[2] = 2;  // uncompressed true colour
    // Sizes are little-endian 16-bit values: a width of 300 writes 0x2C, then 0x01.
    file[12] = static_cast<std::uint8_t>(width & 0xFF);
    file[13] = static_cast<std::uint8_t>(width >> 8);
    file[14] = static_cast<std::uint8_t>(height & 0xFF);
    file[15] = static_cast<std::uint8_t>(height >> 8);
    file[16] = static_cast<std::uint8_t>(bytesPerPixel * 8);
    file[17] = bytesPerPixel == 4 ? 8 : 0;  // alpha bits; origin at the bottom left
    // A8R8G8B8 lies in memory as B, G, R, A: the TGA's own order. The last row goes first.
    std::uint8_t* out = file.data() + 18;
    for (std::size_t y = height; y-- > 0;) {
        const auto* row = static_cast<const std::uint8_t*>(locked.pBits) + y * static_cast<std::size_t>(locked.Pitch);
        for (std::size_t x = 0; x < width; ++x) {
            std::memcpy(out, row + x * 4, static_cast<std::size_t>(bytesPerPixel));
            out += bytesPerPixel;
        }
    }
    texture->UnlockRect(0);
    std::FILE* f = std::fopen(fileName.c_str(), "wb");
    if (!f) return false;
    const bool written = std::fwrite(file.data(), 1, file.size(), f) == file.size();
    return std::fclose(f) == 0 && written;
}

}  // namespace

bool DumpTextureToTga24(IDirect3DTexture9* texture, const std::string& fileName) {
    return DumpTextureToTga(texture, fileName, 3);
}

bool DumpTextureToTga32(IDirect3DTexture9* texture, const std::string& fileName) {
    return DumpTextureToTga(texture, fileName, 4);
}

// The value is clamped to 0..255 and truncated, so 127.5 gives 127, and NaN fails both tests and
// gives 0. A shift outside 0..31 gives 0 instead of shifting by that amount.
std::uint32_t PackColourChannel(float value, int shift) {
    if (shift < 0 || shift > 31) return 0;
    std::uint32_t channel = 0;
    if (value >= 255.0f)
        channel = 255;
    else if (value > 0.0f)
        channel = static_cast<std::uint32_t>(value);
    return channel << shift;
}

// Channels are packed in ARGB order from 0..1 inputs: (r, g, b, a) = (1, 0.5, 0, 1) gives
// 0xFFFF7F00.
std::uint32_t PackColour(float r, float g, float b, float a) {
    return PackColourChannel(a * 255.0f, 24) | PackColourChannel(r * 255.0f, 16) | PackColourChannel(g * 255.0f, 8) |
           PackColourChannel(b * 255.0f, 0);
}
