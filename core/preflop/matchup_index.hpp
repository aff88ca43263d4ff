// Heads-up preflop matchups up to suit relabelling.
//
// An ordered matchup (hero hand, villain hand) is addressed by a slot:
//   slot = (rank_pair(hero) * 91 + rank_pair(villain)) * 15 + suit_pattern
// where rank_pair numbers the 91 (high rank, low rank) pairs of a hand and
// suit_pattern numbers the 15 ways four cards (hero high, hero low, villain
// high, villain low) can share suits, written as the restricted growth string
// of their suits: each suit is named by the order of its first appearance, so
// two matchups equal up to suit names get the same string. A pair's two cards
// may stand in either order; both slots are valid and hold the same matchup.
//
// The slots of one class of matchups (equal up to suit names, the order of a
// pair's cards and the exchange of the two hands) have one smallest member, the
// class's canonical slot. The classes are numbered by ascending canonical slot;
// the committed table of counts (matchup_counts_data.cpp) is in that order.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "kelbo/kelbo.hpp"

namespace kelbo::internal::preflop {

inline constexpr int kRankPairs = 91;     // (high, low) with high >= low, 13 ranks
inline constexpr int kSuitPatterns = 15;  // restricted growth strings of length 4 (Bell number B4)
inline constexpr int kSlots = kRankPairs * kRankPairs * kSuitPatterns;
inline constexpr int kClasses = 47008;    // unordered matchups up to suit relabelling

// The boards that complete a heads-up preflop matchup: C(48, 5).
inline constexpr std::uint32_t kBoards = 1712304;

// Index of the rank pair (high >= low, ranks 0..12 for deuce..ace).
constexpr int rank_pair(int high, int low) noexcept { return high * (high + 1) / 2 + low; }

// suit_pattern_of[a * 64 + b * 16 + c * 4 + d]: the pattern number of the
// suits (a, b, c, d), 0..14, in lexicographic order of the growth strings
// (0000, 0001, 0010, 0011, 0012, 0100, ..., 0123).
struct SuitPatternTable {
  std::array<std::uint8_t, 256> of{};
  std::array<std::array<std::uint8_t, 4>, kSuitPatterns> labels{};  // the growth string of each number

  constexpr SuitPatternTable() {
    int count = 0;
    for (int b = 0; b <= 1; ++b) {
      for (int c = 0; c <= b + 1; ++c) {
        for (int d = 0; d <= (b > c ? b : c) + 1; ++d) {
          labels[static_cast<std::size_t>(count++)] = {0, static_cast<std::uint8_t>(b), static_cast<std::uint8_t>(c),
                                                       static_cast<std::uint8_t>(d)};
        }
      }
    }
    for (int code = 0; code < 256; ++code) {
      const int suits[4] = {code >> 6, (code >> 4) & 3, (code >> 2) & 3, code & 3};
      int name[4] = {-1, -1, -1, -1};  // suit -> label by first appearance
      int next = 0;
      std::array<std::uint8_t, 4> growth{};
      for (int i = 0; i < 4; ++i) {
        if (name[suits[i]] < 0) name[suits[i]] = next++;
        growth[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(name[suits[i]]);
      }
      for (int p = 0; p < kSuitPatterns; ++p) {
        if (labels[static_cast<std::size_t>(p)] == growth) of[static_cast<std::size_t>(code)] = static_cast<std::uint8_t>(p);
      }
    }
  }
};
inline constexpr SuitPatternTable kSuitPatternTable{};

// One hand as the slot arithmetic sees it: its rank pair and the suits of its
// high and low card packed as high * 4 + low.
struct HandKey {
  std::uint16_t rank_pair = 0;
  std::uint8_t suits = 0;
};

// The key of a two-card mask (bits 0..51, exactly two cards). A pair's cards
// are taken in id order; either order gives a valid slot.
constexpr HandKey hand_key(CardMask hand) noexcept {
  const int a = std::countr_zero(hand);
  const int b = 63 - std::countl_zero(hand);
  const int ra = a % 13, rb = b % 13;
  const int sa = a / 13, sb = b / 13;
  if (ra >= rb) return {static_cast<std::uint16_t>(rank_pair(ra, rb)), static_cast<std::uint8_t>(sa * 4 + sb)};
  return {static_cast<std::uint16_t>(rank_pair(rb, ra)), static_cast<std::uint8_t>(sb * 4 + sa)};
}

constexpr int slot_of(HandKey hero, HandKey villain) noexcept {
  return (hero.rank_pair * kRankPairs + villain.rank_pair) * kSuitPatterns +
         kSuitPatternTable.of[static_cast<std::size_t>(hero.suits * 16 + villain.suits)];
}

// A class's representative: the canonical slot's matchup with its suits
// named 0, 1, 2, 3 in order of appearance.
struct Matchup {
  CardMask hero = 0;
  CardMask villain = 0;
};

// Where each slot's counts come from: the class number and whether the
// class's counts are seen from the other hand (wins and losses exchanged).
// Invalid slots (a card twice) have class -1.
struct SlotClass {
  std::int32_t klass = -1;
  bool swapped = false;
};

// The class of every slot, and the canonical matchup of every class, derived
// from the slot layout alone (no counts involved).
struct MatchupClasses {
  std::vector<SlotClass> slots;         // kSlots entries
  std::vector<Matchup> representatives;  // kClasses entries, ascending canonical slot
};
MatchupClasses build_matchup_classes();

}  // namespace kelbo::internal::preflop
