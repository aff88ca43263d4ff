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

// The number of set bits of `x`. Baseline x86-64 has no population-count
// instruction, and there g++ turns std::popcount into a call to its runtime
// library, which costs the evaluator more than the rest of its work. The SWAR
// sum below stays inline: bit pairs, then nibbles, then the eight byte counts
// added into the top byte by one multiply. g++ recognises the pattern and emits
// popcnt wherever the target has it (-march=native, the x86-64-v3 and AVX-512
// kernels); clang expands std::popcount inline by itself.
constexpr int bit_count(std::uint64_t x) noexcept {
#if defined(__GNUC__) && !defined(__clang__) && !defined(__POPCNT__) && (defined(__x86_64__) || defined(__i386__))
  x -= (x >> 1) & 0x5555555555555555ull;
  x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
  x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Full;
  return static_cast<int>((x * 0x0101010101010101ull) >> 56);
#else
  return std::popcount(x);
#endif
}

// The number of cards of a mask; bits 52..63 are not cards.
constexpr int card_count(CardMask mask) noexcept { return bit_count(mask & kFullDeckMask); }

}  // namespace kelbo::internal
