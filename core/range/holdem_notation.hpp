// The Hold'em notation parser behind Range::from_string(text, Holdem).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "kelbo/kelbo.hpp"

namespace kelbo::internal {

// Combos in item order, each item's masks ascending; throws std::invalid_argument.
std::vector<Combo> parse_holdem_range(std::string_view text);

// The masks of one Hold'em hand part ("TT+", "A5s-A2s", "AK"), ascending and distinct.
std::vector<CardMask> expand_range_token_to_masks(const std::string& hand);

}  // namespace kelbo::internal
