// PLO scoring for the equity engines: exactly two hole cards with exactly
// three board cards.
//
// Without flushes a hand's best score depends only on which three board
// ranks it takes, and there are only 455 multisets of three ranks. So each
// player gets a table, built once per computation, of its best score by
// ranks alone against every such multiset (the maximum over its six hole
// pairs). A board's score is then the maximum of ten table reads, one per
// three-card subset of the board. Flushes are checked apart, only for the
// one suit that has three or more board cards. The scores equal plo_score's.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>

#include "cards/rank_bits.hpp"
#include "equity/hand_sums.hpp"
#include "eval/tables.hpp"
#include "kelbo/kelbo.hpp"

namespace kelbo::internal {

inline constexpr std::size_t kTripleClasses = 455;  // multisets of three of 13 ranks

// Index 0..454 of the rank multiset {a, b, c} (rank indices 0..12, any
// order): with a <= b <= c sorted, a < b + 1 < c + 2 is a 3-subset of 0..14,
// numbered by the combinatorial number system C(c + 2, 3) + C(b + 1, 2) + a.
// Kept as a 13 x 13 x 13 table, so that unsorted ranks need one read.
inline constexpr std::array<std::uint16_t, 13 * 13 * 13> kTripleIndex = [] {
  std::array<std::uint16_t, 13 * 13 * 13> table{};
  for (int x = 0; x < 13; ++x) {
    for (int y = 0; y < 13; ++y) {
      for (int z = 0; z < 13; ++z) {
        const int a = std::min({x, y, z});
        const int c = std::max({x, y, z});
        const int b = x + y + z - a - c;
        const int index = (c + 2) * (c + 1) * c / 6 + (b + 1) * b / 2 + a;
        table[static_cast<std::size_t>((x * 13 + y) * 13 + z)] = static_cast<std::uint16_t>(index);
      }
    }
  }
  return table;
}();

inline std::uint32_t triple_index(int a, int b, int c) noexcept {
  return kTripleIndex[static_cast<std::size_t>((a * 13 + b) * 13 + c)];
}

// The ten three-card rank multisets of a five-card board.
inline std::array<std::uint16_t, 10> board_triples(const std::array<std::uint8_t, 5>& ranks) noexcept {
  std::array<std::uint16_t, 10> out{};
  std::size_t n = 0;
  for (std::size_t i = 0; i < 5; ++i) {
    for (std::size_t j = i + 1; j < 5; ++j) {
      for (std::size_t k = j + 1; k < 5; ++k) out[n++] = static_cast<std::uint16_t>(triple_index(ranks[i], ranks[j], ranks[k]));
    }
  }
  return out;
}

// One PLO hand: its best score by ranks alone against each three-rank
// multiset of the board, and its ranks per suit for the flush check.
class PloHand {
 public:
  explicit PloHand(CardMask hole) noexcept {
    hole &= kFullDeckMask;
    std::array<int, 4> ranks{};
    int n = 0;
    for (CardMask h = hole; h != 0 && n < 4; h &= h - 1) ranks[static_cast<std::size_t>(n++)] = std::countr_zero(h) % 13;
    for (int s = 0; s < 4; ++s) suits_[static_cast<std::size_t>(s)] = internal::suit_ranks(hole, s);

    for (int c = 0; c < 13; ++c) {
      for (int b = 0; b <= c; ++b) {
        for (int a = 0; a <= b; ++a) {
          std::uint32_t best = 0;
          for (int i = 0; i < n; ++i) {
            for (int j = i + 1; j < n; ++j) {
              const int p = ranks[static_cast<std::size_t>(i)];
              const int q = ranks[static_cast<std::size_t>(j)];
              // Skip hands that would need a fifth card of one rank: no
              // board can make them, and their keys lie outside the tables.
              const int most = std::max({copies(p, p, q, a, b, c), copies(q, p, q, a, b, c), copies(a, p, q, a, b, c),
                                         copies(b, p, q, a, b, c), copies(c, p, q, a, b, c)});
              if (most > 4) continue;
              const std::uint32_t key = rank_key(p) + rank_key(q) + rank_key(a) + rank_key(b) + rank_key(c);
              best = std::max(best, rank_key_score(key));
            }
          }
          best_[triple_index(a, b, c)] = best;
        }
      }
    }
  }

  // Best score by ranks alone on a board given by its ten triples.
  std::uint32_t rank_score(const std::array<std::uint16_t, 10>& triples) const noexcept {
    std::uint32_t best = 0;
    for (const std::uint16_t t : triples) best = std::max(best, best_[t]);
    return best;
  }

  // Best score by ranks alone with the three-rank multiset `triple` (0..454).
  std::uint32_t triple_score(std::size_t triple) const noexcept { return best_[triple]; }

  std::uint32_t suit_ranks(int suit) const noexcept { return suits_[static_cast<std::size_t>(suit)]; }

 private:
  static int copies(int rank, int p, int q, int a, int b, int c) noexcept {
    return (rank == p) + (rank == q) + (rank == a) + (rank == b) + (rank == c);
  }

  std::array<std::uint32_t, kTripleClasses> best_{};
  std::array<std::uint32_t, 4> suits_{};
};

}  // namespace kelbo::internal
