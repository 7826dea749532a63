// File-table lookups over 10,000 entries: the path every loader takes to find its data.

#include "core/DirLoader.h"
#include "core/Random.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

constexpr int kEntries = 10000;
const char* const kExtensions[] = {"dds", "tga", "zlm", "sc", "wav", "ani", "mtl", "cfg"};

// 10,000 entries over 40 folders: names shared by several folders and extensions, as in a data tree
// with an update folder and textures in more than one format.
struct Table {
    Table() {
        CRandom random(12345);
        for (int i = 0; i < kEntries; ++i) {
            const std::string dir = "/game/skerrowData/data/folder" + std::to_string(i % 40);
            const std::string name = "object_" + std::to_string(random.Next() % 4000);
            const std::string ext = kExtensions[random.Next() % 8];
            loader.AddFile(dir + "/" + name + "." + ext, 100);
            requests.push_back(name + "." + ext);
        }
        loader.RebuildIndex();
    }
    CDirLoader loader;
    std::vector<std::string> requests;
};

Table& SharedTable() {
    static Table table;
    return table;
}

void BM_FindFile(benchmark::State& state) {
    Table& t = SharedTable();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(t.loader.FindFile(t.requests[i]));
        if (++i == t.requests.size()) i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FindFile);

void BM_FindImage(benchmark::State& state) {
    Table& t = SharedTable();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(t.loader.FindImage(t.requests[i]));
        if (++i == t.requests.size()) i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FindImage);

void BM_FindMissing(benchmark::State& state) {
    Table& t = SharedTable();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(t.loader.FindFile("missing_" + t.requests[i]));
        if (++i == t.requests.size()) i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FindMissing);

// A directory part that names no file on disk: the exact-path test costs a file-system query.
void BM_FindWithDirectoryPart(benchmark::State& state) {
    Table& t = SharedTable();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(t.loader.FindImage("folder7\\" + t.requests[i]));
        if (++i == t.requests.size()) i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FindWithDirectoryPart);

void BM_RebuildIndex(benchmark::State& state) {
    Table& t = SharedTable();
    for (auto _ : state) t.loader.RebuildIndex();
    state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_RebuildIndex);

}  // namespace
