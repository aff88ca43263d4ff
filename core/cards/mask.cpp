/*
 * Converts between card lists, id lists and 64-bit masks in which bit n stands for card id n, and
 * steps through index combinations. Conversions into a mask throw on an invalid card or id and
 * merge duplicates, because bits are OR-ed. Conversions to lists drop bits 52..63 and yield
 * ascending ids, so a round trip sorts the input.
 */
#include <bit>
#include <stdexcept>

#include "cards/mask.hpp"
#include "cards/rank_bits.hpp"
#include "kelbo/kelbo.hpp"

namespace kelbo {

CardMask card_to_mask(Card card) {
  if (!card.is_valid()) throw std::invalid_argument("card_to_mask: invalid Card id");
  return CardMask{1} << card.id;
}

CardMask cards_to_mask(const std::vector<Card>& cards) {
  CardMask mask = 0;
  for (const Card c : cards) {
    if (!c.is_valid()) throw std::invalid_argument("cards_to_mask: invalid Card id");
    mask |= CardMask{1} << c.id;
  }
  return mask;
}

std::vector<Card> mask_to_cards(CardMask mask) {
  mask &= kFullDeckMask;
  std::vector<Card> cards;
  cards.reserve(static_cast<std::size_t>(internal::bit_count(mask)));
  for (; mask != 0; mask &= mask - 1) {  // clear the lowest set bit each step
    cards.push_back(Card::from_id(static_cast<std::uint8_t>(std::countr_zero(mask))));
  }
  return cards;
}

std::vector<int> mask_to_ids(CardMask mask) {
  mask &= kFullDeckMask;
  std::vector<int> ids;
  ids.reserve(static_cast<std::size_t>(internal::bit_count(mask)));
  for (; mask != 0; mask &= mask - 1) ids.push_back(std::countr_zero(mask));
  return ids;
}

CardMask ids_to_mask(const std::vector<int>& ids) {
  CardMask mask = 0;
  for (const int id : ids) {
    // Must precede the shift: a negative count, or one of 64 or more, is undefined.
    if (id < 0 || id >= 52) throw std::invalid_argument("ids_to_mask: id out of range ([0, 52))");
    mask |= CardMask{1} << id;
  }
  return mask;
}

// Steps comb, strictly increasing indices below n, to its lexicographic successor in place. With n
// = 5, {0, 3, 4} becomes {1, 2, 3}: the last two positions are at their maxima, so position 0
// rises and the rest restart just above it. After the last combination it returns false and leaves
// comb unchanged.
bool next_combination(std::vector<int>& comb, int n) noexcept {
  const int k = static_cast<int>(comb.size());
  int i = k - 1;
  // Position i can hold at most n - k + i; find the rightmost one below its maximum.
  while (i >= 0 && comb[static_cast<std::size_t>(i)] >= n - k + i) --i;
  if (i < 0) return false;
  ++comb[static_cast<std::size_t>(i)];
  for (int j = i + 1; j < k; ++j) {
    comb[static_cast<std::size_t>(j)] = comb[static_cast<std::size_t>(j - 1)] + 1;
  }
  return true;
}

namespace internal {

std::string describe_mask(CardMask mask) {
  std::string text;
  // Returning here keeps the loop below to ids 0..51.
  if (mask > kFullDeckMask) {
    text = '#';
    text += std::to_string(mask);
    return text;
  }
  text.reserve(2 * static_cast<std::size_t>(internal::bit_count(mask)));
  for (; mask != 0; mask &= mask - 1) {
    text += Card::from_id(static_cast<std::uint8_t>(std::countr_zero(mask))).to_string();
  }
  return text;
}

}  // namespace internal
}  // namespace kelbo
