/*
 * Turns a class table into the generated head of game-class scripts. ReadGameClassTable parses the
 * file into the shared globals, converting each word right away into the text it contributes: a
 * bare word or an Init statement, chosen by its column's kind. GenerateGameClassScripts then walks
 * gClassTableRows, so it must run after a successful read. Each row either gets a new script in
 * the output folder or rewrites an existing script above its delimiter line. Every failure leaves
 * its message in gGeneratorError and returns a nonzero code.
 */
#include "ossel/ClassScriptGenerator.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "core/DirLoader.h"

namespace ossel {

// Rows hold the converted entries, not the raw words; a "-" or unknown-kind word leaves an empty
// entry in its slot, so later columns keep their positions.
std::vector<TClassTableColumn> gClassTableColumns;
std::vector<std::vector<std::string>> gClassTableRows;
std::string gGeneratorError;

namespace {

// The rewrite finds this line by substring search, so leading tabs or trailing text on it do not
// matter.
constexpr const char kDelimiter[] = "// == End of Generated Part == //";
constexpr const char kTableCorrupted[] = ". Table is probably corrupted. File: ";

// Any run of blanks separates words, and leading or trailing blanks give no empty words: "a  b\t"
// gives {"a", "b"}.
std::vector<std::string> SplitWords(const std::string& line) {
    std::vector<std::string> words;
    std::size_t i = 0;
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; };
    while (i < line.size()) {
        while (i < line.size() && blank(line[i])) ++i;
        std::size_t start = i;
        while (i < line.size() && !blank(line[i])) ++i;
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    return words;
}

EClassTableColumnKind KindOf(const std::string& word) {
    if (word == "num") return kColumnNum;
    if (word == "string") return kColumnString;
    if (word == "num_func") return kColumnNumFunc;
    if (word == "string_func") return kColumnStringFunc;
    return kColumnKindNone;
}

// The entry a word gives in its column; a word beyond the last column gives none (its line is refused).
std::string EntryOf(const std::string& word, std::size_t column) {
    // Example: a "num" column named speed with the word 5 gives "\tthis.speed = 5;\n"; a
    // "string_func" column named SetMesh with the word box gives "\tthis.SetMesh(\"box\");\n".
    if (word == "-" || column >= gClassTableColumns.size()) return {};
    const std::string& name = gClassTableColumns[column].name;
    switch (gClassTableColumns[column].kind) {
        case kColumnNum:
            return "\tthis." + name + " = " + word + ";\n";
        case kColumnString:
            // Columns 0 to 2 feed the file name and the class-name functions, so a "string" word
            // there stays bare.
            if (column <= 2) return word;
            return "\tthis." + name + " = \"" + word + "\";\n";
        case kColumnStringFunc:
            return "\tthis." + name + "(\"" + word + "\");\n";
        case kColumnNumFunc:
            return "\tthis." + name + "(" + word + ");\n";
        case kColumnKindNone:
            break;
    }
    return {};
}

const std::string& EntryAt(const std::vector<std::string>& row, std::size_t i) {
    // A static so that the returned reference outlives the call for a short row.
    static const std::string empty;
    return i < row.size() ? row[i] : empty;
}

bool Contains(const std::string& line, const char* text) { return line.find(text) != std::string::npos; }

// The name comes from the table, which is input like any other file: only a plain name inside the folder is
// allowed, never a path that climbs out of it or into another one.
bool IsBareFileName(const std::string& name) {
    if (name.empty()) return false;
    // The four-character string includes a NUL, so an embedded NUL character is refused as well.
    if (name.find_first_of(std::string("/\\:\0", 4)) != std::string::npos) return false;
    return name.find("..") == std::string::npos;
}

std::string JoinFolder(const std::string& folder, const std::string& name) {
    // "out" and "a.sc" give "out/a.sc", while "newScripts/" and "a.sc" give "newScripts/a.sc".
    if (folder.empty() || folder.back() == '/' || folder.back() == '\\') return folder + name;
    return folder + "/" + name;
}

// Writes next to the target and renames over it, so that a failed write never leaves half a script.
bool WriteWhole(const std::string& path, const std::string& text) {
    const std::string temporary = path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        out.close();
        // Checked after close, so that an error while flushing the buffered text also counts as a
        // failed write.
        if (!out) {
            std::remove(temporary.c_str());
            return false;
        }
    }
    std::error_code error;
    std::filesystem::rename(temporary, path, error);
    if (error) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace

std::string BuildClassNameFunctions(const std::vector<std::string>& row) {
    return "string GetCPPClassName()  {return \"" + EntryAt(row, 2) + "\";}\nstring GetGameClassName() {return \"" +
           EntryAt(row, 1) + "\";}";
}

std::string BuildInitBody(const std::vector<std::string>& row) {
    std::string body;
    // Every entry from column 3 on is appended in column order; empty entries add nothing.
    for (std::size_t i = 3; i < row.size(); ++i) body += row[i];
    return body;
}

std::string BuildNewClassScript(const std::vector<std::string>& row) {
    std::string text = BuildClassNameFunctions(row);
    text += "\nbool Placeable() {return true;}\n";
    text += "\n" + EntryAt(row, 3) + " this;\n\n";
    text += "void Init()\n{\n";
    text += BuildInitBody(row);
    text += "\t" + std::string(kDelimiter) + " \n";
    text += "}\n";
    return text;
}

int ReadGameClassTable(const std::string& path) {
    // A run reads one table: what an earlier run read would otherwise shift this table's columns.
    gClassTableColumns.clear();
    gClassTableRows.clear();

    std::ifstream in(path, std::ios::binary);
    if (!in) {
        gGeneratorError = "Cannot open file: " + path;
        return 1;
    }
    std::string line;
    // The title line is read and ignored.
    std::getline(in, line);  // the title
    if (std::getline(in, line)) {
        // Every column starts with no kind until the kinds line sets it; a table without that line
        // gives only empty entries beyond the string columns.
        for (std::string& word : SplitWords(line)) gClassTableColumns.push_back({std::move(word), kColumnKindNone});
    }
    if (std::getline(in, line)) {
        // Kind words beyond the last column have no column to describe and are ignored.
        std::vector<std::string> kinds = SplitWords(line);
        for (std::size_t i = 0; i < kinds.size() && i < gClassTableColumns.size(); ++i)
            gClassTableColumns[i].kind = KindOf(kinds[i]);
    }
    std::size_t rowsRead = 0;
    while (std::getline(in, line)) {
        const std::vector<std::string> words = SplitWords(line);
        std::vector<std::string> row;
        row.reserve(words.size());
        for (std::size_t i = 0; i < words.size(); ++i) row.push_back(EntryOf(words[i], i));
        // The row is stored before the count check, so the failing line stays in gClassTableRows
        // and reading stops there.
        gClassTableRows.push_back(row);
        ++rowsRead;
        if (words.size() != gClassTableColumns.size()) {
            if (row.size() > 1)
                gGeneratorError = "Wrong column count at object " + row[1] + kTableCorrupted + path;
            else
                gGeneratorError = "Wrong column count at line " + std::to_string(rowsRead) + kTableCorrupted + path;
            return 2;
        }
    }
    return 0;
}

int GenerateGameClassScripts(CDirLoader& loader, const std::string& outputFolder) {
    for (const std::vector<std::string>& row : gClassTableRows) {
        const std::string& scriptName = EntryAt(row, 0);
        const std::string fileName = scriptName + ".sc";
        if (!IsBareFileName(scriptName)) {
            gGeneratorError = "Cannot create file " + fileName + " (a script name must be a bare file name)";
            return 3;
        }

        // A script the loader's file table does not know is created in the output folder rather
        // than beside the existing scripts.
        CFileHandle handle = loader.FindFile(fileName);
        if (!handle.Valid()) {
            const std::string path = JoinFolder(outputFolder, fileName);
            if (!WriteWhole(path, BuildNewClassScript(row))) {
                gGeneratorError = "Cannot create file " + path;
                return 3;
            }
            continue;
        }

        // A script inside a package has no file of its own to rewrite.
        const std::string path = handle->diskPath;
        std::ifstream in(path, std::ios::binary);
        if (path.empty() || !in) {
            gGeneratorError = "File not found: " + (path.empty() ? fileName : path);
            return 1;
        }
        std::vector<std::string> lines;
        // getline drops each '\n'; the rewrite adds one after every entry, so the result always
        // ends with a newline.
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        in.close();

        std::vector<std::string> entries;
        entries.push_back(BuildClassNameFunctions(row));
        std::size_t i = 0;
        // Lines above the first line containing "Init()" are kept, except the old name functions,
        // which the fresh ones at the front replace. The Init line itself is dropped.
        for (; i < lines.size(); ++i) {
            const std::string& line = lines[i];
            if (Contains(line, "Init()")) {
                ++i;
                break;
            }
            if (Contains(line, "GetCPPClassName") || Contains(line, "GetGameClassName") ||
                Contains(line, "GetSoundClassName"))
                continue;
            entries.push_back(line);
        }
        entries.push_back("void Init()\n{");
        entries.push_back(BuildInitBody(row));
        entries.push_back("\t" + std::string(kDelimiter));
        bool delimiterSeen = false;
        // Everything after that, up to and including the delimiter, is the old generated body and
        // is dropped; only the lines after the delimiter are kept. A delimiter above the Init line
        // is not seen here.
        for (; i < lines.size(); ++i) {
            if (delimiterSeen)
                entries.push_back(lines[i]);
            else if (Contains(lines[i], kDelimiter))
                delimiterSeen = true;
        }
        // Nothing has been written for this row yet, so the script stays as it was.
        if (!delimiterSeen) {
            gGeneratorError = "Generator delimiter ( // == End of Generated Part == // ) not found in file " + path;
            return 4;
        }

        std::string text;
        for (const std::string& entry : entries) text += entry + "\n";
        if (!WriteWhole(path, text)) {
            gGeneratorError = "Cannot create file " + path;
            return 3;
        }
    }
    return 0;
}

int RunGameClassScriptGenerator(const std::string& tablePath, CDirLoader& loader, const std::string& outputFolder) {
    const int result = ReadGameClassTable(tablePath);
    if (result != 0) return result;
    return GenerateGameClassScripts(loader, outputFolder);
}

}  // namespace ossel
