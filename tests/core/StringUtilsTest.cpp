/*
 * These tests cover the string helpers. Case folding affects only ASCII A..Z, and bytes above 0x7F
 * are never changed and compare as unsigned. Also covered: case-insensitive equality, prefix tests
 * and ordering, formatting of int limits, splitting a path on either slash, detecting absolute
 * paths, and a case-sensitive suffix test.
 */
#include "core/StringUtils.h"

#include <gtest/gtest.h>

#include <climits>
#include <map>

namespace {

TEST(StringUtils, LowerCaseFoldsOnlyAsciiLetters) {
    // The characters around the letter ranges ('@' before A, '[' after Z, '`' before a) check that
    // the folding stops exactly at the letter boundaries.
    std::string s = "AZaz[\\]^_`@\xC4\xE4\x80\xFF Boat.DDS";
    StrToLower(s);
    EXPECT_EQ(s, "azaz[\\]^_`@\xC4\xE4\x80\xFF boat.dds");
    EXPECT_EQ(ToFileKey("Data\\Ships\\BOAT.dds"), "data/ships/boat.dds");
    EXPECT_EQ(ToSlashes("Data\\Ships\\BOAT.dds"), "Data/Ships/BOAT.dds");
    EXPECT_EQ(ToUpperCopy("azAZ{`@\xE4\xC4 boat"), "AZAZ{`@\xE4\xC4 BOAT");
    EXPECT_TRUE(EqualsNoCase("Boat.DDS", "bOAT.dds"));
    EXPECT_FALSE(EqualsNoCase("\xE4", "\xC4"));  // only A..Z fold
    EXPECT_FALSE(EqualsNoCase("boat", "boats"));
    EXPECT_TRUE(StartsWithNoCase("LOGO_small", "logo"));
    EXPECT_FALSE(StartsWithNoCase("log", "logo"));  // shorter than the prefix
    // The char16_t overload likewise leaves non-ASCII letters alone.
    EXPECT_EQ(AsciiToLower(u'\u00C4'), u'\u00C4');
}

TEST(StringUtils, CaseInsensitiveOrdering) {
    EXPECT_TRUE(StringLessNoCase("Abc", "abd"));
    EXPECT_FALSE(StringLessNoCase("abd", "Abc"));
    // Strings equal under folding are not less in either direction, which a map comparator needs.
    EXPECT_FALSE(StringLessNoCase("ABC", "abc"));
    EXPECT_FALSE(StringLessNoCase("abc", "ABC"));
    // A shorter string that is a folded prefix of the other sorts first.
    EXPECT_TRUE(StringLessNoCase("ab", "ABC"));
    EXPECT_EQ(StrICmp("ABC", "abc"), 0);
    // '_' (0x5F) sorts after letters folded to lower case only when compared folded: 'a'=0x61 > '_'.
    EXPECT_LT(StrICmp("A_", "aa"), 0);
    // Bytes above 0x7F compare unsigned and unfolded.
    EXPECT_GT(StrICmp("\xE4", "z"), 0);

    std::map<std::string, int, CStringLessNoCase> m;
    m["Boat"] = 1;
    m["BOAT"] = 2;
    // Keys that differ only in case share one entry, and the second assignment overwrote its
    // value.
    EXPECT_EQ(m.size(), 1u);
    EXPECT_EQ(m["boat"], 2);
}

TEST(StringUtils, IntToString) {
    EXPECT_EQ(IntToString(0), "0");
    EXPECT_EQ(IntToString(-17), "-17");
    EXPECT_EQ(IntToString(INT_MAX), "2147483647");
    // INT_MIN is formatted in full, even though it has no positive int counterpart.
    EXPECT_EQ(IntToString(INT_MIN), "-2147483648");
}

TEST(StringUtils, SplitPath) {
    struct Case {
        const char* path;
        const char* directory;
        const char* name;
        const char* extension;
    };
    // The directory ends at the last slash or backslash and the extension starts at the last dot
    // after it. A dot in the directory, a trailing dot or a leading dot does not count as part of
    // the name, so ".hidden" has an empty name.
    const Case cases[] = {
        {"a\\b\\c.dds", "a\\b", "c", "dds"},
        {"c.tar.gz", "", "c.tar", "gz"},
        {"x.y\\readme", "x.y", "readme", ""},
        {"\\file", "", "file", ""},
        {"file.", "", "file", ""},
        {"a/b/c.tga", "a/b", "c", "tga"},
        {"mixed\\dir/boat.dds", "mixed\\dir", "boat", "dds"},
        {"dir\\", "dir", "", ""},
        {"", "", "", ""},
        {".hidden", "", "", "hidden"},
    };
    for (const Case& c : cases) {
        // Filling the outputs with junk shows that each one is overwritten, even with an empty
        // string.
        std::string d = "junk", n = "junk", e = "junk";
        SplitPath(c.path, d, n, e);
        EXPECT_EQ(d, c.directory) << c.path;
        EXPECT_EQ(n, c.name) << c.path;
        EXPECT_EQ(e, c.extension) << c.path;
    }
}

TEST(StringUtils, AbsolutePathsAndSuffixes) {
    struct Case {
        const char* path;
        bool absolute;
    };
    // A drive colon, a double backslash or a leading forward slash makes a path absolute, but a
    // single leading backslash does not.
    const Case cases[] = {
        {"", false},       {"c", false},      {"\\a", false},      {"a\\b", false},
        {"data/x", false}, {"c:", true},      {"c:\\games", true}, {"\\\\server\\share", true},
        {"/", true},       {"/home/x", true},
    };
    for (const Case& c : cases) EXPECT_EQ(IsAbsolutePath(c.path), c.absolute) << c.path;

    // The empty suffix always matches, and matching is case-sensitive.
    EXPECT_TRUE(EndsWith("anything", ""));
    EXPECT_TRUE(EndsWith("bigships/boat", "ships/boat"));
    EXPECT_FALSE(EndsWith("boat", "xboat"));
    EXPECT_FALSE(EndsWith("Boat", "boat"));
}

}  // namespace
