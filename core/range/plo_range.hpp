// The PLO notation parser behind Range::from_string(text, Plo) and its rank patterns.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "kelbo/kelbo.hpp"

namespace kelbo::internal {

// A PLO rank pattern: four ranks sorted descending with 0 for '*', and a
// suit shape (0 none, 1 "ds", 2 "ss", 3 "r").
struct PloPattern {
  std::array<std::uint8_t, 4> ranks{};
  std::uint8_t suit_shape = 0;

  friend bool operator==(const PloPattern&, const PloPattern&) = default;
};

// Whether a four-card mask fits the pattern.
bool plo_pattern_matches(const PloPattern& pattern, CardMask mask) noexcept;

// Parses PLO range notation into combos sorted by mask; throws std::invalid_argument.
std::vector<Combo> parse_plo_range(std::string_view text);

}  // namespace kelbo::internal
