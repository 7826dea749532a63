// The start-up loading steps after the window exists: the engine, the fonts, every start-up texture,
// the animations and the sound banks. They run on the main thread while the loading screen draws.

#include <cmath>
#include <filesystem>
#include <map>
#include <vector>

#include "app/App.h"
#include "app/AppServices.h"
#include "app/LoadingTimes.h"
#include "app/Multithreading.h"
#include "core/Check.h"
#include "core/Exceptions.h"
#include "core/LogFile.h"
#include "core/Package.h"
#include "core/StringUtils.h"
#include "gui/GuiCreator.h"
#include "gui/GuiScriptClasses.h"
#include "input/InputScriptClasses.h"
#include "ossel/RegisterClasses.h"
#include "text/TextScriptClasses.h"
#include "input/GamepadDiscovery.h"
#include "ossel/Args.h"
#include "ossel/Compiler.h"
#include "ossel/HostCalls.h"
#include "ossel/ScriptMath.h"
#include "particles/ZelmParticleManager.h"
#include "ossel/Script.h"
#include "ossel/ScriptLoader.h"
#include "render/DeviceBuffers.h"
#include "render/PostProcess.h"
#include "render/Terrain.h"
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

// Pairs a glyph file with its texture; both names are handed to CBitmapFont::Load.
struct TFontFiles {
    const char* glyphFile;
    const char* texture;
};
// LoadFonts loads these in this order, so a font's index in fonts is its index here.
constexpr TFontFiles kFonts[] = {
    {"MyriadProDFGHS_12.abc", "MyriadProDFGHS_12.tga"}, {"MyriadProDFGHS_13.abc", "MyriadProDFGHS_13.tga"},
    {"MyriadProDFGHS_16.abc", "MyriadProDFGHS_16.tga"}, {"MyriadProDFGHS_18.abc", "MyriadProDFGHS_18.tga"},
    {"MyriadProDFGHS_21.abc", "MyriadProDFGHS_21.tga"}, {"MyriadProDFGHS_23.abc", "MyriadProDFGHS_23.tga"},
};

// The integer constants of the application script, in the order they are set.
struct TScriptConstant {
    const char* name;
    std::int32_t value;
};
// InitApplicationScript sets each name as a global int of app.sc, top to bottom. FINAL_RELEASE is
// last, and reaching it also creates scriptMath. Values may repeat across groups, since each name
// is a separate global.
constexpr TScriptConstant kAppConstants[] = {
    {"ACHIEVEMENT_A01_FIRST_KILL", 21},
    {"ACHIEVEMENT_A02_FIN_M02", 22},
    {"ACHIEVEMENT_A03_UNLOCK_SHIP", 23},
    {"ACHIEVEMENT_A04_FIN_M08", 24},
    {"ACHIEVEMENT_A05_FIN_M10", 25},
    {"ACHIEVEMENT_A06_ALL_COLLECT", 26},
    {"ACHIEVEMENT_A07_FIN_EXTREM", 27},
    {"ACHIEVEMENT_A08_KILL_XXX", 28},
    {"ACHIEVEMENT_A09_KILL_TURRET", 29},
    {"ACHIEVEMENT_A10_GOD_EXTREM", 30},
    {"ACHIEVEMENT_A11_XWAVE_SKIR", 31},
    {"ACHIEVEMENT_A12_XWIN_CHASE", 32},
    {"STATS_VIEW_LB_CAMP_01", 23},
    {"STATS_VIEW_LB_SKIR_01", 9},
    {"STATS_VIEW_LB_SKIR_02", 11},
    {"STATS_VIEW_LB_SKIR_03", 13},
    {"STATS_VIEW_LB_HORD_01", 16},
    {"STATS_VIEW_LB_HORD_02", 18},
    {"STATS_VIEW_LB_HORD_03", 20},
    {"STATS_VIEW_LB_CHAS_01", 22},
    {"STATS_VIEW_LB_CHAS_02", 24},
    {"STATS_VIEW_LB_CHAS_03", 26},
    {"GAMER_PICTURE_GREY", 15},
    {"GAMER_PICTURE_KESTA", 16},
    {"AVATARASSETAWARD_ZELM_HAT_NOGENRE", 4},
    {"AVATARASSETAWARD_AVATAR_SUIT", 3},
    {"FINAL_RELEASE", 1},
};

// Images shown only by the code that shows them (cut scenes, loading screens) are not preloaded.
constexpr std::string_view kNotPreloaded[] = {"cutscene", "loading_screen_", "loading_initial_"};

// The file's text and size, or nothing (a null buffer) when it cannot be read.
std::pair<std::unique_ptr<std::uint8_t[]>, std::int32_t> ReadWhole(CDirLoader& loader, CFileHandle fh) {
    void* raw = nullptr;
    // The buffer is taken over by the unique_ptr at once. A negative count means failure, so the
    // buffer is dropped and the size reported as 0.
    const std::int32_t n = LoadFileIntoMemory(&loader, &raw, false, 0x7FFFFFFF, 0, fh);
    std::unique_ptr<std::uint8_t[]> data(static_cast<std::uint8_t*>(raw));
    if (n < 0) data.reset();
    return {std::move(data), n < 0 ? 0 : n};
}

// The folder of a file in the form the sound engine opens files by.
std::string DirectoryOf(const CFileEntry& e) {
    // The disk path wins over the package path, and either slash counts. Example:
    // "data/sound/a.xsb" gives "data/sound", while a bare "a.xsb" gives an empty string.
    const std::string& path = e.diskPath.empty() ? e.filePath : e.diskPath;
    const std::size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

// The file name without its extension as spelled on disk (the table keeps it lower-cased), which is
// what the sound engine opens by.
std::string DiskName(const CFileEntry& e) {
    // Without a disk path the table name is used as it is. Example: "D:/g/Sound/Music.xsb" gives
    // "Music".
    if (e.diskPath.empty()) return e.name;
    return std::filesystem::path(e.diskPath).stem().string();
}

}  // namespace

// Animation trees are freed through DeleteTree rather than delete; a null node is skipped.
void TAnimTreeDeleter::operator()(CAnimNode* node) const {
    if (node) node->DeleteTree();
}

void TParticleManagerDeleter::operator()(CZelmParticleManager* manager) const { delete manager; }

// Textures go back through ReleaseTexture; null is skipped.
void TTextureReleaser::operator()(TPreloadedTexture* texture) const {
    if (texture) ReleaseTexture(texture);
}

int CApp::InitRenderer() {
    // An existing texture loader is kept; dirLoader becomes it only when none is set.
    if (TextureDirLoader() == nullptr) SetTextureDirLoader(&dirLoader);
    engine.reset(new CEngine3D(&dirLoader, ei.pd3dDevice, ei.d3d));
    // The scene root is owned through engine->root from here on, and InitResources later walks it
    // to disable node kinds.
    auto* root = new CSceneNode();
    root->name = "root";
    engine->root = root;
    EngSetDefaultRenderStates();
    ei.QueryDevice(true);
    InitPostProcess();
    InitWaterWaves();
    CreateWaterRenderTarget();
    engine->CreateReflectionTarget();
    CreateTerrainVertexDeclaration();
    // Cameras take their field of view from the chosen window size, not from the back buffer.
    SetViewTangentsFromHorizontal(gChosenResolution.width, gChosenResolution.height, static_cast<float>(M_PI / 8));
    // The cursor starts in the screen centre with no movement since the previous frame: 1280×720
    // gives 640, 360.
    cursorX = previousCursorX = ei.screenWidth / 2;
    cursorY = previousCursorY = ei.screenHeight / 2;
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
    // Everything from here to the end, including the cursor texture, is logged as texture loading.
    const double start = GetLoadingTime();
    // When a textures.all package is present it is the only source; loose image files are searched
    // only without it.
    CPackage* pack = dirLoader.OpenPackageStream("textures.all");
    if (pack != nullptr) {
        for (std::int32_t i = 0; i < static_cast<std::int32_t>(pack->entries.size()); ++i) {
            const CPackageEntry& entry = pack->entries[static_cast<std::size_t>(i)];
            // Each entry is read from the package stream by its name and byte size, in package
            // order; a missing name becomes an empty string.
            TPreloadedTexture* t = LoadTextureFromStream(pack->file, entry.name ? entry.name : "", entry.size);
            DebugPrintf("tex %i/%i: %s (0x%x)\n", i, static_cast<int>(pack->entries.size()),
                        entry.name ? entry.name : "", static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(t)));
            // A texture that fails to load is logged as 0x0 and left out of preloadedTextures.
            if (t) preloadedTextures.emplace_back(t);
        }
        ClosePackageStream(pack);
    } else {
        // One image per name: a DDS (or DDX) beats a TGA (or JPG) of the same name.
        std::map<std::string, CFileHandle> byName;
        std::vector<CFileHandle> found;
        // Later extensions overwrite earlier ones in byName, so with all four present the ddx file
        // is kept. Keys are lower-cased, so "Rock.tga" and "rock.dds" collide.
        for (const char* ext : {"tga", "jpg", "dds", "ddx"}) {
            dirLoader.FindAllWithExtension(&found, ext, true);
            for (const CFileHandle& fh : found) byName[ToLowerCopy(fh->name)] = fh;
        }
        std::int32_t i = 0;
        // The map walks names in sorted order, and the logged index counts only textures that were
        // not skipped.
        for (const auto& [name, fh] : byName) {
            bool skipped = false;
            // A name is skipped when it starts with any listed prefix, e.g. "cutscene_03" or
            // "loading_screen_a"; the test runs on the lower-cased key.
            for (std::string_view prefix : kNotPreloaded) skipped = skipped || name.starts_with(prefix);
            if (skipped) continue;
            const CFileEntry& e = fh.GetEntry();
            // A dds file is loaded by its disk path, or by its package path when it has none;
            // every other kind goes by its bare name.
            TPreloadedTexture* t = e.extension == "dds"
                                       ? LoadTexture(e.diskPath.empty() ? e.filePath : e.diskPath, false)
                                       : LoadTexture(e.name, false);
            DebugPrintf("tex %i/%i: %s (0x%x)\n", i++, static_cast<int>(byName.size()), name.c_str(),
                        static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(t)));
            if (t) preloadedTextures.emplace_back(t);
        }
    }
    // The cursor loads in both branches; a failure leaves mouseCursor null.
    mouseCursor.reset(LoadTexture("mouseCursor.tga", false));
    LogLoadingTime(start, "  - texture loading");
    return 0;
}

int CApp::LoadAnimations() {
    const double start = GetLoadingTime();
    // The cooked bundle is one node whose children are the animations; it is read only when the
    // file exists.
    if (dirLoader.FindFile("animsCooked.ani").Valid()) {
        auto* bundle = new CAnimNode();
        if (bundle->LoadFile("animsCooked.ani") == S_OK) {
            // Children are detached from the front until none remain. Ownership moves from the
            // bundle to animations, keyed by each child's lower-cased name as stored.
            while (!bundle->children.empty()) {
                CAnimNode* child = bundle->children.front();
                std::string key = ToLowerCopy(child->name);
                child->Detach();
                animations[key].reset(child);
            }
            SOFT_CHECK_SITE(REPORT_CRITICAL, bundle->children.empty(), "anim->NumChildren()==0", "app", 0).Verify();
        }
        // The bundle node is freed whether or not its load succeeded.
        bundle->DeleteTree();
    }
    std::vector<CFileHandle> files;
    dirLoader.FindAllWithExtension(&files, "ani", true);
    for (const CFileHandle& fh : files) {
        const std::string name = fh->name;
        // The cooked bundle also has the ani extension, so it is skipped here by name.
        if (EqualsNoCase(name, "animscooked")) continue;
        auto* node = new CAnimNode();
        // A file that fails to load is freed and skipped, leaving any cooked animation of that
        // name in place.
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
    // Examples: "Walk" becomes "walk.ani", "walk.ANI" stays "walk.ani", and a key of three
    // characters or fewer always gets the suffix.
    if (key.size() <= 3 || !EndsWith(key, ".ani")) key += ".ani";
    const auto it = animations.find(key);
    // Null when absent; the map keeps ownership.
    return it == animations.end() ? nullptr : it->second.get();
}

int CApp::CountAnimationVariants(const std::string& baseName) const {
    // Counts baseName1.ani, baseName2.ani and so on up to the first missing one. With run1 and
    // run2 present, "run" gives 2; with only run2 present, it gives 0. baseName is not
    // lower-cased, so it must match the stored keys as given.
    int n = 0;
    while (animations.count(baseName + std::to_string(n + 1) + ".ani")) ++n;
    return n;
}

HRESULT CApp::InitSoundEngine() {
    ZelmSoundEngine& sound = TheSoundEngine();
    // With sound off, start-up goes on as if the engine were ready.
    if (sound.soundDisabled) return S_OK;
    const CFileHandle fh = dirLoader.FindFile("xactp1.xgs");
    // A missing xactp1.xgs is reported as trivial and falls through to turning sound off.
    if ((SOFT_CHECK_SITE(REPORT_TRIVIAL, fh.Valid(), "fh.Valid()", "app", 0)
         << "xactp1.xgs not found, sound will be disabled")
            .Ok()) {
        auto [data, size] = ReadWhole(dirLoader, fh);
        // The read buffer is handed to the sound engine together with its folder; a negative Init
        // result counts as failure.
        if (data && sound.Init(DirectoryOf(fh.GetEntry()), "xactp1", std::move(data), static_cast<DWORD>(size)) >= 0) {
            soundInitialised = true;
            return S_OK;
        }
    }
    // Every failure turns sound off for good, so later LoadSoundBanks calls return S_OK without
    // trying again.
    sound.soundDisabled = true;
    return E_FAIL;
}

HRESULT CApp::LoadSoundBanks(bool logoOnly) {
    ZelmSoundEngine& sound = TheSoundEngine();
    if (sound.soundDisabled) return S_OK;
    // The engine is set up on the first call that needs it.
    if (!soundInitialised && FAILED(InitSoundEngine())) return E_FAIL;
    // With logoOnly true, only banks whose names start with "logo" (any case) are picked; with
    // false, all the rest are. Two calls therefore split the files between them.
    const auto selected = [logoOnly](const CFileEntry& e) { return StartsWithNoCase(e.name, "logo") == logoOnly; };

    double start = GetLoadingTime();
    std::vector<CFileHandle> files;
    dirLoader.FindAllWithExtension(&files, "xsb", true);
    for (const CFileHandle& fh : files) {
        const CFileEntry& e = fh.GetEntry();
        if (!selected(e)) continue;
        auto [data, size] = ReadWhole(dirLoader, fh);
        const std::string directory = DirectoryOf(e), name = DiskName(e);
        // A failed bank is only logged; the rest still load and the result stays S_OK.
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
                // Wave banks load by folder and on-disk name with the flag false, under the same
                // logo filter.
                if (selected(e)) sound.LoadWaveBank(DirectoryOf(e), DiskName(e), false);
            }
        }
        if (!logoOnly) LogLoadingTime(start, pass == 0 ? "   - wave banks nonstreamed" : "   - wave banks streamed");
    }
    return S_OK;
}

ossel::CScript* loadScript1(ossel::CScript* base, const std::string& name, const char* source) {
    DebugPrintf("loadScript1: %s\n", name.c_str());
    // When asked to build on the game script and a mission script exists, the new script builds on
    // the mission script instead.
    if (IGameWorld* game = GameWorld(); game != nullptr && base != nullptr && base == game->GetGameScript()) {
        if (ossel::CScript* mission = game->GetMissionScript()) base = mission;
    }
    // A null source compiles as empty text.
    ossel::CScript* script = ossel::CompileScript(name, source ? source : "", base);
    // The script's name is stored lower-cased.
    script->SetName(ToLowerCopy(name));
    return script;
}

ossel::CScript* loadScript2(const std::string& name, ossel::CScript* base) {
    DebugPrintf("loadScript2: %s\n", name.c_str());
    std::string source;
    // Throws when there is no loader or the source cannot be found; the message names the script.
    if (ei.dirLoader == nullptr || !ossel::LoadScriptSource(*ei.dirLoader, name, source))
        throw CRuntimeError("Nepodarilo sa naloadovat script " + name);
    return loadScript1(base, name, source.c_str());
}

std::size_t CApp::GameInputCount() {
    // Every access takes gameInputsLock, because CreateGameInputDevices appends while the loading
    // screen reads.
    std::lock_guard<std::mutex> hold(gameInputsLock);
    return gameInputs.size();
}

CGameInput* CApp::GameInputAt(std::size_t index) {
    std::lock_guard<std::mutex> hold(gameInputsLock);
    // An index past the end gives null; the list keeps ownership of the device.
    return index < gameInputs.size() ? gameInputs[index].get() : nullptr;
}

void CApp::CreateGameInputDevices() {
    // Without an input host nothing is created and the failure is reported as trivial.
    if (!SOFT_CHECK_SITE(REPORT_TRIVIAL, inputHost != nullptr, "inputHost", "app", 0).Ok()) return;
    // The loading screen reads the list while the devices are found (pad discovery takes a while), so
    // they are made aside and join the list at once.
    TGameInputList made;
    CreateGameInputs(*inputHost, made);
    std::lock_guard<std::mutex> hold(gameInputsLock);
    // Devices are added after any already present.
    for (auto& device : made) gameInputs.push_back(std::move(device));
}

void CApp::InitApplicationScript() {
    // app.sc compiles with no base and throws if it cannot be loaded; the timing below leaves this
    // step out.
    appScript.reset(loadScript2("app.sc", nullptr));
    const double start = GetLoadingTime();
    for (const TScriptConstant& c : kAppConstants) {
        // scriptMath must exist before the math global is set below.
        if (std::string_view(c.name) == "FINAL_RELEASE") scriptMath.reset(new CScriptMath());
        appScript->SetGlobalInt(c.name, c.value);
    }
    LoadProfileAtStartUp();
    const CProfileData& profile = CurrentProfile();
    // The volumes are copied from the profile loaded just above.
    globalMusicVolume = profile.musicVolume;
    globalSoundVolume = profile.soundVolume;
    globalVoiceVolume = profile.voicesVolume;
    appScript->SetGlobalObject("sound", &TheSoundEngine());
    appScript->SetGlobalObject("app", appScriptObject);
    appScript->SetGlobalObject("gui", guiCreator.get());
    appScript->SetGlobalObject("math", scriptMath.get());
    // AppInit runs only after every global object is set, so it can use them.
    ossel::CallScriptFunction(appScript.get(), "AppInit", ossel::NoArgs, false);
    // Controller slots 0 to 3 map to themselves.
    controllerMap = {0, 1, 2, 3};
    LogLoadingTime(start, "  - app.sc load & init");
}

int CApp::InitResources() {
    CreateGameInputDevices();
    // The virtual machine is created once and kept across calls.
    if (gVirtualMachineHolder == nullptr) gVirtualMachineHolder = CreateVirtualMachine(new TVirtualMachineHolder());
    // The members of the classes of the libraries below the game; the game's own classes are provided by
    // the program before start-up.
    if (!ossel::ScriptClassesRegistered()) {
        // Skipped once the classes are registered, so repeated calls do not register them twice.
        ProvideTextScriptClasses();
        ProvideSoundScriptClasses();
        ProvideInputScriptClasses();
        ProvideGuiScriptClasses();
        ProvideAppScriptClasses();
    }
    InitScriptTypes();
    // The GUI creator must exist before app.sc, which receives it as its gui global.
    guiCreator.reset(new CGuiCreator());

    double start = GetLoadingTime();
    int result = LoadMeshes();
    LogLoadingTime(start, "- LoadMeshes");
    // A negative mesh result stops start-up before animations, scripts, sound and particles are
    // loaded.
    if (result < 0) return result;
    SOFT_CHECK_SITE(REPORT_CRITICAL, ei.eng != nullptr, "ei.eng", "app", 0).Verify();
    result = LoadAnimations();
    if (result < 0) return result;

    InitApplicationScript();

    // Bones and plain grouping nodes are neither drawn nor hit by rays.
    if (engine && engine->root) {
        for (std::int32_t kind : {NODE_BONE, NODE_BONE_ROOT, NODE_UNKNOWN})
            engine->DisableNodesOfKind(kind, engine->root);
    }

    start = GetLoadingTime();
    // Only the non-logo banks load here; the result is not checked.
    LoadSoundBanks(false);
    LogLoadingTime(start, "  - sound loading");

    start = GetLoadingTime();
    // The particle manager is created and initialised last.
    particleManager.reset(new CZelmParticleManager());
    particleManager->Initialize();
    LogLoadingTime(start, "  - particles loading");
    return 0;
}

float PadAxisToFloat(std::int32_t axis, std::int32_t deadZone) {
    // In 64 bits: a dead zone from a script may be anything.
    const std::int64_t moved = axis > 0 ? std::int64_t{axis} - deadZone : std::int64_t{axis} + deadZone;
    // Inside the dead zone the result is 0. Example: axis 10000 with dead zone 2000 gives moved
    // 8000 and (8000 − 0.5) / 30767.5 ≈ 0.26; axis −10000 gives ≈ −0.26; axis 1500 gives 0.
    if (axis > 0 ? moved < 0 : moved > 0) return 0.0f;
    return static_cast<float>((static_cast<double>(moved) - 0.5) / (32767.5 - deadZone));
}

std::int32_t AppCheckValue() { return 123456789; }

void DeleteApp() {
    CApp* app = gApp;
    if (app == nullptr) return;
    // gApp is cleared after the delete, so a second call does nothing.
    delete app;
    gApp = nullptr;
}
