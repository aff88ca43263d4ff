// PLO range notation: cutting into items, weights, expansion and merging.
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "range/four_card_hands.hpp"
#include "range/plo_matcher.hpp"
#include "range/plo_notation.hpp"
#include "range/text.hpp"

namespace kelbo::internal {
namespace plo {
namespace {

struct Item {
  std::string text;      // the trimmed item, as quoted in messages
  std::string notation;  // the hand part
  double weight = 1.0;
};

std::vector<std::string> cut_items(std::string_view text) {
  std::vector<std::string> items;
  for (std::size_t start = 0;;) {
    const std::size_t comma = text.find(',', start);
    const std::size_t end = comma == std::string_view::npos ? text.size() : comma;
    std::string item = trim(text.substr(start, end - start));
    if (item.empty()) {
      range_error("item " + std::to_string(items.size() + 1) +
                  " is empty; items are separated by ',' and every item must hold a hand, pattern or progression");
    }
    items.push_back(std::move(item));
    if (comma == std::string_view::npos) return items;
    start = comma + 1;
  }
}

void check_notation(const std::string& item, const std::string& notation) {
  if (notation.empty()) item_error(item, "the notation is empty; " + std::string(ITEM_HELP));
  for (const char c : notation) {
    if (is_space(c)) item_error(item, "whitespace is allowed around ',' and ':' only");
  }
  for (const char c : notation) {
    if (c == '%') {
      item_error(item,
                 "'%' percentile ranges are not supported in v0.1 (there is no ranking table); spell the hands out "
                 "as patterns instead");
    }
    if (c == 'x' || c == 'X') {
      item_error(item,
                 "'x' is not part of the v0.1 notation; write '*' for an unknown card, or a \"ds\" / \"ss\" / \"r\" "
                 "suffix to constrain suits");
    }
    if (c == '!' || c == '$' || c == '(' || c == ')' || c == '@') {
      std::string message = "'";
      message += c;
      message += "' is reserved for future syntax and is not part of v0.1; ";
      message += ITEM_HELP;
      item_error(item, message);
    }
  }
}

double read_weight(const std::string& item, const std::string& text) {
  const std::string help(WEIGHT_HELP);
  if (text.empty()) item_error(item, "the weight after ':' is empty; " + help);
  double weight = 0.0;
  switch (static_cast<WeightRangeError>(parse_weight_literal(text, weight))) {
    case WeightRangeError::NotANumber: item_error(item, "\"" + text + "\" is not a number; " + help);
    case WeightRangeError::TrailingCharacters:
      item_error(item, "weight \"" + text + "\" has trailing characters; " + help);
    case WeightRangeError::OutOfRange:
      item_error(item, "weight \"" + text + "\" is out of the representable range; " + help);
  }
  if (!std::isfinite(weight) || weight <= 0.0 || weight > 1.0) {
    item_error(item, "weight \"" + text + "\" is not in (0.0, 1.0]; " + help);
  }
  return weight;
}

Item read_item(std::string text) {
  Item item;
  const std::size_t colon = text.find(':');
  item.notation = colon == std::string::npos ? text : trim(std::string_view(text).substr(0, colon));
  check_notation(text, item.notation);
  if (colon != std::string::npos) item.weight = read_weight(text, trim(std::string_view(text).substr(colon + 1)));
  item.text = std::move(text);
  return item;
}

// The mask of an exact hand such as "AsAdKhKc", or 0 when the notation is not one.
CardMask exact_hand(const Item& item) {
  if (item.notation.size() != 8) return 0;
  std::array<Card, 4> cards;
  for (std::size_t i = 0; i < 4; ++i) {
    const auto card = try_parse_card(std::string_view(item.notation).substr(2 * i, 2));
    if (!card) return 0;
    cards[i] = *card;
  }
  CardMask mask = 0;
  for (const Card card : cards) {
    const CardMask bit = card_to_mask(card);
    if ((mask & bit) != 0) {
      item_error(item.text, "duplicate card \"" + card.to_string() + "\"; an exact PLO hand is 4 distinct cards");
    }
    mask |= bit;
  }
  return mask;
}

std::vector<PloPattern> item_patterns(const Item& item) {
  const std::string_view notation = item.notation;
  const std::string_view base = notation.substr(0, notation.size() - 1);
  if (notation.back() == '+') return expand_progression(item.text, base, +1);
  if (notation.back() == '-') return expand_progression(item.text, base, -1);
  if (notation.find('-') != std::string_view::npos) return expand_span(item.text, notation);
  return {parse_pattern(item.text, notation)};
}

// The combo map, indexed by a hand's position in ascending mask order: the
// weight (0 while no item has produced the hand; every item weight is > 0)
// and the first item that produced it.
class ComboTable {
 public:
  explicit ComboTable(const std::vector<Item>& items)
      : items_(items),
        weights_(std::make_unique<double[]>(kFourCardHands)),
        owners_(std::make_unique<std::uint32_t[]>(kFourCardHands)) {}

  void merge(std::size_t index, CardMask mask, std::size_t item) {
    double& stored = weights_[index];
    const double weight = items_[item].weight;
    if (stored == 0.0) {
      stored = weight;
      owners_[index] = static_cast<std::uint32_t>(item);
      ++count_;
    } else if (stored != weight) {
      conflict(mask, items_[owners_[index]], items_[item]);
    }
  }

  std::vector<Combo> combos() const {
    std::vector<Combo> out;
    out.reserve(count_);
    for_each_four_card_hand([&](std::size_t index, CardMask mask) {
      if (weights_[index] != 0.0) out.push_back({mask, weights_[index]});
    });
    return out;
  }

 private:
  [[noreturn]] static void conflict(CardMask mask, const Item& first, const Item& second) {
    range_error("conflicting weights for combo " + describe_mask(mask) + ": item \"" + first.text +
                "\" gives weight " + format_weight(first.weight) + " but item \"" + second.text +
                "\" gives weight " + format_weight(second.weight) +
                " (equal weights merge silently; conflicting ones are an error)");
  }

  const std::vector<Item>& items_;
  std::unique_ptr<double[]> weights_;
  std::unique_ptr<std::uint32_t[]> owners_;
  std::size_t count_ = 0;
};

}  // namespace
}  // namespace plo

std::vector<Combo> parse_plo_range(std::string_view text) {
  using namespace plo;
  std::vector<Item> items;
  for (std::string& item_text : cut_items(text)) items.push_back(read_item(std::move(item_text)));

  ComboTable table(items);
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (const CardMask mask = exact_hand(items[i]); mask != 0) {
      table.merge(four_card_index(mask), mask, i);
      continue;
    }
    for (const PloPattern& pattern : item_patterns(items[i])) {
      const PatternMatcher matches(pattern);
      for_each_four_card_hand([&](std::size_t index, CardMask mask) {
        if (matches(mask)) table.merge(index, mask, i);
      });
    }
  }
  return table.combos();
}

}  // namespace kelbo::internal
