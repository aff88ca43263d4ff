/*
 * Builds, orders and prints hand values. The six comparisons all rest on ordering_key through ==
 * and <, so a change to the key changes them together. Building rejects bad input with an
 * exception, while printing accepts any value and falls back to "Unknown" for a bad category.
 */
#include <algorithm>
#include <stdexcept>
#include <tuple>
#include <type_traits>

#include "kelbo/kelbo.hpp"

namespace kelbo {

static_assert(std::is_trivially_copyable_v<HandValue>);

namespace {

constexpr const char* kCategoryNames[] = {"High Card", "One Pair",   "Two Pair",       "Three of a Kind",
                                          "Straight",  "Flush",      "Full House",     "Four of a Kind",
                                          "Straight Flush"};

// A cast can put any code into the enumeration, so the number itself is tested before it is
// trusted as an index or stored.
bool is_category(HandCategory category) noexcept {
  const auto code = static_cast<std::uint8_t>(category);
  return code >= 1 && code <= 9;
}

// The category decides first, then the kickers from left to right, then their count: within one
// category, kickers 14 9 beat 14 8 7 at the second place. The tuple holds references, so it must
// not outlive v.
auto ordering_key(const HandValue& v) noexcept {
  return std::tie(v.category, v.kickers, v.kicker_count);
}

}  // namespace

HandValue make_hand_value(HandCategory category, const std::vector<int>& kickers) {
  if (!is_category(category)) throw std::runtime_error("make_hand_value: invalid hand category");
  if (kickers.size() > 5) throw std::runtime_error("make_hand_value: too many kickers");
  HandValue value;
  value.category = category;
  for (std::size_t i = 0; i < kickers.size(); ++i) {
    // The range is tested before narrowing to a byte, which would turn 270 into 14.
    if (kickers[i] < 0 || kickers[i] > 14) throw std::runtime_error("make_hand_value: invalid kicker");
    value.kickers[i] = static_cast<std::uint8_t>(kickers[i]);
  }
  // Zeros in the input count too: {14, 0} gives 2. The count takes part in comparisons.
  value.kicker_count = static_cast<std::uint8_t>(kickers.size());
  return value;
}

// Enumerations and std::array compare by their unsigned byte values.
bool operator==(const HandValue& a, const HandValue& b) noexcept { return ordering_key(a) == ordering_key(b); }
bool operator<(const HandValue& a, const HandValue& b) noexcept { return ordering_key(a) < ordering_key(b); }
bool operator!=(const HandValue& a, const HandValue& b) noexcept { return !(a == b); }
bool operator>(const HandValue& a, const HandValue& b) noexcept { return b < a; }
bool operator<=(const HandValue& a, const HandValue& b) noexcept { return !(b < a); }
bool operator>=(const HandValue& a, const HandValue& b) noexcept { return !(a < b); }

std::string to_string(HandCategory category) {
  if (!is_category(category)) return "Unknown";
  // Codes start at 1 and the table at 0, so code 6 reads entry 5, "Flush".
  return kCategoryNames[static_cast<std::size_t>(category) - 1];
}

// Gives for example "Flush [14 9 7 5 2]", or the bare category name when there are no kickers.
std::string describe_hand(const HandValue& value) {
  std::string text = to_string(value.category);
  if (value.kicker_count == 0) return text;
  text += " [";
  // A hand-built value may carry a count above 5; never read past the array.
  const std::size_t count = std::min<std::size_t>(value.kicker_count, value.kickers.size());
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) text += ' ';
    text += std::to_string(value.kickers[i]);
  }
  text += ']';
  return text;
}

}  // namespace kelbo
