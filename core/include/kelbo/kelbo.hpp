// kelbo: poker computation for Texas Hold'em and Pot-Limit Omaha.
//
// The one public header of the core engine. Everything lives in namespace
// kelbo; helpers that other layers need but users rarely do live in
// kelbo::internal. Failures are standard exceptions with fixed messages.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelbo {

// ===========================================================================
// Cards
// ===========================================================================

enum class Rank : std::uint8_t {
  Two = 2, Three, Four, Five, Six, Seven, Eight, Nine, Ten, Jack, Queen, King, Ace
};

enum class Suit : std::uint8_t { Clubs = 0, Diamonds = 1, Hearts = 2, Spades = 3 };

inline constexpr char RANK_CHARS[] = "23456789TJQKA";  // indexed by rank - 2
inline constexpr char SUIT_CHARS[] = "cdhs";           // indexed by suit

// One playing card: id = (rank - 2) + 13 * suit, 0..51, or INVALID_ID for "no card".
// Every constructor keeps 52..254 out, so a Card is always a real card or the invalid one.
struct Card {
  static constexpr std::uint8_t INVALID_ID = 255;

  std::uint8_t id = INVALID_ID;

  constexpr Card() noexcept = default;
  explicit Card(std::uint8_t card_id);
  Card(int rank, int suit);
  Card(Rank rank, Suit suit);

  // The card with this id when it is below 52, otherwise the invalid card.
  static constexpr Card from_id(std::uint8_t card_id) noexcept {
    Card c;
    c.id = card_id < 52 ? card_id : INVALID_ID;
    return c;
  }
  static Card from_string(std::string_view text);

  std::string to_string() const;
  std::string repr() const;

  // Defined for real cards (ids 0..51) only.
  constexpr int rank() const noexcept { return id % 13 + 2; }
  constexpr int suit() const noexcept { return id / 13; }
  constexpr bool is_valid() const noexcept { return id < 52; }

  friend constexpr bool operator==(Card a, Card b) noexcept { return a.id == b.id; }
  friend constexpr auto operator<=>(Card a, Card b) noexcept { return a.id <=> b.id; }
};

std::optional<int> try_rank_from_char(char c) noexcept;
std::optional<int> try_suit_from_char(char c) noexcept;
char rank_to_char(int rank) noexcept;
char suit_to_char(int suit) noexcept;
std::optional<Card> try_parse_card(std::string_view text) noexcept;

// ===========================================================================
// Card masks and combination stepping
// ===========================================================================

// Bit `id` is set for each card present; bits 52..63 never carry a card.
using CardMask = std::uint64_t;
inline constexpr CardMask kFullDeckMask = (CardMask{1} << 52) - 1;

CardMask card_to_mask(Card card);
CardMask cards_to_mask(const std::vector<Card>& cards);
std::vector<Card> mask_to_cards(CardMask mask);
std::vector<int> mask_to_ids(CardMask mask);
CardMask ids_to_mask(const std::vector<int>& ids);

constexpr bool masks_overlap(CardMask a, CardMask b) noexcept { return (a & b) != 0; }

// Steps an ascending k-subset of 0..n-1 to its lexicographic successor.
// Returns false, leaving `comb` unchanged, when it already holds the last subset.
bool next_combination(std::vector<int>& comb, int n) noexcept;

namespace internal {
// Card texts of the set bits in id order ("2cAc"); a mask with bits above 51
// is written as "#" and its decimal value.
std::string describe_mask(CardMask mask);
}  // namespace internal

// ===========================================================================
// Game types
// ===========================================================================

// Every value other than Plo is treated as Hold'em by the core.
enum class GameType : std::uint8_t { Holdem = 0, Plo = 1 };

// ===========================================================================
// Deck
// ===========================================================================

// ===========================================================================
// Hand evaluation
// ===========================================================================

// ===========================================================================
// Simulation options, seeding and the chunk runner
// ===========================================================================

// ===========================================================================
// Player equity
// ===========================================================================

// ===========================================================================
// Ranges
// ===========================================================================

// ===========================================================================
// Range-against-range equity
// ===========================================================================

// ===========================================================================
// Suit canonicalisation
// ===========================================================================

}  // namespace kelbo
