// PLO and Hold'em engines over many boards. Without flushes a player's best
// score depends only on the rank multiset of the five board cards, and there
// are only 6,175 of those (five of 13 ranks, at most four of one). Long
// Monte-Carlo runs and preflop enumerations therefore give each player a
// table of its best value per multiset (for PLO built once from its 455
// three-rank scores, plo_hands.hpp), and read it once a board: the multiset
// is found from the board's rank key (which the drawing and the enumeration
// sum anyway) by the evaluator's own slot lookup. Strengths
// (eval/strength.hpp) order hands exactly as scores do, in half the memory,
// so the Monte-Carlo tables of two players fit the first-level cache.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "equity/plo_hands.hpp"
#include "eval/strength.hpp"
#include "eval/tables.hpp"
#include "kelbo/kelbo.hpp"

namespace kelbo::internal {

inline constexpr std::size_t kBoardRankClasses = 6175;

// Monte-Carlo runs of at least this many trials use the class tables; shorter
// ones score boards from the three-rank tables alone. Building the class and
// flush tables of two players costs about what 20,000 trials save.
inline constexpr std::uint64_t kPloClassTrialsFrom = 100000;

// Exact enumerations missing at least this many board cards (over 100,000
// boards) read scores from the class tables too.
inline constexpr int kPloTableMissing = 4;

struct BoardRankClasses {
  // Class (0..6174) of each evaluator slot that holds a five-card rank
  // multiset; the other slots are never read.
  std::vector<std::uint16_t> of_slot;
  // The ten three-rank multisets (triple_index) of each class.
  std::vector<std::array<std::uint16_t, 10>> triples;
  // The five ranks of each class, ascending.
  std::vector<std::array<std::uint8_t, 5>> ranks;
};

// Built on first use, read-only afterwards.
const BoardRankClasses& board_rank_classes();

// The best strength by ranks alone of each of `n` players on each board rank
// class, player-minor (table[class * n + player]), so that one trial reads
// one cache line for all players.
std::vector<std::uint16_t> plo_class_strengths(std::span<const PloHand> hands);

// The same with the scores themselves (plo_score's without flushes), for
// code that compares them with flush scores.
std::vector<std::uint32_t> plo_class_scores(std::span<const PloHand> hands);

// Hold'em Monte-Carlo runs of at least this many trials and players use
// class tables. Building them costs about 20 instructions a class and
// player, and a trial saves about 20 a player; but scored one board at a
// time, with fewer players the hand sums score a trial faster in time
// (measured: 3 players 82 M trials/s against 74, 5 players 64 against 62,
// 6 players 57 against 59). Scored sixteen boards at a time by the vector
// kernel (holdem_class_blocks.hpp), the class tables win from 3 players
// (3 players 114 against 74, 6 players 92 against 54).
inline constexpr std::uint64_t kHoldemClassTrialsFrom = 20000;
inline constexpr std::size_t kHoldemClassPlayersFrom = 6;
inline constexpr std::size_t kHoldemClassBlocksPlayersFrom = 3;

// The strength by ranks alone of each Hold'em hole (two cards) with each
// board rank class, player-minor like plo_class_strengths, and one entry of 0
// after the last row (vector kernels read entries in pairs). Classes that
// the hole's cards rule out (five of a rank) hold 0 and are never read.
std::vector<std::uint16_t> holdem_class_strengths(std::span<const CardMask> holes);

// The strength of the flush in a suit's rank set of seven cards or fewer
// (straight flushes included), 0 when it holds fewer than five ranks.
const std::array<std::uint16_t, 8192>& flush_strengths();

// Class of the five-card board with this rank key.
inline std::uint16_t board_rank_class(const BoardRankClasses& classes, std::uint32_t key) noexcept {
  return classes.of_slot[rank_key_slot(key)];
}

}  // namespace kelbo::internal
