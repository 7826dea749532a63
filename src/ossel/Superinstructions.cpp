#include "ossel/Superinstructions.h"

namespace ossel::fused {

namespace {

// The fused opcode of the sequence starting at `at`, or 0.
std::uint8_t MatchFusion(const std::uint8_t* c, std::int32_t at, std::int32_t n) {
    auto has = [&](std::int32_t offset, Op op) { return at + offset < n && c[at + offset] == B(op); };
    if (c[at] == B(Op::load_ref)) {
        if ((has(5, Op::rinc) || has(5, Op::rpostinc)) && has(6, Op::pop)) return fInc;
        if ((has(5, Op::rdec) || has(5, Op::rpostdec)) && has(6, Op::pop)) return fDec;
        if (!has(11, Op::pop)) return 0;
        const std::uint8_t r = c[at + 10];
        if (has(5, Op::load)) {
            if (r == B(Op::rstore)) return fSetL;
            switch (r) {
#define OSSEL_X(op, expr) \
    case B(Op::op):       \
        return fLL_##op;
                OSSEL_FUSE_INT_OPS(OSSEL_X)
                OSSEL_FUSE_FLOAT_OPS(OSSEL_X)
#undef OSSEL_X
                default:
                    return 0;
            }
        }
        if (has(5, Op::pushint)) {
            if (r == B(Op::rstore)) return fSetK;
            switch (r) {
#define OSSEL_X(op, expr) \
    case B(Op::op):       \
        return fLK_##op;
                OSSEL_FUSE_INT_OPS(OSSEL_X)
#undef OSSEL_X
                default:
                    return 0;
            }
        }
        if (has(5, Op::pushfloat)) {
            switch (r) {
#define OSSEL_X(op, expr) \
    case B(Op::op):       \
        return fLF_##op;
                OSSEL_FUSE_FLOAT_OPS(OSSEL_X)
#undef OSSEL_X
                default:
                    return 0;
            }
        }
        return 0;
    }
    if (c[at] == B(Op::load) && at + 16 <= n) {
        const bool constant = c[at + 5] == B(Op::pushint);
        if (!constant && c[at + 5] != B(Op::load)) return 0;
        const bool jt = c[at + 11] == B(Op::jt_pop);
        if (!jt && c[at + 11] != B(Op::jnt_pop)) return 0;
        switch (c[at + 10]) {
#define OSSEL_X(op, expr) \
    case B(Op::op):       \
        return constant ? (jt ? fCK_##op##_jt : fCK_##op##_jnt) : (jt ? fCL_##op##_jt : fCL_##op##_jnt);
            OSSEL_FUSE_CMP_OPS(OSSEL_X)
#undef OSSEL_X
            default:
                return 0;
        }
    }
    return 0;
}

}  // namespace

void BuildExecutable(CScriptCode& shared) {
    const std::uint8_t* c = shared.code.Data();
    const std::int32_t n = shared.code.HighWater();
    shared.executable.assign(c, c + n);
    std::uint8_t* out = shared.executable.data();
    for (std::int32_t at = 0; at < n;) {
        const OpcodeInfo& info = GetOpcodeInfo(c[at]);
        if (!info.mnemonic) break;  // the rest runs unfused and fails where it is invalid
        std::int32_t size = 1 + OperandSize(info.format);
        if (info.format == OperandFormat::DCall) {
            if (at + size > n) break;
            // The count is a signed byte: a negative one would step the walk backwards (or not at all).
            const std::int8_t argc = static_cast<std::int8_t>(c[at + size - 1]);
            if (argc < 0) break;
            size += argc * kTypeOperandSize;
        }
        if (std::uint8_t fused = MatchFusion(c, at, n)) out[at] = fused;
        at += size;
    }
    shared.executableLength = n;
}

}  // namespace ossel::fused
