// What one compilation accepts. Each bound lies far above anything a real script declares; beyond
// it the declaration is refused with a compile error at its line, instead of asking for memory the
// machine cannot give (an array count comes straight from the text) or recursing past the stack.
// Internal to the compiler.
#pragma once

#include <cstdint>

namespace ossel {

// Elements of one array type (the largest stored script declares a million).
inline constexpr std::int32_t kMaxArrayElements = 1 << 24;
// Elements of all the arrays among one script's globals together: every clone copies them.
inline constexpr std::int64_t kMaxGlobalArrayElements = 1 << 24;
// Bytes of one string literal.
inline constexpr std::int32_t kMaxStringLiteral = 1 << 20;
// Locals of one function that are in scope at once, and parameters of one function.
inline constexpr std::int32_t kMaxLocals = 4096;
inline constexpr std::int32_t kMaxParameters = 255;
// Entries of one script's string-constant table (literals and the names of what it refers to).
inline constexpr std::int32_t kMaxStringConstants = 1 << 20;
// Depth of an expression tree. Left-recursive chains (a + b + c ..., a.b.c ..., a[1][2] ...) do not
// grow the parser stack, and every later pass walks the tree recursively.
inline constexpr std::int32_t kMaxNesting = 4000;

}  // namespace ossel
