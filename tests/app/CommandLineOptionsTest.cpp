// The start options taken from the stored command line: option words with and without a value, words
// that are no option, and what a value may hold.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "app/StartupSteps.h"
#include "core/LogFile.h"

namespace skerrow::test {
namespace {

using Options = std::map<std::string, std::string>;

TEST(CommandLineOptions, WordsBecomeNamesAndValues) {
    struct Case {
        const char* line;
        Options expected;
    };
    const Case cases[] = {
        {"", {}},
        {"   ", {}},
        {"-m mission01", {{"m", "mission01"}}},
        {"-m", {{"m", ""}}},
        {"-m -x 1", {{"m", ""}, {"x", "1"}}},
        {"  -m\tmission01  -window ", {{"m", "mission01"}, {"window", ""}}},
        // A later option of the same name wins.
        {"-m a -m b", {{"m", "b"}}},
        // Values are text: a path or a quote is handed over as it stands.
        {"-m ..\\..\\x.sc", {{"m", "..\\..\\x.sc"}}},
        {"-m \"a", {{"m", "\"a"}}},
        // Stray words are left out, and do not take an option's place.
        {"stray -m one two", {{"m", "one"}}},
        {"- -m", {{"m", ""}}},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseCommandLineOptions(c.line), c.expected) << "\"" << c.line << "\"";
}

TEST(CommandLineOptions, EachStrayWordIsReportedOnce) {
    CLogCapture log;
    EXPECT_EQ(ParseCommandLineOptions("one -m x two -"), (Options{{"m", "x"}}));
    const std::string text = log.Joined();
    // A report shows its text more than once; each word makes one report.
    for (const char* word : {"error: Ignored command-line word: one\n", "error: Ignored command-line word: two\n",
                             "error: Ignored command-line word: -\n"}) {
        const std::size_t at = text.find(word);
        ASSERT_NE(at, std::string::npos) << word << " in " << text;
        EXPECT_EQ(text.find(word, at + 1), std::string::npos) << word << " twice in " << text;
    }
    EXPECT_EQ(text.find("word: x"), std::string::npos) << text;
    EXPECT_EQ(text.find("word: -m"), std::string::npos) << text;
}

}  // namespace
}  // namespace skerrow::test
