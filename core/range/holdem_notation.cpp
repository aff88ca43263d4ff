// Hold'em range notation: items, weights, exact hands and the repeat rule.
#include "range/holdem_notation.hpp"
#include "range/text.hpp"

#include <cmath>
#include <set>
#include <stdexcept>
#include <string>

namespace kelbo::internal {
namespace {

// Returns the weight and stores the part before ':' in hand. Without a colon the item is copied as
// it is, because the caller has already trimmed it, and the weight is 1.0.
double read_weight(const std::string& item, std::string& hand) {
  const std::size_t colon = item.find(':');
  if (colon == std::string::npos) {
    hand = item;
    return 1.0;
  }
  if (item.find(':', colon + 1) != std::string::npos) {
    throw std::invalid_argument("range token contains multiple ':' separators: " + item);
  }
  hand = trim(std::string_view(item).substr(0, colon));
  const std::string text = trim(std::string_view(item).substr(colon + 1));
  if (hand.empty()) throw std::invalid_argument("range notation is empty");
  if (text.empty()) throw std::invalid_argument("range weight is empty");
  double weight = 0.0;
  // A result that matches none of these cases leaves the switch and goes on to the range check.
  switch (static_cast<WeightRangeError>(parse_weight_literal(text, weight))) {
    case WeightRangeError::NotANumber: throw std::invalid_argument("range weight is not a number: " + text);
    case WeightRangeError::TrailingCharacters:
      throw std::invalid_argument("range weight has trailing characters: " + text);
    case WeightRangeError::OutOfRange:
      throw std::invalid_argument("range weight is out of the representable range: " + text);
  }
  // NaN would pass both comparisons, so isfinite has to reject it. Zero is refused and 1.0 is
  // accepted.
  if (!std::isfinite(weight) || weight <= 0.0 || weight > 1.0) {
    throw std::invalid_argument("range weight must be in (0.0, 1.0]");
  }
  return weight;
}

// "AsKs": rank, suit, rank, suit.
bool is_exact_hand(const std::string& hand) {
  return hand.size() == 4 && try_rank_from_char(hand[0]) && try_suit_from_char(hand[1]) &&
         try_rank_from_char(hand[2]) && try_suit_from_char(hand[3]);
}

std::vector<CardMask> hand_masks(const std::string& hand) {
  // Exact hands are picked out first because the expander reads the second character as a rank,
  // where "AsKs" has a suit. The same test backs the unchecked dereferences below.
  if (!is_exact_hand(hand)) return expand_range_token_to_masks(hand);
  const Card first = *try_parse_card(std::string_view(hand).substr(0, 2));
  const Card second = *try_parse_card(std::string_view(hand).substr(2, 2));
  if (first == second) throw std::invalid_argument("range token contains duplicate cards: " + hand);
  return {card_to_mask(first) | card_to_mask(second)};
}

}  // namespace

// Empty items are skipped, so "AA,,KK" holds two items and an empty text gives no combos.
std::vector<Combo> parse_holdem_range(std::string_view text) {
  std::vector<std::string> items;
  for (std::size_t start = 0; start <= text.size();) {
    const std::size_t comma = std::min(text.find(',', start), text.size());
    std::string item = trim(text.substr(start, comma - start));
    if (!item.empty()) items.push_back(std::move(item));
    // After the last item comma equals text.size(), so start moves past it and ends the loop.
    start = comma + 1;
  }

  std::vector<Combo> combos;
  std::set<CardMask> seen;
  for (const std::string& item : items) {
    std::string hand;
    const double weight = read_weight(item, hand);
    for (const CardMask mask : hand_masks(hand)) {
      // The set spans all items, so an overlap throws even when the weights agree: "AKs,AK" fails
      // on the first suited combo of "AK".
      if (!seen.insert(mask).second) throw std::invalid_argument("range contains duplicate combo");
      combos.push_back({mask, weight});
    }
  }
  return combos;
}

}  // namespace kelbo::internal
