#pragma once

// A fresh script machine with the application's script classes, as the program makes it, for fixtures whose
// scripts see `app`. The classes are provided once per process and registered on every machine.

#include "app/App.h"
#include "app/Multithreading.h"
#include "gui/GuiScriptClasses.h"
#include "input/InputScriptClasses.h"
#include "ossel/CPPExports.h"
#include "ossel/RegisterClasses.h"
#include "ossel/Types.h"
#include "sound/ZelmSoundEngine.h"
#include "text/TextScriptClasses.h"

namespace skerrow::test {

// Makes `app` the application and `holder` the machine's holder, then registers the script classes.
inline void StartAppScriptMachine(CApp& app, TVirtualMachineHolder& holder) {
    gApp = &app;
    CreateVirtualMachine(&holder);
    gVirtualMachineHolder = &holder;
    if (!ossel::CTypes::Void) ossel::CreateBasicTypes();
    if (!ossel::ScriptClassesRegistered()) {
        ProvideTextScriptClasses();
        ProvideSoundScriptClasses();
        ProvideInputScriptClasses();
        ProvideGuiScriptClasses();
        ProvideAppScriptClasses();
    }
    ossel::RegisterScriptClasses();
    if (!ossel::gClassHeaderTable) ossel::gClassHeaderTable = ossel::BuildClassHeaderTable();
}

// Ends what StartAppScriptMachine began; the fixture's scripts must be deleted first.
inline void StopAppScriptMachine() {
    DestroyVirtualMachine();
    gVirtualMachineHolder = nullptr;
    gApp = nullptr;
}

}  // namespace skerrow::test
