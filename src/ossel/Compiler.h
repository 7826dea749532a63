// Turning Ossel source text into compiled scripts.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ossel {

class CClassHeader;
class CPPExports;
class CScript;
class CScriptLifeCycleListener;
class STContext;

// Runs one whole compilation into the script that the context holds: scan and parse, the
// set-context and register-globals walks, type checks and code generation, the missing-return check
// and the resolution of function offsets and labels. Throws CSyntaxError, CCompileError or
// CScriptInternalError; the caller owns the context and the script either way.
void CompileProgram(const std::string& name, STContext& context, std::string_view source);

// Appends the script's declaration header, then (recursively) those of its base scripts in order.
void CollectBaseDeclarations(CScript* script, std::vector<const CClassHeader*>& headers);

// Compiles source into a new script owned by the caller: compiled, linked, announced to `machine`
// (which becomes its listener; may be null) and attached to `base` when one is given. On any error
// nothing survives: the partial script is destroyed and the machine's live scripts are unchanged.
// `exports` is the class header table (the global one when null).
CScript* CompileScript(const std::string& name, std::string_view source, CScript* base,
                       CScriptLifeCycleListener* machine, const CPPExports* exports = nullptr);
// The same against the program's machine and class header table.
CScript* CompileScript(const std::string& name, std::string_view source, CScript* base = nullptr);

}  // namespace ossel
