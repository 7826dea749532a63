/*
 * These tests show that CReplacementFile writes into a temporary sibling of the target and
 * replaces the target only on Commit, while an uncommitted object removes its temporary file.
 * Temporary names are tried as name.tmp, then name.tmp1, name.tmp2 and so on, and any name already
 * held by a file, link or dangling link is skipped rather than written through. Failures make
 * Write or Commit return false, with a reason in Error().
 */
#include "core/ReplacementFile.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using skerrow::test::ReadFile;
using skerrow::test::TempDir;

TEST(ReplacementFile, TargetChangesOnlyOnCommit) {
    TempDir dir;
    const fs::path target = dir.Write("profile.cfg", "old");
    {
        CReplacementFile file(target);
        ASSERT_TRUE(file.Write("new"));
        EXPECT_EQ(ReadFile(file.TemporaryPath()), "new");
        EXPECT_EQ(ReadFile(target), "old");
        ASSERT_TRUE(file.Commit());
        // After a successful Commit there is no temporary file left to name.
        EXPECT_TRUE(file.TemporaryPath().empty());
    }
    EXPECT_EQ(ReadFile(target), "new");
    EXPECT_FALSE(fs::exists(dir.Path() / "profile.cfg.tmp"));

    {
        // Destroyed without Commit, so the target keeps its old contents and the temporary file is
        // removed.
        CReplacementFile abandoned(target);
        ASSERT_TRUE(abandoned.Write("never"));
    }
    EXPECT_EQ(ReadFile(target), "new");
    EXPECT_FALSE(fs::exists(dir.Path() / "profile.cfg.tmp"));
}

TEST(ReplacementFile, NamesTakenByLinksOrFilesAreSkippedNotWrittenThrough) {
    TempDir dir;
    const fs::path outside = dir.Write("outside/secret", "secret");
    const fs::path target = dir.Path() / "tree/out.xml";
    fs::create_directories(target.parent_path());
    // .tmp is a link, .tmp1 a dangling link and .tmp2 a plain file, so the first free name is
    // .tmp3.
    fs::create_symlink(outside, dir.Path() / "tree/out.xml.tmp");
    fs::create_symlink(dir.Path() / "outside/made", dir.Path() / "tree/out.xml.tmp1");  // dangling
    dir.Write("tree/out.xml.tmp2", "someone else's");
    // A link at the target itself is replaced by the new file, never followed.
    fs::create_symlink(outside, target);

    CReplacementFile file(target);
    ASSERT_TRUE(file.Write("mine"));
    EXPECT_EQ(file.TemporaryPath(), dir.Path() / "tree/out.xml.tmp3");
    ASSERT_TRUE(file.Commit());
    EXPECT_FALSE(fs::is_symlink(target));
    EXPECT_EQ(ReadFile(target), "mine");
    EXPECT_EQ(ReadFile(outside), "secret");
    // The dangling link's destination was never created, so nothing was written through it.
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir.Path() / "outside/made")));
    EXPECT_EQ(ReadFile(dir.Path() / "tree/out.xml.tmp2"), "someone else's");
    EXPECT_TRUE(fs::is_symlink(dir.Path() / "tree/out.xml.tmp"));
}

TEST(ReplacementFile, FailsCleanlyWhenNoNameIsFreeOrTheTargetCannotBeReplaced) {
    TempDir dir;
    const fs::path outside = dir.Write("outside/secret", "secret");
    const fs::path target = dir.Path() / "t";
    // All kNameAttempts candidate names, t.tmp and then t.tmp1 onward, are occupied by links.
    for (int i = 0; i < CReplacementFile::kNameAttempts; ++i)
        fs::create_symlink(outside, dir.Path() / (i == 0 ? std::string("t.tmp") : "t.tmp" + std::to_string(i)));
    CReplacementFile crowded(target);
    EXPECT_FALSE(crowded.Write("x"));
    EXPECT_NE(crowded.Error().find("every name is taken"), std::string::npos) << crowded.Error();
    // Commit after a failed Write also fails.
    EXPECT_FALSE(crowded.Commit());
    EXPECT_EQ(ReadFile(outside), "secret");
    EXPECT_FALSE(fs::exists(target));

    const fs::path folderTarget = dir.Path() / "folder";
    // The target is a non-empty folder, so the temporary file can be written next to it, but it
    // cannot take the folder's place.
    fs::create_directories(folderTarget / "inside");
    CReplacementFile blocked(folderTarget);
    ASSERT_TRUE(blocked.Write("x"));
    const fs::path temporary = blocked.TemporaryPath();
    EXPECT_FALSE(blocked.Commit());
    EXPECT_NE(blocked.Error().find("cannot replace"), std::string::npos) << blocked.Error();
    // A failed Commit still removes the temporary file.
    EXPECT_FALSE(fs::exists(temporary));

    // The parent folder does not exist, so not even the temporary file can be created.
    CReplacementFile missingFolder(dir.Path() / "no/such/folder/file");
    EXPECT_FALSE(missingFolder.Write("x"));
    EXPECT_NE(missingFolder.Error().find("cannot create"), std::string::npos) << missingFolder.Error();
}

}  // namespace
