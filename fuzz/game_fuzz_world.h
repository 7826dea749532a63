#pragma once

// The game of the fuzz targets that read the game's own files: the script classes and prototypes
// registered once, a temporary data folder holding the given files, and a game over a directory loader of
// that folder. It lives until exit, when the game, the prototypes and the folder go, so that the leak
// check sees only what an input left behind.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

#include <unistd.h>

#include "actors/GameObjects.h"
#include "core/DirLoader.h"
#include "game/Game.h"
#include "game/GameScriptClasses.h"
#include "game/Prototypes.h"
#include "ossel/Collector.h"
#include "ossel/RegisterClasses.h"
#include "ossel/StringObject.h"
#include "ossel/Types.h"
#include "ossel/VirtualMachine.h"
#include "scene/EngInterface.h"

struct TGameFuzzWorld {
    std::filesystem::path folder;
    CDirLoader loader;
    std::unique_ptr<CGame> game;

    // `files` are (name, text) pairs; "game.sc" is the game script.
    TGameFuzzWorld(const std::string& tag, std::initializer_list<std::pair<const char*, const char*>> files) {
        static ossel::CVirtualMachine vm;
        ossel::CreateBasicTypes();
        ProvideGameObjectScriptClass();
        ProvideGameScriptClasses();
        ossel::RegisterScriptClasses();
        RegisterNativePrototypes();
        folder = std::filesystem::temp_directory_path() / ("skerrow-" + tag + "-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        for (const auto& [name, text] : files) Write(name, text);
        loader.AddDirectory(folder.string(), false);
        ei.dirLoader = &loader;
        game = std::make_unique<CGame>();
    }
    void Write(const std::string& name, const std::string& text) const {
        std::ofstream(folder / name, std::ios::binary) << text;
    }
};

inline TGameFuzzWorld*& GameFuzzWorldSlot() {
    static TGameFuzzWorld* world = nullptr;
    return world;
}

// The one world of the target, made at the first input.
inline TGameFuzzWorld& GameFuzzWorld(const std::string& tag,
                                     std::initializer_list<std::pair<const char*, const char*>> files) {
    TGameFuzzWorld*& world = GameFuzzWorldSlot();
    if (!world) {
        world = new TGameFuzzWorld(tag, files);
        std::atexit([] {
            TGameFuzzWorld* w = GameFuzzWorldSlot();
            w->game.reset();
            ei.dirLoader = nullptr;
            std::filesystem::remove_all(w->folder);
            DestroyClassRegistries();
            ClosePhysicsLibrary();
            ossel::CollectGarbage(ossel::GetVirtualMachine());
            ossel::ClearStringLiteralTable();
        });
    }
    return *world;
}
