// The seed corpus of the script-compiler fuzz target compiles against the target's own class table: every
// seed gets through scanning, parsing, type checks and code generation unless its name says it is meant to
// be refused. Linking may still fail, since the table's classes have no bindings.

#include <gtest/gtest.h>

#include <exception>
#include <string>

#include "../../fuzz/ossel_compiler_exports.h"
#include "ossel/Compiler.h"
#include "ossel/Exceptions.h"
#include "ossel/Script.h"
#include "ossel/StringObject.h"
#include "support/SeedCorpus.h"

namespace {

using skerrow::test::ReadSeedCorpus;
using skerrow::test::Seed;

TEST(FuzzSeeds, ScriptsCompileAgainstTheTargetsClasses) {
    ossel::CPPExports& exports = ossel_fuzz::Exports();
    for (const Seed& seed : ReadSeedCorpus("ossel_compiler")) {
        std::string error;
        try {
            ossel::CScript* script = ossel::CompileScript(seed.name.c_str(), seed.bytes, nullptr, nullptr, &exports);
            ossel::DeleteScript(script);
        } catch (const ossel::CScriptRuntimeError&) {
            // The linker found no bindings for the table's classes: everything before it ran.
        } catch (const std::exception& e) {
            error = e.what();
        }
        ossel::ClearStringLiteralTable();
        EXPECT_EQ(!error.empty(), seed.meantToBeRefused) << seed.name << ": " << error;
    }
}

}  // namespace
