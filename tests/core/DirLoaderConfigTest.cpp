// A configuration file found by name through the file table, read with LoadFileIntoMemory and parsed:
// the road every text data file of the game takes.

#include "core/ConfigParser.h"
#include "core/DirLoader.h"
#include "core/Exceptions.h"
#include "writers/PackageWriter.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <sstream>
#include <string>

namespace {

// The mission section holds three children (player and two waves), the name holds a quoted string
// with escaped quotes plus a word, and the top-level music value is an unquoted word containing a
// dot.
const char* const kMission =
    "// mission set-up\n"
    "mission {\n"
    "\tname = \"Harbour \\\"Raid\\\"\" tutorial\n"
    "\tplayer {\n"
    "\t\tposition = 10 -20.5 0.25\n"
    "\t\thealth = 100\n"
    "\t}\n"
    "\t/* two waves */\n"
    "\twave {\n\t\tcount = 3\n\t}\n"
    "\twave {\n"
    "\t\tcount = 5\n"
    "\t\tships = corvette frigate \"patrol boat\"\n"
    "\t}\n"
    "}\n"
    "music = calm.wav\n";

using ConfigPtr = std::unique_ptr<CConfigSection, void (*)(CConfigSection*)>;

// Uses a function-pointer deleter so that parsed roots are released through DeleteConfigSection.
ConfigPtr ParseText(const std::string& text) { return ConfigPtr(ParseConfig(text), DeleteConfigSection); }

// Finds the file by name, loads it as text and parses it.
ConfigPtr LoadConfig(CDirLoader& loader, const std::string& name) {
    const CFileHandle fh = loader.FindFile(name);
    EXPECT_TRUE(fh.Valid()) << name;
    void* data = nullptr;
    const std::int32_t n = LoadFileIntoMemory(&loader, &data, true, 0x7FFFFFFF, 0, fh);
    EXPECT_GT(n, 0);
    // The loaded buffer is taken over at once, so it is freed even if ParseConfig throws.
    std::unique_ptr<std::uint8_t[]> owned(static_cast<std::uint8_t*>(data));
    // The EXPECT above has already recorded the failure; an empty pointer lets the caller's
    // ASSERT_TRUE stop the test.
    if (n <= 0) return ConfigPtr(nullptr, DeleteConfigSection);
    // The char-pointer overload of ParseConfig reads the buffer up to its first zero byte.
    return ConfigPtr(ParseConfig(reinterpret_cast<const char*>(owned.get())), DeleteConfigSection);
}

std::string Written(const CConfigSection& root) {
    std::ostringstream out;
    root.WriteRoot(out);
    return out.str();
}

// Compares two trees recursively and in order by names, value counts, value types and ToString
// text; an ASSERT failure here returns only from the current call.
void ExpectSameTree(const CConfigSection& a, const CConfigSection& b) {
    EXPECT_EQ(a.name, b.name);
    ASSERT_EQ(a.properties.size(), b.properties.size()) << a.name;
    for (std::size_t i = 0; i < a.properties.size(); ++i) {
        const CConfigProperty& pa = *a.properties[i];
        const CConfigProperty& pb = *b.properties[i];
        EXPECT_EQ(pa.name, pb.name);
        ASSERT_EQ(pa.GetValueCount(), pb.GetValueCount()) << pa.name;
        for (unsigned v = 0; v < pa.GetValueCount(); ++v) {
            EXPECT_EQ(pa.GetValue(v).GetType(), pb.GetValue(v).GetType()) << pa.name << " " << v;
            EXPECT_EQ(pa.GetValue(v).ToString(), pb.GetValue(v).ToString()) << pa.name << " " << v;
        }
    }
    ASSERT_EQ(a.children.size(), b.children.size()) << a.name;
    for (std::size_t i = 0; i < a.children.size(); ++i) ExpectSameTree(*a.children[i], *b.children[i]);
}

// Writes the mission under a mixed-case name, a broken copy and a package levels.all holding the
// mission as levelSetup\packed.cfg, then registers the temporary directory and
// "skerrowData\\scripts" with the loader.
class ConfigThroughLoader : public ::testing::Test {
protected:
    void SetUp() override {
        dir.Write("skerrowData/scripts/LevelSetup/Harbour.CFG", kMission);
        // The same file with the opening brace of "player" moved to its own line (line 5).
        std::string broken = kMission;
        broken.replace(broken.find("player {"), 8, "player\n\t{");
        dir.Write("skerrowData/scripts/broken/harbour.cfg", broken);
        ASSERT_TRUE(skerrow::writers::WritePackage(
            dir.Path() / "skerrowData/scripts/levels.all",
            {{"levelSetup\\packed.cfg", {kMission, kMission + std::strlen(kMission)}}}, true));
        loader.AddDirectory(dir.Str(), false);
        loader.AddDirectory("skerrowData\\scripts", true);
    }
    skerrow::test::TempDir dir;
    CDirLoader loader;
};

TEST_F(ConfigThroughLoader, ParsesAndWritesBackToTheSameTree) {
    // The lowercase name finds Harbour.CFG through the registered scripts directory.
    ConfigPtr root = LoadConfig(loader, "levelsetup\\harbour.cfg");
    ASSERT_TRUE(root);
    const CConfigSection* mission = root->FindSection("mission");
    ASSERT_NE(mission, nullptr);
    EXPECT_STREQ(mission->FindProperty("name")->GetValue(0).GetString(), "Harbour \"Raid\"");
    EXPECT_EQ(mission->FindSection("player")->FindProperty("position")->GetValue(1).ToFloat(), -20.5f);
    EXPECT_EQ(mission->children.size(), 3u);
    EXPECT_EQ(root->FindProperty("music")->GetValue(0).ToString(), "calm.wav");

    const std::string text = Written(*root);
    ConfigPtr again = ParseText(text);
    ASSERT_TRUE(again);
    ExpectSameTree(*root, *again);
    EXPECT_EQ(Written(*again), text);

    // The same text served from a scrambled package parses to the same tree.
    ASSERT_NE(loader.AddPackage("levels.all"), nullptr);
    // The packed copy becomes findable only after AddPackage, and it must parse to the same tree
    // as the plain file.
    ConfigPtr packed = LoadConfig(loader, "packed.cfg");
    ASSERT_TRUE(packed);
    ExpectSameTree(*root, *packed);
}

TEST_F(ConfigThroughLoader, MalformedCopyThrowsWithItsLine) {
    try {
        // LoadConfig's failed EXPECTs do not matter here; the parse error must be thrown out of
        // it.
        LoadConfig(loader, "broken\\harbour.cfg");
        FAIL() << "no error";
    } catch (const CConfigParseError& error) {
        EXPECT_EQ(error.message, "syntax error, unexpected T_ENDL, expecting '{' or '='");
        // The error comes with the line feed after "player" (line 4), so it carries the next line.
        EXPECT_EQ(error.line, 5);
    }
}

}  // namespace
