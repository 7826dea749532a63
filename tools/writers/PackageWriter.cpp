/*
 * Lays out package images: a flag byte, three int32 header words, a table of path, offset and size
 * entries, then every entry's data. Scrambling optionally covers all bytes after the flag.
 * WritePackage builds the image in full before touching the disk. CollectFiles turns a file or
 * folder into entries whose stored paths use backslashes, ready for BuildPackage.
 */
#include "writers/PackageWriter.h"

#include "core/ByteStream.h"
#include "core/Package.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <limits>
#include <system_error>

namespace skerrow::writers {

namespace {

// Records the message only when the caller asked for one, and returns false so callers can write
// return Fail(...).
bool Fail(std::string* error, const std::string& text) {
    if (error) *error = text;
    return false;
}

bool ReadWholeFile(const std::filesystem::path& path, std::vector<std::uint8_t>& out, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return Fail(error, "cannot read " + path.string());
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) return Fail(error, "cannot read " + path.string());
    return true;
}

}  // namespace

bool BuildPackage(const std::vector<PackEntry>& entries, bool scrambled, std::vector<std::uint8_t>& image,
                  std::string* error) {
    // Counts, lengths and offsets are stored as int32, so every one of them must stay at or below
    // the int32 maximum.
    constexpr std::uint64_t kLimit = static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max());
    if (entries.size() > kLimit) return Fail(error, "too many entries");

    std::uint64_t tableLength = 0;
    std::uint64_t dataLength = 0;
    for (const PackEntry& e : entries) {
        // The path is written zero-terminated, so an embedded zero would cut it short and shift
        // every later field.
        if (e.path.find('\0') != std::string::npos) return Fail(error, "a stored path holds a zero byte");
        // Each table entry is the path, its terminating zero and two int32 words. For example, a
        // path of length 3 takes 3 + 1 + 8 = 12 bytes.
        tableLength += e.path.size() + 1 + 8;
        dataLength += e.data.size();
    }
    const std::uint64_t total = kPackageHeaderSize + tableLength + dataLength;
    // Checked in 64 bits before any byte is written, so the narrowing casts below cannot overflow.
    if (total > kLimit) return Fail(error, "the package would exceed 2 GiB");

    CByteWriter w;
    w.Buffer().reserve(static_cast<std::size_t>(total));
    w.U8(scrambled ? 1 : 0);
    w.I32(static_cast<std::int32_t>(entries.size()));
    w.I32(static_cast<std::int32_t>(tableLength));
    w.I32(0);
    // Data starts right after the header and the table. Offsets then advance in table order,
    // matching the order of the data loop below.
    std::uint64_t offset = kPackageHeaderSize + tableLength;
    for (const PackEntry& e : entries) {
        w.CString(e.path);
        w.I32(static_cast<std::int32_t>(offset));
        w.I32(static_cast<std::int32_t>(e.data.size()));
        offset += e.data.size();
    }
    for (const PackEntry& e : entries) w.Bytes(e.data.data(), e.data.size());

    image = w.Take();
    // Byte 0 is left as written, so the scramble flag stays readable without unscrambling.
    if (scrambled) ScramblePackageBytes(image.data() + 1, image.size() - 1);
    return true;
}

bool WritePackage(const std::filesystem::path& file, const std::vector<PackEntry>& entries, bool scrambled,
                  std::string* error) {
    std::vector<std::uint8_t> image;
    if (!BuildPackage(entries, scrambled, image, error)) return false;
    // Writing to a sibling file and renaming it means a failed write never leaves a half-written
    // package at the target path.
    std::filesystem::path temp = file;
    temp += ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) return Fail(error, "cannot write " + temp.string());
        out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
        out.close();
        if (!out) return Fail(error, "cannot write " + temp.string());
    }
    std::error_code ec;
    std::filesystem::rename(temp, file, ec);
    if (ec) {
        // The rename failed, so the leftover temporary file is removed before reporting.
        std::filesystem::remove(temp, ec);
        return Fail(error, "cannot replace " + file.string());
    }
    return true;
}

// Appends to out without clearing it, so several inputs can be gathered into one list.
bool CollectFiles(const std::filesystem::path& input, const std::filesystem::path& root, std::vector<PackEntry>& out,
                  std::string* error) {
    std::error_code ec;
    // The stored path is relative to root, with separators turned into backslashes. When the input
    // is root itself, the relative path is ".", so the file name is used instead.
    auto stored = [&](const std::filesystem::path& p) {
        std::string text = p.lexically_relative(root).generic_string();
        if (text.empty() || text == ".") text = p.filename().generic_string();
        std::replace(text.begin(), text.end(), '/', '\\');
        return text;
    };
    if (std::filesystem::is_regular_file(input, ec)) {
        PackEntry entry;
        entry.path = stored(input);
        if (!ReadWholeFile(input, entry.data, error)) return false;
        out.push_back(std::move(entry));
        return true;
    }
    if (!std::filesystem::is_directory(input, ec)) return Fail(error, "no such file or folder: " + input.string());

    std::vector<std::filesystem::path> files;
    // The error-code overloads end the walk at the first listing error instead of throwing.
    for (std::filesystem::recursive_directory_iterator it(input, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_regular_file(ec)) files.push_back(it->path());
    }
    if (ec) return Fail(error, "cannot list " + input.string());
    // Sorting makes the entry order, and so the package bytes, independent of directory listing
    // order.
    std::sort(files.begin(), files.end());
    for (const auto& f : files) {
        PackEntry entry;
        entry.path = stored(f);
        if (!ReadWholeFile(f, entry.data, error)) return false;
        out.push_back(std::move(entry));
    }
    return true;
}

}  // namespace skerrow::writers
