#pragma once

// The three bank files of the sound stand-in, line-based text of our own. Each file starts with its
// version line; blank lines and lines starting with '#' are skipped; words are separated by spaces or
// tabs; a line feed (with or without a carriage return) ends a line.
//
// Global settings ("xactp1.xgs"):
//     xgs 1
//     channels 2                      mix channels of the final mix, 1 to 8 (default 2)
//     variable SpeedOfSound 343.5     a global variable and its value
//     category Music                  a category (friendly name)
//
// Sound bank ("ui.xsb"):
//     xsb 1
//     cue MenuMove UISounds 0.5                    name, category, length in seconds
//     cue Theme Music loop release 2 var RPM 0     a looped cue with a 2 s release and a variable
//
// Wave bank ("ui.xwb"):
//     xwb 1
//     prepare ok                      or "prepare fail": the bank never becomes ready
//
// The readers take the bytes as they are (no terminating zero needed) and refuse anything else with a
// message naming the line.

#include <cstddef>
#include <string>
#include <vector>

namespace xact_standin {

struct TGlobalVariable {
    std::string name;
    float value = 0.0f;
};

struct TGlobalSettings {
    unsigned mixChannels = 2;
    std::vector<TGlobalVariable> variables;
    std::vector<std::string> categories;
};

struct TCueVariable {
    std::string name;
    float value = 0.0f;
};

struct TCueDefinition {
    std::string name;
    std::string category;
    float length = 0.0f;  // seconds; ignored for a looped cue
    bool looped = false;
    float release = 0.0f;  // seconds from a non-immediate stop to the end
    std::vector<TCueVariable> variables;
};

struct TSoundBankDefinition {
    std::vector<TCueDefinition> cues;
};

struct TWaveBankDefinition {
    bool prepareFails = false;
};

// Limits that keep a hostile file from asking for unbounded work.
inline constexpr std::size_t kMaxNameLength = 255;
inline constexpr std::size_t kMaxCues = 4096;
inline constexpr std::size_t kMaxCueVariables = 32;
inline constexpr std::size_t kMaxCategories = 256;
inline constexpr std::size_t kMaxGlobalVariables = 256;

// Each returns true and fills `out`, or false with the reason in `error`.
bool ReadGlobalSettings(const void* data, std::size_t size, TGlobalSettings& out, std::string& error);
bool ReadSoundBank(const void* data, std::size_t size, TSoundBankDefinition& out, std::string& error);
bool ReadWaveBank(const void* data, std::size_t size, TWaveBankDefinition& out, std::string& error);

}  // namespace xact_standin
