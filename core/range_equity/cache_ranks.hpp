// Hold'em caches of per-board ranks. On each board the strengths that the
// rows hold are numbered in order from 1 (0 still marks a combo that cannot
// play the board), so two rows compare board by board exactly as their
// strengths do, and a rank fits in a byte: twice the boards per vector in the
// pair loop, half the memory of strengths.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "dispatch/dispatch.hpp"
#include "eval/strength.hpp"
#include "kelbo/kelbo.hpp"

namespace kelbo::internal {

// The most ranks a board may need: a byte holds them with 0 for dead, and the
// pair loop adds one to each entry without a carry. Two-card combos never come
// near it: a board's strengths are those of at most 91 rank pairs plus at most
// 45 flushes (the pairs of the ten cards of the board's flush suit left).
inline constexpr std::size_t kMaxBoardRanks = 254;

#if KELBO_SIMD_AVX512
// Fills boards [board_begin, board_end) of every row of two-card combos with
// their ranks; rows hold `width` entries. Every row of the cache must be
// filled by the same call (the ranks of a board count all of them).
void fill_holdem_ranks(const StrengthTables& strength, std::uint8_t* entries, std::size_t width,
                       std::span<const CardMask> distinct, std::span<const CardMask> boards,
                       std::size_t board_begin, std::size_t board_end);
#endif

}  // namespace kelbo::internal
