// Feeds arbitrary bytes to the mission configuration reader as the text of "fuzz.msn" in a game with a
// boat and a volume class, then writes the placed mission back over the file and reads that again: any
// text either throws the reader's parse error or places its objects, and what the writer makes of them
// always reads back. Every input ends with the mission torn down, so nothing survives into the next.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/LoadingTimes.h"
#include "core/Exceptions.h"
#include "game_fuzz_world.h"

namespace {

TGameFuzzWorld& World() {
    static TGameFuzzWorld& world = []() -> TGameFuzzWorld& {
        TGameFuzzWorld& made = GameFuzzWorld(
            "mission", {{"game.sc", "int unused = 0;\n"},
                        {"fuzz.sc", "void InitMission() {}\n"},
                        {"_boat.sc",
                         "int edCount = 0;\nbool edFlag = false;\nfloat edSpeed = 0.0;\nstring edLabel = \"\";\n"
                         "string GetCPPClassName() { return \"CActorSimple\"; }\n"
                         "string GetGameClassName() { return \"boat\"; }\n"},
                        {"fuzz.msn", ""}});
        made.game->RegisterClassScript(made.game->GetScript("_boat.sc"), "_boat.sc");
        return made;
    }();
    return world;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TGameFuzzWorld& world = World();
    // Each load logs its time: the list would grow by two entries per input, which libFuzzer's leak check
    // takes for a leak.
    ClearLoadingTimes();
    world.Write("fuzz.msn", std::string(reinterpret_cast<const char*>(data), size));
    if (const CFileHandle fh = world.loader.FindFile("fuzz.msn"); fh.Valid()) fh->size = -1;
    CGame& game = *world.game;
    try {
        if (game.LoadMissionConfig("fuzz.msn") != 1) std::abort();
    } catch (const CConfigParseError& error) {
        if (error.fileName != "fuzz.msn") std::abort();
        game.TearDownMission();
        return 0;
    }
    D3DXVECTOR2 offset(0.0f, 0.0f);
    if (game.SaveMissionConfig(offset, "fuzz.msn") != 1) std::abort();
    const std::size_t points = game.markers.navPoints.size();
    game.TearDownMission();
    try {
        if (game.LoadMissionConfig("fuzz.msn") != 1) std::abort();
    } catch (const CConfigParseError&) {
        std::abort();  // what the writer wrote must read back
    }
    // Names that differ only in dropped control characters may merge; nothing new may appear.
    if (game.markers.navPoints.size() > points) std::abort();
    game.TearDownMission();
    ossel::CollectGarbage(ossel::GetVirtualMachine());
    return 0;
}
