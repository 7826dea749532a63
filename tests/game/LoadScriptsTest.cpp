/*
 * Checks how the game turns a scripts folder, or a package file beside it, into registered
 * classes, and that the physics world starts with the expected solver settings. The ScriptFolder
 * fixture writes four scripts into a temporary directory, and each test calls UseLoader before
 * LoadClassScripts so the game's loader can see them. Results are read from the actor and weapon
 * registries and from the script cache, which holds one entry for each compiled script.
 */
#include <cstring>
#include <filesystem>

#include <ode/ode.h>

#include "core/DirLoader.h"
#include "game/GameWorldFixture.h"
#include "support/TempDir.h"
#include "writers/PackageWriter.h"

namespace {

using gametest::GameWorld;

// The script returns "Boat" as its game class, yet the test looks it up as "boat", so registration
// is expected to use lower case.
const char* kBoat =
    "string GetCPPClassName() { return \"CActorSimple\"; }\n"
    "string GetGameClassName() { return \"Boat\"; }\n";
const char* kGun =
    "string GetCPPClassName() { return \"CWeapon\"; }\n"
    "string GetGameClassName() { return \"gun\"; }\n";
// Compiling this would throw: a walk that reads it fails the test.
const char* kBroken = "this does not compile";

class ScriptFolder : public GameWorld {
protected:
    void SetUp() override {
        GameWorld::SetUp();
        // Four cases are written: a top-level script with a leading underscore, one in a subfolder
        // with an upper-case name and extension, one without an underscore, and one inside a
        // folder whose name starts with a dot. The last two hold text that does not compile.
        dir.Write("scripts/_boat.sc", kBoat);
        dir.Write("scripts/sub/_Gun.SC", kGun);
        dir.Write("scripts/notes.sc", kBroken);
        dir.Write("scripts/.old/_x.sc", kBroken);
    }
    // The game's directory loader finds the folder's files.
    void UseLoader() { loader.AddDirectory(dir.Str(), true); }

    skerrow::test::TempDir dir;
};

TEST_F(ScriptFolder, TheWalkRegistersUnderscoreScriptsAndSkipsDotFolders) {
    // A link back up would make the walk endless if it followed links blindly.
    std::filesystem::create_directory_symlink(dir.Path() / "scripts", dir.Path() / "scripts" / "sub" / "loop");
    UseLoader();
    game->LoadClassScripts((dir.Path() / "scripts").string());
    EXPECT_EQ(game->actorRegistry.count("boat"), 1u);
    EXPECT_EQ(game->weaponRegistry.count("gun"), 1u);
    EXPECT_EQ(game->scriptCache.count("notes.sc"), 0u);
    EXPECT_EQ(game->scriptCache.count("_x.sc"), 0u);
    // Exactly two entries are expected: only the two underscore scripts outside the dot folder
    // were compiled.
    EXPECT_EQ(game->scriptCache.size(), 2u);
}

TEST_F(ScriptFolder, ThePackageReplacesTheFolderWhole) {
    // The package sits beside the folder as "scripts.all". Its entry names use backslashes, and
    // its second entry has no leading underscore.
    ASSERT_TRUE(skerrow::writers::WritePackage(
        dir.Path() / "scripts.all",
        {{"scripts\\_boat.sc", std::vector<std::uint8_t>(kBoat, kBoat + std::strlen(kBoat))},
         {"scripts\\plain.sc", std::vector<std::uint8_t>(kGun, kGun + std::strlen(kGun))}},
        false));
    // A folder that would not compile proves that it is not read.
    dir.Write("scripts/_broken.sc", kBroken);
    UseLoader();
    game->LoadClassScripts((dir.Path() / "scripts").string());
    EXPECT_EQ(game->actorRegistry.count("boat"), 1u);
    // Every entry is offered, also one without an underscore.
    EXPECT_EQ(game->weaponRegistry.count("gun"), 1u);
    EXPECT_EQ(game->scriptCache.count("_broken.sc"), 0u);
}

TEST_F(ScriptFolder, AnUnreadableFolderIsReported) {
    UseLoader();
    CLogCapture log;
    game->LoadClassScripts((dir.Path() / "missing").string());
    // A folder that cannot be opened is expected to log a failed check from 'game' and a plain
    // message, and to compile nothing.
    EXPECT_NE(log.Joined().find("Expression 'handle != ((HANDLE)(LONG_PTR)-1)' failed in 'game'"), std::string::npos);
    EXPECT_NE(log.Joined().find("Can not read scripts folder"), std::string::npos);
    EXPECT_TRUE(game->scriptCache.empty());
}

TEST_F(GameWorld, ThePhysicsWorldHasTheGamesSolverSettings) {
    ASSERT_NE(game->odeWorld, nullptr);
    EXPECT_NEAR(dWorldGetCFM(game->odeWorld), 1e-7, 1e-12);
    EXPECT_NEAR(dWorldGetERP(game->odeWorld), 0.4, 1e-6);
    EXPECT_NEAR(dWorldGetContactMaxCorrectingVel(game->odeWorld), 1000.0, 1e-6);
    dVector3 gravity;
    dWorldGetGravity(game->odeWorld, gravity);
    EXPECT_EQ(gravity[2], 0.0);
}

}  // namespace
