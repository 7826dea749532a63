/*
 * Builds a compile-time table of 256 entries from the opcode list, indexed by opcode byte, and
 * gives each operand format's byte size. Bytes not in the list keep a null mnemonic.
 */
#include "ossel/Opcodes.h"

#include <array>

namespace ossel {

namespace {

constexpr std::array<OpcodeInfo, 256> BuildTable() {
    std::array<OpcodeInfo, 256> table{};
    // Unlisted bytes keep null names, which is what IsValidOpcode tests.
    for (auto& info : table) info = OpcodeInfo{nullptr, nullptr, OperandFormat::None};
#define OSSEL_OP_INFO(id, value, format, listing) table[value] = OpcodeInfo{#id, listing, OperandFormat::format};
    OSSEL_OPCODES(OSSEL_OP_INFO)
#undef OSSEL_OP_INFO
    // The enumerators of the bitwise operators carry a trailing underscore; the mnemonic does not.
    table[0x60].mnemonic = "or";
    table[0x61].mnemonic = "xor";
    table[0x62].mnemonic = "and";
    return table;
}

constexpr std::array<OpcodeInfo, 256> kOpcodeTable = BuildTable();

}  // namespace

const OpcodeInfo& GetOpcodeInfo(std::uint8_t byte) { return kOpcodeTable[byte]; }

int OperandSize(OperandFormat format) {
    switch (format) {
        case OperandFormat::None:
            return 0;
        case OperandFormat::Type:
            return kTypeOperandSize;
        case OperandFormat::DCall:
            // For example, 4 + 8 + 1 = 13 bytes: name constant, return type and argument count.
            // The per-argument types that follow are not counted.
            return 4 + kTypeOperandSize + 1;
        default:
            // Each remaining format has one 4-byte operand.
            return 4;
    }
}

}  // namespace ossel
