// The Hold'em notation parser behind Range::from_string(text, Holdem).
#pragma once

#include <string_view>
#include <vector>

#include "kelbo/kelbo.hpp"

namespace kelbo::internal {

// Combos in item order, each item's masks ascending; throws std::invalid_argument.
std::vector<Combo> parse_holdem_range(std::string_view text);

}  // namespace kelbo::internal
