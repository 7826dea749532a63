#pragma once

// The program runs from its own folder. A test that starts it inside its own process gives it a folder of
// the process's own beside the test executable (the platform answers the program's path with a file
// there), where the sample data is linked in for a run; tests that start the program executable make
// their folders inside it. So the suite's tests, each a process of its own, run side by side.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/windows/Win32.h"

namespace skerrow::test {

inline std::filesystem::path ProgramFolder() {
    static const std::filesystem::path folder =
        std::filesystem::canonical("/proc/self/exe").parent_path() / ("run." + std::to_string(::getpid()));
    return folder;
}

// Removes the program folder and all a run left in it, and gives the program its own path back.
inline void UnlinkSampleData() {
    SetProgramFileForTests("");
    std::filesystem::remove_all(ProgramFolder());
}

// The repository's data folder.
inline std::filesystem::path DataFolder() { return std::filesystem::path(SKERROW_TEST_DIR) / ".." / ".." / "data"; }

// Links the bundled data folder and logo into a program folder.
inline void LinkDataInto(const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    fs::create_directory_symlink(fs::canonical(DataFolder() / "skerrowData"), folder / "skerrowData");
    fs::create_symlink(fs::canonical(DataFolder() / "logo.tga"), folder / "logo.tga");
}

// Makes the program folder afresh with links to the bundled data folder and logo, and has the program
// started in this process run from it.
inline void LinkSampleData() {
    UnlinkSampleData();
    const std::filesystem::path folder = ProgramFolder();
    std::filesystem::create_directories(folder);
    LinkDataInto(folder);
    SetProgramFileForTests((folder / "program_tests").string());
}

// A folder like the one ./run makes, afresh: the program executable (a hard link where the file system
// allows it; the program finds its folder from its own path) beside links to the data.
inline void MakeExecutableFolder(const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    fs::remove_all(folder);
    fs::create_directories(folder);
    std::error_code error;
    fs::create_hard_link(SKERROW_PROGRAM, folder / "skerrow", error);
    if (error) fs::copy_file(SKERROW_PROGRAM, folder / "skerrow");
    LinkDataInto(folder);
}

// Puts the sample game script without its main menu into the update folder, which start-up reads first: the
// menu pauses the game, and the campaign it leads to loads missions, whose loading screen draws on a thread
// of its own for as long as the load takes in real time and starts the game clock again; runs that compare
// frames or steps must see none of it. False when the script no longer has the line.
inline bool UseSampleGameScriptWithoutMission() {
    namespace fs = std::filesystem;
    std::ifstream in(ProgramFolder() / "skerrowData" / "scripts" / "game.sc", std::ios::binary);
    std::string game((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string load = "if (!missionRequested) OpenMenu(\"menuMain.sc\");";
    const std::size_t at = game.find(load);
    if (at == std::string::npos) return false;
    game.erase(at, load.size());
    fs::create_directories(ProgramFolder() / "update");
    std::ofstream(ProgramFolder() / "update" / "game.sc", std::ios::binary) << game;
    return true;
}

}  // namespace skerrow::test
