#pragma once

// A file that replaces another only once it is whole. The new contents go to a temporary file beside the
// target, which is created new and exclusively: a link or file that already stands at a temporary name is
// never opened, written through or removed; another name is tried instead. Commit renames the temporary
// file over the target (a link at the target is replaced, not followed). Until then the target is untouched,
// and a temporary file that was never committed is removed when the object dies.

#include <filesystem>
#include <string>
#include <string_view>

class CReplacementFile {
public:
    explicit CReplacementFile(std::filesystem::path target);
    ~CReplacementFile();
    CReplacementFile(const CReplacementFile&) = delete;
    CReplacementFile& operator=(const CReplacementFile&) = delete;

    // Creates the temporary file, writes `bytes` and flushes them to the disk. False, with Error() set and no
    // temporary file left, when any step fails. Called once.
    bool Write(std::string_view bytes);
    // The temporary file's path after a successful Write (so that callers can read it back), else empty.
    const std::filesystem::path& TemporaryPath() const { return temporary_; }
    // Renames the written temporary file over the target. False, with Error() set, when that fails; the
    // temporary file is then removed.
    bool Commit();
    // Removes the temporary file now (nothing happens when there is none or it was committed).
    void Discard();

    const std::filesystem::path& Target() const { return target_; }
    const std::string& Error() const { return error_; }

    // How many temporary names are tried before Write gives up.
    static constexpr int kNameAttempts = 16;

private:
    std::filesystem::path target_;
    std::filesystem::path temporary_;
    std::string error_;
};
