// The PLO pattern test in a form prepared once per pattern, so that a pass
// over all 270725 four-card hands costs a few popcounts per hand.
#pragma once

#include <array>
#include <bit>
#include <cstdint>

#include "cards/rank_bits.hpp"
#include "kelbo/kelbo.hpp"
#include "range/plo_range.hpp"

namespace kelbo::internal::plo {

// The four card bits of one rank: ids r-2, r-2+13, r-2+26, r-2+39.
constexpr CardMask rank_bits(int rank) noexcept {
  const CardMask one = CardMask{1} << (rank - 2);
  return one | (one << 13) | (one << 26) | (one << 39);
}

// For exactly four cards, the sum of the squared suit counts names the suit
// distribution: 4+0+0+0 -> 16, 3+1 -> 10, 2+2 -> 8, 2+1+1 -> 6, 1+1+1+1 -> 4.
// Any other card count gives 0, which no suffix asks for.
constexpr int suit_shape_key(CardMask mask) noexcept {
  int total = 0;
  int squares = 0;
  for (int suit = 0; suit < 4; ++suit) {
    const int count = bit_count(suit_ranks(mask, suit));
    total += count;
    squares += count * count;
  }
  return total == 4 ? squares : 0;
}

class PatternMatcher {
 public:
  explicit constexpr PatternMatcher(const PloPattern& pattern) noexcept {
    // Turn the ranks into (rank bits, required cards) pairs; wildcards (0) ask for nothing.
    for (const std::uint8_t rank : pattern.ranks) {
      if (rank == 0) continue;
      if (rank < 2 || rank > 14) {
        impossible_ = true;  // no card has this rank
        continue;
      }
      const CardMask bits = rank_bits(rank);
      int slot = 0;
      while (slot < rank_count_ && rank_bits_[static_cast<std::size_t>(slot)] != bits) ++slot;
      if (slot == rank_count_) {
        rank_bits_[static_cast<std::size_t>(slot)] = bits;
        ++rank_count_;
      }
      ++need_[static_cast<std::size_t>(slot)];
    }
    constexpr int kShapeKeys[] = {0, 8, 6, 4};  // none, "ds" 2+2, "ss" 2+1+1, "r" 1+1+1+1
    shape_key_ = pattern.suit_shape < 4 ? kShapeKeys[pattern.suit_shape] : -1;
  }

  constexpr bool operator()(CardMask mask) const noexcept {
    if (impossible_) return false;
    for (int i = 0; i < rank_count_; ++i) {
      const auto slot = static_cast<std::size_t>(i);
      if (bit_count(mask & rank_bits_[slot]) < need_[slot]) return false;
    }
    return shape_key_ == 0 || suit_shape_key(mask) == shape_key_;
  }

 private:
  std::array<CardMask, 4> rank_bits_{};
  std::array<int, 4> need_{};
  int rank_count_ = 0;
  int shape_key_ = 0;
  bool impossible_ = false;
};

}  // namespace kelbo::internal::plo
