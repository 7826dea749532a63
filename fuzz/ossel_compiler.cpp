// Feeds arbitrary text to the Ossel compiler: scanning, parsing, type checks, code generation and
// linking must end in a compiled script or a script exception, never a crash, leak or hang. The code
// of a compiled script is then listed as the interpreter would run it, which walks it and builds its
// executable map with the superinstructions.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string_view>

#include "ossel/CPPExports.h"
#include "ossel/Compiler.h"
#include "ossel/Disassembler.h"
#include "ossel/Script.h"
#include "ossel/StringObject.h"
#include "ossel/Types.h"

namespace {

// A class table of two compile-time classes so that member access, calls and conversions between
// classes are reachable. Linking finds no bindings for them, which is an ordinary link error.
ossel::CPPExports& Exports() {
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ossel::CPPExports& exports = Exports();
    std::string_view source(reinterpret_cast<const char*>(data), size);
    try {
        ossel::CScript* script = ossel::CompileScript("fuzz.sc", source, nullptr, nullptr, &exports);
        try {
            ossel::DisassembleExecutable(script);
        } catch (...) {
            ossel::DeleteScript(script);
            throw;
        }
        ossel::DeleteScript(script);
    } catch (const std::exception&) {}
    // No script is alive now: the literals it interned may go (the table would otherwise only grow).
    ossel::ClearStringLiteralTable();
    return 0;
}
