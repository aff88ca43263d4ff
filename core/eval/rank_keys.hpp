// The evaluator's rank keys, shared by every engine that scores hands from
// them. A card's key depends on its rank only, keys add up over disjoint
// cards (for up to seven cards), and a sum of keys without a flush names the
// slot of its score; a flush is scored from the 13-bit rank set of its suit.
#pragma once

#include <algorithm>
#include <cstdint>

#include "kelbo/kelbo.hpp"

namespace kelbo::internal {

// Rank key of one card of rank index r (0 = deuce .. 12 = ace).
inline std::uint32_t rank_key(int r) noexcept { return kEvalTables.suit_key[std::uint32_t{1} << r]; }

// Score of a hand of at most seven cards without a flush, from its rank key.
inline std::uint32_t rank_key_score(std::uint32_t key) noexcept {
  const EvalTables& t = kEvalTables;
  return t.score[t.low_base[key & 0xFFFF] + t.high_slot[key >> 16]];
}

// Best flush of two of `hole_ranks` and three of `board_ranks` (both of one
// suit); 0 when either has too few cards.
inline std::uint32_t plo_flush_score(std::uint32_t hole_ranks, std::uint32_t board_ranks) noexcept {
  std::uint32_t best = 0;
  for (std::uint32_t a = hole_ranks; a != 0; a &= a - 1) {
    for (std::uint32_t b = a & (a - 1); b != 0; b &= b - 1) {
      const std::uint32_t pair = (a & (0u - a)) | (b & (0u - b));  // x & -x isolates the lowest rank
      for (std::uint32_t x = board_ranks; x != 0; x &= x - 1) {
        for (std::uint32_t y = x & (x - 1); y != 0; y &= y - 1) {
          for (std::uint32_t z = y & (y - 1); z != 0; z &= z - 1) {
            const std::uint32_t five = pair | (x & (0u - x)) | (y & (0u - y)) | (z & (0u - z));
            best = std::max(best, kEvalTables.flush_score[five]);
          }
        }
      }
    }
  }
  return best;
}

}  // namespace kelbo::internal
