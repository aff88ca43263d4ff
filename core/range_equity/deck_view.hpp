// The undealt cards of a board and the number of ways to complete it, shared
// by the board list and the pair sampler.
#pragma once

#include <array>
#include <bit>
#include <cstdint>

#include "equity/engine.hpp"
#include "kelbo/kelbo.hpp"

namespace kelbo::internal {

// Card ids neither on the board nor dead, ascending; cards of combos are not removed.
struct RemainingDeck {
  std::array<std::uint8_t, 52> ids{};
  int size = 0;

  explicit RemainingDeck(CardMask board, CardMask dead = 0) noexcept
      : size(deck_indices_of(~(board | dead) & kFullDeckMask, ids.data(), static_cast<int>(ids.size()))) {}
};

// C(d, m): the number of ways to complete a board missing m cards from d.
inline std::uint64_t count_completions(int d, int m) noexcept { return count_boards(m, d); }

}  // namespace kelbo::internal
