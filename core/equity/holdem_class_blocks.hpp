// The scoring of Hold'em Monte-Carlo trials by board rank class (as
// multiway.cpp's HoldemClassTrial scores one), sixteen boards at a time where the
// processor has AVX-512: the class lookup, each player's row entry and,
// where the board holds three cards of a suit, each player's flush are
// gathers across the sixteen boards, and the result is the set of boards
// each player wins or shares, as lane masks for ChunkCounters::count_lanes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "equity/engine.hpp"
#include "kelbo/kelbo.hpp"

namespace kelbo::internal {

struct HoldemClassBlockTables {
  // holdem_class_strengths of the players (pairs of entries are read as
  // 32-bit words, the entry after the last row included).
  const std::uint16_t* strengths = nullptr;
  std::size_t players = 0;  // 1..kMaxHoldemEquityPlayers
  std::uint64_t board_sum = 0;  // hand sum of the known board cards
  CardMask board = 0;
  // Ranks player i holds in suit s at [i][s].
  std::array<std::array<std::uint16_t, 4>, kMaxHoldemEquityPlayers> hole_ranks{};
};

// The tables of these holes on this known board; `strengths` is their
// holdem_class_strengths and must outlive the tables.
HoldemClassBlockTables holdem_class_block_tables(std::span<const CardMask> holes, CardMask board,
                                                 const std::uint16_t* strengths) noexcept;

// Whether the vector kernel runs in this build and on this processor.
bool holdem_class_blocks_available() noexcept;

// Scores `count` drawn boards (their hand sums and cards) in blocks of 16:
// best_of[b * players + i] gets the boards of block b (bit t: board
// 16 * b + t) on which player i has the best strength. Call only where
// holdem_class_blocks_available().
void holdem_class_blocks(const HoldemClassBlockTables& tables, const std::uint64_t* sums, const CardMask* masks,
                         std::size_t count, std::uint32_t* best_of) noexcept;

}  // namespace kelbo::internal
