// kelbo: poker computation for Texas Hold'em and Pot-Limit Omaha.
//
// The one public header of the core engine: what the C ABI, the bindings and
// a C++ user call. Everything lives in namespace kelbo; the internals of each
// subsystem (kelbo::internal) are declared in the private headers next to its
// sources, core/<subsystem>/*.hpp. Failures are standard exceptions with
// fixed messages.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kelbo/control.hpp"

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

// ===========================================================================
// Game types
// ===========================================================================

// Every value other than Plo is treated as Hold'em by the core.
enum class GameType : std::uint8_t { Holdem = 0, Plo = 1 };

// ===========================================================================
// Deck
// ===========================================================================

// An ordered stack of distinct cards. Index 0 of the content is the bottom; the
// last card is the top and is dealt next. A fresh deck holds 2c (bottom) up to
// As (top) in id order. Dealing past the end or with a count <= 0 is no error:
// it simply yields fewer cards. One deck must not be used by two threads at once.
class Deck {
 public:
  Deck();                                        // fresh, not shuffled
  explicit Deck(const std::vector<Card>& cards);  // set_cards(cards)

  // Refills with the fresh 52-card order, then shuffles when asked to.
  void reset(bool shuffle);
  // Replaces the content: the first card at the bottom, the last on top.
  // Throws std::invalid_argument on an invalid or repeated card; the deck is
  // then unchanged.
  void set_cards(const std::vector<Card>& cards);

  // Random permutation from the operating system's random source.
  void shuffle();
  // Reproducible permutation: the same seed on the same content gives the same order.
  void shuffle(std::uint64_t seed);

  std::vector<Card> deal(int n);       // up to n cards from the top, top card first
  Card deal_one();                     // the invalid card when empty
  std::vector<int> deal_ids(int n);
  int deal_one_id();                   // -1 when empty
  CardMask deal_mask(int n);
  void burn(int n);
  // Removes each listed card that is present; absent and invalid cards are ignored.
  void remove_cards(const std::vector<Card>& cards);

  std::size_t size() const noexcept { return ids_.size(); }
  bool empty() const noexcept { return ids_.empty(); }
  bool has_cards(int n) const noexcept;
  std::vector<Card> get_cards() const;  // bottom to top
  std::vector<int> get_card_ids() const;
  std::string repr() const;             // card texts bottom to top, no separators

 private:
  std::vector<int> ids_;
};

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

// Bulk scoring for callers that evaluate millions of hands at once. `out`
// receives eval_score7 of each mask (5 to 7 cards, bits 52..63 ignored) or
// the PLO score of each hole (4 cards) on its board (3 to 5 cards). Every
// input is checked before anything is scored; the first bad index is named
// in the std::runtime_error. threads > 0: at most that many workers; 0 or
// less: chosen from the input size and the hardware.
void evaluate_masks(std::span<const CardMask> masks, std::span<std::uint32_t> out, int threads);
void plo_scores(std::span<const CardMask> holes, std::span<const CardMask> boards, std::span<std::uint32_t> out,
                int threads);

// ===========================================================================
// Simulation options and seeding
// ===========================================================================

enum class SimulationMode : std::uint8_t { Exact = 0, MonteCarloRandom = 1, MonteCarloSeeded = 2 };

// How an equity computation runs. The zero value asks for exact enumeration
// with an automatic thread count.
struct SimulationOptions {
  std::int32_t iterations = 0;  // 0: exact; > 0: Monte-Carlo trials; < 0: rejected by the computations
  std::uint64_t seed = 0;       // master seed, used only when deterministic
  bool deterministic = false;   // false: a fresh master seed from the OS on every call
  std::int32_t threads = 0;     // > 0: that many; 0: automatic; < 0: one

  static constexpr SimulationOptions exact() noexcept { return {}; }
  static constexpr SimulationOptions mc_random(std::int32_t iterations) noexcept {
    SimulationOptions o;
    o.iterations = iterations;
    return o;
  }
  static constexpr SimulationOptions mc_seeded(std::int32_t iterations, std::uint64_t seed) noexcept {
    SimulationOptions o;
    o.iterations = iterations;
    o.seed = seed;
    o.deterministic = true;
    return o;
  }

  // What the request asks for; a computation may still enumerate exactly when
  // the trial count covers every possible board.
  constexpr SimulationMode effective_mode() const noexcept {
    if (iterations <= 0) return SimulationMode::Exact;
    return deterministic ? SimulationMode::MonteCarloSeeded : SimulationMode::MonteCarloRandom;
  }
};

namespace internal {

inline constexpr std::uint64_t kGoldenGamma = 0x9E3779B97F4A7C15ULL;

// The SplitMix64 output finaliser.
constexpr std::uint64_t mix64(std::uint64_t z) noexcept {
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

}  // namespace internal

// xoshiro256++ seeded through SplitMix64. Small, fast and never shared between
// threads: every Monte-Carlo chunk owns one.
class FastRng {
 public:
  // The state words are the first four outputs of a SplitMix64 stream started at `seed`.
  explicit constexpr FastRng(std::uint64_t seed) noexcept
      : s_{internal::mix64(seed + 1 * internal::kGoldenGamma), internal::mix64(seed + 2 * internal::kGoldenGamma),
           internal::mix64(seed + 3 * internal::kGoldenGamma), internal::mix64(seed + 4 * internal::kGoldenGamma)} {}

  // A generator continuing from `state`, as state() returned it.
  static constexpr FastRng from_state(const std::array<std::uint64_t, 4>& state) noexcept { return FastRng(state); }

  constexpr std::uint64_t next() noexcept {
    const std::uint64_t result = std::rotl(s_[0] + s_[3], 23) + s_[0];
    const std::uint64_t t = s_[1] << 17;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = std::rotl(s_[3], 45);
    return result;
  }

  // Uniform in [0, n) for 1 <= n < 2^32 (Lemire's nearly-divisionless method).
  // The high half of x * n is the draw; its low half tells whether x fell into
  // the short tail that would bias it, which happens only when low < n, so the
  // modulo is computed on that rare path only. Each rejected x costs one next().
  constexpr std::uint32_t bounded(std::uint32_t n) noexcept {
    std::uint64_t m = std::uint64_t{static_cast<std::uint32_t>(next())} * n;
    auto low = static_cast<std::uint32_t>(m);
    if (low < n) {
      const std::uint32_t threshold = (0U - n) % n;  // (2^32 - n) mod n
      while (low < threshold) {
        m = std::uint64_t{static_cast<std::uint32_t>(next())} * n;
        low = static_cast<std::uint32_t>(m);
      }
    }
    return static_cast<std::uint32_t>(m >> 32);
  }

  // Uniform in [0, 1) from the top 53 bits of one output.
  constexpr double unit() noexcept { return static_cast<double>(next() >> 11) * 0x1.0p-53; }

  constexpr const std::array<std::uint64_t, 4>& state() const noexcept { return s_; }

 private:
  explicit constexpr FastRng(const std::array<std::uint64_t, 4>& state) noexcept : s_(state) {}

  std::array<std::uint64_t, 4> s_;
};

// ===========================================================================
// Player equity
// ===========================================================================

// One player's figures of an equity computation.
struct PlayerEquity {
  double winrate = 0.0;    // fraction of counted boards won alone
  double equity = 0.0;     // average pot share: 1 for a win, 1/k for a k-way split
  double std_error = 0.0;  // standard error of equity; 0 for exact results
  double tie = 0.0;        // fraction of counted boards on which the best hand was shared with the player
};

struct EquityResult {
  std::vector<PlayerEquity> players;  // input order
  double chop_rate = 0.0;             // fraction of counted boards with a shared best hand
  std::uint64_t trials = 0;           // boards evaluated
  bool exact = false;                 // every possible board was enumerated
};

// Win rates, pot shares and split rate of players holding `hole_masks` (2
// cards each for Hold'em, 4 for PLO) on a board of 0, 3, 4 or 5 known cards.
// Enumerates every completion of the board when options.iterations is 0 or
// at least the number of possible boards, otherwise samples that many
// boards. Bits 52..63 of every mask are ignored. Throws std::runtime_error
// for bad card counts, shared cards or negative iterations, and
// std::invalid_argument for more than 10 Hold'em or 32 PLO players.
EquityResult calculate_equity(const std::vector<CardMask>& hole_masks, CardMask board_mask,
                              const SimulationOptions& options, GameType game);

// The same with cards out of play: `dead_mask` cards (folded or seen) are
// taken out of the deck. A dead card in a hand or on the board throws
// std::invalid_argument. With no dead card every figure equals the overload
// above, bit for bit.
EquityResult calculate_equity(const std::vector<CardMask>& hole_masks, CardMask board_mask,
                              const SimulationOptions& options, GameType game, CardMask dead_mask);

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

// ===========================================================================
// Range-against-range equity
// ===========================================================================

enum class RangeEquityMode : std::uint8_t { PerCombo = 0, AggregateOnly = 1 };

// One combo's result: its share of the pot against the opposing range, each
// opposing combo counted by its weight, and the combo's own weight.
struct RangeEquityEntry {
  CardMask combo_mask = 0;
  double equity = 0.0;
  double weight = 0.0;
};

// hero and villain list the combos that met at least one compatible opposing
// combo, in range order (PerCombo only). trials counts the boards of the board
// list or the deals of the pair sampler; aggregate_std_error is non-zero only
// for the pair sampler.
struct RangeEquityResult {
  std::vector<RangeEquityEntry> hero;
  std::vector<RangeEquityEntry> villain;
  double hero_aggregate_equity = 0.0;
  double villain_aggregate_equity = 0.0;
  std::uint64_t trials = 0;
  bool exact = false;
  double aggregate_std_error = 0.0;
};

// Equity of a hero range against a villain range of the same game on a board
// of 0 or 3..5 cards. PerCombo and exact AggregateOnly requests evaluate every
// distinct combo once per board into a cache of at most 512 MiB and then score
// every hero/villain pair over the boards; AggregateOnly with iterations > 0
// samples weighted pairs and boards. Results do not depend on `threads`.
// Throws std::invalid_argument for ranges of different games and
// std::runtime_error for negative iterations, a bad board, a cache over the
// limit and ranges that block each other in the pair sampler.
RangeEquityResult calculate_range_equity(const Range& hero, const Range& villain, CardMask board,
                                         const SimulationOptions& options, RangeEquityMode mode);

// The same with cards out of play: `dead` cards leave the deck, and combos
// holding one leave both ranges. A dead card on the board throws
// std::invalid_argument. With no dead card the result equals the overload above.
RangeEquityResult calculate_range_equity(const Range& hero, const Range& villain, CardMask board,
                                         const SimulationOptions& options, RangeEquityMode mode, CardMask dead);

// ===========================================================================
// Preflop table
// ===========================================================================

// Exact heads-up preflop results read from a table of every matchup up to
// suit relabelling, compiled into the library: the same counts the exact
// enumeration finds, in microseconds. calculate_equity uses it for two Hold'em
// players with no board when every board is enumerated.

// The boards that complete a heads-up preflop matchup: C(48, 5).
inline constexpr std::uint32_t kPreflopBoards = 1712304;

struct PreflopCounts {
  std::uint32_t wins = 0;    // boards the hero wins
  std::uint32_t ties = 0;    // boards split
  std::uint32_t losses = 0;  // boards the villain wins
};

// The hero's counts over the kPreflopBoards boards. Bits 52..63 are ignored.
// Throws std::runtime_error unless both hands hold two cards and share none.
PreflopCounts preflop_matchup_counts(CardMask hero, CardMask villain);

// Whether calculate_preflop_range_equity answers this request: two Hold'em
// ranges, no board card, and exact enumeration (iterations 0, or in PerCombo
// mode at least the 2598960 boards of the board list). Nothing is validated.
bool preflop_table_serves(const Range& hero, const Range& villain, CardMask board, const SimulationOptions& options,
                          RangeEquityMode mode) noexcept;

// Range against range before the flop from the preflop table, in O(hero combos
// x villain combos) lookups and without an evaluation cache: for every request
// that preflop_table_serves accepts (with board 0) the result equals the one of
// calculate_range_equity, bit for bit, including requests too large for its
// cache. Throws calculate_range_equity's messages for ranges of different games
// and negative iterations, and std::invalid_argument for PLO ranges and
// sampled requests, which belong to calculate_range_equity.
RangeEquityResult calculate_preflop_range_equity(const Range& hero, const Range& villain,
                                                 const SimulationOptions& options, RangeEquityMode mode);

// Pot-share matrices for push/fold and ICM work (ties count half), row-major,
// entry [i][j] the equity of i against j.
//  - 169 x 169 starting-hand classes in grid order: row r and column c name
//    ranks from the ace (0) down to the deuce (12); pairs on the diagonal,
//    suited hands above it (row = high rank), offsuit hands below (column =
//    high rank). Each entry averages the card-compatible combo pairs.
//  - 1326 x 1326 hands in the order of Range::all(GameType::Holdem); NaN where
//    the two hands share a card.
inline constexpr std::size_t kPreflopClassCount = 169;
inline constexpr std::size_t kPreflopHandCount = 1326;
std::vector<double> preflop_class_matrix();
std::vector<double> preflop_hand_matrix();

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
