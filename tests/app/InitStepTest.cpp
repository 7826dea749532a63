#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "AppScriptText.h"
#include "app/App.h"
#include "core/LogFile.h"
#include "ossel/Script.h"
#include "render/TextureManager.h"
#include "scene/EngInterface.h"
#include "sound/ZelmSoundEngine.h"
#include "support/DeviceFixture.h"
#include "support/TempDir.h"

namespace skerrow::test {
namespace {

const std::string kSkerrowData = SKERROW_TEST_DIR "/../../data/skerrowData";

// The whole step registers the script classes and starts the sound engine, which a program does once: it
// runs in a process of its own.
class InitStepTest : public DeviceTest {};

[[noreturn]] void RunInitStep() {
    TempDir scripts;
    const std::string text = AppScriptDeclarations() + "int ran;\nvoid AppInit() { ran = FINAL_RELEASE + 1; }\n";
    scripts.Write("app.sc", text);

    auto* app = new CApp();
    app->dirLoader.AddDirectory(scripts.Str(), false);
    // The sample data without its scripts folder, so the app.sc above is the only one, wherever the
    // temporary folder sorts against the checkout.
    for (const auto& entry : std::filesystem::directory_iterator(kSkerrowData))
        if (entry.is_directory() && entry.path().filename() != "scripts")
            app->dirLoader.AddDirectory(entry.path().string(), true);
    ei.dirLoader = &app->dirLoader;
    SetTextureDirLoader(&app->dirLoader);
    CLogCapture log;
    const int result = app->InitResources();

    std::string failed;
    if (result != 0) failed += " result";
    if (!app->appScript || app->appScript->GetGlobal("ran") != ossel::Slot{2}) failed += " AppInit";
    if (app->objectMeshes.count("boat_root") == 0 || !app->islandIndex) failed += " meshes";
    if (!app->guiCreator || !app->scriptMath || !app->particleManager) failed += " objects";
    if (TheSoundEngine().FindSoundBank("ui") < 0 || TheSoundEngine().FindSoundBank("logo") >= 0) failed += " sound";
    if (app->controllerMap != std::array<std::int8_t, 4>{0, 1, 2, 3}) failed += " controllers";
    std::fprintf(stderr, failed.empty() ? "init ok\n" : "init failed:%s\n", failed.c_str());
    // The child ends here; what it made dies with it.
    std::_Exit(failed.empty() ? 0 : 1);
}

TEST_F(InitStepTest, TheInitStepLoadsEverythingOnTheSampleData) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(RunInitStep(), ::testing::ExitedWithCode(0), "init ok");
}

}  // namespace
}  // namespace skerrow::test
