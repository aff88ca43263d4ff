// The equity engines behind calculate_equity and the checks they share with
// the range-against-range computation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "kelbo/kelbo.hpp"

namespace kelbo::internal {

// The master seed of one computation: `seed` when deterministic, otherwise 64
// fresh bits from the operating system's random source.
std::uint64_t resolve_master_seed(const SimulationOptions& options);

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
  std::vector<double> ties;  // fraction of counted boards each player split
  double chop_rate = 0.0;
};

// Any number of Hold'em (at most 10) or PLO (at most 32) players, judged on
// every board; split pots are credited by share.
MultiwayEquity simulate_multiway(std::span<const CardMask> hole_masks, std::uint64_t iterations, CardMask board,
                                 bool plo, std::uint64_t master_seed, std::int32_t threads,
                                 std::uint64_t& out_trials, bool& out_exact, CardMask dead = 0);

}  // namespace kelbo::internal
