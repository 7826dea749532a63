// Listing of compiled code as text, one line per instruction: the offset right-aligned in five
// characters, two blanks, the instruction. A debugging aid.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ossel {

class CScript;

// Throws CScriptRuntimeError "Disassembler: Invalid bytecode: 0x.." for a byte outside the set.
std::string Disassemble(const CScript* script, std::int32_t start, std::int32_t length);
// The whole code (0 .. highWater).
std::string DisassembleScript(const CScript* script);
// From the function's entry to the next function's (or the end); empty when there is none.
std::string DisassembleFunction(const CScript* script, std::string_view name);
// The whole code as the interpreter runs it: the lines of DisassembleScript, each instruction that
// starts a superinstruction followed by two blanks and "<" the sequence the superinstruction runs ">".
// Builds the script's executable map when it has none yet.
std::string DisassembleExecutable(const CScript* script);

}  // namespace ossel
