#pragma once

// Superinstructions: the fused opcodes the interpreter runs in place of a few fixed sequences, and the
// rewriter that marks them in a copy of a script's code.
//
// The code generator spends most of a loop on a few fixed sequences over locals: `x op= y;`,
// `x op= 5;`, `x = 5;`, `x = y;`, `i++;` and `if/while (i < n)`. The interpreter runs a copy of the
// code in which the first opcode of each such sequence is replaced by a private opcode from the range
// the instruction set leaves free; its handler does the whole sequence at once. The copy has the
// same layout, so a jump into the middle of a sequence simply runs the plain instructions there. A
// fused handler first checks that the original code really holds the sequence's first opcode, so an
// invalid byte of the original stays "Invalid bytecode".

#include <cstdint>

#include "ossel/Opcodes.h"
#include "ossel/Script.h"

namespace ossel::fused {

// Compound assignments that cannot fail, with their results over int32 a, b.
// clang-format off
#define OSSEL_FUSE_INT_OPS(X)             \
  X(radd, UIntToSlot(U(a) + U(b)))        \
  X(rsub, UIntToSlot(U(a) - U(b)))        \
  X(rmul, UIntToSlot(U(a) * U(b)))        \
  X(ror, IntToSlot(a | b))                \
  X(rxor, IntToSlot(a ^ b))               \
  X(rand, IntToSlot(a & b))               \
  X(rshl, UIntToSlot(U(a) << (b & 31)))   \
  X(rshr, IntToSlot(a >> (b & 31)))
// clang-format on
// clang-format off
#define OSSEL_FUSE_FLOAT_OPS(X)   \
  X(rfadd, FloatToSlot(a + b))    \
  X(rfsub, FloatToSlot(a - b))    \
  X(rfmul, FloatToSlot(a * b))    \
  X(rfdiv, FloatToSlot(a / b))
// clang-format on
// Comparisons over the slots x, y (int compares use the low 32 bits, eq/neq whole slots).
// clang-format off
#define OSSEL_FUSE_CMP_OPS(X)                  \
  X(lt, SlotToInt(x) < SlotToInt(y))           \
  X(gt, SlotToInt(x) > SlotToInt(y))           \
  X(leq, SlotToInt(x) <= SlotToInt(y))         \
  X(geq, SlotToInt(x) >= SlotToInt(y))         \
  X(eq, x == y)                                \
  X(neq, x != y)
// clang-format on

enum FusedOp : std::uint8_t {
    kFusedBase = 0x9f,  // the first fused opcode is 0xa0, past the instruction set
#define OSSEL_X(op, expr) fLL_##op,
    OSSEL_FUSE_INT_OPS(OSSEL_X) OSSEL_FUSE_FLOAT_OPS(OSSEL_X)  // load_ref A; load B; op; pop
#undef OSSEL_X
#define OSSEL_X(op, expr) fLK_##op,
    OSSEL_FUSE_INT_OPS(OSSEL_X)  // load_ref A; pushint K; op; pop
#undef OSSEL_X
#define OSSEL_X(op, expr) fLF_##op,
    OSSEL_FUSE_FLOAT_OPS(OSSEL_X)  // load_ref A; pushfloat K; op; pop
#undef OSSEL_X
    fInc,   // load_ref A; rinc or rpostinc; pop
    fDec,   // load_ref A; rdec or rpostdec; pop
    fSetK,  // load_ref A; pushint K; rstore; pop
    fSetL,  // load_ref A; load B; rstore; pop
#define OSSEL_X(op, expr) fCK_##op##_jt, fCK_##op##_jnt, fCL_##op##_jt, fCL_##op##_jnt,
    OSSEL_FUSE_CMP_OPS(OSSEL_X)  // load A; pushint K or load B; cmp; jt_pop or jnt_pop T
#undef OSSEL_X
    kFusedEnd
};
static_assert(kFusedBase + 1 > 0x9c, "fused opcodes must not overlap the instruction set");
static_assert(kFusedEnd <= 0xff, "fused opcodes must fit a byte");

constexpr std::uint8_t B(Op op) { return static_cast<std::uint8_t>(op); }

// Copies the code and marks the fusable sequences along the instruction walk from offset 0.
void BuildExecutable(CScriptCode& shared);

// The code the interpreter runs: the fused copy, rebuilt whenever the compiled code has grown.
inline const std::uint8_t* ExecutableCode(CScriptCode* shared) {
    if (shared->executableLength != shared->code.HighWater()) BuildExecutable(*shared);
    return shared->executable.empty() ? shared->code.Data() : shared->executable.data();
}

}  // namespace ossel::fused
