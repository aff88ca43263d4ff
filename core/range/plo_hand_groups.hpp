// The 270725 four-card hands grouped by rank multiset and, within a multiset,
// by suit shape, so that a rank pattern visits only the hands it matches
// instead of testing every hand.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "kelbo/kelbo.hpp"
#include "range/plo_range.hpp"

namespace kelbo::internal::plo {

class HandGroups {
 public:
  // C(13 + 4 - 1, 4) multisets of four ranks; shapes 4, 3+1, 2+2, 2+1+1, 1+1+1+1.
  static constexpr std::size_t kMultisets = 1820;
  static constexpr std::size_t kShapes = 5;

  // Built on first use (about 3 ms), shared and read-only afterwards.
  static const HandGroups& get();

  // Calls visit(mask) for every four-card hand `pattern` matches, in no
  // particular order; the same hands as plo_pattern_matches over all hands.
  template <class Visit>
  void for_each_match(const PloPattern& pattern, Visit&& visit) const {
    std::uint64_t need = 0;
    for (const std::uint8_t rank : pattern.ranks) {
      if (rank == 0) continue;                // a wildcard asks for nothing
      if (rank < 2 || rank > 14) return;      // no card has this rank
      need += std::uint64_t{1} << (4 * (rank - 2));
    }
    if (pattern.suit_shape > 3) return;       // no such suffix
    // The shape slots a suffix accepts: all of them, or "ds" / "ss" / "r" alone.
    constexpr std::array<std::size_t, 4> kFirst = {0, kDoubleSuited, kSingleSuited, kRainbow};
    const std::size_t first = kFirst[pattern.suit_shape];
    const std::size_t last = pattern.suit_shape == 0 ? kShapes : first + 1;
    for (std::size_t m = 0; m < kMultisets; ++m) {
      // Rank counts sit in 4-bit fields (at most 4 each). Setting bit 3 of
      // every field of the counts and subtracting the needs borrows from no
      // neighbour, and bit 3 survives exactly where count >= need.
      if ((((counts_[m] | kFieldTops) - need) & kFieldTops) != kFieldTops) continue;
      const std::uint32_t* group = start_.data() + m * kShapes;
      for (std::uint32_t at = group[first]; at < group[last]; ++at) visit(hands_[at]);
    }
  }

 private:
  static constexpr std::size_t kDoubleSuited = 2;  // slot of 2+2
  static constexpr std::size_t kSingleSuited = 3;  // slot of 2+1+1
  static constexpr std::size_t kRainbow = 4;       // slot of 1+1+1+1
  static constexpr std::uint64_t kFieldTops = 0x8888888888888;  // bit 3 of each of the 13 rank fields

  HandGroups();

  std::vector<CardMask> hands_;        // grouped by multiset, then by shape slot
  std::vector<std::uint32_t> start_;   // kMultisets * kShapes + 1 group starts in hands_
  std::vector<std::uint64_t> counts_;  // per multiset: the count of each rank in 4-bit fields
};

}  // namespace kelbo::internal::plo
