#pragma once

// Superinstructions: the fused steps the interpreter runs in place of fixed instruction sequences, and
// the rewriter that finds them.
//
// The interpreter reads operands from the compiled code but takes each opcode from the executable map
// of the script: one 16-bit entry per code byte. An entry is the code byte itself where that byte is
// an instruction of the set, kInvalid where it is not, and a superinstruction where the walk of the
// code from offset 0 found the first instruction of a fusable sequence. Offsets stay those of the
// code, so jumps, return offsets and line records need no translation, and a jump into the middle
// of a sequence simply runs the plain instructions from there. A superinstruction that meets
// anything unusual (a divisor of 0, a NULL or non-slot array, an index out of range, no stack room)
// runs the plain instructions of its sequence instead, which raise the error as they always do.
//
// Shapes, named by where the operands come from: L a local or argument (load), K a constant (pushint
// or pushfloat, as the operation's kind wants), T the value already on top of the stack. Families: v
// pushes a value, w stores it through the address below (an assignment statement's end), a assigns it
// to a local (the whole statement x = y op z), b branches
// on a comparison, c assigns in place (x op= y), s steps and tests a loop counter.

#include <cstdint>
#include <vector>

#include "ossel/Opcodes.h"
#include "ossel/Script.h"

namespace ossel::fused {

// Value operations over int32 a, b or float a, b (by kind): X(op, kind, result slot). IntDiv is an
// int operation whose divisor -1 or 0 runs the plain instruction.
// clang-format off
#define OSSEL_FUSE_VALUE_OPS(X)              \
  X(add, Int, UIntToSlot(U(a) + U(b)))       \
  X(sub, Int, UIntToSlot(U(a) - U(b)))       \
  X(mul, Int, UIntToSlot(U(a) * U(b)))       \
  X(div, IntDiv, IntToSlot(a / b))           \
  X(mod, IntDiv, IntToSlot(a % b))           \
  X(and_, Int, IntToSlot(a & b))             \
  X(or_, Int, IntToSlot(a | b))              \
  X(xor_, Int, IntToSlot(a ^ b))             \
  X(shl, Int, UIntToSlot(U(a) << (b & 31)))  \
  X(shr, Int, IntToSlot(a >> (b & 31)))      \
  X(fadd, Float, FloatToSlot(a + b))         \
  X(fsub, Float, FloatToSlot(a - b))         \
  X(fmul, Float, FloatToSlot(a * b))         \
  X(fdiv, Float, FloatToSlot(a / b))
// clang-format on

// Comparisons: X(op, kind, condition). Slot compares whole slots x, y (eq and neq also compare
// objects, a gone object equal to NULL); Int the low 32 bits; Float as floats.
// clang-format off
#define OSSEL_FUSE_COMPARE_OPS(X) \
  X(lt, Int, a < b)               \
  X(gt, Int, a > b)               \
  X(leq, Int, a <= b)             \
  X(geq, Int, a >= b)             \
  X(eq, Slot, handles::SlotsEqual(x, y))  \
  X(neq, Slot, !handles::SlotsEqual(x, y)) \
  X(f_lt, Float, a < b)           \
  X(f_gt, Float, a > b)           \
  X(f_leq, Float, a <= b)         \
  X(f_geq, Float, a >= b)         \
  X(f_eq, Float, a == b)          \
  X(f_neq, Float, a != b)
// clang-format on

// Compound assignments that cannot fail: X(op, kind, result slot) over a (the target) and b.
// clang-format off
#define OSSEL_FUSE_COMPOUND_OPS(X)            \
  X(radd, Int, UIntToSlot(U(a) + U(b)))       \
  X(rsub, Int, UIntToSlot(U(a) - U(b)))       \
  X(rmul, Int, UIntToSlot(U(a) * U(b)))       \
  X(ror, Int, IntToSlot(a | b))               \
  X(rxor, Int, IntToSlot(a ^ b))              \
  X(rand, Int, IntToSlot(a & b))              \
  X(rshl, Int, UIntToSlot(U(a) << (b & 31)))  \
  X(rshr, Int, IntToSlot(a >> (b & 31)))      \
  X(rfadd, Float, FloatToSlot(a + b))         \
  X(rfsub, Float, FloatToSlot(a - b))         \
  X(rfmul, Float, FloatToSlot(a * b))         \
  X(rfdiv, Float, FloatToSlot(a / b))
// clang-format on

// The comparisons of a loop step, over the counter's slot x and the limit's slot y (a, b: their low 32
// bits), as the plain comparisons compute them.
// clang-format off
#define OSSEL_FUSE_STEP_COMPARES(X) \
  X(lt, a < b)                      \
  X(gt, a > b)                      \
  X(leq, a <= b)                    \
  X(geq, a >= b)                    \
  X(eq, handles::SlotsEqual(x, y))  \
  X(neq, !handles::SlotsEqual(x, y))
// clang-format on

// Every superinstruction: expands X(id, text) (define X before use), the text being the sequence it
// runs.
// clang-format off
#define OSSEL_FUSE_VALUE_IDS(op, kind, expr)                                   \
  X(vLL_##op, "load; load; " #op)                                              \
  X(vLK_##op, "load; push; " #op)                                              \
  X(vKL_##op, "push; load; " #op)                                              \
  X(vTL_##op, "load; " #op)                                                    \
  X(vTK_##op, "push; " #op)                                                    \
  X(wLL_##op, "load; load; " #op "; rstore; pop")                              \
  X(wLK_##op, "load; push; " #op "; rstore; pop")                              \
  X(wKL_##op, "push; load; " #op "; rstore; pop")                              \
  X(wTL_##op, "load; " #op "; rstore; pop")                                    \
  X(wTK_##op, "push; " #op "; rstore; pop")                                    \
  X(wTT_##op, #op "; rstore; pop")                                             \
  X(aLL_##op, "load_ref; load; load; " #op "; rstore; pop")                    \
  X(aLK_##op, "load_ref; load; push; " #op "; rstore; pop")                    \
  X(aKL_##op, "load_ref; push; load; " #op "; rstore; pop")
#define OSSEL_FUSE_BRANCH_IDS(op, kind, expr)                                  \
  X(bLL_##op##_jt, "load; load; " #op "; jt_pop")                              \
  X(bLL_##op##_jnt, "load; load; " #op "; jnt_pop")                            \
  X(bLK_##op##_jt, "load; push; " #op "; jt_pop")                              \
  X(bLK_##op##_jnt, "load; push; " #op "; jnt_pop")                            \
  X(bTK_##op##_jt, "push; " #op "; jt_pop")                                    \
  X(bTK_##op##_jnt, "push; " #op "; jnt_pop")                                  \
  X(bTT_##op##_jt, #op "; jt_pop")                                             \
  X(bTT_##op##_jnt, #op "; jnt_pop")
#define OSSEL_FUSE_COMPOUND_IDS(op, kind, expr)                                \
  X(cLL_##op, "load_ref; load; " #op "; pop")                                  \
  X(cLK_##op, "load_ref; push; " #op "; pop")                                  \
  X(cTL_##op, "load; " #op "; pop")                                            \
  X(cTK_##op, "push; " #op "; pop")
#define OSSEL_FUSE_STEP_IDS(op, expr)                                              \
  X(sIncK_##op, "load_ref; rinc; pop; load; pushint; " #op "; jt_pop")         \
  X(sIncL_##op, "load_ref; rinc; pop; load; load; " #op "; jt_pop")            \
  X(sDecK_##op, "load_ref; rdec; pop; load; pushint; " #op "; jt_pop")         \
  X(sDecL_##op, "load_ref; rdec; pop; load; load; " #op "; jt_pop")
#define OSSEL_SUPERINSTRUCTIONS                                                \
  OSSEL_FUSE_VALUE_OPS(OSSEL_FUSE_VALUE_IDS)                                   \
  OSSEL_FUSE_COMPARE_OPS(OSSEL_FUSE_BRANCH_IDS)                                \
  OSSEL_FUSE_COMPOUND_OPS(OSSEL_FUSE_COMPOUND_IDS)                             \
  OSSEL_FUSE_STEP_COMPARES(OSSEL_FUSE_STEP_IDS)                                \
  X(fInc, "load_ref; rinc; pop")                                               \
  X(fDec, "load_ref; rdec; pop")                                               \
  X(fSetK, "load_ref; pushint; rstore; pop")                                   \
  X(fSetF, "load_ref; pushfloat; rstore; pop")                                 \
  X(fSetL, "load_ref; load; rstore; pop")                                      \
  X(fStorePop, "rstore; pop")                                                  \
  X(fStoreK, "pushint; rstore; pop")                                           \
  X(fStoreF, "pushfloat; rstore; pop")                                         \
  X(fStoreL, "load; rstore; pop")                                              \
  X(fLoadStoreA, "load; store_a")                                              \
  X(fPopLoadA, "pop; load_a")                                                  \
  X(fPopnLoadA, "popn; load_a")                                                \
  X(fLoadAStorePop, "load_a; rstore; pop")                                     \
  X(fArrayLoad, "gload; load; cload")                                          \
  X(fArrayRef, "gload; load; cload_ref")                                       \
  X(fGlobalGet, "gload; eload")                                                \
  X(fGlobalPropRef, "gload; eload_ref")                                        \
  X(fGlobalCall, "gload; ecall")                                               \
  X(fLeave, "popsf; ret")                                                      \
  X(fStoreLeave, "store_a; jmp; popsf; ret")                                   \
  X(fJmpLeave, "jmp; popsf; ret")
// clang-format on

// An entry of the executable map.
using MapOp = std::uint16_t;

enum : MapOp {
    kInvalid = 0xff,  // a byte outside the instruction set
    kFusedBase = 0xff,
#define X(id, text) id,
    OSSEL_SUPERINSTRUCTIONS
#undef X
        kMapOpCount
};
static_assert(kInvalid > 0x9c, "the invalid entry must lie past the instruction set");

constexpr std::uint8_t B(Op op) { return static_cast<std::uint8_t>(op); }

// The sequence a superinstruction runs, for listings; null for any other entry.
const char* SuperinstructionText(MapOp op);

// Whether BuildExecutable marks superinstructions (on unless switched off). Off, the interpreter runs
// the plain instructions only: the reference that shows each superinstruction computes what its
// sequence computes. Affects maps built afterwards.
void EnableSuperinstructions(bool on);

// Builds the executable map of the code as it stands (one entry per byte of the high water, then a
// few kInvalid entries, so running off the end of the code is an invalid instruction).
void BuildExecutable(CScriptCode& shared);

// The executable map, rebuilt whenever the compiled code has grown.
inline const MapOp* ExecutableMap(CScriptCode* shared) {
    if (shared->executableLength != shared->code.HighWater()) BuildExecutable(*shared);
    return shared->executable.data();
}

}  // namespace ossel::fused
