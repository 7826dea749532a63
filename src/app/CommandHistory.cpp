// The console command history file: whitespace-separated words, one command each.

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "app/App.h"
#include "core/DiskPath.h"
#include "core/StringUtils.h"

void CApp::ReadCommandHistory(const std::string& path) {
    std::string disk = ResolveDiskPath(path);
    if (disk.empty()) return;  // no history yet
    std::ifstream in(disk);
    if (!in) return;
    // Words of any length; a repeat of the word before is not kept twice.
    std::string word;
    while (in >> word) {
        if (commandHistory.empty() || commandHistory.back() != word) commandHistory.push_back(word);
    }
}

int CApp::WriteCommandHistory(const std::string& path) const {
    // Written beside the old file and renamed over it, so a crash never leaves half a history.
    // An existing file is rewritten under its spelling on disk.
    const std::string existing = ResolveDiskPath(path);
    const std::filesystem::path target(existing.empty() ? ToSlashes(path) : existing);
    std::filesystem::path temp = target;
    temp += ".tmp";
    std::FILE* f = std::fopen(temp.c_str(), "w");
    if (f == nullptr) return -1;
    const std::size_t first =
        commandHistory.size() > kCommandHistoryKept ? commandHistory.size() - kCommandHistoryKept : 0;
    bool ok = true;
    for (std::size_t i = first; i < commandHistory.size(); ++i)
        ok = std::fprintf(f, "%s\n", commandHistory[i].c_str()) >= 0 && ok;
    const int closed = std::fclose(f);
    std::error_code ec;
    if (!ok || closed != 0) {
        std::filesystem::remove(temp, ec);
        return -1;
    }
    std::filesystem::rename(temp, target, ec);
    if (ec) {
        std::filesystem::remove(temp, ec);
        return -1;
    }
    return 0;
}
