// The Ossel instruction set: every opcode once, with its byte value, operand format and the word
// the disassembler prints. The interpreter's dispatch table, the disassembler, the code generator
// and the tests all read this one list.
//
// Operands follow the opcode in place, little-endian and unaligned:
//   int32   4 bytes (constants, frame offsets, table indices, jump targets)
//   float32 4 bytes (IEEE single)
//   type    8 bytes: the full address of a CType. Code is never stored, so the pointer is written
//           at full width rather than as an index into a side table.
//   byte    1 byte, signed (the argument count of dcall)
#pragma once

#include <cstdint>

namespace ossel {

// X(id, value, format, listing word)
// clang-format off
#define OSSEL_OPCODES(X)                          \
  X(nop, 0x00, None, "nop")                       \
  X(zero, 0x01, None, "zero")                     \
  X(one, 0x02, None, "one")                       \
  X(pushint, 0x03, Int, "pushint")                \
  X(pushfloat, 0x04, Float, "pushfloat")          \
  X(pushstring, 0x05, String, "pushstring")       \
  X(string_cat, 0x06, None, "string_cat")         \
  X(load_a, 0x10, None, "load_a")                 \
  X(store_a, 0x11, None, "store_a")               \
  X(load, 0x12, Frame, "load")                    \
  X(load_ref, 0x13, Frame, "load_ref")            \
  X(store, 0x14, Frame, "store")                  \
  X(gload, 0x15, Global, "gload")                 \
  X(gload_ref, 0x16, Global, "gload_ref")         \
  X(gstore, 0x17, Global, "gstore")               \
  X(eload, 0x18, Property, "eload")               \
  X(eload_ref, 0x19, Property, "eload_ref")       \
  X(estore, 0x1a, Property, "estore")             \
  X(pop, 0x1d, None, "pop")                       \
  X(popn, 0x1e, Int, "popn")                      \
  X(pushsf, 0x1f, None, "pushsf")                 \
  X(popsf, 0x20, None, "popsf")                   \
  X(deref, 0x21, None, "deref")                   \
  X(pderef, 0x22, None, "deref")                  \
  X(rstore, 0x23, None, "rstore")                 \
  X(prstore, 0x24, None, "prstore")               \
  X(cload, 0x25, None, "cload")                   \
  X(cload_ref, 0x26, None, "cload_ref")           \
  X(itof, 0x30, None, "itof")                     \
  X(ftoi, 0x31, None, "ftoi")                     \
  X(itob, 0x32, None, "itob")                     \
  X(ftob, 0x33, None, "ftob")                     \
  X(stob, 0x34, None, "stob")                     \
  X(itos, 0x35, None, "itos")                     \
  X(ftos, 0x36, None, "ftos")                     \
  X(cast, 0x37, Type, "cast")                     \
  X(add, 0x40, None, "add")                       \
  X(sub, 0x41, None, "sub")                       \
  X(mul, 0x42, None, "mul")                       \
  X(div, 0x43, None, "div")                       \
  X(mod, 0x44, None, "mod")                       \
  X(pow, 0x45, None, "pow")                       \
  X(radd, 0x46, None, "radd")                     \
  X(rsub, 0x47, None, "rsub")                     \
  X(rmul, 0x48, None, "rmul")                     \
  X(rdiv, 0x49, None, "rdiv")                     \
  X(rmod, 0x4a, None, "rmod")                     \
  X(rpow, 0x4b, None, "rpow")                     \
  X(neg, 0x4c, None, "neg")                       \
  X(lognot, 0x4d, None, "lognot")                 \
  X(rinc, 0x50, None, "rinc")                     \
  X(rdec, 0x51, None, "rdec")                     \
  X(rpostinc, 0x52, None, "rpostinc")             \
  X(rpostdec, 0x53, None, "rpostdec")             \
  X(or_, 0x60, None, "or")                        \
  X(xor_, 0x61, None, "xor")                      \
  X(and_, 0x62, None, "and")                      \
  X(ror, 0x63, None, "ror")                       \
  X(rxor, 0x64, None, "rxor")                     \
  X(rand, 0x65, None, "rand")                     \
  X(shl, 0x66, None, "shl")                       \
  X(shr, 0x67, None, "shr")                       \
  X(rshl, 0x68, None, "rshl")                     \
  X(rshr, 0x69, None, "rshr")                     \
  X(fadd, 0x70, None, "fadd")                     \
  X(fsub, 0x71, None, "fsub")                     \
  X(fmul, 0x72, None, "fmul")                     \
  X(fdiv, 0x73, None, "fdiv")                     \
  X(fmod, 0x74, None, "fmod")                     \
  X(fpow, 0x75, None, "fpow")                     \
  X(rfadd, 0x76, None, "rfadd")                   \
  X(rfsub, 0x77, None, "rfsub")                   \
  X(rfmul, 0x78, None, "rfmul")                   \
  X(rfdiv, 0x79, None, "rfdiv")                   \
  X(rfmod, 0x7a, None, "rfmod")                   \
  X(rfpow, 0x7b, None, "rfpow")                   \
  X(fneg, 0x7c, None, "fneg")                     \
  X(jmp, 0x80, AbsJump, "jmp")                    \
  X(jt, 0x81, AbsJump, "jt")                      \
  X(jt_pop, 0x82, AbsJump, "jt_pop")              \
  X(jnt, 0x83, AbsJump, "jnt")                    \
  X(jnt_pop, 0x84, AbsJump, "jnt_pop")            \
  X(jmp_rel, 0x85, RelJump, "jmp")                \
  X(jt_rel, 0x86, RelJump, "jt")                  \
  X(jt_pop_rel, 0x87, RelJump, "jt_pop")          \
  X(jnt_rel, 0x88, RelJump, "jnt")                \
  X(jnt_pop_rel, 0x89, RelJump, "jnt_pop")        \
  X(call, 0x8a, Call, "call")                     \
  X(ecall, 0x8b, Method, "ecall")                 \
  X(dcall, 0x8c, DCall, "dcall")                  \
  X(ret, 0x8d, None, "ret")                       \
  X(store_ref_a, 0x8f, Int, "store_ref_a")        \
  X(lt, 0x90, None, "lt")                         \
  X(gt, 0x91, None, "gt")                         \
  X(leq, 0x92, None, "leq")                       \
  X(geq, 0x93, None, "geq")                       \
  X(eq, 0x94, None, "eq")                         \
  X(neq, 0x95, None, "neq")                       \
  X(f_lt, 0x96, None, "f_lt")                     \
  X(f_gt, 0x97, None, "f_gt")                     \
  X(f_leq, 0x98, None, "f_leq")                   \
  X(f_geq, 0x99, None, "f_geq")                   \
  X(f_eq, 0x9a, None, "f_eq")                     \
  X(f_neq, 0x9b, None, "f_neq")                   \
  X(strcmp, 0x9c, None, "strcmp")
// clang-format on

enum class Op : std::uint8_t {
#define OSSEL_OP_ENUM(id, value, format, listing) id = value,
    OSSEL_OPCODES(OSSEL_OP_ENUM)
#undef OSSEL_OP_ENUM
};

// How an instruction's operands are laid out (and printed).
enum class OperandFormat : std::uint8_t {
    None,      // no operand
    Int,       // int32 value
    Float,     // float32 value
    String,    // int32 string-constant index
    Frame,     // int32 frame offset: argument k is ~k, local m is 2 + m
    Global,    // int32 global-reference index
    Property,  // int32 property-reference index
    Method,    // int32 method-reference index
    AbsJump,   // int32 code offset
    RelJump,   // int32 offset from the byte after the operand
    Call,      // int32 function-reference index
    Type,      // type pointer (8 bytes)
    DCall,     // int32 name constant, type return, byte argc, argc x type
};

inline constexpr int kTypeOperandSize = 8;
// The argument count of a dcall is one signed byte: the compiler refuses longer argument lists and
// whatever walks the code treats a negative count as invalid.
inline constexpr int kMaxVariadicArguments = 127;

struct OpcodeInfo {
    const char* mnemonic;  // null for a byte outside the instruction set
    const char* listing;   // the word the disassembler prints
    OperandFormat format;
};

// Indexed by the opcode byte.
const OpcodeInfo& GetOpcodeInfo(std::uint8_t byte);
inline bool IsValidOpcode(std::uint8_t byte) { return GetOpcodeInfo(byte).mnemonic != nullptr; }
// Bytes of operands after the opcode byte for fixed formats; for DCall the part before the type
// list (4 + 8 + 1). -1 for an invalid byte.
int OperandSize(OperandFormat format);

}  // namespace ossel
