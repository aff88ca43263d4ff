// kelbo: poker computation for Texas Hold'em and Pot-Limit Omaha.
//
// The one public header of the core engine. Everything lives in namespace
// kelbo; helpers that other layers need but users rarely do live in
// kelbo::internal. Failures are standard exceptions with fixed messages.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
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
  std::array<std::uint64_t, 4> s_;
};

namespace internal {

// The master seed of one computation: `seed` when deterministic, otherwise 64
// fresh bits from the operating system's random source.
std::uint64_t resolve_master_seed(const SimulationOptions& options);

}  // namespace internal

// ===========================================================================
// Player equity
// ===========================================================================

// One player's figures of an equity computation.
struct PlayerEquity {
  double winrate = 0.0;    // fraction of counted boards won alone
  double equity = 0.0;     // average pot share: 1 for a win, 1/k for a k-way split
  double std_error = 0.0;  // standard error of equity; 0 for exact results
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

namespace internal {

inline constexpr std::size_t kMaxHoldemEquityPlayers = 10;
inline constexpr std::size_t kMaxPloEquityPlayers = 32;

// Throws "<context>: board must have 0 (preflop) or 3-5 (flop/turn/river)
// cards" unless bits 0..51 of the board hold 0, 3, 4 or 5 cards.
void validate_board_count(CardMask board, std::string_view context);

// The board and every hole mask together, checking each player in seat order:
// exactly `cards_per_player` cards (0: any non-empty mask) and no card shared
// with the board or an earlier player. Throws std::runtime_error.
CardMask build_used_mask(std::span<const CardMask> hole_masks, CardMask board, std::string_view context,
                         int cards_per_player);

// Board count, player count (std::invalid_argument above the game's limit),
// then build_used_mask with the game's hole-card count. Returns the used mask.
CardMask validate_equity_input(std::span<const CardMask> hole_masks, CardMask board, bool plo,
                               std::string_view context);

// Writes the ids of the cards of `mask` (bits 0..51) in ascending order, at
// most `capacity` of them, and returns how many were written.
int deck_indices_of(CardMask mask, std::uint8_t* out, int capacity) noexcept;

// Number of ways to complete a board missing `missing` cards from a deck of
// `deck_size`: 1 when nothing is missing, 0 when the deck is too short,
// otherwise C(deck_size, missing).
std::uint64_t count_boards(int missing, int deck_size) noexcept;

// Two Hold'em players. Returns the hero's (win rate, tie rate) over every
// completion of the board by cards of `deck` (exact when iterations is 0 or
// covers every board) or over `iterations` sampled completions.
std::pair<double, double> simulate_heads_up(CardMask hero, CardMask villain, std::uint64_t iterations,
                                            CardMask board, std::span<const std::uint8_t> deck,
                                            std::uint64_t master_seed, std::int32_t threads,
                                            std::uint64_t& out_trials, bool& out_exact);

struct MultiwayEquity {
  std::vector<double> winrates;
  std::vector<double> equities;
  std::vector<double> std_errors;
  double chop_rate = 0.0;
};

// Any number of Hold'em (at most 10) or PLO (at most 32) players, judged on
// every board; split pots are credited by share.
MultiwayEquity simulate_multiway(std::span<const CardMask> hole_masks, std::uint64_t iterations, CardMask board,
                                 bool plo, std::uint64_t master_seed, std::int32_t threads,
                                 std::uint64_t& out_trials, bool& out_exact);

}  // namespace internal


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

namespace internal {

// Upper bound of the evaluation cache, in bytes, and the size of one entry.
inline constexpr std::uint64_t kRangeEquityCacheLimit = std::uint64_t{1} << 29;  // 512 MiB
inline constexpr std::uint64_t kRangeEquityCacheEntryBytes = 4;

// A playable combo: bits 0..51 only, weight positive and finite.
struct FilteredCombo {
  CardMask mask = 0;
  double weight = 0.0;
};

// The combos of `combos` that hold exactly `cards_per_combo` cards, miss the
// board and carry a positive finite weight, in their order; a repeated mask
// keeps its first occurrence.
std::vector<FilteredCombo> filter_combos(std::span<const Combo> combos, CardMask board, int cards_per_combo);

// The boards both engines of the board list work on: every completion of the
// board when iterations is 0 or covers them all (exact), otherwise
// `iterations` completions drawn from `rng` (boards may repeat).
struct BoardList {
  std::vector<CardMask> boards;
  bool exact = false;
};
BoardList build_board_list(CardMask board, std::int32_t iterations, FastRng& rng);

// The board-list engine over non-empty filtered lists: fills the per-combo
// entries, the aggregates, trials and exact of `result`. Throws the cache
// message when the cache would exceed kRangeEquityCacheLimit.
void enumerate_range_equity(std::span<const FilteredCombo> hero, std::span<const FilteredCombo> villain,
                            CardMask board, std::int32_t iterations, FastRng& rng, std::int32_t threads,
                            GameType game, RangeEquityResult& result);

// Weighted drawing in constant time by an alias table (Vose's method). Equal
// weights skip the table and draw an index directly.
class AliasPicker {
 public:
  struct Entry {
    double prob = 1.0;       // chance of keeping the slot's own item
    std::uint64_t item = 0;
    std::uint64_t alias = 0;  // the item taken otherwise
  };

  // Throws std::invalid_argument "AliasPicker: n must be >= 1" when n is 0.
  AliasPicker(const std::uint64_t* items, const double* weights, std::size_t n);

  std::uint64_t pick(FastRng& rng) const noexcept { return resolve(draw_slot(rng)); }

  // A draw in two steps: draw_slot takes the random numbers and names the
  // table slot, resolve reads it. Between the two a caller may prefetch
  // slot_address and do other work while the slot is fetched from memory.
  struct Slot {
    std::uint32_t index = 0;
    double fraction = 0.0;  // compared with the slot's prob; unused when uniform
  };
  Slot draw_slot(FastRng& rng) const noexcept {
    if (uniform_) return {rng.bounded(n_), 0.0};
    const double x = static_cast<double>(n_) * rng.unit();
    const auto k = static_cast<std::uint32_t>(x);  // x < n + 1, and entries_[n] guards x rounding up to n
    return {k, x - static_cast<double>(k)};
  }
  const void* slot_address(Slot slot) const noexcept {
    return uniform_ ? static_cast<const void*>(&items_[slot.index]) : static_cast<const void*>(&entries_[slot.index]);
  }
  std::uint64_t resolve(Slot slot) const noexcept {
    if (uniform_) return items_[slot.index];
    const Entry& e = entries_[slot.index];
    return e.prob > slot.fraction ? e.item : e.alias;
  }

  std::uint32_t size() const noexcept { return n_; }
  bool uniform() const noexcept { return uniform_; }
  std::uint64_t first() const noexcept { return first_; }
  const std::vector<Entry>& entries() const noexcept { return entries_; }

 private:
  std::vector<Entry> entries_;
  std::vector<std::uint64_t> items_;
  std::uint64_t first_ = 0;
  std::uint32_t n_ = 0;
  bool uniform_ = true;
};

// Mean outcome of the hero (1 win, 0.5 split, 0 loss) and its standard error
// over `iterations` deals of a weighted hero combo, a weighted villain combo
// that shares no card with it and a random completion of the board.
struct SampledEquity {
  double mean = 0.0;
  double std_error = 0.0;
};
template <bool Plo>
SampledEquity sample_range_equity(std::span<const FilteredCombo> hero, std::span<const FilteredCombo> villain,
                                  CardMask board, std::uint64_t iterations, std::uint64_t master_seed,
                                  std::int32_t threads);
extern template SampledEquity sample_range_equity<true>(std::span<const FilteredCombo>,
                                                        std::span<const FilteredCombo>, CardMask, std::uint64_t,
                                                        std::uint64_t, std::int32_t);
extern template SampledEquity sample_range_equity<false>(std::span<const FilteredCombo>,
                                                         std::span<const FilteredCombo>, CardMask, std::uint64_t,
                                                         std::uint64_t, std::int32_t);

}  // namespace internal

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
