/*
 * Tests RunGameClassScriptGenerator, which reads a class table: a title line, a line of column
 * names, a line of column kinds, then one row per object. For each row it rewrites the generated
 * head of the script the CDirLoader finds under the row's script name, or writes a new script into
 * the output folder when none exists. It returns 0 on success, 1 when the table cannot be opened,
 * 2 for a row with the wrong word count, 3 when a script cannot be created and 4 when an existing
 * script lacks the generator delimiter. The message goes to gGeneratorError and the parsed rows to
 * gClassTableRows.
 */
#include "ossel/ClassScriptGenerator.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/DirLoader.h"
#include "support/TempDir.h"

namespace {

using namespace ossel;
using skerrow::test::ReadFile;
using skerrow::test::TempDir;

// The kinds decide how a row value is written into Init. health is num and gives this.health =
// 100;, weapon is string_func and gives this.weapon("cannon");, and SetTeam is num_func and gives
// this.SetTeam(2);. The script, class and native columns name the file and fill GetGameClassName
// and GetCPPClassName.
constexpr const char kHead[] =
    "Game classes\n"
    "script class native health weapon SetTeam\n"
    "string string string num string_func num_func\n";

// An existing script with an outdated head. The class-name functions at its top and the Init lines
// before the delimiter are replaced, while the comment, the global and everything from the
// delimiter on are kept.
constexpr const char kEnemyScript[] =
    "// enemy ship\n"
    "string GetCPPClassName()  {return \"Old\";}\n"
    "string GetSoundClassName() {return \"snd\";}\n"
    "int counter;\n"
    "void Init()\n"
    "{\n"
    "\tthis.old = 1;\n"
    "\t// == End of Generated Part == //\n"
    "\tcounter = 0;\n"
    "}\n"
    "\n"
    "void Tick()\n"
    "{\n"
    "}\n";

class ClassScriptGeneratorTest : public testing::Test {
protected:
    // broken.sc has an Init but no delimiter; the empty newScripts folder is where new scripts are
    // written.
    void SetUp() override {
        dir.Write("data/scripts/Enemy.sc", kEnemyScript);
        dir.Write("data/scripts/broken.sc", "void Init()\n{\n}\n");
        std::filesystem::create_directories(dir.Path() / "newScripts");
        loader.AddDirectory(dir.Str(), false);
        loader.AddDirectory("data", true);
    }

    // Each run rewrites table.txt, so a test can call Run more than once with different rows.
    int Run(const std::string& objects) { return RunGameClassScriptGenerator(WriteTable(objects), loader, Output()); }
    // The class table: the header, then the given object rows.
    std::string WriteTable(const std::string& objects) {
        return dir.Write("table.txt", std::string(kHead) + objects).string();
    }
    std::string Output() const { return (dir.Path() / "newScripts").string(); }
    std::string TablePath() const { return (dir.Path() / "table.txt").string(); }

    TempDir dir;
    CDirLoader loader;
};

TEST_F(ClassScriptGeneratorTest, RegeneratesTheHeadOfAnExistingScriptIdempotently) {
    ASSERT_EQ(Run("enemy CEnemyShip CActorSimple 100 cannon 2\n"), 0) << gGeneratorError;
    const std::string expected =
        "string GetCPPClassName()  {return \"CActorSimple\";}\n"
        "string GetGameClassName() {return \"CEnemyShip\";}\n"
        "// enemy ship\n"
        "int counter;\n"
        "void Init()\n"
        "{\n"
        "\tthis.health = 100;\n"
        "\tthis.weapon(\"cannon\");\n"
        "\tthis.SetTeam(2);\n"
        "\n"
        "\t// == End of Generated Part == //\n"
        "\tcounter = 0;\n"
        "}\n"
        "\n"
        "void Tick()\n"
        "{\n"
        "}\n";
    const std::filesystem::path script = dir.Path() / "data/scripts/Enemy.sc";
    EXPECT_EQ(ReadFile(script), expected);
    ASSERT_EQ(Run("enemy CEnemyShip CActorSimple 100 cannon 2\n"), 0) << gGeneratorError;
    EXPECT_EQ(ReadFile(script), expected);
    // gClassTableRows is refilled on each run, so the second run leaves one row, not two.
    EXPECT_EQ(gClassTableRows.size(), 1u);  // a second run reads its own table only
}

TEST_F(ClassScriptGeneratorTest, WritesANewScriptForAClassWithoutOne) {
    // A - leaves a column without a value, so only weapon is written into Init.
    ASSERT_EQ(Run("frigate CFrigate CActorSimple - torpedo -\n"), 0) << gGeneratorError;
    EXPECT_EQ(ReadFile(dir.Path() / "newScripts/frigate.sc"),
              "string GetCPPClassName()  {return \"CActorSimple\";}\n"
              "string GetGameClassName() {return \"CFrigate\";}\n"
              "bool Placeable() {return true;}\n"
              "\n"
              " this;\n"
              "\n"
              "void Init()\n"
              "{\n"
              "\tthis.weapon(\"torpedo\");\n"
              "\t// == End of Generated Part == // \n"
              "}\n");
    // BuildInitBody gives only the generated statements, without the delimiter.
    EXPECT_EQ(BuildInitBody(gClassTableRows[0]), "\tthis.weapon(\"torpedo\");\n");
}

TEST_F(ClassScriptGeneratorTest, RefusesCorruptTablesWithTheirMessages) {
    struct Row {
        const char* what;
        const char* objects;
        const char* message;  // followed by the table's path
    };
    const Row rows[] = {
        {"one word fewer", "enemy CEnemyShip CActorSimple 100 cannon 2\nfrigate CFrigate CActorSimple - torpedo\n",
         "Wrong column count at object CFrigate. Table is probably corrupted. File: "},
        {"one word more", "frigate CFrigate CActorSimple - torpedo 1 extra\n",
         "Wrong column count at object CFrigate. Table is probably corrupted. File: "},
        {"a single word", "enemy CEnemyShip CActorSimple 100 cannon 2\nfrigate\n",
         "Wrong column count at line 2. Table is probably corrupted. File: "},
        {"an empty line", "enemy CEnemyShip CActorSimple 100 cannon 2\n\nfrigate CFrigate CActorSimple - torpedo -\n",
         "Wrong column count at line 2. Table is probably corrupted. File: "},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(Run(row.objects), 2);
        EXPECT_EQ(gGeneratorError, row.message + TablePath());
        // The whole table is checked before any script is written, so a bad row also leaves the
        // valid enemy row's script untouched, as checked after the loop.
        EXPECT_FALSE(std::filesystem::exists(dir.Path() / "newScripts/frigate.sc"));
    }
    EXPECT_EQ(ReadFile(dir.Path() / "data/scripts/Enemy.sc"), kEnemyScript);

    const std::string missing = (dir.Path() / "missing.txt").string();
    EXPECT_EQ(RunGameClassScriptGenerator(missing, loader, Output()), 1);
    EXPECT_EQ(gGeneratorError, "Cannot open file: " + missing);
}

TEST_F(ClassScriptGeneratorTest, KindWordsBeyondTheColumnsAreIgnored) {
    // Only three columns are named but five kinds are given; the extra kinds are dropped, and a
    // three-word row counts as complete.
    const std::string table = dir.Write("table.txt",
                                        "title\nscript class native\nstring string string num num_func\n"
                                        "frigate CFrigate CActorSimple\n")
                                  .string();
    EXPECT_EQ(RunGameClassScriptGenerator(table, loader, Output()), 0) << gGeneratorError;
    EXPECT_TRUE(std::filesystem::exists(dir.Path() / "newScripts/frigate.sc"));
}

TEST_F(ClassScriptGeneratorTest, FailuresLeaveScriptsAsTheyWere) {
    EXPECT_EQ(Run("broken CBroken CActor - - -\n"), 4);
    EXPECT_EQ(gGeneratorError, "Generator delimiter ( // == End of Generated Part == // ) not found in file " +
                                   (dir.Path() / "data/scripts/broken.sc").string());
    // A missing delimiter stops the run with the file left as it was.
    EXPECT_EQ(ReadFile(dir.Path() / "data/scripts/broken.sc"), "void Init()\n{\n}\n");

    const std::string table = WriteTable("frigate CFrigate CActor - - -\n");
    const std::string nowhere = (dir.Path() / "no/such/folder").string();
    // An output folder that does not exist yields 3, with the full path of the file that could not
    // be made.
    EXPECT_EQ(RunGameClassScriptGenerator(table, loader, nowhere), 3);
    EXPECT_EQ(gGeneratorError, "Cannot create file " + nowhere + "/frigate.sc");
}

TEST_F(ClassScriptGeneratorTest, ScriptNamesCannotLeaveTheOutputFolder) {
    // Each name holds a separator, is a parent reference or is absolute. All are refused with 3
    // before any file is created, whether inside the output folder or above it.
    const char* names[] = {"../escaped", "sub/escaped", "sub\\escaped", "..", "/tmp/escaped"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Run(std::string(name) + " CEscaped CActor - - -\n"), 3);
        EXPECT_EQ(gGeneratorError,
                  "Cannot create file " + std::string(name) + ".sc (a script name must be a bare file name)");
    }
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "escaped.sc"));
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path() / "newScripts"));
}

}  // namespace
