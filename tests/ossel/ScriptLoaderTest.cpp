/*
 * Checks LoadScriptSource against a CDirLoader over a temporary directory: a missing name fails
 * and leaves the output string untouched, names match without regard to case (app.sc finds
 * App.SC), text stops at its first zero byte, and an empty file loads as empty text.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/TempDir.h"
#include "core/DirLoader.h"
#include "ossel/ScriptLoader.h"

namespace ossel::test {
namespace {

TEST(ScriptLoaderTest, LoadsThroughTheFileTable) {
    skerrow::test::TempDir dir;
    dir.Write("scripts/App.SC", "int main() { return 42; }\n");
    // The length 14 is given so the string keeps its embedded zero and the bytes after it; a bare
    // literal would end at the zero.
    dir.Write("scripts/cut.sc", std::string("int a;\0garbage", 14));
    dir.Write("scripts/empty.sc", "");
    CDirLoader loader;
    loader.AddDirectory(dir.Str(), false);
    loader.AddDirectory("scripts", true);

    std::string source = "untouched";
    EXPECT_FALSE(LoadScriptSource(loader, "missing.sc", source));
    EXPECT_EQ(source, "untouched");
    EXPECT_TRUE(LoadScriptSource(loader, "app.sc", source));
    EXPECT_EQ(source, "int main() { return 42; }\n");
    EXPECT_TRUE(LoadScriptSource(loader, std::string("cut.sc"), source));
    EXPECT_EQ(source, "int a;");
    EXPECT_TRUE(LoadScriptSource(loader, "empty.sc", source));
    EXPECT_EQ(source, "");
}

}  // namespace
}  // namespace ossel::test
