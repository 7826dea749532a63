/*
 * Tests the island index parser and the island group reader. WriteIslandIndex builds index bytes
 * from a header size and entries, and ParseIslandIndex reads them back against a package size,
 * dropping entries that lie outside it and refusing a cut or inconsistent file. ReadIslandGroup
 * reads a parsed config tree into a snap flag and a list of placements, reporting odd sections and
 * properties to the log but still reading them. The seed corpora then check that each stored input
 * is accepted or refused as its flag says.
 */
#include "app/ObjectMeshes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/ConfigParser.h"
#include "core/ConfigTree.h"
#include "core/LogFile.h"
#include "scene/GroupedMeshNode.h"
#include "support/SeedCorpus.h"
#include "writers/AppFileWriters.h"

namespace skerrow::test {
namespace {

using writers::IslandIndexEntry;
using writers::WriteIslandIndex;

// Hands the vector to the parser as pointer and length; packageSize is the byte count every entry
// must fit inside.
bool Parse(const std::vector<std::uint8_t>& bytes, std::int64_t packageSize, TIslandIndexFile& out) {
    return ParseIslandIndex(bytes.data(), bytes.size(), packageSize, out);
}

TEST(IslandIndex, EntriesKeepFileOrderAndMustLieInsideThePackage) {
    CLogCapture log;
    TIslandIndexFile index;
    // Only two of the six entries survive: header_root at 60 starts inside the 100-byte header,
    // past_root ends at 300 beyond the 250-byte package, empty_root has no bytes, and wrap_root
    // lies far past the end with an offset plus size beyond the int32 range.
    ASSERT_TRUE(Parse(WriteIslandIndex(100, {{"island_b_root", 100, 50},
                                             {"island_a_root", 150, 70},
                                             {"island_header_root", 60, 10},  // inside the header
                                             {"island_past_root", 200, 100},  // past the end
                                             {"island_empty_root", 200, 0},   // no bytes
                                             {"island_wrap_root", 0x7FFFFFF0, 0x7FFFFFF0}}),
                      250, index));
    EXPECT_EQ(index.headerBytes, 100);
    ASSERT_EQ(index.entries.size(), 2u);
    // island_b_root stays first although its name sorts after island_a_root: the entries come out
    // in file order.
    EXPECT_EQ(index.entries[0].name, "island_b_root");
    EXPECT_EQ(index.entries[1].offset, 150);
    EXPECT_EQ(index.entries[1].size, 70);
    // The report names the entry with its offset and size; only the past-the-end one is checked
    // here.
    EXPECT_NE(log.Joined().find("island_past_root at 200, 100 bytes, lies outside the package"), std::string::npos);
}

TEST(IslandIndex, ACutFileOrAHeaderBeyondThePackageRefusesTheIndex) {
    CLogCapture quiet;
    const auto good = WriteIslandIndex(100, {{"island_a_root", 100, 50}});
    TIslandIndexFile index;
    for (std::size_t cut = 0; cut < good.size(); ++cut) {
        // Every prefix shorter than the whole file, the empty one included, is refused and leaves
        // the entries empty, so a failed parse keeps no partial result.
        EXPECT_FALSE(Parse(std::vector<std::uint8_t>(good.begin(), good.begin() + cut), 1000, index)) << cut;
        EXPECT_TRUE(index.entries.empty());
    }
    struct Case {
        std::int32_t header, count;
        std::int64_t package;
    };
    // The third argument writes a count that differs from the entries given: a million entries
    // with one present, a negative count, a 2000-byte header in a 1000-byte package, and a zero
    // header are each refused.
    for (const Case& c : {Case{100, 1000000, 1000}, Case{100, -5, 1000}, Case{2000, 1, 1000}, Case{0, 1, 1000}}) {
        EXPECT_FALSE(Parse(WriteIslandIndex(c.header, {{"island_a_root", 100, 50}}, c.count), c.package, index))
            << c.header << " " << c.count;
    }
    // No entries and a header that fills the whole package is still a valid index.
    EXPECT_TRUE(Parse(WriteIslandIndex(100, {}), 100, index));
}

struct ParsedGroup {
    bool ok = false;
    TIslandGroup group;
};

ParsedGroup ReadGroup(const char* text) {
    // The deleter frees the parsed tree when the helper returns.
    std::unique_ptr<CConfigSection, void (*)(CConfigSection*)> root(ParseConfig(text), &DeleteConfigSection);
    ParsedGroup parsed;
    parsed.ok = ReadIslandGroup(*root, "test", parsed.group);
    return parsed;
}

TEST(IslandGroupFile, PlacementsTakeEveryValueKindAndIncompleteOnesStay) {
    CLogCapture log;
    // Property names match in any case, and a position may mix integers, decimals and a quoted
    // number.
    const ParsedGroup parsed = ReadGroup(
        "snap = 1\n"
        "island {\n modelName = \"objects_rock\"\n position = 1 2.5 \"-3.25\"\n rotation = 90\n scaleX = 2\n"
        " SCALEZ = 3\n}\n"
        "island {\n MODELNAME = \"objects_reef\"\n position = 1 1 2\n}\n"
        "other {\n modelname = \"objects_x\"\n position = 0 0 0\n rotation = 0\n colour = 5\n}\n");
    ASSERT_TRUE(parsed.ok);
    EXPECT_TRUE(parsed.group.snap);
    ASSERT_EQ(parsed.group.placements.size(), 3u);
    const TIslandPlacement& rock = parsed.group.placements[0];
    EXPECT_EQ(rock.modelName, "objects_rock");
    EXPECT_FLOAT_EQ(rock.position[1], 2.5f);
    EXPECT_FLOAT_EQ(rock.position[2], -3.25f);
    EXPECT_FLOAT_EQ(rock.rotation, 90.0f);
    EXPECT_FLOAT_EQ(rock.scale[0], 2.0f);
    // scaleY is not given, so it stays at 1.
    EXPECT_FLOAT_EQ(rock.scale[1], 1.0f);
    EXPECT_FLOAT_EQ(rock.scale[2], 3.0f);
    EXPECT_TRUE(rock.HasValidData());

    // No rotation: kept after a report, its rotation unset; the grouped mesh takes 0.
    const TIslandPlacement& reef = parsed.group.placements[1];
    EXPECT_FLOAT_EQ(reef.position[0], 1.0f);
    // FLT_MAX marks a rotation that was never read.
    EXPECT_EQ(reef.rotation, FLT_MAX);
    EXPECT_FALSE(reef.HasValidData());
    EXPECT_EQ(reef.ToGroupPlacement().rotation, 0.0f);
    EXPECT_NE(log.Joined().find("islandConfig.HasValidData()"), std::string::npos);
    // A section of another name is reported and read all the same; so is an unknown property.
    EXPECT_NE(log.Joined().find("sname==\"island\""), std::string::npos);
    EXPECT_NE(log.Joined().find("unknown property name: colour"), std::string::npos);
    EXPECT_TRUE(parsed.group.placements[2].HasValidData());
}

TEST(IslandGroupFile, WithoutSnapThereIsNoGroup) {
    CLogCapture log;
    EXPECT_FALSE(ReadGroup("island {\n modelname = \"a\"\n position = 0 0 0\n rotation = 0\n}\n").ok);
    EXPECT_NE(log.Joined().find("snapVal"), std::string::npos);
    // snap = 0 is read as false; only a missing snap refuses the group.
    EXPECT_FALSE(ReadGroup("snap = 0\n").group.snap);
}

TEST(AppFuzzSeeds, IslandIndexesAndGroups) {
    CLogCapture quiet;
    for (const Seed& seed : ReadSeedCorpus("island_index")) {
        const std::vector<std::uint8_t> bytes(seed.bytes.begin(), seed.bytes.end());
        TIslandIndexFile index;
        // Each index seed must be accepted exactly when it is not flagged as meant to be refused,
        // against a package of 1 << 20 bytes.
        EXPECT_EQ(ParseIslandIndex(bytes.data(), bytes.size(), 1 << 20, index), !seed.meantToBeRefused) << seed.name;
    }
    for (const Seed& seed : ReadSeedCorpus("island_group")) {
        bool read = false;
        // A group seed that makes the reader throw counts as refused.
        try {
            read = ReadGroup(seed.bytes.c_str()).ok;
        } catch (const std::exception&) {}
        EXPECT_EQ(read, !seed.meantToBeRefused) << seed.name;
    }
}

}  // namespace
}  // namespace skerrow::test
