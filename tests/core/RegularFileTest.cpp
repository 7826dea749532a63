// Reading files that must be plain files, and the one rule for the per-user folder.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <sys/stat.h>

#include "core/RegularFile.h"
#include "core/UserFolder.h"
#include "platform/windows/Shell.h"
#include "support/TempDir.h"

namespace skerrow::test {
namespace {

namespace fs = std::filesystem;

TEST(RegularFile, OnlyAPlainFileOrALinkToOneIsReadAndNothingElseBlocks) {
    TempDir dir;
    const fs::path plain = dir.Write("plain", "0123456789");
    fs::create_symlink(plain, dir.Path() / "link");
    ASSERT_EQ(::mkfifo((dir.Path() / "pipe").c_str(), 0600), 0);
    fs::create_directory(dir.Path() / "folder");
    fs::create_symlink("/dev/zero", dir.Path() / "device");

    std::string bytes = "left over";
    EXPECT_TRUE(ReadRegularFile(plain, bytes));
    EXPECT_EQ(bytes, "0123456789");
    EXPECT_TRUE(ReadRegularFile(dir.Path() / "link", bytes, 4));
    EXPECT_EQ(bytes, "0123");
    for (const char* name : {"pipe", "folder", "device", "missing"}) {
        bytes = "left over";
        EXPECT_FALSE(ReadRegularFile(dir.Path() / name, bytes)) << name;
        EXPECT_EQ(bytes, "") << name;
        EXPECT_EQ(OpenRegularFile(dir.Path() / name), nullptr) << name;
    }
    EXPECT_FALSE(ReadRegularFile("", bytes));
}

// A file of exactly the bound is read whole; one byte more is refused and nothing of it is kept.
TEST(RegularFile, AWholeReadTakesAFileUpToItsBoundAndNoLarger) {
    TempDir dir;
    const struct {
        const char* content;
        ERegularFileRead result;
    } rows[] = {
        {"1234567", ERegularFileRead::Read},
        {"12345678", ERegularFileRead::Read},
        {"123456789", ERegularFileRead::TooLarge},
    };
    for (const auto& row : rows) {
        std::string bytes = "left over";
        EXPECT_EQ(ReadWholeRegularFile(dir.Write("profile", row.content), bytes, 8), row.result) << row.content;
        EXPECT_EQ(bytes, row.result == ERegularFileRead::Read ? row.content : "") << row.content;
    }
    std::string bytes;
    EXPECT_EQ(ReadWholeRegularFile(dir.Path() / "missing", bytes, 8), ERegularFileRead::NoFile);
}

// Sets or clears an environment variable for the life of the object.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) saved_ = old, had_ = true;
        if (value != nullptr)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedVariable() {
        if (had_)
            setenv(name_, saved_.c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    const char* name_;
    std::string saved_;
    bool had_ = false;
};

TEST(UserFolder, TheFirstApplicationDataFolderTheShellGivesHoldsIt) {
    TempDir dir;
    const std::string data = dir.Str() + "/data";
    const std::string home = dir.Str() + "/home";
    struct Case {
        const char* xdg;
        const char* home;
        int failing;
        fs::path expected;
    };
    const Case cases[] = {
        {data.c_str(), home.c_str(), 0, fs::path(data) / "Skerrow"},
        {nullptr, home.c_str(), 0, fs::path(home) / ".local" / "share" / "Skerrow"},
        {"", home.c_str(), 1, fs::path(home) / ".local" / "share" / "Skerrow"},
        // No home at all: the common folder, the same for every reader and writer.
        {nullptr, nullptr, 0, fs::temp_directory_path() / "Skerrow"},
        // No folder at all: beside the working folder, never at the root of the file system.
        {data.c_str(), home.c_str(), 1 | 2 | 4, fs::path("Skerrow")},
    };
    for (const Case& c : cases) {
        ScopedVariable xdg("XDG_DATA_HOME", c.xdg);
        ScopedVariable homeVariable("HOME", c.home);
        HeadlessFailUserFolders(c.failing);
        EXPECT_EQ(UserDataFolder(), c.expected) << c.expected;
    }
    HeadlessFailUserFolders(0);
}

}  // namespace
}  // namespace skerrow::test
