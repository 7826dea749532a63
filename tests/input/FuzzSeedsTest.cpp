// The seed corpora of the input fuzz targets replay through their readers: every layout-file seed is read
// to its end by the keyboard or the pad device, and every controls scheme applies, unless its name says it
// is meant to be refused.

#include <gtest/gtest.h>

#include "InputTestSupport.h"
#include "core/ByteStream.h"
#include "core/Exceptions.h"
#include "input/ControlScheme.h"
#include "input/GameInputKeyboard.h"
#include "input/GameInputXbox.h"
#include "input/LayoutFile.h"
#include "support/SeedCorpus.h"

namespace {

using skerrow::test::ReadSeedCorpus;
using skerrow::test::Seed;

template <class Device, class... Args>
bool ReadToTheEnd(const Seed& seed, skerrow::test::CTestInputHost& host, Args... args) {
    Device device(host, args...);
    device.AdoptDefaults();
    CByteReader reader(reinterpret_cast<const std::uint8_t*>(seed.bytes.data()), seed.bytes.size());
    device.ReadLayout(reader);
    return reader.Ok() && reader.AtEnd();
}

TEST(FuzzSeeds, LayoutFiles) {
    skerrow::test::CTestInputHost host;
    for (const Seed& seed : ReadSeedCorpus("layout_file")) {
        const bool read = ReadToTheEnd<CGameInput_Keyboard>(seed, host) || ReadToTheEnd<CGameInput_Xbox>(seed, host, 1);
        EXPECT_EQ(read, !seed.meantToBeRefused) << seed.name;
    }
}

// The first byte picks the player, as the fuzz target reads it; the rest is the scheme.
TEST(FuzzSeeds, ControlSchemes) {
    for (const Seed& seed : ReadSeedCorpus("control_scheme")) {
        skerrow::test::CTestInputHost host;
        bool applied = false;
        if (!seed.bytes.empty()) {
            const int player = static_cast<signed char>(seed.bytes[0]) % 6;
            try {
                applied = ApplyControlScheme(host, seed.bytes.substr(1).c_str(), "seed.cntrl", player);
            } catch (const CConfigParseError&) {}
        }
        EXPECT_EQ(applied, !seed.meantToBeRefused) << seed.name;
    }
}

}  // namespace
