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
#include <utility>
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

// Relabelling suits maps situations that differ only by suit names to one
// representative. Two suit orders exist:
//  - the full order sorts suits by (board rank set, hero rank set), descending,
//    and gives a true canonical form (the "strict" form);
//  - the top-rank order sorts suits holding board cards by their highest board
//    rank, then the others by their highest hero rank. It separates some
//    equivalent situations and is kept for the unversioned hero-and-board call.
// In both, ties keep the input suit order. Bits 52..63 of inputs are dropped.

// Version of the canonical form. Only Strict (2) exists; 1 (legacy) was withdrawn.
enum class CanonVersion : std::uint32_t { Strict = 2 };

// Top-rank order.
std::pair<CardMask, CardMask> canonicalize_hero_and_board(CardMask hero, CardMask board) noexcept;
// Full order.
std::pair<CardMask, CardMask> canonicalize_hero_and_board_strict(CardMask hero, CardMask board) noexcept;
// Full order for CanonVersion::Strict; any other value throws std::invalid_argument.
std::pair<CardMask, CardMask> canonicalize_hero_and_board_v(CardMask hero, CardMask board,
                                                            CanonVersion version);
// Top-rank order on card lists; each result list is in ascending id order.
std::pair<std::vector<Card>, std::vector<Card>> canonicalize_hero_and_board_cards(std::vector<Card> hero,
                                                                                  std::vector<Card> board);

// Full order of the board alone. `suit_map`, when not null, receives four
// entries: entry s is the new suit of input suit s.
CardMask canonicalize_board_core(CardMask board, std::int32_t* suit_map) noexcept;
CardMask canonicalize_board(CardMask board) noexcept;
CardMask canonicalize_board_with_suit_map(CardMask board, std::int32_t* suit_map) noexcept;
std::vector<Card> canonicalize_board_cards(const std::vector<Card>& board);

namespace detail {
// The board part of canonicalize_hero_and_board with an empty hero (top-rank order).
CardMask legacy_canonicalize_board(CardMask board) noexcept;
}  // namespace detail

// Two-card hand class: "AKs", "AKo", "77". Throws std::invalid_argument unless
// there are exactly two valid cards.
std::string canonicalize_hand(const std::vector<Card>& cards);
std::string canonicalize_hand_mask(CardMask mask);

// "strict" for Strict, "unknown" for any other value.
std::string_view canon_version_name(CanonVersion version) noexcept;
// Both throw std::invalid_argument for the withdrawn and for unknown versions.
CanonVersion canon_version_from_u32(std::uint32_t value);
CanonVersion canon_version_from_string(std::string_view text);
// The message refusing a withdrawn version, e.g. for the label "1 (legacy)".
std::string removed_legacy_message(std::string_view label);

// Every distinct (hero, board) situation with a two-card hero and a board of
// `board_size` cards (3, 4 or 5), up to suit relabelling, each in strict
// canonical form and listed once. Runs on W = min(hardware threads, 4)
// threads of its own (none below two), each filling its own hash set of 32 MiB
// (flop), 256 MiB (turn) or 2 GiB (river); peak memory is about W + 1 such
// sets: 6 GiB for the river on two hardware threads, 10 GiB on four or more.
std::vector<std::pair<CardMask, CardMask>> generate_canonical_situations(std::int32_t board_size,
                                                                         CanonVersion version);

}  // namespace kelbo
