// PLO scoring: the best five-card hand made of exactly two hole cards and
// exactly three board cards.
//
// The rank-multiset keys of eval_score7 add up over disjoint card sets, so
// the key of a two-card pair plus the key of a three-card board subset is the
// key of the five-card hand: each of the up to 60 hands costs one addition and
// three table loads. Flushes are handled apart: a board of at most five cards
// has at most one suit with three or more cards, and only hole pairs of that
// suit can join it.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>

#include "cards/rank_bits.hpp"
#include "eval/tables.hpp"
#include "kelbo/kelbo.hpp"

namespace kelbo::internal {

// Best score over every two of the hole cards with every three of the board
// cards; 0 when there are not two hole or three board cards.
std::uint32_t plo_score(CardMask hole, CardMask board) noexcept;

// Rank keys of the cards of a mask, in ascending id order; returns the count.
// `keys` must have room for every card of the mask.
template <std::size_t N>
int card_keys(CardMask mask, std::array<std::uint32_t, N>& keys) noexcept {
  int n = 0;
  for (; mask != 0; mask &= mask - 1) {
    const auto rank_index = static_cast<unsigned>(std::countr_zero(mask)) % 13;
    keys[static_cast<std::size_t>(n++)] = rank_key(static_cast<int>(rank_index));
  }
  return n;
}

// The three-card subsets of a board of three to five cards, prepared once
// and shared by every player.
class PloBoard {
 public:
  explicit PloBoard(CardMask board) noexcept : board_(board & kFullDeckMask) {
    std::array<std::uint32_t, 5> keys{};
    const int n = bit_count(board_);
    if (n < 3 || n > 5) return;
    card_keys(board_, keys);
    for (int i = 0; i < n; ++i) {
      for (int j = i + 1; j < n; ++j) {
        for (int k = j + 1; k < n; ++k) {
          subsets_[static_cast<std::size_t>(count_++)] = keys[static_cast<std::size_t>(i)] +
                                                         keys[static_cast<std::size_t>(j)] +
                                                         keys[static_cast<std::size_t>(k)];
        }
      }
    }
    for (int suit = 0; suit < 4; ++suit) {
      if (bit_count(suit_ranks(board_, suit)) >= 3) flush_suit_ = suit;
    }
  }

  // Best score of the hole mask on this board; 0 when nothing can be formed.
  std::uint32_t score(CardMask hole) const noexcept {
    hole &= kFullDeckMask;
    const int n = bit_count(hole);
    // The shortcut needs disjoint cards and room for the pairs; anything else
    // takes the plain way.
    if (count_ == 0 || n > 4 || (hole & board_) != 0) return plain_score(hole, board_);
    std::array<std::uint32_t, 4> keys{};
    card_keys(hole, keys);
    std::uint32_t best = 0;
    for (int i = 0; i < n; ++i) {
      for (int j = i + 1; j < n; ++j) {
        const std::uint32_t pair = keys[static_cast<std::size_t>(i)] + keys[static_cast<std::size_t>(j)];
        for (int s = 0; s < count_; ++s) {
          best = std::max(best, rank_key_score(pair + subsets_[static_cast<std::size_t>(s)]));
        }
      }
    }
    // A flush outscores the same five cards read without suits, so taking the
    // maximum over both readings gives each hand its true score.
    if (flush_suit_ >= 0) {
      best = std::max(best, plo_flush_score(suit_ranks(hole, flush_suit_), suit_ranks(board_, flush_suit_)));
    }
    return best;
  }

  // Every two hole cards with every three board cards through eval_score7.
  static std::uint32_t plain_score(CardMask hole, CardMask board) noexcept {
    std::uint32_t best = 0;
    for (CardMask a = hole & kFullDeckMask; a != 0; a &= a - 1) {
      for (CardMask b = a & (a - 1); b != 0; b &= b - 1) {
        const CardMask pair = (a & (0 - a)) | (b & (0 - b));  // x & -x isolates the lowest card
        for (CardMask x = board & kFullDeckMask; x != 0; x &= x - 1) {
          for (CardMask y = x & (x - 1); y != 0; y &= y - 1) {
            for (CardMask z = y & (y - 1); z != 0; z &= z - 1) {
              best = std::max(best, eval_score7(pair | (x & (0 - x)) | (y & (0 - y)) | (z & (0 - z))));
            }
          }
        }
      }
    }
    return best;
  }

 private:
  CardMask board_;
  std::array<std::uint32_t, 10> subsets_{};
  int count_ = 0;
  int flush_suit_ = -1;
};

}  // namespace kelbo::internal
