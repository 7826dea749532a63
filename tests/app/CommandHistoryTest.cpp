/*
 * Checks how CApp stores its command history in a file. ReadCommandHistory splits the file into
 * words at spaces, tabs and line breaks, and leaves out a word equal to the one just before it.
 * WriteCommandHistory keeps only the newest twenty entries, one per line and oldest first, and the
 * reader gets the same list back. Each case writes the file into a TempDir, reads it with a fresh
 * CApp and compares commandHistory. A missing file leaves the list empty, and a path into a folder
 * that does not exist makes the writer return -1.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/App.h"
#include "support/TempDir.h"

namespace skerrow::test {
namespace {

TEST(CommandHistory, WordsAreReadWithoutRepeatsOfTheWordBefore) {
    struct Case {
        const char* file;
        std::vector<std::string> history;
    };
    const std::string longWord(5000, 'x');
    const std::vector<Case> cases = {
        {"go\ngo\nstop\ngo\n", {"go", "stop", "go"}},
        {"  a b\tb\r\n\n c a", {"a", "b", "c", "a"}},
        {"", {}},
    };
    TempDir dir;
    for (const Case& c : cases) {
        dir.Write("readme/commandhistory.txt", c.file);
        CApp app;
        // This path is joined with a backslash and the one below with a forward slash, so the
        // reader must take either separator.
        app.ReadCommandHistory(dir.Str() + "\\readme\\commandhistory.txt");
        EXPECT_EQ(app.commandHistory, c.history) << c.file;
    }
    // A word longer than any line buffer stays whole.
    dir.Write("readme/commandhistory.txt", "short " + longWord + " end");
    CApp app;
    app.ReadCommandHistory(dir.Str() + "/readme/commandhistory.txt");
    EXPECT_EQ(app.commandHistory, (std::vector<std::string>{"short", longWord, "end"}));

    CApp none;
    none.ReadCommandHistory(dir.Str() + "/missing/commandhistory.txt");
    EXPECT_TRUE(none.commandHistory.empty());
}

TEST(CommandHistory, TheWriterKeepsTheLastTwentyOldestFirst) {
    TempDir dir;
    // Writing this empty file creates the readme folder; the writer does not create a missing
    // folder, as the last check shows.
    dir.Write("readme/keep.txt", "");
    CApp app;
    for (int i = 1; i <= 25; ++i) app.commandHistory.push_back("cmd" + std::to_string(i));
    const std::string path = dir.Str() + "\\readme\\commandhistory.txt";
    EXPECT_EQ(app.WriteCommandHistory(path), 0);
    std::string expected;
    // Twenty-five entries go in and twenty come out, so the file starts at 25 - 20 + 1 = 6.
    for (int i = 6; i <= 25; ++i) expected += "cmd" + std::to_string(i) + "\n";
    EXPECT_EQ(ReadFile(dir.Path() / "readme/commandhistory.txt"), expected);

    // Read back it is the same list.
    CApp reader;
    reader.ReadCommandHistory(path);
    EXPECT_EQ(reader.commandHistory.size(), 20u);
    EXPECT_EQ(reader.commandHistory.front(), "cmd6");

    CApp few;
    few.commandHistory = {"a", "b"};
    EXPECT_EQ(few.WriteCommandHistory(path), 0);
    EXPECT_EQ(ReadFile(dir.Path() / "readme/commandhistory.txt"), "a\nb\n");
    // A folder that does not exist cannot take the file: a failure, not a success.
    EXPECT_EQ(few.WriteCommandHistory(dir.Str() + "/nofolder/commandhistory.txt"), -1);
}

}  // namespace
}  // namespace skerrow::test
