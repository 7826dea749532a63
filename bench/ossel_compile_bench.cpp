// The compiler on scripts with many globals: registering each global, interning its name and
// finding it again must not cost a scan of those declared before it.
#include <benchmark/benchmark.h>

#include <string>

#include "ossel/CPPExports.h"
#include "ossel/Compiler.h"
#include "ossel/Script.h"
#include "ossel/StringObject.h"
#include "ossel/Types.h"

namespace {

using namespace ossel;

const CPPExports& Exports() {
    static CPPExports* exports = [] {
        CreateBasicTypes();
        auto* table = new CPPExports();
        table->AddClass("string", new CClassHeader());
        return table;
    }();
    return *exports;
}

// n int globals, and a function that reads every tenth of them.
std::string ManyGlobals(std::int64_t n) {
    std::string source;
    for (std::int64_t i = 0; i < n; ++i) source += "int g" + std::to_string(i) + " = " + std::to_string(i) + ";\n";
    source += "int Sum() { int s = 0;\n";
    for (std::int64_t i = 0; i < n; i += 10) source += " s += g" + std::to_string(i) + ";\n";
    return source + " return s; }\n";
}

void BM_CompileManyGlobals(benchmark::State& state) {
    const CPPExports& exports = Exports();
    const std::string source = ManyGlobals(state.range(0));
    for (auto _ : state) {
        CScript* script = CompileScript("globals.sc", source, nullptr, nullptr, &exports);
        benchmark::DoNotOptimize(script->FindGlobal("g0"));
        DeleteScript(script);
        ClearStringLiteralTable();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));  // globals
}
BENCHMARK(BM_CompileManyGlobals)->Arg(6'000)->Arg(60'000)->Unit(benchmark::kMillisecond);

}  // namespace
