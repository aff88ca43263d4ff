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

// One starting hand of a range: its cards (2 for Hold'em, 4 for PLO) and a weight.
struct Combo {
  CardMask mask = 0;
  double weight = 1.0;
};

// A weighted set of starting hands of one game. The combos keep the order in
// which their producer delivered it; every reader sees that order. The only
// check is made at construction: each mask must hold exactly the game's card
// count (4 for Plo, 2 for every other value). Repeats and weights are the
// producer's business.
struct Range {
  std::vector<Combo> combos;
  GameType game = GameType::Holdem;

  Range() = default;  // an empty Hold'em range
  explicit Range(std::vector<Combo> combo_list);
  Range(std::vector<Combo> combo_list, GameType game_type);

  // Every starting hand of the game at weight 1.0, in ascending order of the
  // lower card id (Hold'em) or of the mask (PLO).
  static Range all(GameType game_type);

  // Parses Hold'em or PLO range notation; throws std::invalid_argument.
  static Range from_string(std::string_view text);
  static Range from_string(std::string_view text, GameType game_type);

  // The combos sharing no card with `dead`, in stored order, and their total weight.
  std::vector<Combo> valid_combos(CardMask dead) const;
  double total_weight(CardMask dead) const;
};

// The Hold'em parse of `text`, or nothing when the notation is invalid.
std::optional<Range> try_parse_range(std::string_view text);

// Set operations on ranges of one game. The result is sorted by mask and keeps
// only positive weights: the larger weight of a shared combo for a union, the
// smaller for an intersection, left minus right for a difference.
Range range_union(const Range& left, const Range& right);
Range range_intersection(const Range& left, const Range& right);
Range range_difference(const Range& left, const Range& right);

// The names of the best trunc(top_percent * 169) Hold'em starting-hand classes,
// best first, and the range of all their combos sorted by mask. top_percent
// must lie in (0.0, 1.0]; PLO has no ranking.
std::vector<std::string> rank_starting_hands(double top_percent, GameType game);
Range generate_top_percent_range(double top_percent, GameType game);

namespace internal {

// Failure kinds of parse_weight_literal (0 is success).
enum class WeightRangeError : int { NotANumber = 1, TrailingCharacters = 2, OutOfRange = 3 };

// The text without leading and trailing ASCII whitespace.
std::string trim(std::string_view text);

// Reads a plain decimal literal ("0.5", ".5", "1e-3"; no sign, no inf/nan).
// Returns 0 and writes `out` on success, otherwise a WeightRangeError value
// and leaves `out` alone.
int parse_weight_literal(const std::string& text, double& out);

// The masks of one Hold'em hand part ("TT+", "A5s-A2s", "AK"), ascending and distinct.
std::vector<CardMask> expand_range_token_to_masks(const std::string& hand);

// A PLO rank pattern: four ranks sorted descending with 0 for '*', and a
// suit shape (0 none, 1 "ds", 2 "ss", 3 "r").
struct PloPattern {
  std::array<std::uint8_t, 4> ranks{};
  std::uint8_t suit_shape = 0;

  friend bool operator==(const PloPattern&, const PloPattern&) = default;
};

// Whether a four-card mask fits the pattern.
bool plo_pattern_matches(const PloPattern& pattern, CardMask mask) noexcept;

// Parses PLO range notation into combos sorted by mask; throws std::invalid_argument.
std::vector<Combo> parse_plo_range(std::string_view text);

}  // namespace internal

// ===========================================================================
// Range-against-range equity
// ===========================================================================

// ===========================================================================
// Suit canonicalisation
// ===========================================================================

}  // namespace kelbo
