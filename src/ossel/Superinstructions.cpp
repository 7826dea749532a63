/*
 * Builds the executable map of a script's compiled code. Each byte first gets its own opcode or
 * kInvalid. A decode walk from offset 0 then records where each instruction starts, and Match
 * looks ahead from every start for a fusable sequence, writing the superinstruction id over the
 * entry of its first instruction. The Find*Op functions turn an operation's opcode byte into the
 * ids of its fused forms by expanding the operation lists of the header. Walk hands Match opcodes
 * and int32 operands by instruction index, with -1 past the last decoded instruction. A relaxed
 * atomic flag decides whether the walk runs at all, and SuperinstructionText names each id for
 * listings.
 */
#include "ossel/Superinstructions.h"

#include <atomic>

namespace ossel::fused {

namespace {

// Only Float operations pair with pushfloat constants; Int, IntDiv and Slot all pair with pushint,
// so a constant from the other push matches no shape.
enum class Kind { Int, IntDiv, Slot, Float };

// The push that gives a constant operand of an operation of this kind.
constexpr std::uint8_t PushOf(Kind kind) { return kind == Kind::Float ? B(Op::pushfloat) : B(Op::pushint); }

// Ids of the fused forms of one value operation, filled by FindValueOp from the names the header
// generates for that operation.
struct ValueIds {
    MapOp LL, LK, KL, TL, TK;
    MapOp storeLL, storeLK, storeKL, storeTL, storeTK, storeTT;  // followed by rstore; pop
    MapOp assignLL, assignLK, assignKL;                          // also after load_ref
    Kind kind;
};
// Maps an opcode byte to its value-operation ids through one case per OSSEL_FUSE_VALUE_OPS entry;
// any byte outside that list gives false and leaves ids untouched.
bool FindValueOp(std::uint8_t byte, ValueIds& ids) {
    switch (byte) {
#define OSSEL_X(op, kind, expr)                                                                         \
    case B(Op::op):                                                                                     \
        ids = ValueIds{vLL_##op, vLK_##op, vKL_##op, vTL_##op, vTK_##op, wLL_##op, wLK_##op,  wKL_##op, \
                       wTL_##op, wTK_##op, wTT_##op, aLL_##op, aLK_##op, aKL_##op, Kind::kind};         \
        return true;
        OSSEL_FUSE_VALUE_OPS(OSSEL_X)
#undef OSSEL_X
        default:
            return false;
    }
}

// Index 0: followed by jt_pop, 1: by jnt_pop.
struct BranchIds {
    MapOp LL[2], LK[2], TK[2], TT[2];
    Kind kind;
};
// The same lookup for the comparisons of OSSEL_FUSE_COMPARE_OPS, where every shape has a jt_pop
// and a jnt_pop id.
bool FindCompareOp(std::uint8_t byte, BranchIds& ids) {
    switch (byte) {
#define OSSEL_X(op, kind, expr)                          \
    case B(Op::op):                                      \
        ids = BranchIds{{bLL_##op##_jt, bLL_##op##_jnt}, \
                        {bLK_##op##_jt, bLK_##op##_jnt}, \
                        {bTK_##op##_jt, bTK_##op##_jnt}, \
                        {bTT_##op##_jt, bTT_##op##_jnt}, \
                        Kind::kind};                     \
        return true;
        OSSEL_FUSE_COMPARE_OPS(OSSEL_X)
#undef OSSEL_X
        default:
            return false;
    }
}

struct CompoundIds {
    MapOp LL, LK, TL, TK;
    Kind kind;
};
// The same lookup for the compound assignments, which have no KL shape and no assignment shape.
bool FindCompoundOp(std::uint8_t byte, CompoundIds& ids) {
    switch (byte) {
#define OSSEL_X(op, kind, expr)                                                \
    case B(Op::op):                                                            \
        ids = CompoundIds{cLL_##op, cLK_##op, cTL_##op, cTK_##op, Kind::kind}; \
        return true;
        OSSEL_FUSE_COMPOUND_OPS(OSSEL_X)
#undef OSSEL_X
        default:
            return false;
    }
}

struct StepIds {
    MapOp incK, incL, decK, decL;
};
// The step comparisons carry no kind, because Match picks a step id only when the limit comes from
// a pushint or a load.
bool FindStepCompare(std::uint8_t byte, StepIds& ids) {
    switch (byte) {
#define OSSEL_X(op, expr)                                              \
    case B(Op::op):                                                    \
        ids = StepIds{sIncK_##op, sIncL_##op, sDecK_##op, sDecL_##op}; \
        return true;
        OSSEL_FUSE_STEP_COMPARES(OSSEL_X)
#undef OSSEL_X
        default:
            return false;
    }
}

// The instructions along the walk from offset 0, read from the compiled code.
class Walk {
public:
    // Holds starts by reference, so the walk must not outlive the vector BuildExecutable fills;
    // starts lists the byte offset of each decoded instruction in order.
    Walk(const std::uint8_t* code, std::int32_t length, const std::vector<std::int32_t>& starts)
        : code_(code), length_(length), starts_(starts) {}

    // Opcode byte of the instruction i steps after k, or -1 past the walk.
    int OpAt(std::size_t k, std::size_t i) const { return k + i < starts_.size() ? code_[starts_[k + i]] : -1; }
    // Reads the int32 that follows the opcode byte without any bounds check, so callers ask only
    // at an instruction OpAt has already returned.
    std::int32_t OperandAt(std::size_t k, std::size_t i) const { return ReadCodeInt32(code_ + starts_[k + i] + 1); }
    // A jump target that holds `popsf; ret`.
    bool IsLeave(std::int32_t target) const {
        // The target is a byte offset checked to leave room for both bytes: with length 10, target
        // 8 reads bytes 8 and 9, while target 9 is refused.
        return target >= 0 && target + 1 < length_ && code_[target] == B(Op::popsf) && code_[target + 1] == B(Op::ret);
    }

private:
    const std::uint8_t* code_;
    std::int32_t length_;
    const std::vector<std::int32_t>& starts_;
};

// jt_pop and jnt_pop are the two jumps accepted after a comparison, and BranchIndex maps them to
// index 0 and 1 of a BranchIds array.
bool IsBranch(int byte) { return byte == B(Op::jt_pop) || byte == B(Op::jnt_pop); }
int BranchIndex(int byte) { return byte == B(Op::jt_pop) ? 0 : 1; }
bool IsPush(int byte) { return byte == B(Op::pushint) || byte == B(Op::pushfloat); }
// `rstore; pop` at instruction i after k.
bool IsStorePop(const Walk& w, std::size_t k, std::size_t i) {
    // Past the walk OpAt gives -1, so a store pair cut off by the end of the decoded code does not
    // match.
    return w.OpAt(k, i) == B(Op::rstore) && w.OpAt(k, i + 1) == B(Op::pop);
}

// The superinstruction starting at instruction k of the walk, or 0.
MapOp Match(const Walk& w, std::size_t k) {
    // Looks at most seven instructions ahead (o4..o6 only for the loop step); any of them is -1
    // where the walk has ended, which equals no opcode.
    const int o0 = w.OpAt(k, 0), o1 = w.OpAt(k, 1), o2 = w.OpAt(k, 2), o3 = w.OpAt(k, 3);
    ValueIds value;
    BranchIds branch;
    CompoundIds compound;
    StepIds step;
    switch (o0) {
        case B(Op::load_ref): {
            // Prefix and postfix forms are taken alike here; either must be followed by pop to
            // fuse.
            const bool inc = o1 == B(Op::rinc) || o1 == B(Op::rpostinc);
            const bool dec = o1 == B(Op::rdec) || o1 == B(Op::rpostdec);
            if ((inc || dec) && o2 == B(Op::pop)) {
                // The step and test of a counting loop: i++; if (i < n) jump back.
                const int o4 = w.OpAt(k, 4), o5 = w.OpAt(k, 5), o6 = w.OpAt(k, 6);
                // The reload must carry the same operand as the load_ref, so the test reads the
                // counter just stepped: load_ref 3; rinc; pop; load 3; pushint 10; lt; jt_pop
                // gives sIncK_lt, but with load 4 in place of load 3 only fInc is chosen.
                if (o3 == B(Op::load) && w.OperandAt(k, 3) == w.OperandAt(k, 0) &&
                    (o4 == B(Op::pushint) || o4 == B(Op::load)) && o5 >= 0 &&
                    FindStepCompare(static_cast<std::uint8_t>(o5), step) && o6 == B(Op::jt_pop)) {
                    const bool constant = o4 == B(Op::pushint);
                    return inc ? (constant ? step.incK : step.incL) : (constant ? step.decK : step.decL);
                }
                // Without the matching test, only the three-instruction step is fused.
                return inc ? fInc : fDec;
            }
            // x = y op z: the whole assignment of a binary operation over locals and constants.
            if ((o1 == B(Op::load) || IsPush(o1)) && (o2 == B(Op::load) || IsPush(o2)) && o3 >= 0 &&
                FindValueOp(static_cast<std::uint8_t>(o3), value) && IsStorePop(w, k, 4)) {
                // The constant must be the push of the operation's kind. Two constants, or a
                // pushfloat beside an int operation, fit no assignment shape and give 0, as does
                // load_ref; pushint; pushint; add; rstore; pop.
                const int push = PushOf(value.kind);
                if (o1 == B(Op::load) && o2 == B(Op::load)) return value.assignLL;
                if (o1 == B(Op::load) && o2 == push) return value.assignLK;
                if (o1 == push && o2 == B(Op::load)) return value.assignKL;
                return 0;
            }
            // The remaining shapes are load_ref; X; Y; pop, and o2 < 0 means the walk ended before
            // Y.
            if (o3 != B(Op::pop) || o2 < 0) return 0;
            // A plain assignment, where the stored value comes straight from a local or a
            // constant.
            if (o2 == B(Op::rstore)) {
                if (o1 == B(Op::load)) return fSetL;
                if (o1 == B(Op::pushint)) return fSetK;
                if (o1 == B(Op::pushfloat)) return fSetF;
                return 0;
            }
            // Otherwise Y must be a compound assignment, with its right operand a local or a
            // constant of its kind.
            if (!FindCompoundOp(static_cast<std::uint8_t>(o2), compound)) return 0;
            if (o1 == B(Op::load)) return compound.LL;
            if (o1 == PushOf(compound.kind)) return compound.LK;
            return 0;
        }
        case B(Op::load): {
            // A load that is the last decoded instruction fuses with nothing.
            if (o1 < 0) return 0;
            if ((o1 == B(Op::load) || IsPush(o1)) && o2 >= 0) {
                // load; X; compare; jump, where X is a local or a constant of the comparison's
                // kind; for a Slot comparison such as eq, that constant must be pushint.
                if (FindCompareOp(static_cast<std::uint8_t>(o2), branch) && IsBranch(o3)) {
                    if (o1 == B(Op::load)) return branch.LL[BranchIndex(o3)];
                    if (o1 == PushOf(branch.kind)) return branch.LK[BranchIndex(o3)];
                    return 0;
                }
                // load; X; op leaves a value, and when rstore; pop follows at instruction 3 the
                // store form covers them as well.
                if (FindValueOp(static_cast<std::uint8_t>(o2), value)) {
                    const bool store = IsStorePop(w, k, 3);
                    if (o1 == B(Op::load)) return store ? value.storeLL : value.LL;
                    if (o1 == PushOf(value.kind)) return store ? value.storeLK : value.LK;
                    return 0;
                }
            }
            // Here the load is the right operand, and the left one is already on the stack (the TL
            // shapes).
            if (FindValueOp(static_cast<std::uint8_t>(o1), value))
                return IsStorePop(w, k, 2) ? value.storeTL : value.TL;
            if (o1 == B(Op::store_a)) return fLoadStoreA;
            // The shapes left are load; X; pop.
            if (o2 != B(Op::pop)) return 0;
            if (o1 == B(Op::rstore)) return fStoreL;
            if (FindCompoundOp(static_cast<std::uint8_t>(o1), compound)) return compound.TL;
            return 0;
        }
        case B(Op::pushint):
        case B(Op::pushfloat): {
            if (o1 < 0) return 0;
            // push; op uses the pushed constant as the right operand over the value on top, and it
            // must be the push of the operation's kind.
            if (FindValueOp(static_cast<std::uint8_t>(o1), value)) {
                if (o0 != PushOf(value.kind)) return 0;
                return IsStorePop(w, k, 2) ? value.storeTK : value.TK;
            }
            // push; load; op, where the constant is the left operand.
            if (o1 == B(Op::load) && o2 >= 0 && FindValueOp(static_cast<std::uint8_t>(o2), value)) {
                if (o0 != PushOf(value.kind)) return 0;
                return IsStorePop(w, k, 3) ? value.storeKL : value.KL;
            }
            // push; compare; jump compares the value on top with the constant.
            if (FindCompareOp(static_cast<std::uint8_t>(o1), branch) && IsBranch(o2))
                return o0 == PushOf(branch.kind) ? branch.TK[BranchIndex(o2)] : 0;
            if (o2 != B(Op::pop)) return 0;
            // Any push that reaches here is pushint or pushfloat, so every non-int push is taken
            // as pushfloat.
            if (o1 == B(Op::rstore)) return o0 == B(Op::pushint) ? fStoreK : fStoreF;
            if (FindCompoundOp(static_cast<std::uint8_t>(o1), compound))
                return o0 == PushOf(compound.kind) ? compound.TK : 0;
            return 0;
        }
        case B(Op::rstore):
            return o1 == B(Op::pop) ? fStorePop : 0;
        case B(Op::store_a):
            // A store or jump fuses with the leave only when the jump target holds popsf; ret in
            // the code bytes.
            return o1 == B(Op::jmp) && w.IsLeave(w.OperandAt(k, 1)) ? fStoreLeave : 0;
        case B(Op::jmp):
            return w.IsLeave(w.OperandAt(k, 0)) ? fJmpLeave : 0;
        case B(Op::popsf):
            return o1 == B(Op::ret) ? fLeave : 0;
        case B(Op::pop):
            return o1 == B(Op::load_a) ? fPopLoadA : 0;
        case B(Op::popn):
            return o1 == B(Op::load_a) ? fPopnLoadA : 0;
        case B(Op::load_a):
            return o1 == B(Op::rstore) && o2 == B(Op::pop) ? fLoadAStorePop : 0;
        // A global followed by an element load, an element reference or a call, or by an index
        // load and an array access.
        case B(Op::gload):
            if (o1 == B(Op::eload)) return fGlobalGet;
            if (o1 == B(Op::eload_ref)) return fGlobalPropRef;
            if (o1 == B(Op::ecall)) return fGlobalCall;
            if (o1 != B(Op::load)) return 0;
            if (o2 == B(Op::cload)) return fArrayLoad;
            if (o2 == B(Op::cload_ref)) return fArrayRef;
            return 0;
        default:
            // Any other opcode may itself start a TT shape, with both operands already on the
            // stack; o0 is -1 only past the walk.
            if (o0 < 0) return 0;
            if (FindCompareOp(static_cast<std::uint8_t>(o0), branch) && IsBranch(o1)) return branch.TT[BranchIndex(o1)];
            if (FindValueOp(static_cast<std::uint8_t>(o0), value) && IsStorePop(w, k, 1)) return value.storeTT;
            return 0;
    }
}

// Entries past the code: running off its end is an invalid instruction.
constexpr std::int32_t kTrailingEntries = 16;

// Read and written with relaxed order because it is a lone switch, consulted once per build, that
// guards no other data.
std::atomic<bool> gSuperinstructions{true};

}  // namespace

// Expands the header's full list into one case per id, so every superinstruction has its text;
// plain opcodes and kInvalid fall through to null.
const char* SuperinstructionText(MapOp op) {
    switch (op) {
#define X(id, text) \
    case id:        \
        return text;
        OSSEL_SUPERINSTRUCTIONS
#undef X
        default:
            return nullptr;
    }
}

void EnableSuperinstructions(bool on) { gSuperinstructions.store(on, std::memory_order_relaxed); }

void BuildExecutable(CScriptCode& shared) {
    const std::uint8_t* c = shared.code.Data();
    const std::int32_t n = shared.code.HighWater();
    std::vector<MapOp>& map = shared.executable;
    // Every entry starts as kInvalid, including the trailing ones past n.
    map.assign(static_cast<std::size_t>(n + kTrailingEntries), kInvalid);
    for (std::int32_t at = 0; at < n; ++at) {
        // Operand bytes that happen to be valid opcodes map to themselves too, since instruction
        // boundaries are not known yet.
        if (IsValidOpcode(c[at])) map[static_cast<std::size_t>(at)] = c[at];
    }

    // Set before the flag check, so ExecutableMap finds the map current even with fusion off and
    // does not rebuild it on every call.
    shared.executableLength = n;
    if (!gSuperinstructions.load(std::memory_order_relaxed)) return;

    // The walk stops at the first unknown opcode or truncated instruction, and nothing from that
    // point on is fused.
    std::vector<std::int32_t> starts;
    for (std::int32_t at = 0; at < n;) {
        const OpcodeInfo& info = GetOpcodeInfo(c[at]);
        if (!info.mnemonic) break;  // the rest runs unfused and fails where it is invalid
        // The size is the opcode byte plus its fixed operands; a DCall adds kTypeOperandSize per
        // argument, with the count in its last fixed byte, so a count of 2 adds 2 *
        // kTypeOperandSize.
        std::int32_t size = 1 + OperandSize(info.format);
        if (info.format == OperandFormat::DCall) {
            // The count byte must lie within the code before it is read.
            if (at + size > n) break;
            // The count is a signed byte: a negative one would step the walk backwards (or not at all).
            const std::int8_t argc = static_cast<std::int8_t>(c[at + size - 1]);
            if (argc < 0) break;
            size += argc * kTypeOperandSize;
        }
        // A sequence may only cover instructions whose operands lie within the code.
        if (at + size > n) break;
        starts.push_back(at);
        at += size;
    }
    const Walk walk(c, n, starts);
    // Every start is tried, including those inside a sequence already matched; a match overwrites
    // only the entry of its first instruction, so the others keep their plain opcodes.
    for (std::size_t k = 0; k < starts.size(); ++k) {
        if (MapOp op = Match(walk, k)) map[static_cast<std::size_t>(starts[k])] = op;
    }
}

}  // namespace ossel::fused
