// The seed corpora of the core fuzz targets replay through their readers: every seed is read whole unless its
// name says it is meant to be refused.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "core/ConfigParser.h"
#include "core/DirLoader.h"
#include "core/Exceptions.h"
#include "core/Package.h"
#include "support/SeedCorpus.h"

namespace {

using skerrow::test::ReadSeedCorpus;
using skerrow::test::Seed;

// A seed either parses to a root section or throws CConfigParseError; a refused seed may do either
// of throwing or returning no section.
TEST(FuzzSeeds, ConfigurationTexts) {
    for (const Seed& seed : ReadSeedCorpus("config_reader")) {
        bool parsed = false;
        try {
            CConfigSection* root = ParseConfig(seed.bytes);
            parsed = root != nullptr;
            // The parsed tree is released before the next seed.
            DeleteConfigSection(root);
        } catch (const CConfigParseError& error) {
            EXPECT_TRUE(seed.meantToBeRefused) << seed.name << ": " << error.FormatMessage();
            continue;
        }
        EXPECT_EQ(parsed, !seed.meantToBeRefused) << seed.name;
    }
}

// Each seed is copied into an owned buffer that ParsePackageImage takes.
TEST(FuzzSeeds, PackageImages) {
    for (const Seed& seed : ReadSeedCorpus("package_reader")) {
        auto image = std::make_unique<std::uint8_t[]>(seed.bytes.size());
        std::memcpy(image.get(), seed.bytes.data(), seed.bytes.size());
        CPackage* package =
            ParsePackageImage(std::move(image), static_cast<std::int32_t>(seed.bytes.size()), seed.name);
        EXPECT_EQ(package != nullptr, !seed.meantToBeRefused) << seed.name;
        if (package != nullptr) {
            CDirLoader loader;
            // An accepted package is added to a loader and removed again, so the entry
            // registration runs on seed data too.
            loader.AddLoadedPackage(package);
            loader.RemovePackage(package);
        }
    }
}

}  // namespace
