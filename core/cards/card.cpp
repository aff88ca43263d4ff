/*
 * Builds cards from ids, rank and suit pairs or two-character text, and turns them back into text.
 * Everything rests on one numbering, id = (rank - 2) + 13 * suit, with ranks 2..14 and suits 0..3
 * in the order c, d, h, s. The try_ functions report bad input as nullopt, while the constructors
 * and from_string throw.
 */
#include <stdexcept>

#include "kelbo/kelbo.hpp"

namespace kelbo {

Card::Card(std::uint8_t card_id) : id(card_id) {
  // INVALID_ID passes so that a Card can stand for no card; 52..254 throw.
  if (card_id >= 52 && card_id != INVALID_ID) {
    throw std::invalid_argument("Card id must be 0..51 or INVALID_ID(255)");
  }
}

Card::Card(int rank, int suit) {
  // Must precede the arithmetic: rank 15 of suit 0 would otherwise become id 13, the two of suit
  // 1.
  if (rank < 2 || rank > 14 || suit < 0 || suit > 3) {
    throw std::invalid_argument("Invalid rank or suit");
  }
  id = static_cast<std::uint8_t>((rank - 2) + 13 * suit);
}

Card::Card(Rank rank, Suit suit) {
  const auto r = static_cast<std::uint8_t>(rank);
  const auto s = static_cast<std::uint8_t>(suit);
  // Both values are unsigned here, so suit needs no lower bound.
  if (r < 2 || r > 14 || s > 3) {
    throw std::invalid_argument("Invalid Rank or Suit enum value");
  }
  id = static_cast<std::uint8_t>((r - 2) + 13 * s);
}

std::optional<int> try_rank_from_char(char c) noexcept {
  switch (c) {
    case '2': case '3': case '4': case '5': case '6': case '7': case '8': case '9':
      return c - '0';
    case 'T': case 't': return 10;
    case 'J': case 'j': return 11;
    case 'Q': case 'q': return 12;
    case 'K': case 'k': return 13;
    case 'A': case 'a': return 14;
    default: return std::nullopt;
  }
}

std::optional<int> try_suit_from_char(char c) noexcept {
  switch (c) {
    case 'c': case 'C': return 0;
    case 'd': case 'D': return 1;
    case 'h': case 'H': return 2;
    case 's': case 'S': return 3;
    default: return std::nullopt;
  }
}

char rank_to_char(int rank) noexcept {
  return rank >= 2 && rank <= 14 ? RANK_CHARS[rank - 2] : '?';
}

char suit_to_char(int suit) noexcept {
  return suit >= 0 && suit <= 3 ? SUIT_CHARS[suit] : '?';
}

std::optional<Card> try_parse_card(std::string_view text) noexcept {
  if (text.size() != 2) return std::nullopt;
  const auto rank = try_rank_from_char(text[0]);
  const auto suit = try_suit_from_char(text[1]);
  if (!rank || !suit) return std::nullopt;
  // Both parts are in range by now, so the id lies in 0..51: "As" gives 12 + 39 = 51.
  return Card::from_id(static_cast<std::uint8_t>((*rank - 2) + 13 * *suit));
}

// Same parse as try_parse_card, but each failure has its own message; a bad rank is reported
// before a bad suit.
Card Card::from_string(std::string_view text) {
  if (text.size() != 2) throw std::invalid_argument("Card string must be 2 characters");
  const auto rank = try_rank_from_char(text[0]);
  if (!rank) throw std::invalid_argument("Invalid rank char");
  const auto suit = try_suit_from_char(text[1]);
  if (!suit) throw std::invalid_argument("Invalid suit char");
  return Card::from_id(static_cast<std::uint8_t>((*rank - 2) + 13 * *suit));
}

std::string Card::to_string() const {
  // Keeps INVALID_ID from indexing past the character tables below.
  if (!is_valid()) return "Invalid";
  return std::string{RANK_CHARS[id % 13], SUIT_CHARS[id / 13]};
}

std::string Card::repr() const { return "<Card " + to_string() + ">"; }

}  // namespace kelbo
