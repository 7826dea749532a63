#include "core/Package.h"

#include "core/ByteStream.h"
#include "core/Check.h"

#include <cstring>
#include <sys/stat.h>

namespace {

// A package that does not fit its own file is refused with a critical report naming the broken rule;
// `source` (the package's name) must be in scope.
#define PACKAGE_FITS(condition, what) \
    (SOFT_CHECK(REPORT_CRITICAL, condition) << "Corrupt package " << source << ": " << what).Ok()

// Key stream of the scrambling: a 32-bit linear congruential generator; each byte is chained to the
// previous scrambled byte so that equal runs of plain bytes do not show through.
constexpr std::uint32_t kScrambleSeed = 0x5EA5C0DEu;
constexpr std::uint8_t kScrambleChainStart = 0x5A;

inline std::uint8_t NextKey(std::uint32_t& state) {
    state = state * 1664525u + 1013904223u;
    return static_cast<std::uint8_t>(state >> 24);
}

const char* BareName(const char* path, std::size_t length) {
    const char* name = path;
    for (std::size_t i = 0; i < length; ++i) {
        if (path[i] == '\\' || path[i] == '/') name = path + i + 1;
    }
    return name;
}

// Reads the records of an entry table. `image` is the whole file when it was read whole (entries then
// point at their data, which must lie inside the file), else null (streamed: the data follows the table
// in entry order and the stored offsets are not used).
bool ParseTable(CPackage& package, const std::uint8_t* table, std::int32_t tableLength, std::int32_t count,
                const std::uint8_t* image, std::int64_t fileLength, const std::string& source) {
    CByteReader reader(table, static_cast<std::size_t>(tableLength));
    package.entries.reserve(static_cast<std::size_t>(count));
    const std::int64_t dataStart = kPackageHeaderSize + static_cast<std::int64_t>(tableLength);
    std::int64_t streamed = 0;
    for (std::int32_t i = 0; i < count; ++i) {
        const std::string_view path = reader.CString();
        const std::int32_t offset = reader.I32();
        const std::int32_t size = reader.I32();
        if (!PACKAGE_FITS(reader.Ok(), "record " << i << " runs past the end of the entry table")) return false;
        if (!PACKAGE_FITS(size >= 0, "entry " << i << " has a negative size")) return false;
        CPackageEntry entry;
        entry.name = BareName(path.data(), path.size());
        entry.size = size;
        if (image != nullptr) {
            if (!PACKAGE_FITS(offset >= 0 && static_cast<std::int64_t>(offset) + size <= fileLength,
                              "entry " << i << " lies outside the file")) {
                return false;
            }
            entry.data = image + offset;
        } else {
            streamed += size;
            if (!PACKAGE_FITS(dataStart + streamed <= fileLength, "entry " << i << " runs past the end of the file")) {
                return false;
            }
        }
        package.entries.push_back(entry);
    }
    package.count = count;
    return true;
}

// The header fields after the flag byte, checked against the file's length.
bool CheckHeader(std::int32_t count, std::int32_t tableLength, std::int64_t fileLength, const std::string& source) {
    return PACKAGE_FITS(count >= 0, "negative entry count") &&
           PACKAGE_FITS(tableLength >= 0 && tableLength <= fileLength - kPackageHeaderSize,
                        "the entry table runs past the end of the file") &&
           PACKAGE_FITS(count <= tableLength / kPackageMinRecordSize, "more entries than the entry table can hold");
}

}  // namespace

void ScramblePackageBytes(std::uint8_t* data, std::size_t size) {
    std::uint32_t state = kScrambleSeed;
    std::uint8_t previous = kScrambleChainStart;
    for (std::size_t i = 0; i < size; ++i) {
        const std::uint8_t scrambled = static_cast<std::uint8_t>((data[i] + previous) ^ NextKey(state));
        data[i] = scrambled;
        previous = scrambled;
    }
}

void UnscramblePackageBytes(std::uint8_t* data, std::size_t size) {
    std::uint32_t state = kScrambleSeed;
    std::uint8_t previous = kScrambleChainStart;
    for (std::size_t i = 0; i < size; ++i) {
        const std::uint8_t scrambled = data[i];
        data[i] = static_cast<std::uint8_t>((scrambled ^ NextKey(state)) - previous);
        previous = scrambled;
    }
}

void CPackage::Close(CPackage* package) {
    if (package == nullptr) return;
    package->entries.clear();
    package->entries.shrink_to_fit();
    package->buffer.reset();
    package->bufferSize = 0;
    package->count = 0;
    package->nextEntry = 0;
    if (package->file != nullptr) {
        std::fclose(package->file);
        package->file = nullptr;
    }
}

bool CPackage::ReadNextEntry(std::vector<std::uint8_t>& out) {
    out.clear();
    if (file == nullptr || nextEntry < 0 || nextEntry >= count) return false;
    const auto size = static_cast<std::size_t>(entries[static_cast<std::size_t>(nextEntry)].size);
    out.resize(size);
    if (size != 0 && std::fread(out.data(), 1, size, file) != size) {
        out.clear();
        nextEntry = count;  // the rest of the stream is no longer where the table says
        return false;
    }
    ++nextEntry;
    return true;
}

void ClosePackageStream(CPackage* package) { delete package; }

CPackage* ParsePackageImage(std::unique_ptr<std::uint8_t[]> image, std::int32_t size, const std::string& source) {
    if (!PACKAGE_FITS(image && size >= kPackageHeaderSize, "shorter than the package header")) return nullptr;
    const std::uint8_t encoded = image[0];
    // Any other flag is reported and still read as scrambled.
    SOFT_CHECK_SITE(REPORT_CRITICAL, encoded == 0 || encoded == 1, "encoded==0 || encoded==1", __FILE__, __LINE__)
        .Verify();
    if (encoded != 0) UnscramblePackageBytes(image.get() + 1, static_cast<std::size_t>(size) - 1);

    CByteReader header(image.get() + 1, kPackageHeaderSize - 1);
    const std::int32_t count = header.I32();
    const std::int32_t tableLength = header.I32();
    if (!CheckHeader(count, tableLength, size, source)) return nullptr;

    auto package = std::make_unique<CPackage>();
    if (!ParseTable(*package, image.get() + kPackageHeaderSize, tableLength, count, image.get(), size, source)) {
        return nullptr;
    }
    package->buffer = std::move(image);
    package->bufferSize = size;
    return package.release();
}

CPackage* ReadPackageStreamTable(std::FILE* file, const std::string& source) {
    if (file == nullptr) return nullptr;
    auto package = std::make_unique<CPackage>();
    package->file = file;  // closed with the record on every refusal

    struct stat st {};
    if (!PACKAGE_FITS(fstat(fileno(file), &st) == 0 && S_ISREG(st.st_mode), "not a readable file")) return nullptr;
    const std::int64_t fileLength = st.st_size;
    std::uint8_t head[kPackageHeaderSize];
    if (!PACKAGE_FITS(fileLength >= kPackageHeaderSize && std::fread(head, 1, sizeof head, file) == sizeof head,
                      "shorter than the package header")) {
        return nullptr;
    }
    // Only plain packages can be streamed; a scrambled one is reported and refused.
    const std::uint8_t encoded = head[0];
    if (!(SOFT_CHECK_SITE(REPORT_CRITICAL, encoded == 0, "encoded==0", __FILE__, __LINE__)
          << "Scrambled package " << source << " cannot be streamed")
             .Ok()) {
        return nullptr;
    }

    CByteReader header(head + 1, kPackageHeaderSize - 1);
    const std::int32_t count = header.I32();
    const std::int32_t tableLength = header.I32();
    if (!CheckHeader(count, tableLength, fileLength, source)) return nullptr;

    package->buffer = std::make_unique<std::uint8_t[]>(static_cast<std::size_t>(tableLength));
    package->bufferSize = tableLength;
    const auto tableBytes = static_cast<std::size_t>(tableLength);
    if (!PACKAGE_FITS(tableBytes == 0 || std::fread(package->buffer.get(), 1, tableBytes, file) == tableBytes,
                      "the entry table could not be read")) {
        return nullptr;
    }
    if (!ParseTable(*package, package->buffer.get(), tableLength, count, nullptr, fileLength, source)) return nullptr;
    return package.release();
}
