// Shared pieces of the suit orders: rank sets per suit, the stable descending
// sort of the four suits and the relabelling. Used by the canon sources only.
#pragma once

#include <array>
#include <cstdint>

#include "cards/rank_bits.hpp"
#include "kelbo/kelbo.hpp"

namespace kelbo::internal {

// Sorts four values descending with a five-comparator network; branch-free.
// Plain scalars rather than an array, so that they stay in registers.
constexpr void sort4_descending(std::uint64_t& v0, std::uint64_t& v1, std::uint64_t& v2,
                                std::uint64_t& v3) noexcept {
  auto exchange = [](std::uint64_t& a, std::uint64_t& b) {
    const std::uint64_t high = a > b ? a : b;
    b = a > b ? b : a;
    a = high;
  };
  exchange(v0, v1);
  exchange(v2, v3);
  exchange(v0, v2);
  exchange(v1, v3);
  exchange(v1, v2);
}

// Each key is widened by two bits holding 3 - s, so all four values differ
// and equal keys sort in ascending suit order, the order a stable insertion
// sort would leave them in.
constexpr std::uint64_t widen(std::uint64_t key, int s) noexcept {
  return key << 2 | static_cast<std::uint64_t>(3 - s);
}

// A stable descending sort of the suits by key: entry k of the result is the
// suit that moves to suit k.
constexpr std::array<int, 4> suit_order(const std::array<std::uint64_t, 4>& keys) noexcept {
  std::uint64_t v0 = widen(keys[0], 0), v1 = widen(keys[1], 1), v2 = widen(keys[2], 2), v3 = widen(keys[3], 3);
  sort4_descending(v0, v1, v2, v3);
  auto suit = [](std::uint64_t v) { return 3 - static_cast<int>(v & 3); };
  return {suit(v0), suit(v1), suit(v2), suit(v3)};
}

// Moves the rank set of suit order[k] to suit k.
constexpr CardMask relabel(CardMask mask, const std::array<int, 4>& order) noexcept {
  CardMask out = 0;
  for (int k = 0; k < 4; ++k) out |= std::uint64_t{suit_ranks(mask, order[static_cast<std::size_t>(k)])} << (13 * k);
  return out;
}

// The full order applied to a hero and a board in one go. The sort key of a
// suit is board set << 13 | hero set, widened as above; since the
// sorted values carry the rank sets themselves, the relabelled masks are read
// straight out of them without building the permutation.
struct HeroBoard {
  CardMask hero;
  CardMask board;
};

constexpr HeroBoard strict_hero_and_board(CardMask hero, CardMask board) noexcept {
  auto key = [hero, board](int s) { return widen(std::uint64_t{suit_ranks(board, s)} << 13 | suit_ranks(hero, s), s); };
  std::uint64_t v0 = key(0), v1 = key(1), v2 = key(2), v3 = key(3);
  sort4_descending(v0, v1, v2, v3);
  // Bits 2..14 of a sorted value hold the hero's rank set, bits 15..27 the board's.
  auto part = [](std::uint64_t v, int shift, int k) { return ((v >> shift) & kRankSetMask) << (13 * k); };
  return {part(v0, 2, 0) | part(v1, 2, 1) | part(v2, 2, 2) | part(v3, 2, 3),
          part(v0, 15, 0) | part(v1, 15, 1) | part(v2, 15, 2) | part(v3, 15, 3)};
}

}  // namespace kelbo::internal
