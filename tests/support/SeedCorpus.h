#pragma once

// The seed corpus of a fuzz target (fuzz/corpus/<target>/), for the tests that replay it through the reader
// the target feeds and check that each seed does what its name says. A seed meant to be refused says so in
// its name with one of the words "refused", "broken", "bad", "error" or "truncated"; every other seed must be
// read whole. A seed that the reader refuses without saying so has gone stale: its format moved on, so the
// fuzzer starts from a refusal and never reaches the rest of the reader.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#ifndef SKERROW_TEST_DIR
#error "SeedCorpus.h needs the suite's SKERROW_TEST_DIR"
#endif

namespace skerrow::test {

struct Seed {
    std::string name;
    std::string bytes;
    bool meantToBeRefused;
};

inline bool SeedNameSaysRefused(std::string_view name) {
    for (std::string_view word : {"refused", "broken", "bad", "error", "truncated"})
        if (name.find(word) != std::string_view::npos) return true;
    return false;
}

// Every seed of the target, by name; a missing or empty corpus fails the calling test.
inline std::vector<Seed> ReadSeedCorpus(const char* target) {
    const std::filesystem::path folder = std::filesystem::path(SKERROW_TEST_DIR) / "../../fuzz/corpus" / target;
    std::vector<Seed> seeds;
    std::error_code error;
    for (const auto& item : std::filesystem::directory_iterator(folder, error)) {
        if (!item.is_regular_file()) continue;
        std::ifstream in(item.path(), std::ios::binary);
        const std::string name = item.path().filename().string();
        seeds.push_back({name, std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
                         SeedNameSaysRefused(name)});
    }
    std::sort(seeds.begin(), seeds.end(), [](const Seed& a, const Seed& b) { return a.name < b.name; });
    EXPECT_FALSE(seeds.empty()) << "no seeds in " << folder;
    return seeds;
}

}  // namespace skerrow::test
