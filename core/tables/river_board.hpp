// The river kernel of the hand-strength tables: on one five-card board, every
// two-card hand of the 47 unseen cards against every other, at once.
//
// Each of the 1081 hands is scored once and the hands are sorted by score.
// Walking them from weakest up, a hand's wins are the hands already passed
// (strictly weaker) less those that share a card with it, and those are
// counted per card as the walk goes: the hands below holding card c. A hand
// holding both of the hero's cards is the hero itself, never below it, so
//   wins = below - below_with[c1] - below_with[c2].
// Likewise inside a run of equal scores, where the hero itself is counted in
// both of its cards' tallies:
//   ties = run - run_with[c1] - run_with[c2] + 1.
// The opponent never holds the hero's cards, so the counts are exact.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "equity/hand_sums.hpp"
#include "kelbo/kelbo.hpp"
#include "kelbo/tables.hpp"

namespace kelbo::internal {

inline constexpr int kRiverHands = 1081;  // C(47, 2)

class RiverBoard {
 public:
  // Calls fn(card_a, card_b, wins, ties) for every hand of the unseen cards
  // of a five-card board; card_a < card_b.
  template <class Fn>
  void run(CardMask board, Fn&& fn) noexcept {
    deal_hands(board);
    score_hands(board);
    sort_by_score();
    walk(fn);
  }

 private:
  static constexpr int kHandBits = 11;  // hand numbers below 2048 ride in the sort key's low bits

  void deal_hands(CardMask board) noexcept {
    std::array<std::uint8_t, 47> unseen{};
    int n = 0;
    for (CardMask rest = ~board & kFullDeckMask; rest != 0; rest &= rest - 1) {
      unseen[static_cast<std::size_t>(n++)] = static_cast<std::uint8_t>(std::countr_zero(rest));
    }
    int h = 0;
    for (int i = 0; i < n; ++i) {
      for (int j = i + 1; j < n; ++j, ++h) {
        card_a_[static_cast<std::size_t>(h)] = unseen[static_cast<std::size_t>(i)];
        card_b_[static_cast<std::size_t>(h)] = unseen[static_cast<std::size_t>(j)];
      }
    }
  }

  void score_hands(CardMask board) noexcept {
    const std::uint64_t board_sum = sums_.of(board);
    for (std::size_t h = 0; h < kRiverHands; ++h) {
      const int a = card_a_[h], b = card_b_[h];
      const std::uint64_t sum = board_sum + sums_[a] + sums_[b];
      const std::uint32_t score =
          hand_sum_score(sum, [&] { return board | CardMask{1} << a | CardMask{1} << b; });
      keys_[h] = std::uint64_t{score} << kHandBits | h;
    }
  }

  // Least-significant-digit radix sort on the 24 score bits, a byte a pass.
  void sort_by_score() noexcept {
    std::uint64_t* from = keys_.data();
    std::uint64_t* to = spare_.data();
    for (int shift = kHandBits; shift < kHandBits + 24; shift += 8) {
      std::array<std::uint32_t, 256> count{};
      for (std::size_t h = 0; h < kRiverHands; ++h) ++count[(from[h] >> shift) & 0xFF];
      std::uint32_t at = 0;
      for (std::uint32_t& c : count) {
        const std::uint32_t here = c;
        c = at;
        at += here;
      }
      for (std::size_t h = 0; h < kRiverHands; ++h) to[count[(from[h] >> shift) & 0xFF]++] = from[h];
      std::swap(from, to);
    }
    sorted_ = from;
  }

  template <class Fn>
  void walk(Fn& fn) noexcept {
    std::array<std::uint16_t, 52> below_with{};
    std::array<std::uint16_t, 52> run_with{};
    std::uint32_t below = 0;
    const std::uint64_t* keys = sorted_;
    for (std::size_t start = 0; start < kRiverHands;) {
      const std::uint64_t score = keys[start] >> kHandBits;
      std::size_t stop = start + 1;
      while (stop < kRiverHands && keys[stop] >> kHandBits == score) ++stop;
      for (std::size_t i = start; i < stop; ++i) {
        const std::size_t h = keys[i] & ((1u << kHandBits) - 1);
        ++run_with[card_a_[h]];
        ++run_with[card_b_[h]];
      }
      const auto run = static_cast<std::uint32_t>(stop - start);
      for (std::size_t i = start; i < stop; ++i) {
        const std::size_t h = keys[i] & ((1u << kHandBits) - 1);
        const int a = card_a_[h], b = card_b_[h];
        const std::uint32_t wins = below - below_with[static_cast<std::size_t>(a)] - below_with[static_cast<std::size_t>(b)];
        const std::uint32_t ties = run + 1 - run_with[static_cast<std::size_t>(a)] - run_with[static_cast<std::size_t>(b)];
        fn(a, b, wins, ties);
      }
      for (std::size_t i = start; i < stop; ++i) {
        const std::size_t h = keys[i] & ((1u << kHandBits) - 1);
        below_with[card_a_[h]] = static_cast<std::uint16_t>(below_with[card_a_[h]] + run_with[card_a_[h]]);
        below_with[card_b_[h]] = static_cast<std::uint16_t>(below_with[card_b_[h]] + run_with[card_b_[h]]);
        run_with[card_a_[h]] = 0;
        run_with[card_b_[h]] = 0;
      }
      below += run;
      start = stop;
    }
  }

  CardSums sums_;
  std::array<std::uint8_t, kRiverHands> card_a_{};
  std::array<std::uint8_t, kRiverHands> card_b_{};
  std::array<std::uint64_t, kRiverHands> keys_{};
  std::array<std::uint64_t, kRiverHands> spare_{};
  const std::uint64_t* sorted_ = nullptr;
};

}  // namespace kelbo::internal
