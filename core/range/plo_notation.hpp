// Pieces of the PLO notation parser shared by its source files.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "kelbo/kelbo.hpp"
#include "range/plo_range.hpp"

namespace kelbo::internal::plo {

inline constexpr std::string_view ITEM_HELP =
    "a PLO item is 4 rank symbols ('2'-'9', 'T', 'J', 'Q', 'K', 'A' or '*') with an optional \"ds\" / \"ss\" / "
    "\"r\" suit suffix, an exact 4-card hand (e.g. \"AsAdKhKc\"), or a progression (e.g. \"JJ**+\", "
    "\"JT98-8765\")";
inline constexpr std::string_view WEIGHT_HELP =
    "':' here is a weight separator; boolean AND is not supported in v0.1 (write e.g. \"AA**:0.5\", weight in "
    "(0.0, 1.0])";
inline constexpr std::string_view PROGRESSION_HELP =
    "progressions are defined for pair patterns (\"JJ**\") and 4-card rundowns (\"JT98\") only";

// Bytes 0x20..0x7E stay, every other byte becomes \xHH (upper-case hex).
std::string escape_text(std::string_view text);
// 'c' for a printable byte, '\xHH' otherwise.
std::string describe_char(char c);
// General format with 17 significant digits: 0.5, 0.29999999999999999, 1.
std::string format_weight(double weight);

// Throw std::invalid_argument with "PLO range: " + message, or
// "PLO range item \"<item>\": " + message, escaped.
[[noreturn]] void range_error(std::string_view message);
[[noreturn]] void item_error(std::string_view item, std::string_view message);

// One item of a PLO range text.
struct Item {
  std::string text;      // the trimmed item, as quoted in messages
  std::string notation;  // the hand part
  double weight = 1.0;
};

// Cuts a text into items and reads their weights; throws for an empty item,
// a bad character or a bad weight in any item.
std::vector<Item> read_items(std::string_view text);
// The mask of an exact hand such as "AsAdKhKc", or 0 when the item is not one.
CardMask exact_hand(const Item& item);
// The patterns an item that is not an exact hand stands for.
std::vector<PloPattern> item_patterns(const Item& item);
// The error for a combo that two items give different weights.
[[noreturn]] void conflict_error(CardMask mask, const Item& first, const Item& second);

// One rank pattern such as "AA**ds" or "*K*A"; throws through item_error.
PloPattern parse_pattern(std::string_view item, std::string_view notation);

// "JJ**+" / "JT98-" (direction +1 / -1, base without the marker) and "99**-66**".
std::vector<PloPattern> expand_progression(std::string_view item, std::string_view base, int direction);
std::vector<PloPattern> expand_span(std::string_view item, std::string_view notation);

}  // namespace kelbo::internal::plo
