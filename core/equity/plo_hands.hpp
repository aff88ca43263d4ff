// PLO scoring for the equity engines: exactly two hole cards with exactly
// three board cards. Rank keys add up, so a hand's 60 candidate five-card
// hands cost one addition and one table lookup each; flushes are checked
// apart, only for the one suit that has three or more board cards.
// The scores equal plo_score's.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>

#include "hand_sums.hpp"
#include "kelbo/kelbo.hpp"

namespace kelbo::internal {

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

// A four-card hand as its distinct two-card rank keys and its suit rank sets.
struct PloHand {
  std::array<std::uint32_t, 6> pairs{};
  int pair_count = 0;
  std::array<std::uint32_t, 4> suits{};

  explicit PloHand(CardMask hole) noexcept {
    std::array<std::uint32_t, 4> keys{};
    int n = 0;
    for (CardMask h = hole & kFullDeckMask; h != 0 && n < 4; h &= h - 1) keys[static_cast<std::size_t>(n++)] = rank_key(std::countr_zero(h) % 13);
    for (int i = 0; i < n; ++i) {
      for (int j = i + 1; j < n; ++j) {
        const std::uint32_t key = keys[static_cast<std::size_t>(i)] + keys[static_cast<std::size_t>(j)];
        // Equal rank pairs make equal hands; keep one.
        if (std::find(pairs.begin(), pairs.begin() + pair_count, key) == pairs.begin() + pair_count) {
          pairs[static_cast<std::size_t>(pair_count++)] = key;
        }
      }
    }
    for (int s = 0; s < 4; ++s) suits[static_cast<std::size_t>(s)] = static_cast<std::uint32_t>(hole >> (13 * s)) & 0x1FFF;
  }

  // Best hand by ranks alone against the board's three-card rank keys.
  std::uint32_t rank_score(const std::uint32_t* triples, int triple_count) const noexcept {
    std::uint32_t best = 0;
    for (int p = 0; p < pair_count; ++p) {
      const std::uint32_t pair = pairs[static_cast<std::size_t>(p)];
      for (int t = 0; t < triple_count; ++t) best = std::max(best, rank_key_score(pair + triples[t]));
    }
    return best;
  }
};

// Rank keys of the three-card subsets of `count` (3..5) board cards; returns their number.
inline int board_triples(const std::uint32_t* keys, int count, std::uint32_t* out) noexcept {
  int n = 0;
  for (int i = 0; i < count; ++i) {
    for (int j = i + 1; j < count; ++j) {
      for (int k = j + 1; k < count; ++k) out[n++] = keys[i] + keys[j] + keys[k];
    }
  }
  return n;
}

}  // namespace kelbo::internal
