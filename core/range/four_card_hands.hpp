// The 270725 four-card hands in ascending mask order, and the position of a
// hand in that order (its colexicographic rank).
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "kelbo/kelbo.hpp"

namespace kelbo::internal {

inline constexpr std::size_t kFourCardHands = 270725;  // C(52, 4)

// binomial[n][k] = C(n, k) for n < 52, k <= 4.
inline constexpr auto kBinomial = [] {
  std::array<std::array<std::uint32_t, 5>, 52> table{};
  for (std::size_t n = 0; n < 52; ++n) {
    table[n][0] = 1;
    for (std::size_t k = 1; k < 5; ++k) table[n][k] = n == 0 ? 0 : table[n - 1][k - 1] + table[n - 1][k];
  }
  return table;
}();

// Calls visit(index, mask) for every four-card hand, index 0, 1, 2, ... in
// ascending mask order: with ids a > b > c > d, a runs outermost.
template <class Visit>
inline void for_each_four_card_hand(Visit&& visit) {
  std::size_t index = 0;
  for (int a = 3; a < 52; ++a) {
    for (int b = 2; b < a; ++b) {
      for (int c = 1; c < b; ++c) {
        const CardMask high = (CardMask{1} << a) | (CardMask{1} << b) | (CardMask{1} << c);
        for (int d = 0; d < c; ++d) visit(index++, high | (CardMask{1} << d));
      }
    }
  }
}

// The index for_each_four_card_hand gives `mask` (exactly four bits, all below 52):
// C(d,1) + C(c,2) + C(b,3) + C(a,4) for ids d < c < b < a.
inline std::size_t four_card_index(CardMask mask) noexcept {
  std::size_t index = 0;
  for (std::size_t k = 1; k <= 4; ++k, mask &= mask - 1) {  // lowest card first
    index += kBinomial[static_cast<std::size_t>(std::countr_zero(mask))][k];
  }
  return index;
}

}  // namespace kelbo::internal
