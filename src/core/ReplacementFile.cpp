/*
 * Implements write-then-rename replacement. Write tries numbered temporary names with an exclusive
 * create, writes and syncs the bytes, and records the path in temporary_. Commit renames that file
 * over the target. Discard, which the destructor also runs, unlinks a temporary that was never
 * committed. Every failure leaves its text in error_.
 */
#include "core/ReplacementFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

namespace fs = std::filesystem;

namespace {

// "<name>.tmp", then "<name>.tmp1", "<name>.tmp2", ...
fs::path TemporaryName(const fs::path& target, int attempt) {
    fs::path name = target;
    name += ".tmp";
    // Attempt 0 adds no number: for a target save.dat, attempts 0 and 3 give save.dat.tmp and
    // save.dat.tmp3.
    if (attempt > 0) name += std::to_string(attempt);
    return name;
}

std::string SystemError(const char* what, const fs::path& path, int code) {
    return std::string(what) + " " + path.string() + ": " + std::strerror(code);
}

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            // A write interrupted by a signal is retried. A short write only advances the view,
            // and the loop writes the rest.
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace

CReplacementFile::CReplacementFile(fs::path target) : target_(std::move(target)) {}

CReplacementFile::~CReplacementFile() { Discard(); }

bool CReplacementFile::Write(std::string_view bytes) {
    int fd = -1;
    fs::path name;
    for (int attempt = 0; attempt < kNameAttempts && fd < 0; ++attempt) {
        name = TemporaryName(target_, attempt);
        // O_EXCL: a name that exists in any form, a dangling link included, fails instead of being opened.
        fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        // Only EEXIST moves on to the next name. Any other failure, such as a missing folder or no
        // permission, ends Write at once with that error.
        if (fd < 0 && errno != EEXIST) {
            error_ = SystemError("cannot create", name, errno);
            return false;
        }
    }
    if (fd < 0) {
        error_ = "cannot create a temporary file for " + target_.string() + ": every name is taken";
        return false;
    }
    // Recorded before writing, so the Discard on a failed write or close below removes the file
    // that was just created.
    temporary_ = name;
    const bool written = WriteAll(fd, bytes) && ::fsync(fd) == 0;
    // Saved before close, which may change errno. The close's own errno is reported only when
    // writing and syncing succeeded.
    const int writeError = errno;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
        error_ = SystemError("cannot write", temporary_, written ? errno : writeError);
        Discard();
        return false;
    }
    return true;
}

bool CReplacementFile::Commit() {
    if (temporary_.empty()) {
        error_ = "nothing written for " + target_.string();
        return false;
    }
    // rename replaces an existing target in one step on POSIX. A reader sees either the old file
    // or the whole new one, never a partial write.
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
        error_ = SystemError("cannot replace", target_, errno);
        Discard();
        return false;
    }
    // Cleared so that a later Discard, including the destructor's, has nothing left to unlink.
    temporary_.clear();
    return true;
}

void CReplacementFile::Discard() {
    if (temporary_.empty()) return;
    ::unlink(temporary_.c_str());
    temporary_.clear();
}
