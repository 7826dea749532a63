/*
 * Runs every seed of the file-cache and profile-save corpora through their parsers and checks that
 * each seed is refused exactly when it is marked meantToBeRefused.
 */
#include <gtest/gtest.h>

#include <vector>

#include "app/App.h"
#include "app/FileCache.h"
#include "core/Exceptions.h"
#include "core/LogFile.h"
#include "support/SeedCorpus.h"

namespace skerrow::test {
namespace {

// Copies the seed's bytes into the vector the parser reads.
std::vector<std::uint8_t> Bytes(const Seed& seed) { return {seed.bytes.begin(), seed.bytes.end()}; }

TEST(AppFuzzSeeds, FileCaches) {
    CLogCapture quiet;
    for (const Seed& seed : ReadSeedCorpus("file_cache")) {
        const std::vector<std::uint8_t> bytes = Bytes(seed);
        std::vector<TFileCacheRecord> records;
        EXPECT_EQ(ParseFileCache(bytes.data(), bytes.size(), records), !seed.meantToBeRefused) << seed.name;
    }
}

TEST(AppFuzzSeeds, ProfileSaves) {
    CLogCapture quiet;
    for (const Seed& seed : ReadSeedCorpus("profile_save")) {
        CApp app;
        // A text with a zero byte is refused before it is parsed.
        bool refused = !app.StoreProfileFileBytes(0, seed.bytes);
        // A profile counts as refused when storing fails or loading throws CConfigParseError; a
        // stored profile must load with result 0.
        try {
            if (!refused) EXPECT_EQ(app.LoadProfileDataFromMemory(0), 0) << seed.name;
        } catch (const CConfigParseError&) {
            refused = true;
        }
        EXPECT_EQ(refused, seed.meantToBeRefused) << seed.name;
    }
}

}  // namespace
}  // namespace skerrow::test
