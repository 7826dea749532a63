/*
 * Turns a script's bytecode into a text listing, one line per instruction. List walks from the
 * start offset and looks up each opcode's format. It reads the 32-bit operand unless the format
 * has none or is a type, and renders it against the script's string constants and its global,
 * property, method and function tables. It then steps past the opcode's fixed operand size, plus
 * the argument types of a DCall. The public entry points only choose the byte range and whether to
 * pass the executable map that names superinstructions.
 */
#include "ossel/Disassembler.h"

#include <cstdio>

#include "ossel/CodeBuffer.h"
#include "ossel/Exceptions.h"
#include "ossel/ObjectInterface.h"
#include "ossel/Opcodes.h"
#include "ossel/Script.h"
#include "ossel/Superinstructions.h"

namespace ossel {

namespace {

std::string Format(const char* format, std::int32_t a) {
    char text[64];
    // snprintf cuts any output longer than 63 characters, so the buffer cannot overflow.
    std::snprintf(text, sizeof text, format, a);
    return text;
}

std::string Format2(const char* format, std::int32_t a, std::int32_t b) {
    char text[64];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

const std::string& NameOf(const CType* type) {
    static const std::string empty;
    // A null type lists as an empty name, so the surrounding brackets and quotes are still
    // written.
    return type ? type->name : empty;
}

}  // namespace

namespace {

// The listing; with a map, instructions that start a superinstruction name it.
std::string List(const CScript* script, std::int32_t start, std::int32_t length, const fused::MapOp* map) {
    const std::uint8_t* code = script->code->code.Data();
    const CScriptCode& shared = *script->code;
    std::string text;
    std::int32_t at = start;
    const std::int32_t end = start + length;
    while (at < end) {
        const std::uint8_t byte = code[at];
        const OpcodeInfo& info = GetOpcodeInfo(byte);
        // A byte with no mnemonic has no known operand size, so the listing stops with an error
        // instead of guessing where the next instruction starts.
        if (!info.mnemonic) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "%x", byte);
            throw CScriptRuntimeError(std::string("Disassembler: Invalid bytecode: 0x") + hex + "\n");
        }
        text += Format("%5d  ", at);
        const std::uint8_t* operand = code + at + 1;
        // Offset of the following instruction: the opcode byte plus its fixed operand size; a
        // DCall adds its argument types further down.
        std::int32_t next = at + 1 + OperandSize(info.format);
        const std::int32_t value =
            info.format == OperandFormat::None || info.format == OperandFormat::Type ? 0 : ReadCodeInt32(operand);
        const std::string word = info.listing;
        switch (info.format) {
            case OperandFormat::None:
                text += word;
                break;
            case OperandFormat::Int:
                // pushint shows only its value with no mnemonic, e.g. "42 (int)".
                text += byte == static_cast<std::uint8_t>(Op::pushint) ? Format("%d (int)", value)
                                                                       : word + Format(" %d", value);
                break;
            case OperandFormat::Float: {
                char number[64];
                std::snprintf(number, sizeof number, "%f (float)", static_cast<double>(ReadCodeFloat(operand)));
                text += number;
                break;
            }
            case OperandFormat::String:
                text += '"';
                text += script->GetStringConstant(value);
                text += "\" (string)";
                break;
            case OperandFormat::Frame:
                // Values below 2 are arguments, numbered by bitwise not; the rest are locals
                // counted from 2. So -3 lists as [arg:2] and 5 as [loc:3].
                text += value < 2 ? word + Format(" [arg:%d]", ~value) : word + Format(" [loc:%d]", value - 2);
                break;
            case OperandFormat::Global: {
                const GlobalRef& ref = script->globalRefs[static_cast<std::size_t>(value)];
                text += word + " [" + script->GetStringConstant(ref.nameIndex) + "] (" + NameOf(ref.type) + ")";
                break;
            }
            case OperandFormat::Property: {
                const PropertyRef& ref = shared.propertyRefs[static_cast<std::size_t>(value)];
                text += word + " \"" + script->GetStringConstant(ref.classIndex) + "." +
                        script->GetStringConstant(ref.propertyIndex) + "\"";
                break;
            }
            case OperandFormat::Method: {
                const MethodRef& ref = shared.methodRefs[static_cast<std::size_t>(value)];
                text += word + " \"" + script->GetStringConstant(ref.classIndex) + "." +
                        script->GetStringConstant(ref.methodIndex) + "\"";
                break;
            }
            case OperandFormat::AbsJump:
                text += word + Format(" %d", value);
                break;
            case OperandFormat::RelJump:
                // Relative jumps count from the end of the instruction. An instruction at 10 with
                // next 15 and value 8 shows "+8 (23)".
                text += word + Format2(" +%d (%d)", value, next + value);
                break;
            case OperandFormat::Call: {
                const FunctionRef& ref = script->functionRefs[static_cast<std::size_t>(value)];
                text += word + Format(" %d", ref.codeOffset);
                if (ref.owner != script) text += " (external)";
                break;
            }
            case OperandFormat::Type:
                text += word + " (" + NameOf(ReadCodeType(operand)) + ")";
                break;
            // DCall operand layout: a 4-byte name constant index, the return type, one signed byte
            // with the argument count, then that many argument types.
            case OperandFormat::DCall: {
                const CType* returnType = ReadCodeType(operand + 4);
                const auto argc = static_cast<std::int32_t>(static_cast<std::int8_t>(operand[4 + kTypeOperandSize]));
                text += word + " \"" + NameOf(returnType) + " " + script->GetStringConstant(value) + "(";
                for (std::int32_t i = 0; i < argc; ++i) {
                    if (i) text += ", ";
                    text += NameOf(ReadCodeType(operand + 5 + kTypeOperandSize + i * kTypeOperandSize));
                }
                text += ")\"";
                // A negative count adds nothing, so the cursor never moves backwards.
                next += (argc > 0 ? argc : 0) * kTypeOperandSize;
                break;
            }
        }
        if (map) {
            // The map is indexed by code offset; an offset that starts no superinstruction yields
            // no text and nothing is appended.
            if (const char* fusedText = fused::SuperinstructionText(map[at])) (text += "  <") += fusedText, text += ">";
        }
        text += "\n";
        at = next;
    }
    return text;
}

}  // namespace

std::string Disassemble(const CScript* script, std::int32_t start, std::int32_t length) {
    return List(script, start, length, nullptr);
}

std::string DisassembleExecutable(const CScript* script) {
    return List(script, 0, script->code->code.HighWater(), fused::ExecutableMap(script->code));
}

std::string DisassembleScript(const CScript* script) { return Disassemble(script, 0, script->code->code.HighWater()); }

std::string DisassembleFunction(const CScript* script, std::string_view name) {
    const auto& functions = script->code->functions;
    for (std::size_t i = 0; i < functions.size(); ++i) {
        if (functions[i].name != name) continue;
        std::int32_t start = functions[i].codeOffset;
        // The range ends where the next entry of the functions list begins, or at the high-water
        // mark for the last entry.
        std::int32_t end = i + 1 < functions.size() ? functions[i + 1].codeOffset : script->code->code.HighWater();
        return Disassemble(script, start, end - start);
    }
    return std::string();
}

}  // namespace ossel
