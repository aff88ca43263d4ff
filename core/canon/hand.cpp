/*
 * Reduces two hole cards to a starting-hand class such as "AKs", "AKo" or "AA", whatever their
 * order. The mask form unpacks into the vector form, so it throws unless the mask yields exactly
 * two cards.
 */
#include <stdexcept>
#include <string>

#include "kelbo/kelbo.hpp"

namespace kelbo {

std::string canonicalize_hand(const std::vector<Card>& cards) {
  if (cards.size() != 2) throw std::invalid_argument("canonicalize_hand expects exactly 2 cards");
  if (!cards[0].is_valid() || !cards[1].is_valid()) {
    throw std::invalid_argument("canonicalize_hand: invalid Card id");
  }
  const bool first_high = cards[0].rank() >= cards[1].rank();
  const Card high = first_high ? cards[0] : cards[1];
  const Card low = first_high ? cards[1] : cards[0];
  std::string text{rank_to_char(high.rank()), rank_to_char(low.rank())};
  // Pairs get no suffix, so their text stays two characters long.
  if (high.rank() != low.rank()) text += high.suit() == low.suit() ? 's' : 'o';
  return text;
}

std::string canonicalize_hand_mask(CardMask mask) { return canonicalize_hand(mask_to_cards(mask)); }

}  // namespace kelbo
