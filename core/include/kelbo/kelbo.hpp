// kelbo: poker computation for Texas Hold'em and Pot-Limit Omaha.
//
// The one public header of the core engine. Everything lives in namespace
// kelbo; helpers that other layers need but users rarely do live in
// kelbo::internal. Failures are standard exceptions with fixed messages.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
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

// The category of a five-card poker hand; the numbering is the one of the
// category bits of a score (0 is not a category).
enum class HandCategory : std::uint8_t {
  HighCard = 1,
  OnePair = 2,
  TwoPair = 3,
  ThreeOfAKind = 4,
  Straight = 5,
  Flush = 6,
  FullHouse = 7,
  FourOfAKind = 8,
  StraightFlush = 9
};

// A hand's category and the ranks that order hands within it, most
// significant first. Entries at or after kicker_count are 0.
struct HandValue {
  HandCategory category{};
  std::array<std::uint8_t, 5> kickers{};
  std::uint8_t kicker_count = 0;
};

// Builds a value from parts: category 1..9, at most five kickers each 0..14,
// stored in the order given. Throws std::runtime_error otherwise.
HandValue make_hand_value(HandCategory category, const std::vector<int>& kickers);

// Lexicographic over category, kickers[0..4], kicker_count.
bool operator==(const HandValue& a, const HandValue& b) noexcept;
bool operator!=(const HandValue& a, const HandValue& b) noexcept;
bool operator<(const HandValue& a, const HandValue& b) noexcept;
bool operator>(const HandValue& a, const HandValue& b) noexcept;
bool operator<=(const HandValue& a, const HandValue& b) noexcept;
bool operator>=(const HandValue& a, const HandValue& b) noexcept;

// "High Card" .. "Straight Flush"; "Unknown" outside 1..9.
std::string to_string(HandCategory category);
// The category text followed by the kickers, e.g. "Full House [14 13]".
std::string describe_hand(const HandValue& value);

// Best five-card hand of 5 to 7 cards.
HandValue evaluate_cards(const std::vector<Card>& cards);
HandValue evaluate_mask(CardMask mask);
// Best hand of a player on a board of 3 to 5 cards: any five cards for
// Hold'em, exactly two hole and three board cards for PLO.
HandValue evaluate_hand(CardMask board, CardMask hole, GameType game);
// Indices (ascending) of the players holding the best hand on the board.
std::vector<int> judge(const std::vector<CardMask>& players, CardMask board, GameType game);

namespace internal {

// Top rank of the best five-rank run in a 13-bit rank set (the ace also
// plays low, so A-2-3-4-5 gives 5); 0 when there is none.
extern const std::array<std::uint8_t, 8192> kStraightHigh;

// Lookup tables of eval_score7, filled once when the library is loaded and
// read-only afterwards. Every rank multiset of at most seven cards has its
// own slot in `score`; the slot of a hand is found from two per-half keys:
//   suit_key[ranks of one suit] = low-half weight sum       (bits 0..15)
//                               + high-half weight sum << 16 (bits 16..29)
//                               + (suit holds >= 5 cards) << 31
// The weights make every multiset sum of a half unique and the fields never
// carry into each other for seven cards or fewer, so the four suit keys add
// up to the key of the whole hand, bit 31 flagging a flush.
struct EvalTables {
  static constexpr std::size_t kLowKeys = 43718;    // weight sums of ranks 2..8
  static constexpr std::size_t kHighKeys = 10552;   // weight sums of ranks 9..A
  static constexpr std::size_t kMultisets = 76155;  // rank multisets of 0..7 cards
  static constexpr std::uint32_t kFlushFlag = std::uint32_t{1} << 31;

  std::array<std::uint32_t, 8192> suit_key;
  std::array<std::uint32_t, 8192> flush_score;     // score of a flush in these ranks
  std::array<std::uint32_t, kLowKeys> low_base;    // first slot of the low multiset
  std::array<std::uint16_t, kHighKeys> high_slot;  // offset of the high multiset
  std::array<std::uint32_t, kMultisets> score;     // score of a non-flush hand
};
extern const EvalTables kEvalTables;

// The score of any card mask by plain set algebra; eval_score7 defers to it
// for masks of more than seven cards.
std::uint32_t eval_score_general(CardMask mask) noexcept;

// The score of the best five-card hand in a mask of 5 to 7 cards: category
// in bits 23..20, five 4-bit rank fields below. Larger is better, equal splits.
inline std::uint32_t eval_score7(CardMask mask) noexcept {
  const auto s0 = static_cast<std::uint32_t>(mask) & 0x1FFF;
  const auto s1 = static_cast<std::uint32_t>(mask >> 13) & 0x1FFF;
  const auto s2 = static_cast<std::uint32_t>(mask >> 26) & 0x1FFF;
  const auto s3 = static_cast<std::uint32_t>(mask >> 39) & 0x1FFF;
  // The key fields are only carry-free for seven cards or fewer.
  if (std::popcount(mask & kFullDeckMask) > 7) [[unlikely]] return eval_score_general(mask);
  const EvalTables& t = kEvalTables;
  const std::uint32_t key = t.suit_key[s0] + t.suit_key[s1] + t.suit_key[s2] + t.suit_key[s3];
  if (key & EvalTables::kFlushFlag) [[unlikely]] {
    // One suit holds five or more of at most seven cards; no other hand can
    // beat its flush or straight flush.
    const std::uint32_t f = std::popcount(s0) >= 5 ? s0
                          : std::popcount(s1) >= 5 ? s1
                          : std::popcount(s2) >= 5 ? s2
                                                   : s3;
    return t.flush_score[f];
  }
  return t.score[t.low_base[key & 0xFFFF] + t.high_slot[key >> 16]];
}

// Best score over every two of the hole cards with every three of the board
// cards; 0 when there are not two hole or three board cards.
std::uint32_t plo_score(CardMask hole, CardMask board) noexcept;

// Winner sets (bit i = player i) of validated hole masks on a board;
// 0 for no players. At most 10 Hold'em and 32 PLO players.
std::uint32_t judge_holdem_mask(std::span<const CardMask> players, CardMask board);
std::uint32_t judge_plo_mask(std::span<const CardMask> players, CardMask board);

}  // namespace internal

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
