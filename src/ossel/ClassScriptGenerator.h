#pragma once

// A development tool: writes the generated head of game-class scripts from one table.
//
// The table is a text file of white-space separated words: line 1 a title, line 2 the column names, line 3
// the column kinds ("num", "string", "num_func", "string_func"), then one game class per line ("-" for no
// value). Columns 0, 1 and 2 hold the script file name (without ".sc"), the game class name and the native
// class name; every later column becomes one statement of the generated Init.
//
// A class whose script the file table does not know gets a complete new script in the output folder; an
// existing script is rewritten above its line "// == End of Generated Part == //" and keeps everything after
// it. The script name must be a bare file name: a name with a folder part or ".." writes nothing.

#include <string>
#include <vector>

class CDirLoader;

namespace ossel {

enum EClassTableColumnKind {
    kColumnKindNone = -1,  // a kind word the generator does not know: the column gives no statement
    kColumnNum = 0,
    kColumnString = 1,
    kColumnNumFunc = 2,
    kColumnStringFunc = 3,
};

struct TClassTableColumn {
    std::string name;
    EClassTableColumnKind kind = kColumnKindNone;
};

// The table last read, and the message of the last failure (unchanged on success).
extern std::vector<TClassTableColumn> gClassTableColumns;
extern std::vector<std::vector<std::string>> gClassTableRows;
extern std::string gGeneratorError;

// The folder new scripts go to unless another is given.
inline constexpr const char kNewScriptsFolder[] = "newScripts/";

// 0 when the whole table was read; 1 when the file cannot be opened; 2 when an object line's word count
// differs from the column count. Each call starts a fresh table.
int ReadGameClassTable(const std::string& path);

// For every row in order: 0 when all were written; 1 when an existing script cannot be read; 3 when a script
// cannot be written (or its name is not a bare file name); 4 when an existing script lacks the delimiter
// line (it is left unchanged). Stops at the first failure, keeping the files written so far.
int GenerateGameClassScripts(CDirLoader& loader, const std::string& outputFolder = kNewScriptsFolder);

// ReadGameClassTable, then, when it succeeded, GenerateGameClassScripts.
int RunGameClassScriptGenerator(const std::string& tablePath, CDirLoader& loader,
                                const std::string& outputFolder = kNewScriptsFolder);

// The pieces of a generated script, from one row.
std::string BuildClassNameFunctions(const std::vector<std::string>& row);
std::string BuildInitBody(const std::vector<std::string>& row);
std::string BuildNewClassScript(const std::vector<std::string>& row);

}  // namespace ossel
