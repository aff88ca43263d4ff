// PLO range notation: cutting into items, weights, expansion and merging.
// Patterns visit only the hands of their rank multisets (HandGroups).
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cards/mask.hpp"
#include "range/four_card_hands.hpp"
#include "range/plo_hand_groups.hpp"
#include "range/plo_notation.hpp"
#include "range/plo_range.hpp"
#include "range/text.hpp"

namespace kelbo::internal {
namespace plo {
namespace {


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

}  // namespace

std::vector<Item> read_items(std::string_view text) {
  std::vector<Item> items;
  for (std::string& item_text : cut_items(text)) items.push_back(read_item(std::move(item_text)));
  return items;
}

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

void conflict_error(CardMask mask, const Item& first, const Item& second) {
  range_error("conflicting weights for combo " + describe_mask(mask) + ": item \"" + first.text +
              "\" gives weight " + format_weight(first.weight) + " but item \"" + second.text +
              "\" gives weight " + format_weight(second.weight) +
              " (equal weights merge silently; conflicting ones are an error)");
}

namespace {

// The first item that produced each hand. A few thousand hands live in an
// open-addressing table of (mask, owner); beyond kDenseFrom hands an array
// over all 270725 hands, indexed by position in mask order, takes over, so a
// parse costs time in proportion to the hands it produces, not to all hands.
class ComboOwners {
 public:
  // The owner of `mask`, recording `item` as its owner when the hand is new.
  std::uint32_t claim(CardMask mask, std::uint32_t item) {
    if (dense_) {
      std::uint32_t& slot = dense_[four_card_index(mask)];
      if (slot == 0) {
        slot = item + 1;
        ++size_;
      }
      return slot - 1;
    }
    Slot& slot = find(mask);
    if (slot.mask == mask) return slot.owner;
    slot = {mask, item};
    if (++size_ > kDenseFrom) {
      go_dense();
    } else if (2 * size_ > slots_.size()) {
      rehash(2 * slots_.size());
    }
    return item;
  }

  std::size_t size() const noexcept { return size_; }

  // visit(mask, owner) for every recorded hand, ascending by mask.
  template <class Visit>
  void for_each(Visit&& visit) const {
    if (dense_) {
      for_each_four_card_hand([&](std::size_t index, CardMask mask) {
        if (dense_[index] != 0) visit(mask, dense_[index] - 1);
      });
      return;
    }
    // Plain integers sort fastest; the owners are looked up again afterwards.
    std::vector<CardMask> masks;
    masks.reserve(size_);
    for (const Slot& slot : slots_) {
      if (slot.mask != 0) masks.push_back(slot.mask);
    }
    std::sort(masks.begin(), masks.end());
    for (const CardMask mask : masks) visit(mask, find(mask).owner);
  }

 private:
  struct Slot {
    CardMask mask = 0;  // 0: empty (a hand has four cards)
    std::uint32_t owner = 0;
  };
  static constexpr std::size_t kDenseFrom = 32768;

  // The slot holding `mask`, or the empty slot where it belongs (linear probing).
  Slot& find(CardMask mask) noexcept { return slots_[position(mask)]; }
  const Slot& find(CardMask mask) const noexcept { return slots_[position(mask)]; }

  std::size_t position(CardMask mask) const noexcept {
    const std::size_t wrap = slots_.size() - 1;
    // Fibonacci hashing: the top bits of the product depend on every card bit.
    std::size_t at = static_cast<std::size_t>((mask * 0x9E3779B97F4A7C15ull) >> shift_);
    while (slots_[at].mask != 0 && slots_[at].mask != mask) at = (at + 1) & wrap;
    return at;
  }

  void rehash(std::size_t capacity) {
    shift_ = 64 - std::countr_zero(capacity);
    std::vector<Slot> old(capacity);
    old.swap(slots_);
    for (const Slot& slot : old) {
      if (slot.mask != 0) find(slot.mask) = slot;
    }
  }

  void go_dense() {
    dense_ = std::make_unique<std::uint32_t[]>(kFourCardHands);  // zero: no owner yet
    for (const Slot& slot : slots_) {
      if (slot.mask != 0) dense_[four_card_index(slot.mask)] = slot.owner + 1;
    }
    slots_ = {};
  }

  std::vector<Slot> slots_ = std::vector<Slot>(256);
  int shift_ = 64 - 8;  // 64 - log2(slots)
  std::unique_ptr<std::uint32_t[]> dense_;  // owner + 1 per hand, once dense
  std::size_t size_ = 0;
};

}  // namespace
}  // namespace plo

std::vector<Combo> parse_plo_range(std::string_view text) {
  using namespace plo;
  const std::vector<Item> items = read_items(text);
  const HandGroups& groups = HandGroups::get();
  ComboOwners owners;
  for (std::uint32_t i = 0; i < items.size(); ++i) {
    const double weight = items[i].weight;
    if (const CardMask mask = exact_hand(items[i]); mask != 0) {
      const std::uint32_t owner = owners.claim(mask, i);
      if (items[owner].weight != weight) conflict_error(mask, items[owner], items[i]);
      continue;
    }
    for (const PloPattern& pattern : item_patterns(items[i])) {
      // Hands arrive in group order; the conflict reported is the one at the
      // lowest mask, as if the pattern's hands were merged in mask order.
      CardMask clash = 0;
      std::uint32_t clash_owner = 0;
      groups.for_each_match(pattern, [&](CardMask mask) {
        const std::uint32_t owner = owners.claim(mask, i);
        if (items[owner].weight != weight && (clash == 0 || mask < clash)) {
          clash = mask;
          clash_owner = owner;
        }
      });
      if (clash != 0) conflict_error(clash, items[clash_owner], items[i]);
    }
  }
  std::vector<Combo> combos;
  combos.reserve(owners.size());
  owners.for_each([&](CardMask mask, std::uint32_t owner) { combos.push_back({mask, items[owner].weight}); });
  return combos;
}

}  // namespace kelbo::internal
