// The program executable run on the harbour mission with one of its data files broken, as a player who
// edited one would: a syntax error ends the run in the exception box naming the file and the line, with
// the full shutdown and a failing status.

#include <filesystem>
#include <string>

#include "ProgramRunFixture.h"

namespace skerrow::test {
namespace {

namespace fs = std::filesystem;

class DataFileErrorTest : public ProgramRunFixture {
protected:
    DataFileErrorTest() : ProgramRunFixture("data-file-run", "10") {}
};

TEST_F(DataFileErrorTest, ASyntaxErrorNamesTheFileAndTheLineAndTheRunEndsThroughTheShutdown) {
    struct Case {
        const char* file;
        const char* text;
        const char* named;  // the file as the message names it
        const char* line;
    };
    const Case cases[] = {
        {"harbour.msn", "navpoint {\n\tname = \"a\"\n\tx = 1\n", "harbour.msn)",
         "(line: 4) syntax error, unexpected $end"},
        {"harbour.lvl", "mission {\n\tlightColor = 1 1 1\n}\n}\n", "harbour.lvl)",
         "(line: 4) syntax error, unexpected '}'"},
        {"harbour.ai", "graphNodesSize = 1\nnode {\n\tcounter = = 0\n}\n", "harbour.ai)",
         "(line: 3) syntax error, unexpected '='"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ClearUpdates();
        WriteUpdate(c.file, c.text);
        const TRun run = Run();
        ASSERT_TRUE(WIFEXITED(run.status)) << "status " << run.status << "\n" << run.output;
        EXPECT_NE(WEXITSTATUS(run.status), 0);
        const std::size_t box = run.output.find("[Catched exception!] Config parse error (");
        ASSERT_NE(box, std::string::npos) << run.output;
        const std::string shown = run.output.substr(box, 200);
        EXPECT_NE(shown.find(c.named), std::string::npos) << shown;
        EXPECT_NE(shown.find(c.line), std::string::npos) << shown;
        EXPECT_NE(run.output.find("\nGAME SHUT-DOWN\n"), std::string::npos) << run.output;
        ExpectNoSanitizerReport(run.output);
    }
}

}  // namespace
}  // namespace skerrow::test
