// Feeds arbitrary bytes to the level-setup reader as the text of "fuzz.lvl", loads it at once and
// blended, then writes the settings back and reads that again: any text either throws the reader's parse
// error naming the file or fills the settings, and what the writer makes of them always reads back.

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
        folder = std::filesystem::temp_directory_path() / ("skerrow-level-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        Write("game.sc", "int unused = 0;\n");
        Write("fuzz.lvl", "");
        loader.AddDirectory(folder.string(), false);
        ei.dirLoader = &loader;
        game = std::make_unique<CGame>();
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
