#pragma once

// The one script machine of the GUI suite, with the text and GUI classes registered once per process.

#include <gtest/gtest.h>

#include "gui/GuiScriptClasses.h"
#include "ossel/CPPExports.h"
#include "ossel/RegisterClasses.h"
#include "ossel/StringObject.h"
#include "ossel/Types.h"
#include "ossel/VirtualMachine.h"
#include "text/TextScriptClasses.h"

namespace guitest {

inline ossel::CVirtualMachine* Machine() {
    static ossel::CVirtualMachine* vm = new ossel::CVirtualMachine;
    return vm;
}

// String literals live in one global table for the life of the program; it is emptied at the end so that
// the leak check sees only real leaks.
class LiteralTableCleanup : public ::testing::Environment {
public:
    void TearDown() override { ossel::ClearStringLiteralTable(); }
};

inline void EnsureScriptClasses() {
    static const bool done = [] {
        Machine();
        if (!ossel::CTypes::Void) ossel::CreateBasicTypes();
        ProvideTextScriptClasses();
        ProvideGuiScriptClasses();
        ossel::RegisterScriptClasses();
        ::testing::AddGlobalTestEnvironment(new LiteralTableCleanup);
        return true;
    }();
    (void)done;
}

// The class header table the suite's scripts compile against; also the program's table, which the menu
// scripts compile against.
inline ossel::CPPExports* Exports() {
    EnsureScriptClasses();
    static ossel::CPPExports* exports = [] {
        if (!ossel::gClassHeaderTable) ossel::gClassHeaderTable = ossel::BuildClassHeaderTable();
        return ossel::gClassHeaderTable;
    }();
    return exports;
}

}  // namespace guitest
