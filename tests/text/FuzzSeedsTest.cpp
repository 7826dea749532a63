// The seed corpora of the text fuzz targets replay through their readers: every seed is read without an
// error unless its name says it is meant to be refused.

#include <gtest/gtest.h>

#include <string>

#include "support/SeedCorpus.h"
#include "text/TextDB.h"

namespace {

using skerrow::test::ReadSeedCorpus;
using skerrow::test::Seed;

int Errors(const Seed& seed, int (TextDB::*load)(int, const void*)) {
    TextDB db;
    int reported = 0;
    db.SetErrorReporter([&reported](const char*, int, int) { ++reported; });
    const int result = (db.*load)(static_cast<int>(seed.bytes.size()), seed.bytes.data());
    return result != 0 ? result : -reported;
}

TEST(FuzzSeeds, DialogueAndLegacyTextFilesByExtension) {
    for (const Seed& seed : ReadSeedCorpus("text_dialog")) {
        const bool legacy = seed.name.ends_with(".txt");
        ASSERT_TRUE(legacy || seed.name.ends_with(".dlg")) << seed.name;
        const int result = Errors(seed, legacy ? &TextDB::LoadTextFile : &TextDB::LoadDialogFile);
        EXPECT_EQ(result != 0, seed.meantToBeRefused) << seed.name << " gives " << result;
    }
}

TEST(FuzzSeeds, LocalisationXml) {
    for (const Seed& seed : ReadSeedCorpus("text_xml")) {
        TextDB db;
        int reported = 0;
        db.SetErrorReporter([&reported](const char*, int, int) { ++reported; });
        const int result = db.LoadXml(seed.bytes.data(), static_cast<int>(seed.bytes.size()));
        EXPECT_EQ(result != 0 || reported != 0, seed.meantToBeRefused) << seed.name << " gives " << result;
        if (!seed.meantToBeRefused) {
            EXPECT_FALSE(db.Texts().empty()) << seed.name;
        }
    }
}

}  // namespace
