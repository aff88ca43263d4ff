/*
 * Finds the winners of a showdown. judge validates the hands, strips bits outside the deck and
 * passes them to the Hold'em or PLO mask judge. That one scores each player into a fixed array,
 * and best_of gathers the players with the top score into a bit set, which judge turns into a list
 * of indices. The mask judges check only the number of players, so direct callers must validate
 * the cards themselves.
 */
#include <algorithm>
#include <stdexcept>
#include <string>

#include "cards/rank_bits.hpp"
#include "eval/judge.hpp"
#include "eval/plo_kernel.hpp"
#include "eval/tables.hpp"
#include "kelbo/kelbo.hpp"

namespace kelbo {
namespace {

// These limits size the score arrays. Validation alone does not enforce the first: a three-card
// board leaves 49 cards, enough for 24 Hold'em hands, so judge can still throw for too many
// players.
constexpr std::size_t kMaxHoldemPlayers = 10;
// Winner sets have 32 bits, one per player, so this cannot grow without a wider type.
constexpr std::size_t kMaxPloPlayers = 32;

[[noreturn]] void fail(const std::string& context, const char* text) { throw std::runtime_error(context + text); }

void validate_player_masks(const std::vector<CardMask>& players, CardMask board, int count,
                           const std::string& context) {
  const int board_cards = internal::card_count(board);
  if (board_cards < 3 || board_cards > 5) fail(context, " requires 3 to 5 board cards");
  if (players.empty()) fail(context, " requires at least one player");
  CardMask used = board & kFullDeckMask;
  for (const CardMask player : players) {
    const CardMask hole = player & kFullDeckMask;
    if (internal::bit_count(hole) != count) fail(context, ": invalid hole card count");
    if (masks_overlap(hole, used)) fail(context, ": overlapping cards");
    // The set grows with each hand, so a hand is compared with the board and with every player
    // before it, not just its neighbour.
    used |= hole;
  }
}

std::vector<int> mask_to_indices(std::uint32_t winners) {
  std::vector<int> indices;
  indices.reserve(static_cast<std::size_t>(internal::bit_count(winners)));
  // Each round takes the lowest set bit and then clears it, so the indices come out ascending:
  // 0b1010 gives 1, then 3.
  for (; winners != 0; winners &= winners - 1) indices.push_back(std::countr_zero(winners));
  return indices;
}

// The players whose score equals the best one; 0 when no score was made.
std::uint32_t best_of(const std::uint32_t* scores, std::size_t n) noexcept {
  // Needs n >= 1, as the maximum of an empty range cannot be dereferenced; both callers return
  // early for no players.
  const std::uint32_t best = *std::max_element(scores, scores + n);
  // Without this test, scores that are all 0 would tie and make every player a winner.
  if (best == 0) return 0;
  std::uint32_t winners = 0;
  // Ties set several bits: scores 5, 9, 9 give 0b110, players 1 and 2.
  for (std::size_t i = 0; i < n; ++i) winners |= static_cast<std::uint32_t>(scores[i] == best) << i;
  return winners;
}

}  // namespace

namespace internal {

std::uint32_t judge_holdem_mask(std::span<const CardMask> players, CardMask board) {
  if (players.empty()) return 0;
  if (players.size() > kMaxHoldemPlayers) throw std::runtime_error("judge_holdem_mask: too many players");
  std::array<std::uint32_t, kMaxHoldemPlayers> scores{};
  for (std::size_t i = 0; i < players.size(); ++i) scores[i] = eval_score7(players[i] | board);
  return best_of(scores.data(), players.size());
}

std::uint32_t judge_plo_mask(std::span<const CardMask> players, CardMask board) {
  if (players.empty()) return 0;
  if (players.size() > kMaxPloPlayers) throw std::runtime_error("judge_plo_mask: too many players");
  const PloBoard shared(board);
  std::array<std::uint32_t, kMaxPloPlayers> scores{};
  for (std::size_t i = 0; i < players.size(); ++i) scores[i] = shared.score(players[i]);
  return best_of(scores.data(), players.size());
}

}  // namespace internal

std::vector<int> judge(const std::vector<CardMask>& players, CardMask board, GameType game) {
  const bool plo = game == GameType::Plo;
  validate_player_masks(players, board, plo ? 4 : 2, plo ? "judge (PLO)" : "judge (Hold'em)");
  std::vector<CardMask> holes(players.size());
  // Validation masked only its own copies, so the stray bits are removed again here before
  // scoring.
  for (std::size_t i = 0; i < players.size(); ++i) holes[i] = players[i] & kFullDeckMask;
  board &= kFullDeckMask;
  return mask_to_indices(plo ? internal::judge_plo_mask(holes, board) : internal::judge_holdem_mask(holes, board));
}

}  // namespace kelbo
