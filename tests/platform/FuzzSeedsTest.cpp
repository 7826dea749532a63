// The seed corpora of the platform fuzz targets replay through their readers: every seed is read whole unless
// its name says it is meant to be refused.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/d3d/D3DX9Shader.h"
#include "platform/input/InputReplay.h"
#include "platform/sound/XactBankFormats.h"
#include "support/SeedCorpus.h"

namespace {

using skerrow::test::ReadSeedCorpus;
using skerrow::test::Seed;

// Bank files by extension: global settings, wave banks and sound banks.
TEST(FuzzSeeds, SoundBanks) {
    // Each seed goes to the reader for its extension. Any name not ending in .xgs or .xwb must end
    // in .xsb, or the ASSERT ends the test.
    for (const Seed& seed : ReadSeedCorpus("sound_banks")) {
        const auto* data = reinterpret_cast<const std::uint8_t*>(seed.bytes.data());
        std::string error;
        bool read = false;
        if (seed.name.ends_with(".xgs")) {
            xact_standin::TGlobalSettings settings;
            read = xact_standin::ReadGlobalSettings(data, seed.bytes.size(), settings, error);
        } else if (seed.name.ends_with(".xwb")) {
            xact_standin::TWaveBankDefinition bank;
            read = xact_standin::ReadWaveBank(data, seed.bytes.size(), bank, error);
        } else {
            ASSERT_TRUE(seed.name.ends_with(".xsb")) << seed.name;
            xact_standin::TSoundBankDefinition bank;
            read = xact_standin::ReadSoundBank(data, seed.bytes.size(), bank, error);
        }
        // A seed passes when the reader's result matches its meantToBeRefused flag; on a mismatch
        // the reader's error text is printed.
        EXPECT_EQ(read, !seed.meantToBeRefused) << seed.name << ": " << error;
    }
}

// The same include handler as the fuzz target: "self" includes itself, anything else gives a register suffix.
struct SeedInclude : ID3DXInclude {
    // Returns string literals, so Close has nothing to free. An include of "self" yields text that
    // includes "self" again; any other name yields a register suffix.
    HRESULT Open(D3DXINCLUDE_TYPE, const char* name, const void*, const void** data, UINT* bytes) override {
        const char* text = std::strcmp(name, "self") == 0 ? "#include \"self\"\n" : ": register(s3);";
        *data = text;
        *bytes = static_cast<UINT>(std::strlen(text));
        return S_OK;
    }
    HRESULT Close(const void*) override { return S_OK; }
};

TEST(FuzzSeeds, ShaderSources) {
    SeedInclude include;
    // The macro list ends with a null pair, which D3DX uses to find the end of the array.
    const D3DXMACRO defines[] = {{"SHADOWMAP_SIZE", "1024"}, {"MD_MAP_DIFFUSE", "1"}, {nullptr, nullptr}};
    for (const Seed& seed : ReadSeedCorpus("shader_compiler")) {
        ID3DXBuffer* code = nullptr;
        ID3DXBuffer* errors = nullptr;
        ID3DXConstantTable* table = nullptr;
        // Each seed is compiled as a vs_3_0 shader with entry point vsMain. Success must match the
        // seed's flag, and the compiler's error buffer is printed as text on a mismatch.
        const HRESULT hr = D3DXCompileShader(seed.bytes.data(), static_cast<UINT>(seed.bytes.size()), defines, &include,
                                             "vsMain", "vs_3_0", 0, &code, &errors, &table);
        EXPECT_EQ(SUCCEEDED(hr), !seed.meantToBeRefused)
            << seed.name << ": "
            << (errors ? std::string(static_cast<const char*>(errors->GetBufferPointer()), errors->GetBufferSize())
                       : std::string());
        // Any of the three out buffers may be left null, so each one is released only if it was
        // set.
        if (table) table->Release();
        if (code) code->Release();
        if (errors) errors->Release();
    }
}

TEST(FuzzSeeds, InputReplays) {
    // The seed's name is passed to the parser along with its bytes; its result must match the
    // seed's flag like the other readers.
    for (const Seed& seed : ReadSeedCorpus("input_replay")) {
        std::vector<TReplayEvent> events;
        std::string error;
        EXPECT_EQ(ParseInputReplay(seed.bytes, seed.name, events, error), !seed.meantToBeRefused)
            << seed.name << ": " << error;
    }
}

}  // namespace
