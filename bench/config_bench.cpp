// Reading and writing a mission-like configuration text of about 1 MB.

#include "core/ConfigParser.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <sstream>
#include <string>

namespace {

// Appends unit blocks until the text reaches targetBytes, so the result exceeds the target by up
// to one block plus the closing brace. Each block mixes line and block comments, quoted strings,
// negative and exponent numbers, and nested sections.
std::string MissionText(std::size_t targetBytes) {
    std::string text = "// generated mission\nmission {\n\tname = \"Harbour raid\"\n\ttype = MISSION_TYPE_CAMPAIGN\n";
    char line[512];
    for (int unit = 0; text.size() < targetBytes; ++unit) {
        // A block must fit the 512-byte buffer, since snprintf truncates anything longer.
        std::snprintf(line, sizeof line,
                      "\tunit {\n"
                      "\t\tname = \"destroyer_%d\"\n\t\tclass = CEnemyShip\n"
                      "\t\tposition = %d.%d -%d.25 0.5\n"
                      "\t\trotation = 0 0 %d.75\n"
                      "\t\thealth = %d\n\t\tarmour = 1.5e2\n"
                      "\t\t/* patrol route */\n"
                      "\t\troute {\n"
                      "\t\t\tpoint = %d %d\n\t\t\tpoint = %d %d\n\t\t\tpoint = %d %d // back\n"
                      "\t\t}\n"
                      "\t}\n",
                      unit, unit * 13 % 4000, unit % 10, unit * 7 % 3000, unit % 360, 100 + unit % 900, unit, -unit,
                      unit * 2, unit * 3, -unit * 4, unit * 5);
        text += line;
    }
    text += "}\n";
    return text;
}

void BM_ParseMission(benchmark::State& state) {
    // The text is built once outside the loop. Parsing and deletion are both timed.
    const std::string text = MissionText(1 << 20);
    for (auto _ : state) {
        CConfigSection* root = ParseConfig(text);
        benchmark::DoNotOptimize(root);
        DeleteConfigSection(root);
    }
    // Throughput is iterations times the input size.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ParseMission)->Unit(benchmark::kMillisecond);

void BM_WriteMission(benchmark::State& state) {
    // Parsed once before timing, so the loop measures only writing the tree.
    CConfigSection* root = ParseConfig(MissionText(1 << 20));
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::ostringstream out;
        root->WriteRoot(out);
        bytes = out.str().size();
        benchmark::DoNotOptimize(bytes);
    }
    // The last iteration's output size stands for all iterations.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes));
    // Deleted after the timed loop.
    DeleteConfigSection(root);
}
BENCHMARK(BM_WriteMission)->Unit(benchmark::kMillisecond);

}  // namespace
