// The undealt cards of a board and the number of ways to complete it, shared
// by the board list and the pair sampler.
#pragma once

#include <array>
#include <bit>
#include <cstdint>

#include "kelbo/kelbo.hpp"

namespace kelbo::internal {

// Card ids not on the board, ascending; cards of combos are not removed.
struct RemainingDeck {
  std::array<std::uint8_t, 52> ids{};
  int size = 0;

  explicit RemainingDeck(CardMask board) noexcept {
    for (CardMask rest = ~board & kFullDeckMask; rest != 0; rest &= rest - 1) {
      ids[static_cast<std::size_t>(size++)] = static_cast<std::uint8_t>(std::countr_zero(rest));
    }
  }
};

// C(d, m) by the multiplicative formula over min(m, d - m) factors; every
// partial product is itself a binomial coefficient, so each division is exact.
constexpr std::uint64_t count_completions(int d, int m) noexcept {
  if (m == 0) return 1;
  if (d < m) return 0;
  const int k = m < d - m ? m : d - m;
  std::uint64_t result = 1;
  for (int i = 1; i <= k; ++i) {
    result = result * static_cast<std::uint64_t>(d - k + i) / static_cast<std::uint64_t>(i);
  }
  return result;
}

static_assert(count_completions(49, 2) == 1176);
static_assert(count_completions(52, 5) == 2598960);
static_assert(count_completions(47, 0) == 1);

}  // namespace kelbo::internal
