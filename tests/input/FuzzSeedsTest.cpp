// The seed corpus of the layout-file fuzz target replays through the devices' readers: every seed is read to
// its end by the keyboard or the pad device unless its name says it is meant to be refused.

#include <gtest/gtest.h>

#include "InputTestSupport.h"
#include "core/ByteStream.h"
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

}  // namespace
