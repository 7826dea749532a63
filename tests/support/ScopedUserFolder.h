#pragma once

// Points the per-user folder ($XDG_DATA_HOME/Skerrow) at a fresh temporary folder for the life of the
// object, so that what a test saves there (the profile, control layouts) never reaches the real one.

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/TempDir.h"

namespace skerrow::test {

class ScopedUserFolder {
public:
    ScopedUserFolder() {
        if (const char* old = std::getenv("XDG_DATA_HOME")) saved_ = old, had_ = true;
        setenv("XDG_DATA_HOME", data_.Str().c_str(), 1);
    }
    ~ScopedUserFolder() {
        if (had_)
            setenv("XDG_DATA_HOME", saved_.c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
    }
    ScopedUserFolder(const ScopedUserFolder&) = delete;
    ScopedUserFolder& operator=(const ScopedUserFolder&) = delete;

    // The per-user folder itself (not created here).
    std::filesystem::path Folder() const { return data_.Path() / "Skerrow"; }

private:
    TempDir data_;
    std::string saved_;
    bool had_ = false;
};

}  // namespace skerrow::test
