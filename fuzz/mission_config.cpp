// Feeds arbitrary bytes to the mission configuration reader as the text of "fuzz.msn" in a game with a
// boat and a volume class, then writes the placed mission back over the file and reads that again: any
// text either throws the reader's parse error or places its objects, and what the writer makes of them
// always reads back. Every input ends with the mission torn down, so nothing survives into the next.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <unistd.h>

#include "actors/GameObjects.h"
#include "core/DirLoader.h"
#include "core/Exceptions.h"
#include "game/Game.h"
#include "game/GameScriptClasses.h"
#include "game/Prototypes.h"
#include "ossel/Collector.h"
#include "ossel/RegisterClasses.h"
#include "ossel/StringObject.h"
#include "ossel/Types.h"
#include "ossel/VirtualMachine.h"
#include "scene/EngInterface.h"

namespace {

struct TFuzzWorld {
    std::filesystem::path folder;
    CDirLoader loader;
    std::unique_ptr<CGame> game;

    TFuzzWorld() {
        static ossel::CVirtualMachine vm;
        ossel::CreateBasicTypes();
        ProvideGameObjectScriptClass();
        ProvideGameScriptClasses();
        ossel::RegisterScriptClasses();
        RegisterNativePrototypes();
        folder = std::filesystem::temp_directory_path() / ("skerrow-mission-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        Write("game.sc", "int unused = 0;\n");
        Write("fuzz.sc", "void InitMission() {}\n");
        Write("_boat.sc",
              "int edCount = 0;\nbool edFlag = false;\nfloat edSpeed = 0.0;\nstring edLabel = \"\";\n"
              "string GetCPPClassName() { return \"CActorSimple\"; }\n"
              "string GetGameClassName() { return \"boat\"; }\n");
        Write("fuzz.msn", "");
        loader.AddDirectory(folder.string(), false);
        ei.dirLoader = &loader;
        game = std::make_unique<CGame>();
        game->RegisterClassScript(game->GetScript("_boat.sc"), "_boat.sc");
    }
    void Write(const std::string& name, const std::string& text) const {
        std::ofstream(folder / name, std::ios::binary) << text;
    }
};

TFuzzWorld* gWorld = nullptr;

// The game and the prototypes go at exit, so that the leak check sees only what an input left behind.
void EndWorld() {
    gWorld->game.reset();
    ei.dirLoader = nullptr;
    std::filesystem::remove_all(gWorld->folder);
    DestroyClassRegistries();
    ClosePhysicsLibrary();
    ossel::CollectGarbage(ossel::GetVirtualMachine());
    ossel::ClearStringLiteralTable();
}

TFuzzWorld& World() {
    if (!gWorld) {
        gWorld = new TFuzzWorld();
        std::atexit(EndWorld);
    }
    return *gWorld;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TFuzzWorld& world = World();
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
