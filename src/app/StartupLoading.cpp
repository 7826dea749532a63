// The start-up loading steps after the window exists: the engine, the fonts, every start-up texture,
// the animations and the sound banks. They run on the main thread while the loading screen draws.

#include <cmath>
#include <filesystem>
#include <map>
#include <vector>

#include "app/App.h"
#include "app/LoadingTimes.h"
#include "core/Check.h"
#include "core/Exceptions.h"
#include "core/LogFile.h"
#include "core/Package.h"
#include "core/StringUtils.h"
#include "ossel/Compiler.h"
#include "ossel/Script.h"
#include "ossel/ScriptLoader.h"
#include "render/DeviceBuffers.h"
#include "render/PostProcess.h"
#include "render/TextureManager.h"
#include "render/Water.h"
#include "scene/AnimNode.h"
#include "scene/Camera.h"
#include "scene/DebugDraw.h"
#include "scene/EngInterface.h"
#include "scene/Engine3D.h"
#include "scene/SceneNode.h"
#include "sound/ZelmSoundEngine.h"

namespace {

struct TFontFiles {
    const char* glyphFile;
    const char* texture;
};
constexpr TFontFiles kFonts[] = {
    {"MyriadProDFGHS_12.abc", "MyriadProDFGHS_12.tga"}, {"MyriadProDFGHS_13.abc", "MyriadProDFGHS_13.tga"},
    {"MyriadProDFGHS_16.abc", "MyriadProDFGHS_16.tga"}, {"MyriadProDFGHS_18.abc", "MyriadProDFGHS_18.tga"},
    {"MyriadProDFGHS_21.abc", "MyriadProDFGHS_21.tga"}, {"MyriadProDFGHS_23.abc", "MyriadProDFGHS_23.tga"},
};

// Images shown only by the code that shows them (cut scenes, loading screens) are not preloaded.
constexpr std::string_view kNotPreloaded[] = {"cutscene", "loading_screen_", "loading_initial_"};

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

// The file's text and size, or nothing (a null buffer) when it cannot be read.
std::pair<std::unique_ptr<std::uint8_t[]>, std::int32_t> ReadWhole(CDirLoader& loader, CFileHandle fh) {
    void* raw = nullptr;
    const std::int32_t n = LoadFileIntoMemory(&loader, &raw, false, 0x7FFFFFFF, 0, fh);
    std::unique_ptr<std::uint8_t[]> data(static_cast<std::uint8_t*>(raw));
    if (n < 0) data.reset();
    return {std::move(data), n < 0 ? 0 : n};
}

// The folder of a file in the form the sound engine opens files by.
std::string DirectoryOf(const CFileEntry& e) {
    const std::string& path = e.diskPath.empty() ? e.filePath : e.diskPath;
    const std::size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

// The file name without its extension as spelled on disk (the table keeps it lower-cased), which is
// what the sound engine opens by.
std::string DiskName(const CFileEntry& e) {
    if (e.diskPath.empty()) return e.name;
    return std::filesystem::path(e.diskPath).stem().string();
}

}  // namespace

void TAnimTreeDeleter::operator()(CAnimNode* node) const {
    if (node) node->DeleteTree();
}

void TEngineDeleter::operator()(CEngine3D* e) const { delete e; }

void TTextureReleaser::operator()(TPreloadedTexture* texture) const {
    if (texture) ReleaseTexture(texture);
}

int CApp::InitRenderer() {
    if (TextureDirLoader() == nullptr) SetTextureDirLoader(&dirLoader);
    engine.reset(new CEngine3D(&dirLoader, ei.pd3dDevice, ei.d3d));
    auto* root = new CSceneNode();
    root->name = "root";
    engine->root = root;
    EngSetDefaultRenderStates();
    ei.QueryDevice(true);
    InitPostProcess();
    InitWaterWaves();
    CreateWaterRenderTarget();
    engine->CreateReflectionTarget();
    // Cameras take their field of view from the chosen window size, not from the back buffer.
    SetViewTangentsFromHorizontal(gChosenResolution.width, gChosenResolution.height, static_cast<float>(M_PI / 8));
    return 0;
}

int CApp::LoadFonts() {
    gDynamicVertexBuffer.Create();
    for (const TFontFiles& f : kFonts) {
        // A font that does not load keeps its place, so the indices scripts use stay the same.
        auto font = std::make_unique<CBitmapFont>();
        font->Load(f.glyphFile, f.texture);
        fonts.push_back(std::move(font));
    }
    return 0;
}

int CApp::LoadTextures() {
    const double start = GetLoadingTime();
    CPackage* pack = dirLoader.OpenPackageStream("textures.all");
    if (pack != nullptr) {
        for (std::int32_t i = 0; i < static_cast<std::int32_t>(pack->entries.size()); ++i) {
            const CPackageEntry& entry = pack->entries[static_cast<std::size_t>(i)];
            TPreloadedTexture* t = LoadTextureFromStream(pack->file, entry.name ? entry.name : "", entry.size);
            DebugPrintf("tex %i/%i: %s (0x%x)\n", i, static_cast<int>(pack->entries.size()),
                        entry.name ? entry.name : "", static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(t)));
            if (t) preloadedTextures.emplace_back(t);
        }
        ClosePackageStream(pack);
    } else {
        // One image per name: a DDS (or DDX) beats a TGA (or JPG) of the same name.
        std::map<std::string, CFileHandle> byName;
        std::vector<CFileHandle> found;
        for (const char* ext : {"tga", "jpg", "dds", "ddx"}) {
            dirLoader.FindAllWithExtension(&found, ext, true);
            for (const CFileHandle& fh : found) byName[ToLowerCopy(fh->name)] = fh;
        }
        std::int32_t i = 0;
        for (const auto& [name, fh] : byName) {
            bool skipped = false;
            for (std::string_view prefix : kNotPreloaded) skipped = skipped || name.starts_with(prefix);
            if (skipped) continue;
            const CFileEntry& e = fh.GetEntry();
            TPreloadedTexture* t = e.extension == "dds"
                                       ? LoadTexture(e.diskPath.empty() ? e.filePath : e.diskPath, false)
                                       : LoadTexture(e.name, false);
            DebugPrintf("tex %i/%i: %s (0x%x)\n", i++, static_cast<int>(byName.size()), name.c_str(),
                        static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(t)));
            if (t) preloadedTextures.emplace_back(t);
        }
    }
    mouseCursorTexture.reset(LoadTexture("mouseCursor.tga", false));
    LogLoadingTime(start, "  - texture loading");
    return 0;
}

int CApp::LoadAnimations() {
    const double start = GetLoadingTime();
    if (dirLoader.FindFile("animsCooked.ani").Valid()) {
        auto* bundle = new CAnimNode();
        if (bundle->LoadFile("animsCooked.ani") == S_OK) {
            while (!bundle->children.empty()) {
                CAnimNode* child = bundle->children.front();
                std::string key = ToLowerCopy(child->name);
                child->Detach();
                animations[key].reset(child);
            }
            SOFT_CHECK_SITE(REPORT_CRITICAL, bundle->children.empty(), "anim->NumChildren()==0", "app", 0).Verify();
        }
        bundle->DeleteTree();
    }
    std::vector<CFileHandle> files;
    dirLoader.FindAllWithExtension(&files, "ani", true);
    for (const CFileHandle& fh : files) {
        const std::string name = fh->name;
        if (EqualsNoCase(name, "animscooked")) continue;
        auto* node = new CAnimNode();
        if (node->LoadFile(name + ".ani") != S_OK) {
            node->DeleteTree();
            continue;
        }
        // A loose file replaces the cooked animation of its name.
        animations[ToLowerCopy(name) + ".ani"].reset(node);
    }
    LogLoadingTime(start, "  - animations loading");
    return 0;
}

CAnimNode* CApp::FindAnimation(const std::string& name) const {
    std::string key = ToLowerCopy(name);
    if (key.size() <= 3 || !EndsWith(key, ".ani")) key += ".ani";
    const auto it = animations.find(key);
    return it == animations.end() ? nullptr : it->second.get();
}

int CApp::CountAnimationVariants(const std::string& baseName) const {
    int n = 0;
    while (animations.count(baseName + std::to_string(n + 1) + ".ani")) ++n;
    return n;
}

HRESULT CApp::InitSoundEngine() {
    ZelmSoundEngine& sound = TheSoundEngine();
    if (sound.soundDisabled) return S_OK;
    const CFileHandle fh = dirLoader.FindFile("xactp1.xgs");
    if ((SOFT_CHECK_SITE(REPORT_TRIVIAL, fh.Valid(), "fh.Valid()", "app", 0)
         << "xactp1.xgs not found, sound will be disabled")
            .Ok()) {
        auto [data, size] = ReadWhole(dirLoader, fh);
        if (data && sound.Init(DirectoryOf(fh.GetEntry()), "xactp1", std::move(data), static_cast<DWORD>(size)) >= 0) {
            soundInitialised = true;
            return S_OK;
        }
    }
    sound.soundDisabled = true;
    return E_FAIL;
}

HRESULT CApp::LoadSoundBanks(bool logoOnly) {
    ZelmSoundEngine& sound = TheSoundEngine();
    if (sound.soundDisabled) return S_OK;
    if (!soundInitialised && FAILED(InitSoundEngine())) return E_FAIL;
    const auto selected = [logoOnly](const CFileEntry& e) { return StartsWithNoCase(e.name, "logo") == logoOnly; };

    double start = GetLoadingTime();
    std::vector<CFileHandle> files;
    dirLoader.FindAllWithExtension(&files, "xsb", true);
    for (const CFileHandle& fh : files) {
        const CFileEntry& e = fh.GetEntry();
        if (!selected(e)) continue;
        auto [data, size] = ReadWhole(dirLoader, fh);
        const std::string directory = DirectoryOf(e), name = DiskName(e);
        if (!data || sound.LoadSoundBank(directory, name, std::move(data), static_cast<DWORD>(size)) < 0)
            DebugPrintf("%s\\%s failed to load!\n", directory.c_str(), name.c_str());
    }
    if (!logoOnly) LogLoadingTime(start, "   - sound banks");

    dirLoader.FindAllWithExtension(&files, "xwb", true);
    for (int pass = 0; pass < 2; ++pass) {
        start = GetLoadingTime();
        if (pass == 0) {
            for (const CFileHandle& fh : files) {
                const CFileEntry& e = fh.GetEntry();
                if (selected(e)) sound.LoadWaveBank(DirectoryOf(e), DiskName(e), false);
            }
        }
        if (!logoOnly) LogLoadingTime(start, pass == 0 ? "   - wave banks nonstreamed" : "   - wave banks streamed");
    }
    return S_OK;
}
