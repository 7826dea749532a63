#pragma once

// The script machine that suites of script classes share: one per test program, made with the basic types
// and the classes of the subsystems under test. Only suites that link ossel may include this header.

#include "ossel/RegisterClasses.h"
#include "ossel/Script.h"
#include "ossel/Types.h"
#include "ossel/VirtualMachine.h"

#include <initializer_list>
#include <memory>

namespace skerrow::test {

// Never deleted: scripts made by one test may still be collected while the next runs.
inline ossel::CVirtualMachine* SharedScriptMachine() {
    static ossel::CVirtualMachine* vm = new ossel::CVirtualMachine;
    return vm;
}

// Makes the shared machine and the basic types, runs the providers in order and registers the classes
// they provided. Registration happens once per program: the first call's providers are the ones run.
inline void RegisterScriptClassesOnce(std::initializer_list<void (*)()> providers) {
    static const bool done = [&] {
        SharedScriptMachine();
        if (!ossel::CTypes::Void) ossel::CreateBasicTypes();
        for (void (*provide)() : providers) provide();
        ossel::RegisterScriptClasses();
        return true;
    }();
    (void)done;
}

using ossel::ScriptPtr;

}  // namespace skerrow::test
