#pragma once

// The program runs from its own folder: the test executable's, where the sample data is linked in for a run.

#include <filesystem>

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

}  // namespace skerrow::test
