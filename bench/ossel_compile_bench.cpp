// The compiler on scripts with many globals (registering each global, interning its name and finding
// it again must not cost a scan of those declared before it) and on a long script of ordinary
// functions, the shape tools/bench-vm compares with luac: scanning, parsing, the tree, type checks and
// code generation together.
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
    // Appended piece by piece: g++ 12 misjudges the copies of `"text" + std::string` chains.
    for (std::int64_t i = 0; i < n; ++i)
        source.append("int g").append(std::to_string(i)).append(" = ").append(std::to_string(i)).append(";\n");
    source += "int Sum() { int s = 0;\n";
    for (std::int64_t i = 0; i < n; i += 10) source.append(" s += g").append(std::to_string(i)).append(";\n");
    return source.append(" return s; }\n");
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

// n functions of 20 lines each, as tools/bench-vm generates them.
std::string ManyFunctions(std::int64_t n) {
    std::string source = "int g_total;\n";
    for (std::int64_t f = 0; f < n; ++f) {
        source.append("int f").append(std::to_string(f));
        source +=
            "(int a, int b) {\n"
            "  int x = a + b * 2;\n  int y = 0;\n  int i;\n"
            "  for (i = 0; i < a; i++) {\n    if (i % 3 == 0) {\n      y += i;\n    } else {\n"
            "      y -= 1;\n    }\n  }\n  while (y > 100) {\n    y = y / 2;\n  }\n"
            "  float q = float(x) * 0.5 + 1.25;\n  string s = \"v\" + string(y);\n"
            "  g_total = g_total + y;\n";
        if (f > 0)
            source.append("  return x + y + f").append(std::to_string(f - 1)).append("(1, 2);\n}\n\n");
        else
            source += "  return x + y;\n}\n\n";
    }
    return source;
}

void BM_CompileManyFunctions(benchmark::State& state) {
    const CPPExports& exports = Exports();
    const std::string source = ManyFunctions(state.range(0));
    for (auto _ : state) {
        CScript* script = CompileScript("functions.sc", source, nullptr, nullptr, &exports);
        benchmark::DoNotOptimize(script->FindFunction("f0"));
        DeleteScript(script);
        ClearStringLiteralTable();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0) * 20);  // lines
}
BENCHMARK(BM_CompileManyFunctions)->Arg(2'500)->Unit(benchmark::kMillisecond);

}  // namespace
