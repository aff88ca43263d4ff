/*
 * Builds the tables that take a slot to its matchup class, in three passes over the slots. The
 * first decodes each slot into four cards and finds the smallest slot among all rewritings of that
 * matchup. The second numbers the slots that are their own minimum and stores their cards. The
 * third gives each valid slot the number of its minimum and a flag for exchanged hands.
 */
#include <algorithm>

#include "preflop/matchup_index.hpp"

namespace kelbo::internal::preflop {
namespace {

// One position of a matchup: a rank (0..12) and a suit label (0..3).
struct Seat {
  int rank = 0;
  int label = 0;
};

// The slot of four positions (first hand high, low, second hand high, low).
int slot_of_seats(const std::array<Seat, 4>& s) noexcept {
  // After a swap the labels may no longer be a growth string, and the table renames them: labels
  // 1, 0, 1, 0 pack to 68, which becomes 0101, pattern 6.
  const int pattern = kSuitPatternTable.of[static_cast<std::size_t>(s[0].label * 64 + s[1].label * 16 +
                                                                    s[2].label * 4 + s[3].label)];
  return (rank_pair(s[0].rank, s[1].rank) * kRankPairs + rank_pair(s[2].rank, s[3].rank)) * kSuitPatterns + pattern;
}

// Must match the card ids that hand_key takes apart with % 13 and / 13.
CardMask card(const Seat& s) noexcept { return CardMask{1} << (s.rank + 13 * s.label); }

}  // namespace

MatchupClasses build_matchup_classes() {
  std::array<std::uint8_t, kRankPairs> high{}, low{};
  // Inverts rank_pair by filling in all 91 indices, from (0, 0) at 0 to (12, 12) at 90.
  for (int h = 0; h < 13; ++h) {
    for (int l = 0; l <= h; ++l) {
      high[static_cast<std::size_t>(rank_pair(h, l))] = static_cast<std::uint8_t>(h);
      low[static_cast<std::size_t>(rank_pair(h, l))] = static_cast<std::uint8_t>(l);
    }
  }

  std::vector<std::int32_t> canonical(kSlots, -1);  // canonical slot of each valid slot
  std::vector<std::uint8_t> unswapped(kSlots, 0);   // canonical slot reachable keeping the hands in place
  for (int slot = 0; slot < kSlots; ++slot) {
    const auto hero_pair = static_cast<std::size_t>(slot / (kRankPairs * kSuitPatterns));
    const auto villain_pair = static_cast<std::size_t>(slot / kSuitPatterns % kRankPairs);
    const auto& labels = kSuitPatternTable.labels[static_cast<std::size_t>(slot % kSuitPatterns)];
    const std::array<Seat, 4> seats = {Seat{high[hero_pair], labels[0]}, Seat{low[hero_pair], labels[1]},
                                       Seat{high[villain_pair], labels[2]}, Seat{low[villain_pair], labels[3]}};
    CardMask cards = 0;
    for (const Seat& s : seats) cards |= card(s);
    // Slot 0, for one, names the same card four times. Its canonical entry stays -1, which both
    // later passes skip.
    if (std::popcount(cards) != 4) continue;  // a card twice

    // Every way of writing the same matchup: a pair's cards in either order,
    // and the hands exchanged. The growth string renames the suits.
    int best = kSlots;
    bool best_unswapped = false;
    for (int exchange = 0; exchange < 2; ++exchange) {
      for (int flip = 0; flip < 4; ++flip) {
        std::array<Seat, 4> v = seats;
        if (exchange) std::swap_ranges(v.begin(), v.begin() + 2, v.begin() + 2);
        if ((flip & 1) != 0) {
          // Cards of unequal rank must stay put, because rank_pair needs the high rank first.
          if (v[0].rank != v[1].rank) continue;
          std::swap(v[0], v[1]);
        }
        if ((flip & 2) != 0) {
          if (v[2].rank != v[3].rank) continue;
          std::swap(v[2], v[3]);
        }
        const int s = slot_of_seats(v);
        // The hands in place are tried first and only a strictly smaller slot replaces best, so a
        // matchup that reaches its minimum both ways counts as unswapped.
        if (s < best) {
          best = s;
          best_unswapped = exchange == 0;
        } else if (s == best && exchange == 0) {
          best_unswapped = true;
        }
      }
    }
    canonical[static_cast<std::size_t>(slot)] = best;
    unswapped[static_cast<std::size_t>(slot)] = best_unswapped ? 1 : 0;
  }

  MatchupClasses classes;
  classes.slots.assign(kSlots, SlotClass{});
  classes.representatives.reserve(kClasses);
  std::vector<std::int32_t> number(kSlots, -1);
  for (int slot = 0; slot < kSlots; ++slot) {
    if (canonical[static_cast<std::size_t>(slot)] != slot) continue;
    number[static_cast<std::size_t>(slot)] = static_cast<std::int32_t>(classes.representatives.size());
    const auto hero_pair = static_cast<std::size_t>(slot / (kRankPairs * kSuitPatterns));
    const auto villain_pair = static_cast<std::size_t>(slot / kSuitPatterns % kRankPairs);
    const auto& labels = kSuitPatternTable.labels[static_cast<std::size_t>(slot % kSuitPatterns)];
    classes.representatives.push_back(
        {card({high[hero_pair], labels[0]}) | card({low[hero_pair], labels[1]}),
         card({high[villain_pair], labels[2]}) | card({low[villain_pair], labels[3]})});
  }
  for (int slot = 0; slot < kSlots; ++slot) {
    const std::int32_t c = canonical[static_cast<std::size_t>(slot)];
    if (c < 0) continue;
    // Hero 3-2 against villain 2-2 has pair indices 1 and 0; exchanging them gives a smaller slot,
    // so swapped is true.
    classes.slots[static_cast<std::size_t>(slot)] = {number[static_cast<std::size_t>(c)],
                                                      unswapped[static_cast<std::size_t>(slot)] == 0};
  }
  return classes;
}

}  // namespace kelbo::internal::preflop
