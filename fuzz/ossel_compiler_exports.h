#pragma once

// The class table the script-compiler fuzz target compiles against, shared with the test that replays its
// seeds: two compile-time classes, so that member access, calls and conversions between classes are
// reachable. Linking finds no bindings for them, which is an ordinary link error.

#include "ossel/CPPExports.h"
#include "ossel/Script.h"
#include "ossel/Types.h"

namespace ossel_fuzz {

inline ossel::CPPExports& Exports() {
    static ossel::CPPExports* exports = [] {
        using namespace ossel;
        CreateBasicTypes();
        CType* base = RegisterType(new CTypeObject("CFuzzBase"));
        CType* obj = RegisterType(new CTypeObject("CFuzzObj"));
        auto* table = new CPPExports();
        table->AddClass("string", new CClassHeader());
        auto* baseHeader = new CClassHeader();
        baseHeader->AddProperty(CTypes::Integer, "value");
        baseHeader->AddMethod(base, "Self");
        table->AddClass("CFuzzBase", baseHeader);
        auto* objHeader = new CClassHeader();
        objHeader->AddProperty(CTypes::Float, "f");
        objHeader->AddProperty(obj, "next");
        CScriptFunction* add = objHeader->AddMethod(CTypes::Integer, "Add");
        add->params.push_back({CTypes::Integer, ""});
        add->params.push_back({CTypes::Float, ""});
        objHeader->AddMethod(CTypes::Void, "Log")->hasEllipsis = 1;
        table->AddClass("CFuzzObj", objHeader);
        table->AddDerivation(2, 1);
        return table;
    }();
    return *exports;
}

}  // namespace ossel_fuzz
