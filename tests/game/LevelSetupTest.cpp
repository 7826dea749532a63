// Level-setup files: the keys of the "mission" and "water" sections, what is reported and ignored, loading
// at once or blended by the tick, and the writer's round trip and its folder.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iterator>
#include <string>

#include "core/Exceptions.h"
#include "core/LogFile.h"
#include "game/GameWorldFixture.h"

namespace {

using gametest::GameWorld;

// Each case writes level-setup text with File, then checks what the game's ReadLevelSetup,
// LoadLevelSetup or SaveLevelSetup makes of it in the scene settings; Ticks drives the blends.
class LevelSetup : public GameWorld {
protected:
    // A level-setup file the loader finds by its bare name.
    void File(const std::string& name, const std::string& text) {
        // The text goes under game/setups/ and the loader gets its full path, which lets the cases
        // name the file bare, as in ReadLevelSetup("look.lvl").
        loader.AddFile(gameDir.Write("game/setups/" + name, text).string(), -1);
    }
    // Runs ticks of `step` as the frame does, the game time moving first.
    void Ticks(int count, float step) {
        for (int i = 0; i < count; ++i) {
            // Tick runs before game->time advances, so each tick sees the time at its start; 60
            // ticks of 1/60 move the clock one second.
            game->Tick(step);
            game->time += step;
        }
    }
};

// Section and key names are matched in any case, as Mission and LIGHTCOLOR show; lightColor gets
// two of its three values.
TEST_F(LevelSetup, KeysSetTheirFieldsInAnyCaseAndMissingValuesCountAsZero) {
    File("look.lvl",
         "Mission {\n"
         "  LIGHTCOLOR = 1 0.5\n"
         "  lightAngle = 0.25 1.5\n"
         "  ambientColor = 0.1 0.2 0.3\n"
         "}\n"
         "water {\n"
         "  ambientColor = 0.4 0.5 0.6\n"
         "  specularPower = 12\n"
         "  depthDeep = 40\n"
         "  depthShallow = 5\n"
         "  glowColor = 0.1 0.2 0.3 0.4\n"
         "  rain = 3\n"
         "}\n");
    TSceneSettings& s = game->sceneSettings;
    // Preset to 0.9 so that the missing third lightColor value can be seen overwriting it with 0.
    s.lightColor[2] = 0.9f;
    // Preset so that sunColor, which the file never names, can be seen keeping its value.
    s.sunColor[0] = 0.7f;
    // ReadLevelSetup returns 1 when the file was read.
    ASSERT_EQ(game->ReadLevelSetup("look.lvl", s), 1);
    EXPECT_EQ(s.lightColor[0], 1.0f);
    EXPECT_EQ(s.lightColor[1], 0.5f);
    EXPECT_EQ(s.lightColor[2], 0.0f) << "a missing value counts as 0";
    EXPECT_EQ(s.lightAngle[0], 0.25f);
    EXPECT_EQ(s.lightAngle[1], 1.5f);
    // 0.3 is not exact as a float, so this compares within a few units of precision, while 1, 0.5
    // and 0.25 are exact and use EXPECT_EQ.
    EXPECT_FLOAT_EQ(s.ambientColor[2], 0.3f);
    // The water section's ambient colour is the water's own.
    EXPECT_FLOAT_EQ(s.waterAmbientColor[1], 0.5f);
    EXPECT_EQ(s.specularPower, 12.0f);
    EXPECT_EQ(s.depthDeep, 40.0f);
    EXPECT_EQ(s.depthShallow, 5.0f);
    EXPECT_FLOAT_EQ(s.glowColor[3], 0.4f);
    EXPECT_EQ(s.rain, 3.0f);
    EXPECT_EQ(s.sunColor[0], 0.7f) << "a key the file omits keeps its field";
}

TEST_F(LevelSetup, UnknownSectionsAndKeysAreReportedAndChangeNothing) {
    File("rainy.lvl",
         "rain {\n  rain = 5\n  desaturation = 0.5\n}\n"
         "water {\n  desaturation = 0.25\n  bogus = 1\n}\n"
         "mission {\n  skyTextureTop = \"none.tga\"\n  lightColor = 1 1 1\n  water = 2\n}\n");
    CLogCapture log;
    TSceneSettings& s = game->sceneSettings;
    ASSERT_EQ(game->ReadLevelSetup("rainy.lvl", s), 1);
    const std::string text = log.Joined();
    EXPECT_NE(text.find("unknown section name: rain"), std::string::npos) << text;
    EXPECT_NE(text.find("unknown key name: bogus"), std::string::npos) << text;
    EXPECT_NE(text.find("unknown key name: water"), std::string::npos) << text;
    // The whole rain section is skipped as unknown, so its valid-looking rain key leaves the field
    // at 0.
    EXPECT_EQ(s.rain, 0.0f);
    // desaturation comes from the water section (0.25), not the skipped rain section (0.5).
    EXPECT_EQ(s.desaturation, 0.25f);
    EXPECT_EQ(s.lightColor[0], 1.0f);
    // A sky texture that does not load is kept empty, name and all.
    EXPECT_EQ(s.skyTop.texture, nullptr);
    EXPECT_EQ(s.skyTop.fileName, "");
}

TEST_F(LevelSetup, AMissionSectionWithoutSkyKeysDropsBothSkyNamesAWaterSectionKeepsThem) {
    File("water.lvl", "water {\n  rain = 1\n}\n");
    File("angles.lvl", "mission {\n  lightAngle = 1 2\n}\n");
    TSceneSettings& s = game->sceneSettings;
    s.skyTop.fileName = "top.tga";
    s.skySide.fileName = "side.tga";
    // Reading into the target; a water section carries no sky keys and leaves the sky names of the
    // settings in effect alone.
    ASSERT_EQ(game->ReadLevelSetup("water.lvl", game->sceneSettingsTarget), 1);
    EXPECT_EQ(s.skyTop.fileName, "top.tga");
    // Sky textures go to the settings in effect even when the reader fills the target.
    ASSERT_EQ(game->ReadLevelSetup("angles.lvl", game->sceneSettingsTarget), 1);
    // A mission section without sky keys clears both sky names in s, the settings in effect,
    // although the reader filled the target.
    EXPECT_EQ(s.skyTop.fileName, "");
    EXPECT_EQ(s.skySide.fileName, "");
    EXPECT_EQ(game->sceneSettingsTarget.lightAngle[1], 2.0f);
    // Ordinary keys reach only the target; the settings in effect still hold 0.
    EXPECT_EQ(s.lightAngle[1], 0.0f);
}

TEST_F(LevelSetup, AMissingFileChangesNothingAndABrokenOneNamesItself) {
    game->levelSetupName = "before.lvl";
    game->sceneSettings.lightColor[0] = 0.3f;
    game->sceneSettingsTarget.lightColor[0] = 0.6f;
    {
        CLogCapture log;
        // A file the loader cannot find is logged, and the name and both settings stay as they
        // were.
        game->LoadLevelSetup("absent.lvl", 0.0f);
        EXPECT_NE(log.Joined().find("level setup file not found: absent.lvl"), std::string::npos);
    }
    EXPECT_EQ(game->levelSetupName, "before.lvl");
    EXPECT_EQ(game->sceneSettings.lightColor[0], 0.3f);
    EXPECT_EQ(game->sceneSettingsTarget.lightColor[0], 0.6f);

    File("broken.lvl", "mission { lightColor = 1 1 1\n");
    // The unclosed brace makes the load throw a CConfigParseError that carries the file's name,
    // and levelSetupName is left unchanged.
    try {
        game->LoadLevelSetup("broken.lvl", 0.0f);
        ADD_FAILURE() << "no parse error";
    } catch (const CConfigParseError& error) {
        EXPECT_EQ(error.fileName, "broken.lvl");
    }
    EXPECT_EQ(game->levelSetupName, "before.lvl");
}

TEST_F(LevelSetup, ABlendMovesTheSettingsInEffectOverItsTimeThenTheTargetHolds) {
    File("dusk.lvl", "mission {\n  lightColor = 1 1 1\n}\nwater {\n  glowMin = 0.5\n}\n");
    game->LoadLevelSetup("dusk.lvl", 0.0f);
    EXPECT_EQ(game->sceneSettings.lightColor[0], 1.0f) << "a blend of 0 takes effect at once";
    EXPECT_EQ(game->levelSetupName, "dusk.lvl");

    File("night.lvl", "mission {\n  lightColor = 0 0 0\n}\nwater {\n  glowMin = 0.1\n}\n");
    // With a blend of 4 the new values go to the target while the settings in effect keep dusk's
    // values until ticks move them.
    game->LoadLevelSetup("night.lvl", 4.0f);
    EXPECT_EQ(game->sceneSettings.lightColor[0], 1.0f);
    EXPECT_EQ(game->sceneSettingsTarget.lightColor[0], 0.0f);
    EXPECT_FLOAT_EQ(game->sceneBlendEnd, 4.0f);
    // 60 ticks of 1/60 make one second of four: lightColor goes 1 - 0.25 × 1 = 0.75, and glowMin
    // goes 0.5 + 0.25 × (0.1 - 0.5) = 0.4.
    Ticks(60, 1.0f / 60.0f);
    EXPECT_NEAR(game->sceneSettings.lightColor[0], 0.75f, 1e-4f) << "a quarter of the way in a quarter of the time";
    EXPECT_NEAR(game->sceneSettings.glowMin, 0.4f, 1e-4f);
    // The tick that passes the end may overshoot; the next one sets the target exactly.
    Ticks(182, 1.0f / 60.0f);
    EXPECT_EQ(game->sceneSettings.lightColor[0], 0.0f);
    EXPECT_EQ(game->sceneSettings.glowMin, 0.1f);
}

TEST_F(LevelSetup, WhatTheWriterSavesReadsBackWithinSixDigits) {
    TSceneSettings& s = game->sceneSettings;
    float value = 0.1234567f;
    // Gives each blended field its own value, stepping by value × 3.7 + 0.31 modulo 97, so no two
    // fields match by chance.
    ForEachBlendedSceneValue(s, s, [&value](float& field, float) {
        field = value;
        value = std::fmod(value * 3.7f + 0.31f, 97.0f);
    });
    // Three-value colours carry no fourth component in the file.
    for (float* colour : {s.lightColor, s.specularColor, s.ambientColor, s.seaFloorDeep, s.seaFloorShallow, s.sunColor,
                          s.waterAmbientColor})
        colour[3] = 0.0f;
    // The writer saves to game/scripts/levelSetup, not to game/setups where File puts its files,
    // and records the name as the current setup.
    ASSERT_EQ(game->SaveLevelSetup("round.lvl"), 1);
    EXPECT_EQ(game->levelSetupName, "round.lvl");
    EXPECT_TRUE(std::filesystem::exists(gameDir.Path() / "game" / "scripts" / "levelSetup" / "round.lvl"));

    TSceneSettings back;
    // The two floats of the sun group that no key sets are not written.
    std::copy(std::begin(s.unusedSun), std::end(s.unusedSun), back.unusedSun);
    ASSERT_EQ(game->ReadLevelSetup("round.lvl", back), 1);
    ForEachBlendedSceneValue(
        back, s, [](float& read, float written) { EXPECT_NEAR(read, written, std::fabs(written) * 1e-5f + 1e-6f); });
}

TEST_F(LevelSetup, TheWriterStaysInsideItsFolder) {
    // Each name would climb out of the folder, use a backslash or a drive prefix, or be empty;
    // every one must fail with 0 and a log line.
    for (const char* name : {"..\\x", "../x", "..", "sub\\x", "c:x", ""}) {
        CLogCapture log;
        EXPECT_EQ(game->SaveLevelSetup(name), 0) << name;
        EXPECT_NE(log.Joined().find("can not create level setup file: "), std::string::npos) << name;
    }
    // No file named x may appear anywhere under the game folder, and the levelSetup folder itself
    // is never created.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(gameDir.Path()))
        EXPECT_NE(entry.path().filename(), "x") << entry.path();
    EXPECT_FALSE(std::filesystem::exists(gameDir.Path() / "game" / "scripts" / "levelSetup"));
}

}  // namespace
