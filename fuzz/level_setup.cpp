// Feeds arbitrary bytes to the level-setup reader as the text of "fuzz.lvl", loads it at once and
// blended, then writes the settings back and reads that again: any text either throws the reader's parse
// error naming the file or fills the settings, and what the writer makes of them always reads back.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/Exceptions.h"
#include "game_fuzz_world.h"

namespace {

TGameFuzzWorld& World() { return GameFuzzWorld("level", {{"game.sc", "int unused = 0;\n"}, {"fuzz.lvl", ""}}); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TGameFuzzWorld& world = World();
    world.Write("fuzz.lvl", std::string(reinterpret_cast<const char*>(data), size));
    if (const CFileHandle fh = world.loader.FindFile("fuzz.lvl"); fh.Valid()) fh->size = -1;
    CGame& game = *world.game;
    try {
        game.LoadLevelSetup("fuzz.lvl", 0.0f);
        game.LoadLevelSetup("fuzz.lvl", 2.0f);
    } catch (const CConfigParseError& error) {
        if (error.fileName != "fuzz.lvl") std::abort();
        return 0;
    }
    if (game.levelSetupName != "fuzz.lvl") std::abort();
    // Half the blend and past its end: whatever the file held, the tick only moves numbers.
    game.time = 1.0f;
    game.Tick(1.0f);
    game.time = 3.0f;
    game.Tick(1.0f);
    game.time = 0.0f;
    if (game.SaveLevelSetup("written.lvl") != 1) std::abort();
    TSceneSettings back;
    try {
        if (game.ReadLevelSetup("written.lvl", back) != 1) std::abort();
    } catch (const CConfigParseError&) {
        std::abort();  // what the writer wrote must read back
    }
    return 0;
}
