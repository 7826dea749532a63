#pragma once

// Paths on a disk whose letter case may differ from what data files spell: data paths compare without
// regard to A..Z case, the file system does not.

#include <string>

// Whether the folder exists (letter case of the disk aside).
bool DirectoryExists(const std::string& directory);

// The on-disk spelling of `path` (either separator; absolute or relative to the working directory)
// whose components equal it without regard to A..Z case, exact spellings preferred; empty when none.
std::string ResolveDiskPath(const std::string& path);
// The same for a path whose only separator is '/': a backslash stays part of a name.
std::string ResolveExactDiskPath(const std::string& slashedPath);
