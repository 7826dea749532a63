// Feeds arbitrary text to the Ossel compiler: scanning, parsing, type checks, code generation and
// linking must end in a compiled script or a script exception, never a crash, leak or hang. The code
// of a compiled script is then listed as the interpreter would run it, which walks it and builds its
// executable map with the superinstructions. The first reading of a script steps over function
// bodies by their braces; a body that then does not parse on its own while the whole text does would
// mean that stepping and scanning disagree, which is a fault, not a script error.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>

#include "ossel_compiler_exports.h"
#include "ossel/CPPExports.h"
#include "ossel/Compiler.h"
#include "ossel/Disassembler.h"
#include "ossel/Exceptions.h"
#include "ossel/Script.h"
#include "ossel/StringObject.h"
#include "ossel/Types.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ossel::CPPExports& exports = ossel_fuzz::Exports();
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
    } catch (const ossel::CScriptInternalError& e) {
        if (e.message.find("could not be read again") != std::string::npos) std::abort();
    } catch (const std::exception&) {}
    // No script is alive now: the literals it interned may go (the table would otherwise only grow).
    ossel::ClearStringLiteralTable();
    return 0;
}
