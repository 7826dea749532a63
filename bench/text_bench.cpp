// Storing texts: glyph tags and parameter markers turned into the display text. The time per tag should stay
// flat as the text grows; a cost that grows with the text's length means the tail is being moved per tag.

#include "text/TextDB.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

std::u16string TaggedText(std::int64_t tags) {
    std::u16string text;
    for (std::int64_t i = 0; i < tags; ++i) text += (i % 3 == 0) ? u"{A} " : (i % 3 == 1) ? u"{SKIP}x" : u"{NOPE}";
    return text;
}

void BM_SetTextManyTags(benchmark::State& state) {
    const std::u16string text = TaggedText(state.range(0));
    TextEntry entry;
    for (auto _ : state) {
        entry.SetText(text);
        benchmark::DoNotOptimize(entry.displayText.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SetTextManyTags)->RangeMultiplier(8)->Range(1 << 10, 1 << 19);

}  // namespace
