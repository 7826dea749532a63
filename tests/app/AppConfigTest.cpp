/*
 * Checks how ParseAppConfig turns config text into CApp fields and globals, and what
 * CApp::ApplyFixedSettings overwrites. Each test writes config.cfg into a temporary folder that
 * the app's directory loader scans, parses it as start-up does, and reads back what was set. The
 * fixture pins the chosen and full-screen resolutions, the window title, the file-cache flag and
 * the sound engine's disabled flag to fixed values and restores them afterwards. This keeps global
 * state parsed in one test from leaking into the next.
 */
#include "app/AppConfig.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/App.h"
#include "core/Exceptions.h"
#include "sound/ZelmSoundEngine.h"
#include "support/ScopedValue.h"
#include "support/TempDir.h"

namespace skerrow::test {
namespace {

// Puts the sound engine's flag back (an atomic, so ScopedValue cannot hold it).
struct SoundFlagGuard {
    // The saved value is taken first, then sound starts enabled for every test.
    SoundFlagGuard() : saved(TheSoundEngine().soundDisabled) { TheSoundEngine().soundDisabled = false; }
    ~SoundFlagGuard() { TheSoundEngine().soundDisabled = saved; }
    bool saved;
};

class AppConfigTest : public ::testing::Test {
protected:
    void SetUp() override { app.dirLoader.AddDirectory(dir.Str(), false); }

    // Writes config.cfg with the text and reads it as start-up would, folders included.
    bool Read(const std::string& text, bool readFolders = true) {
        dir.Write("config.cfg", text);
        // The loader is rescanned after each write so that it finds the file just written.
        app.dirLoader.RescanDirectory(dir.Str(), false);
        return ParseAppConfig(app, "config.cfg", readFolders);
    }

    TempDir dir;
    CApp app;
    ScopedValue<TResolution> chosen{gChosenResolution, {1280, 720}};
    ScopedValue<TResolution> fullScreenSize{gFullScreenResolution, {1024, 0}};
    ScopedValue<std::string> title{gWindowTitle, "Skerrow"};
    ScopedValue<bool> cacheInUse{gFileCacheInUse, false};
    SoundFlagGuard sound;
};

// Section and key names match in any letter case. Numbers are cut toward zero (monitor 2.9 gives
// 2), and enabled = 0 disables sound. A successful read leaves numQuerries at 0 even though the
// file says 7.
TEST_F(AppConfigTest, EachKeyReachesItsSettingWhateverTheLetterCase) {
    ASSERT_TRUE(
        Read("Window {\n"
             "  RESOLUTIONX = 800\n  resolutionY = 600\n"
             "  FullScreenResolutionX = 1920\n  fullscreenresolutiony = 1080\n"
             "  fullscreen = 0\n  refreshsync = 0\n  title = \"Harbour\"\n"
             "  monitor = 2.9\n  numquerries = 7\n"
             "}\n"
             "SOUND {\n  enabled = 0\n}\n"
             "controls {\n  controllerrumbling = 258\n}\n"
             "system {\n  checktexturesformodification = 1\n  multithreadedrendering = 1\n}\n"));
    EXPECT_EQ(gChosenResolution.width, 800);
    EXPECT_EQ(gChosenResolution.height, 600);
    EXPECT_EQ(gFullScreenResolution.width, 1920);
    EXPECT_EQ(gFullScreenResolution.height, 1080);
    EXPECT_FALSE(app.fullScreen);
    EXPECT_FALSE(app.refreshSync);
    EXPECT_EQ(gWindowTitle, "Harbour");
    EXPECT_EQ(app.monitor, 2);
    EXPECT_EQ(app.numQuerries, 0);
    EXPECT_TRUE(TheSoundEngine().soundDisabled);
    EXPECT_EQ(app.CurrentProfile().vibrations, 2);  // the low byte of 258
    EXPECT_TRUE(app.checkTexturesForModification);
    EXPECT_TRUE(app.multithreadedRendering);
    EXPECT_TRUE(app.renderThreadState);
}

// Traces: "3abc" takes its leading digits, 3, while "abc" and an empty value give 0, and −2.9 cuts
// to −2. A key with two values takes the first. A repeated key takes the last, so enabled 0 then 5
// leaves sound on. Sections nested inside another section are not read, so monitor stays 9 and the
// script folder stays "scripts".
TEST_F(AppConfigTest, ValuesConvertAsTheSettingTakesThem) {
    struct Case {
        const char* text;
        std::function<void(const CApp&)> check;
    };
    const Case cases[] = {
        {"window {\n monitor = \"3abc\"\n}\n", [](const CApp& a) { EXPECT_EQ(a.monitor, 3); }},
        {"window {\n monitor = \"abc\"\n}\n", [](const CApp& a) { EXPECT_EQ(a.monitor, 0); }},
        {"window {\n monitor = -2.9\n}\n", [](const CApp& a) { EXPECT_EQ(a.monitor, -2); }},
        {"window {\n monitor =\n}\n", [](const CApp& a) { EXPECT_EQ(a.monitor, 0); }},
        {"window {\n fullscreen =\n}\n", [](const CApp& a) { EXPECT_FALSE(a.fullScreen); }},
        {"window {\n title =\n}\n", [](const CApp&) { EXPECT_EQ(gWindowTitle, ""); }},
        {"window {\n title = 12\n}\n", [](const CApp&) { EXPECT_EQ(gWindowTitle, "12"); }},
        {"sound {\n enabled =\n}\n", [](const CApp&) { EXPECT_TRUE(TheSoundEngine().soundDisabled); }},
        {"sound {\n enabled = 0\n enabled = 5\n}\n", [](const CApp&) { EXPECT_FALSE(TheSoundEngine().soundDisabled); }},
        {"dirloader {\n scriptdir =\n}\n", [](const CApp& a) { EXPECT_EQ(a.scriptFolder, ""); }},
        {"dirloader {\n langdir = \"lang\" \"ignored\"\n}\n",
         [](const CApp& a) { EXPECT_EQ(a.languagesFolder, "lang"); }},
        {"system {\n multithreadedrendering = 0\n}\n",
         [](const CApp& a) {
             EXPECT_FALSE(a.multithreadedRendering);
             EXPECT_FALSE(a.renderThreadState);
         }},
        {"outer {\n dirloader {\n  scriptdir = \"nested\"\n }\n window {\n  monitor = 4\n }\n}\n",
         [](const CApp& a) {
             EXPECT_EQ(a.scriptFolder, "scripts");
             EXPECT_EQ(a.monitor, 9);
         }},
    };
    // Every case starts from the same values, so each check shows only what that one file changed.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        app.monitor = 9;
        app.scriptFolder = "scripts";
        app.fullScreen = true;
        app.numQuerries = 5;
        gWindowTitle = "before";
        TheSoundEngine().soundDisabled = false;
        ASSERT_TRUE(Read(c.text));
        c.check(app);
        // Every successful read sets numQuerries to 0, whatever it held before (5 here).
        EXPECT_EQ(app.numQuerries, 0);
    }
}

// The config can turn multithreaded rendering on, but it does not revive a render thread state
// that is already off.
TEST_F(AppConfigTest, AThreadedSettingKeepsAStateTheScriptTurnedOff) {
    app.renderThreadState = false;
    ASSERT_TRUE(Read("system {\n multithreadedrendering = 1\n}\n"));
    EXPECT_FALSE(app.renderThreadState);
}

// With readFolders false, no folder is added and scriptdir is skipped. With the file cache in use,
// scriptdir and langdir apply but no folder is added. With neither, recdirectory finds a.txt in a
// folder below the one named, and directory finds b.txt.
TEST_F(AppConfigTest, FolderKeysFollowTheReadFlagAndTheFileCache) {
    dir.Write("extra/deep/a.txt", "a");
    dir.Write("flat/b.txt", "b");
    const std::string text = "dirloader {\n recdirectory = \"" + (dir.Path() / "extra").string() +
                             "\"\n directory = \"" + (dir.Path() / "flat").string() +
                             "\"\n scriptdir = \"s\"\n langdir = \"l\"\n}\n";

    ASSERT_TRUE(Read(text, false));
    EXPECT_FALSE(app.dirLoader.FindFile("a.txt").Valid());
    EXPECT_EQ(app.scriptFolder, "scripts");

    gFileCacheInUse = true;
    ASSERT_TRUE(Read(text, true));
    EXPECT_FALSE(app.dirLoader.FindFile("a.txt").Valid());
    EXPECT_FALSE(app.dirLoader.FindFile("b.txt").Valid());
    EXPECT_EQ(app.scriptFolder, "s");
    EXPECT_EQ(app.languagesFolder, "l");

    gFileCacheInUse = false;
    ASSERT_TRUE(Read(text, true));
    EXPECT_TRUE(app.dirLoader.FindFile("a.txt").Valid());
    EXPECT_TRUE(app.dirLoader.FindFile("b.txt").Valid());
}

// A missing file returns false and leaves numQuerries at 4. The second file lacks the sound
// section's closing brace. The parse throws CConfigParseError naming config.cfg although
// settings.txt was read, and nothing from the file is applied, not even monitor = 3 from the
// complete window section.
TEST_F(AppConfigTest, AMissingFileChangesNothingAndASyntaxErrorNamesConfigCfg) {
    app.numQuerries = 4;
    EXPECT_FALSE(ParseAppConfig(app, "absent.cfg", true));
    EXPECT_EQ(app.numQuerries, 4);

    dir.Write("settings.txt", "window {\n monitor = 3\n}\nsound {\n enabled = 0\n");
    app.dirLoader.RescanDirectory(dir.Str(), false);
    try {
        ParseAppConfig(app, "settings.txt", true);
        FAIL() << "no error";
    } catch (const CConfigParseError& error) {
        EXPECT_EQ(error.fileName, "config.cfg");
    }
    EXPECT_EQ(app.monitor, 0);
    EXPECT_EQ(app.numQuerries, 4);
    EXPECT_FALSE(TheSoundEngine().soundDisabled);
}

// ApplyFixedSettings overwrites both resolutions, full screen, multithreading, the first profile's
// vibrations and the script folder with fixed values. Here it replaces 640x480, the full-screen
// width 1920, and vibrations 0.
TEST(AppSettings, TheFixedSettingsKeepTheChosenSizeWhileTheFullScreenHeightIsZero) {
    ScopedValue<TResolution> chosen{gChosenResolution, {640, 480}};
    ScopedValue<TResolution> fullScreenSize{gFullScreenResolution, {1920, 1080}};
    CApp app;
    app.multithreadedRendering = false;
    app.profiles[0].vibrations = 0;
    app.ApplyFixedSettings();
    EXPECT_EQ(gChosenResolution.width, 1280);
    EXPECT_EQ(gChosenResolution.height, 720);
    EXPECT_EQ(gFullScreenResolution.width, 1024);
    EXPECT_TRUE(app.fullScreen);
    EXPECT_TRUE(app.multithreadedRendering);
    EXPECT_EQ(app.profiles[0].vibrations, 1);
    EXPECT_EQ(app.scriptFolder, "skerrowData\\scripts");
}

}  // namespace
}  // namespace skerrow::test
