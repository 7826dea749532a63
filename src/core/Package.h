#pragma once

// Package files: many data files in one.
//
//   offset 0   u8    encoded: 0 plain, 1 scrambled (everything after this byte)
//   offset 1   i32   entry count
//   offset 5   i32   length of the entry table in bytes
//   offset 9   i32   reserved
//   offset 13  table: per entry its stored path (zero-terminated), i32 data offset from the start of the
//              file, i32 data size
//   then       the entries' data back to back in entry order
//
// Every count, length, name, offset and size is checked against the file's length before use; a
// package that does not fit is refused with a report and never read out of bounds.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

inline constexpr std::int32_t kPackageHeaderSize = 13;
// A record holds at least the zero of its name and the two int32 fields.
inline constexpr std::int32_t kPackageMinRecordSize = 9;

struct CPackageEntry {
    // The stored path's part after its last backslash or slash, inside the package's buffer.
    const char* name = nullptr;
    // The entry's bytes inside the package image; null in a streamed package.
    const std::uint8_t* data = nullptr;
    std::int32_t size = 0;
};

class CPackage {
public:
    CPackage() = default;
    ~CPackage() { Close(this); }
    CPackage(const CPackage&) = delete;
    CPackage& operator=(const CPackage&) = delete;

    // Frees the buffer and the entries and closes the file, without deleting the record.
    static void Close(CPackage* package);

    // Streamed packages: reads the next entry's bytes from the file, in entry order. False after the
    // last entry, on a short read (the file changed under us) or for a package read whole.
    bool ReadNextEntry(std::vector<std::uint8_t>& out);

    std::int32_t count = 0;
    std::vector<CPackageEntry> entries;
    // The whole image (read whole) or the entry table (streamed).
    std::unique_ptr<std::uint8_t[]> buffer;
    std::int32_t bufferSize = 0;
    // The open file of a streamed package, positioned at the next entry's data.
    std::FILE* file = nullptr;
    std::int32_t nextEntry = 0;
};

// Releases a record of a streamed package, or of a package read whole that was not added to a loader.
void ClosePackageStream(CPackage* package);

// The program's reversible scrambling of everything after the flag byte. Unscramble(Scramble(x)) == x.
void ScramblePackageBytes(std::uint8_t* data, std::size_t size);
void UnscramblePackageBytes(std::uint8_t* data, std::size_t size);

// Builds the record of a package image read whole (unscrambling it in place when flagged). Takes the
// image; a corrupt image is reported (naming `source`) and gives null.
CPackage* ParsePackageImage(std::unique_ptr<std::uint8_t[]> image, std::int32_t size, const std::string& source);

// Reads the header and the entry table of a plain package from `file` (at its start) and leaves the file
// positioned at the first entry's data. Takes the file: it is closed when the package is refused.
CPackage* ReadPackageStreamTable(std::FILE* file, const std::string& source);
