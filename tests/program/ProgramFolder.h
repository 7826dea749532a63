#pragma once

// The program runs from its own folder: the test executable's, where the sample data is linked in for a run.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace skerrow::test {

inline std::filesystem::path ProgramFolder() { return std::filesystem::canonical("/proc/self/exe").parent_path(); }

// Removes what a run may have left in the program folder: the data links and the update folder.
inline void UnlinkSampleData() {
    const std::filesystem::path folder = ProgramFolder();
    for (const char* name : {"skerrowData", "logo.tga", "update"}) std::filesystem::remove_all(folder / name);
}

// Links the bundled data folder and logo into the program folder, replacing what stood there.
inline void LinkSampleData() {
    namespace fs = std::filesystem;
    UnlinkSampleData();
    const fs::path folder = ProgramFolder();
    const fs::path data = fs::path(SKERROW_TEST_DIR) / ".." / ".." / "data";
    fs::create_directory_symlink(fs::canonical(data / "skerrowData"), folder / "skerrowData");
    fs::create_symlink(fs::canonical(data / "logo.tga"), folder / "logo.tga");
}

// Puts the sample game script without its mission into the update folder, which start-up reads first: a
// mission load draws its loading screen on a thread of its own for as long as the load takes in real time
// and starts the game clock again, which runs that compare frames or steps must not see. False when the
// script no longer has the line.
inline bool UseSampleGameScriptWithoutMission() {
    namespace fs = std::filesystem;
    std::ifstream in(ProgramFolder() / "skerrowData" / "scripts" / "game.sc", std::ios::binary);
    std::string game((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string load = "if (!missionRequested) game.LoadMission(\"harbour.sc\", \"harbour.msn\");";
    const std::size_t at = game.find(load);
    if (at == std::string::npos) return false;
    game.erase(at, load.size());
    fs::create_directories(ProgramFolder() / "update");
    std::ofstream(ProgramFolder() / "update" / "game.sc", std::ios::binary) << game;
    return true;
}

}  // namespace skerrow::test
