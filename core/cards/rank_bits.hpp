// The bit vocabulary of card masks: a mask holds four 13-bit rank sets, one
// per suit (bit 13 * suit + rank - 2), and bits 52..63 never carry a card.
#pragma once

#include <bit>
#include <cstdint>

#include "kelbo/kelbo.hpp"

namespace kelbo::internal {

// The 13 rank bits of one suit (bit r - 2 = rank r).
inline constexpr std::uint32_t kRankSetMask = 0x1FFF;

// The rank set of suit `suit` (0..3) in a mask.
constexpr std::uint32_t suit_ranks(CardMask mask, int suit) noexcept {
  return static_cast<std::uint32_t>(mask >> (13 * suit)) & kRankSetMask;
}

// The number of cards of a mask; bits 52..63 are not cards.
constexpr int card_count(CardMask mask) noexcept { return std::popcount(mask & kFullDeckMask); }

}  // namespace kelbo::internal
