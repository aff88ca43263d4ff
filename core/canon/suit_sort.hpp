// Shared pieces of the suit orders: rank sets per suit, the stable descending
// sort of the four suits and the relabelling. Used by the canon sources only.
#pragma once

#include <array>
#include <cstdint>

#include "kelbo/kelbo.hpp"

namespace kelbo::internal {

inline constexpr std::uint64_t kRankSetMask = 0x1FFF;  // the 13 rank bits of one suit

// The 13-bit rank set of suit s in a mask.
constexpr std::uint64_t rank_set(CardMask mask, int s) noexcept {
  return (mask >> (13 * s)) & kRankSetMask;
}

// Sorts four values descending with a five-comparator network; branch-free.
constexpr void sort4_descending(std::array<std::uint64_t, 4>& v) noexcept {
  auto exchange = [&v](int i, int j) {
    const std::uint64_t a = v[static_cast<std::size_t>(i)];
    const std::uint64_t b = v[static_cast<std::size_t>(j)];
    v[static_cast<std::size_t>(i)] = a > b ? a : b;
    v[static_cast<std::size_t>(j)] = a > b ? b : a;
  };
  exchange(0, 1);
  exchange(2, 3);
  exchange(0, 2);
  exchange(1, 3);
  exchange(1, 2);
}

// A stable descending sort of the suits by key: entry k of the result is the
// suit that moves to suit k. Each key is widened by two bits holding 3 - s, so
// all four values differ and equal keys come out in ascending suit order, the
// order a stable insertion sort would leave them in.
constexpr std::array<int, 4> suit_order(const std::array<std::uint64_t, 4>& keys) noexcept {
  std::array<std::uint64_t, 4> v{};
  for (int s = 0; s < 4; ++s) {
    v[static_cast<std::size_t>(s)] = keys[static_cast<std::size_t>(s)] << 2 | static_cast<std::uint64_t>(3 - s);
  }
  sort4_descending(v);
  std::array<int, 4> order{};
  for (std::size_t k = 0; k < 4; ++k) order[k] = 3 - static_cast<int>(v[k] & 3);
  return order;
}

// Moves the rank set of suit order[k] to suit k.
constexpr CardMask relabel(CardMask mask, const std::array<int, 4>& order) noexcept {
  CardMask out = 0;
  for (int k = 0; k < 4; ++k) out |= rank_set(mask, order[static_cast<std::size_t>(k)]) << (13 * k);
  return out;
}

// The full order applied to a hero and a board in one go. The sort key of a
// suit is board set << 13 | hero set, widened as in suit_order; since the
// sorted values carry the rank sets themselves, the relabelled masks are read
// straight out of them without building the permutation.
struct HeroBoard {
  CardMask hero;
  CardMask board;
};

constexpr HeroBoard strict_hero_and_board(CardMask hero, CardMask board) noexcept {
  std::array<std::uint64_t, 4> v{};
  for (int s = 0; s < 4; ++s) {
    v[static_cast<std::size_t>(s)] =
        (rank_set(board, s) << 13 | rank_set(hero, s)) << 2 | static_cast<std::uint64_t>(3 - s);
  }
  sort4_descending(v);
  HeroBoard out{0, 0};
  for (int k = 0; k < 4; ++k) {
    const std::uint64_t x = v[static_cast<std::size_t>(k)];
    out.hero |= ((x >> 2) & kRankSetMask) << (13 * k);
    out.board |= ((x >> 15) & kRankSetMask) << (13 * k);
  }
  return out;
}

}  // namespace kelbo::internal
