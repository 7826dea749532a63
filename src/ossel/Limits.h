// What one compilation accepts. Each bound lies far above anything a real script declares; beyond
// it the declaration is refused with a compile error at its line, instead of asking for memory the
// machine cannot give (an array count comes straight from the text) or recursing past the stack.
// The last group bounds what a running script can make grow, past which the call is a script error, and
// what one pass of the engine does for what a script made.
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

// Elements of one growable script list (the array classes' AddItem, AddString and the like): what a
// script cannot declare, it cannot build one item at a time either.
inline constexpr std::int32_t kMaxListElements = kMaxArrayElements;
// Pending timers of one holder (the mission, or one actor). A real mission keeps a few dozen; a timer that
// sets itself twice each time it fires doubles the list every frame.
inline constexpr std::int32_t kMaxTimers = 1 << 14;
// Timers one firing pass of a list calls: as many as the list may hold, so every timer due when the pass
// begins fires in it. A timer made by a timer function and due already fires in the same pass while the
// pass is below this; past it the rest wait for the next pass (a timer that sets itself again with no
// delay would otherwise never end the pass).
inline constexpr std::int32_t kMaxTimersFiredPerPass = kMaxTimers;

}  // namespace ossel
