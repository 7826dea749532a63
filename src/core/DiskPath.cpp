/*
 * Maps a path to its spelling on a disk whose letter case may differ from it. The whole path is
 * tried as given first. Only when that fails is it rebuilt one component at a time: a component
 * that exists as spelled is kept, and any other is replaced by a directory entry that StrICmp
 * finds equal.
 */
#include "core/DiskPath.h"

#include <filesystem>
#include <system_error>

#include "core/StringUtils.h"

namespace fs = std::filesystem;

std::string ResolveDiskPath(const std::string& path) { return ResolveExactDiskPath(ToSlashes(path)); }

std::string ResolveExactDiskPath(const std::string& slashed) {
    if (slashed.empty()) return {};
    std::error_code ec;
    if (fs::exists(slashed, ec)) return slashed;

    const bool absolute = slashed[0] == '/';
    std::string current = absolute ? "/" : "";
    std::size_t pos = absolute ? 1 : 0;
    // Using `<=` lets the last component end at the string's end without a trailing slash. For
    // "a/b" the parts are "a" then "b", and pos reaches 4 and stops. A doubled or trailing slash
    // gives an empty part, which is skipped.
    while (pos <= slashed.size()) {
        std::size_t next = slashed.find('/', pos);
        if (next == std::string::npos) next = slashed.size();
        const std::string part = slashed.substr(pos, next - pos);
        pos = next + 1;
        if (part.empty()) continue;
        auto join = [&](const std::string& name) {
            return current.empty() ? name : (current.back() == '/' ? current + name : current + "/" + name);
        };
        std::string candidate = join(part);
        if (!fs::exists(candidate, ec)) {
            // Several spellings may fold equal; the first in byte order wins, whatever the listing order.
            std::string match;
            for (fs::directory_iterator it(current.empty() ? "." : current, ec), end; !ec && it != end;
                 it.increment(ec)) {
                const std::string name = it->path().filename().string();
                if (StrICmp(name, part) == 0 && (match.empty() || name < match)) match = name;
            }
            // No entry matched, or the folder could not be listed (ec set, so the loop never ran),
            // so the path does not resolve.
            if (match.empty()) return {};
            candidate = join(match);
        }
        current = std::move(candidate);
    }
    return current;
}

bool DirectoryExists(const std::string& directory) {
    const std::string disk = ResolveDiskPath(directory);
    std::error_code ec;
    return !disk.empty() && fs::is_directory(disk, ec);
}
