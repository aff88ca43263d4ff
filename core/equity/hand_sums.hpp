// Hand sums: scoring a Hold'em hand from per-card numbers that simply add up.
//
// The evaluator's rank keys add over disjoint card sets (the key of a hand is
// the sum of its cards' keys, bits 0..29, for up to seven cards), so a board's
// key can be summed once and added to each player's. Next to the key each
// card carries a one in its suit's 4-bit counter (bits 32 + 4 * suit); adding
// 3 to every counter sets a counter's top bit exactly when it held five or
// more cards, which flags the flush without looking at the suits again.
// The scores are those of eval_score7 bit for bit: without a flush the key is
// the one eval_score7 looks up, with one the flush suit's ranks are.
#pragma once

#include <array>
#include <bit>
#include <cstdint>

#include "cards/rank_bits.hpp"
#include "eval/tables.hpp"
#include "kelbo/kelbo.hpp"

namespace kelbo::internal {

inline constexpr int kSuitCounterShift = 32;
inline constexpr std::uint64_t kFlushProbe = 0x3333ULL << kSuitCounterShift;  // +3 on every suit counter
inline constexpr std::uint64_t kFlushBits = 0x8888ULL << kSuitCounterShift;   // the counters' top bits

// The suit a five-card board's sum holds three or more cards of (a PLO
// flush needs three from the board), or -1. Adding 5 to each suit counter
// sets its top bit exactly then, and five cards hold three of one suit at most.
inline int board_three_suit(std::uint64_t board_sum) noexcept {
  const std::uint64_t three = (board_sum + (0x5555ULL << kSuitCounterShift)) & kFlushBits;
  return three == 0 ? -1 : (std::countr_zero(three) - kSuitCounterShift - 3) >> 2;
}

// Per-card hand sums, built once per computation.
class CardSums {
 public:
  CardSums() noexcept {
    for (int id = 0; id < 52; ++id) {
      sums_[static_cast<std::size_t>(id)] =
          rank_key(id % 13) | std::uint64_t{1} << (kSuitCounterShift + 4 * (id / 13));
    }
  }

  std::uint64_t operator[](int id) const noexcept { return sums_[static_cast<std::size_t>(id)]; }

  std::uint64_t of(CardMask mask) const noexcept {
    std::uint64_t sum = 0;
    for (mask &= kFullDeckMask; mask != 0; mask &= mask - 1) sum += sums_[static_cast<std::size_t>(std::countr_zero(mask))];
    return sum;
  }

 private:
  std::array<std::uint64_t, 52> sums_{};
};

// eval_score7 of a hand of at most seven cards from its hand sum; the
// cards themselves are asked for (mask_of()) only when they hold a flush.
template <class MaskOf>
inline std::uint32_t hand_sum_score(std::uint64_t sum, MaskOf&& mask_of) noexcept {
  const std::uint64_t flush = (sum + kFlushProbe) & kFlushBits;
  if (flush != 0) [[unlikely]] {
    // Only one suit can hold five of seven cards; its top bit sits at 35 + 4 * suit.
    const int suit = (std::countr_zero(flush) - kSuitCounterShift - 3) >> 2;
    return kEvalTables.flush_score[suit_ranks(mask_of(), suit)];
  }
  return rank_key_score(static_cast<std::uint32_t>(sum));
}

inline std::uint32_t hand_sum_score(std::uint64_t sum, CardMask mask) noexcept {
  return hand_sum_score(sum, [mask] { return mask; });
}

}  // namespace kelbo::internal
