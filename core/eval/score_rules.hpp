// The scoring rules of a hand, written plainly over 13-bit rank sets (bit
// r - 2 = rank r). The fast evaluator's tables are filled from these, and
// the general evaluator applies them directly.
#pragma once

#include <array>
#include <bit>
#include <cstdint>

#include "cards/rank_bits.hpp"
#include "eval/tables.hpp"
#include "kelbo/kelbo.hpp"

namespace kelbo::internal {

inline constexpr int kCategoryShift = 20;

// Highest rank of a non-empty rank set: its top bit index plus 2.
constexpr std::uint32_t highest_rank(std::uint32_t set) noexcept {
  return static_cast<std::uint32_t>(std::bit_width(set)) + 1;
}

constexpr std::uint32_t rank_bit(std::uint32_t rank) noexcept { return std::uint32_t{1} << (rank - 2); }

// The `count` highest ranks of `set`, written from field `first` (1 = most
// significant) downwards; fields stay 0 once the set runs out.
constexpr std::uint32_t rank_fields(std::uint32_t set, int count, int first) noexcept {
  std::uint32_t fields = 0;
  for (int field = first; field < first + count && set != 0; ++field) {
    const std::uint32_t rank = highest_rank(set);
    fields |= rank << (4 * (5 - field));
    set &= ~rank_bit(rank);
  }
  return fields;
}

constexpr std::uint32_t with_category(std::uint32_t category, std::uint32_t fields) noexcept {
  return category << kCategoryShift | fields;
}

// Top rank of the best straight in a rank set, 0 when there is none.
constexpr std::uint8_t straight_high_of(std::uint32_t set) noexcept {
  for (std::uint32_t top = 14; top >= 6; --top) {
    const std::uint32_t run = std::uint32_t{0x1F} << (top - 6);  // ranks top-4 .. top
    if ((set & run) == run) return static_cast<std::uint8_t>(top);
  }
  constexpr std::uint32_t kWheel = 0x100F;  // A, 2, 3, 4, 5
  return (set & kWheel) == kWheel ? 5 : 0;
}

constexpr std::array<std::uint8_t, 8192> make_straight_table() noexcept {
  std::array<std::uint8_t, 8192> table{};
  for (std::uint32_t set = 0; set < table.size(); ++set) table[set] = straight_high_of(set);
  return table;
}

// Score of the best hand among the ranks of one suit holding five or more cards.
inline std::uint32_t flush_score_of(std::uint32_t suit_ranks) noexcept {
  const std::uint32_t straight = kStraightHigh[suit_ranks];
  if (straight != 0) return with_category(9, straight << 16);
  return with_category(6, rank_fields(suit_ranks, 5, 1));
}

// Score of a hand without a flush from its rank sets: u ranks present,
// p ranks with two or more cards, t with three or more, q with four.
inline std::uint32_t multiset_score(std::uint32_t u, std::uint32_t p, std::uint32_t t,
                                    std::uint32_t q) noexcept {
  const std::uint32_t straight = kStraightHigh[u];
  if (straight != 0) return with_category(5, straight << 16);
  if (q != 0) {
    const std::uint32_t quad = highest_rank(q);
    return with_category(8, quad << 16 | rank_fields(u & ~rank_bit(quad), 1, 2));
  }
  if (t != 0) {
    const std::uint32_t trips = highest_rank(t);
    const std::uint32_t rest = p & ~rank_bit(trips);
    if (rest != 0) return with_category(7, trips << 16 | highest_rank(rest) << 12);
    return with_category(4, trips << 16 | rank_fields(u & ~rank_bit(trips), 2, 2));
  }
  if (p != 0) {
    const std::uint32_t high = highest_rank(p);
    const std::uint32_t rest = p & ~rank_bit(high);
    if (rest != 0) {
      const std::uint32_t low = highest_rank(rest);
      return with_category(3, high << 16 | low << 12 |
                                  rank_fields(u & ~rank_bit(high) & ~rank_bit(low), 1, 3));
    }
    return with_category(2, high << 16 | rank_fields(u & ~rank_bit(high), 3, 2));
  }
  return with_category(1, rank_fields(u, 5, 1));
}

}  // namespace kelbo::internal
