#pragma once

// Reading a file that must be a plain file. A named pipe, a device or a folder put at a file's name
// counts as no file: opening one could block until a writer appears, and reading one could never end.

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <string>

// Opens `path` for binary reading when it is a regular file (a link to one counts); null otherwise. The
// open itself never blocks.
std::FILE* OpenRegularFile(const std::filesystem::path& path);

// Reads up to `maxBytes` of a regular file into `bytes`. False, with `bytes` empty, when there is no
// regular file at `path` or reading fails.
bool ReadRegularFile(const std::filesystem::path& path, std::string& bytes,
                     std::size_t maxBytes = std::numeric_limits<std::size_t>::max());

enum class ERegularFileRead {
    Read,      // the whole file is in `bytes`
    NoFile,    // no regular file at the path, or it could not be read
    TooLarge,  // larger than the bound: nothing of it was kept
};

// Reads a regular file whole when it holds at most `maxBytes`. The size is checked before anything is
// read, so a huge file costs nothing; a file that grows past the bound while it is read counts as too
// large as well.
ERegularFileRead ReadWholeRegularFile(const std::filesystem::path& path, std::string& bytes, std::size_t maxBytes);
