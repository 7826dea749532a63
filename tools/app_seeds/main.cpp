// Writes the seed files of the file_cache, island_index and profile_save fuzz targets under the corpus
// folder given on the command line (fuzz/corpus).

#include <cstdio>
#include <string>
#include <vector>

#include "app/ProfileData.h"
#include "writers/AppFileWriters.h"

using namespace skerrow::writers;

namespace {

// Returns true only if every byte was written and fclose succeeded. The file is closed even when
// the write fell short.
bool Save(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

// ScrambleSaveBuffer works in place on this copy, and the scrambled bytes become the result.
std::vector<std::uint8_t> ScrambledSave(std::string text) {
    ScrambleSaveBuffer(text.data(), text.size());
    return {text.begin(), text.end()};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: app_seeds <corpus folder>\n");
        // Exit code 2 means wrong usage, 1 means a seed could not be written, and 0 means success.
        return 2;
    }
    // fopen does not create folders, so the target subfolders must already exist under the corpus
    // folder.
    const std::string cache = std::string(argv[1]) + "/file_cache/";
    const std::vector<FileCacheRecord> tree = {{"skerrowData\\data\\stone.dds", 1234},
                                               {"skerrowData\\data\\objects_sample.zlm", 99},
                                               {"skerrowData\\scripts\\app.sc", 10}};
    std::vector<std::uint8_t> cut = WriteFileCache(tree);
    // Two bytes shorter than the full tree encoding, to seed a cut-off read.
    cut.resize(cut.size() - 2);
    bool ok = Save(cache + "tree", WriteFileCache(tree));
    // Save comes before "&& ok", so the remaining seeds are still written after one fails.
    ok = Save(cache + "empty", {}) && ok;
    // Names that climb out of the folder or carry a drive, plus a negative size.
    ok = Save(cache + "escaping", WriteFileCache({{"..\\..\\etc\\passwd", 4}, {"c:\\x.txt", 1}, {"a.txt", -3}})) && ok;
    ok = Save(cache + "truncated", cut) && ok;

    const std::string index = std::string(argv[1]) + "/island_index/";
    const std::vector<IslandIndexEntry> islands = {{"island_a_root", 100, 50}, {"island_b_root", 150, 70}};
    ok = Save(index + "two", WriteIslandIndex(100, islands)) && ok;
    ok = Save(index + "none", WriteIslandIndex(100, {})) && ok;
    // An island placed at 1 << 30 on both axes.
    ok = Save(index + "outside", WriteIslandIndex(100, {{"island_far_root", 1 << 30, 1 << 30}})) && ok;
    ok = Save(index + "count_truncated", WriteIslandIndex(100, islands, 1000)) && ok;

    const std::string profile = std::string(argv[1]) + "/profile_save/";
    const std::string progress =
        "profileData {\n\tmusicVolume = 0.5\n\tDIFFICULTY = 2\n\tshophelpdisplayed = 5\n\tactiveShip = 2\n"
        "\tprimaryPlayerInputHW = \"0\"\n}\n"
        "unlockedItems {\n\titem0 = \"Cannon\"\n\titem9 = \"Ghost\"\n}\n"
        "equipedItems {\n\tweapon0_1 = \"Gun\"\n\tupgrade2_2 = \"Armor\"\n\tweapon1_3 = \"x\"\n}\n"
        "collectibles {\n\tcollectible7 = 1\n\tcollectible40 = 1\n}\n"
        "cards {\n\tcard0 = 1\n\tcard76 = 1\n}\n";
    ok = Save(profile + "progress", ScrambledSave(progress)) && ok;
    // A zero byte followed by an unfinished block, scrambled together with the valid progress
    // text.
    ok = Save(profile + "zero_byte_refused", ScrambledSave(progress + std::string(1, '\0') + "cards {")) && ok;
    ok = Save(profile + "empty", {}) && ok;
    // A block whose closing brace never comes.
    ok = Save(profile + "unterminated_refused", ScrambledSave("profileData {\n\tdifficulty = 3\n")) && ok;
    if (!ok) std::fprintf(stderr, "app_seeds: cannot write the seeds\n");
    return ok ? 0 : 1;
}
