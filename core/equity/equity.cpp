/*
 * Checks the players' cards, the board and any dead cards of an equity request, then turns win and
 * tie rates into per-player results. calculate_equity masks its inputs to the 52 card bits,
 * validates them, and only then picks a source of numbers: the preflop table or simulate_heads_up
 * for two Hold'em players, simulate_multiway for the rest. The validation throws on the first
 * fault, so the engines receive disjoint hands. The helpers hold no state; the master seed is
 * resolved once per call and handed down.
 */
#include <cmath>
#include <stdexcept>
#include <string>
#include <tuple>

#include "cards/rank_bits.hpp"
#include "equity/engine.hpp"
#include "kelbo/kelbo.hpp"
#include "preflop/matchup_counts.hpp"

namespace kelbo {
namespace internal {
namespace {

[[noreturn]] void fail(std::string_view context, const char* text) {
  std::string message(context);
  message += text;
  throw std::runtime_error(message);
}

}  // namespace

void validate_board_count(CardMask board, std::string_view context) {
  const int cards = card_count(board);
  if (cards != 0 && (cards < 3 || cards > 5)) fail(context, ": board must have 0 (preflop) or 3-5 (flop/turn/river) cards");
}

CardMask build_used_mask(std::span<const CardMask> hole_masks, CardMask board, std::string_view context,
                         int cards_per_player) {
  // Starting from the board lets one overlap test per player cover both the board and the earlier
  // seats.
  CardMask used = board & kFullDeckMask;
  for (const CardMask player : hole_masks) {
    const CardMask hole = player & kFullDeckMask;
    if (cards_per_player == 0) {
      if (hole == 0) fail(context, ": player hole mask is empty");
    } else if (internal::bit_count(hole) != cards_per_player) {
      fail(context, ": invalid hole mask card count");
    }
    if (masks_overlap(hole, used)) fail(context, ": overlapping cards between players or board");
    used |= hole;
  }
  return used;
}

CardMask validate_equity_input(std::span<const CardMask> hole_masks, CardMask board, bool plo,
                               std::string_view context) {
  validate_board_count(board, context);
  // The Hold'em class scorer keeps its hole keys in arrays of kMaxHoldemEquityPlayers entries, so
  // a larger count has to stop here.
  const std::size_t limit = plo ? kMaxPloEquityPlayers : kMaxHoldemEquityPlayers;
  if (hole_masks.size() > limit) {
    std::string message(context);
    message += ": at most " + std::to_string(limit) + " players supported for " + (plo ? "PLO" : "Hold'em") +
               " (got " + std::to_string(hole_masks.size()) + ")";
    throw std::invalid_argument(message);
  }
  return build_used_mask(hole_masks, board, context, plo ? 4 : 2);
}

int deck_indices_of(CardMask mask, std::uint8_t* out, int capacity) noexcept {
  int n = 0;
  for (mask &= kFullDeckMask; mask != 0 && n < capacity; mask &= mask - 1) {  // clear the lowest card each step
    out[n++] = static_cast<std::uint8_t>(std::countr_zero(mask));
  }
  return n;
}

std::uint64_t count_boards(int missing, int deck_size) noexcept {
  if (missing <= 0) return 1;
  if (deck_size < missing) return 0;
  // C(n, k) equals C(n, n - k), so the shorter product is used. For 5 missing from 48 cards the
  // loop gives 44, 990, 15180, 178365 and 1712304; when the deck holds exactly the missing cards
  // it does not run and the result is 1.
  const int factors = std::min(missing, deck_size - missing);
  std::uint64_t result = 1;
  // After step i the value is C(deck_size - factors + i, i), so each division is exact.
  for (int i = 1; i <= factors; ++i) {
    result = result * static_cast<std::uint64_t>(deck_size - factors + i) / static_cast<std::uint64_t>(i);
  }
  return result;
}

}  // namespace internal

EquityResult calculate_equity(const std::vector<CardMask>& hole_masks, CardMask board_mask,
                              const SimulationOptions& options, GameType game) {
  return calculate_equity(hole_masks, board_mask, options, game, 0);
}

EquityResult calculate_equity(const std::vector<CardMask>& hole_masks, CardMask board_mask,
                              const SimulationOptions& options, GameType game, CardMask dead_mask) {
  if (options.iterations < 0) throw std::runtime_error("calculate_equity: iterations must be >= 0");
  // With 0 iterations every board is enumerated and nothing is drawn, so the random source is left
  // alone.
  const std::uint64_t master_seed = options.iterations != 0 ? internal::resolve_master_seed(options) : 0;
  EquityResult result;
  if (hole_masks.empty()) return result;

  std::vector<CardMask> holes(hole_masks.size());
  for (std::size_t i = 0; i < holes.size(); ++i) holes[i] = hole_masks[i] & kFullDeckMask;
  const CardMask board = board_mask & kFullDeckMask;
  const bool plo = game == GameType::Plo;
  const CardMask dead = dead_mask & kFullDeckMask;
  // Dead cards are not part of validate_equity_input, so their overlaps are tested here. Two
  // players' hands sharing a card are caught further down.
  if (dead != 0) {
    if (masks_overlap(dead, board)) throw std::invalid_argument("calculate_equity: a dead card is on the board");
    for (const CardMask hole : holes) {
      if (masks_overlap(dead, hole)) throw std::invalid_argument("calculate_equity: a dead card is in a player's hand");
    }
  }
  const CardMask used = internal::validate_equity_input(holes, board, plo, "calculate_equity") | dead;
  const auto iterations = static_cast<std::uint64_t>(options.iterations);

  if (!plo && holes.size() == 2) {
    double w = 0.0;
    double t = 0.0;
    // The table counts completions from the 48 cards left by two hands, so a board or a dead card
    // rules it out.
    if (board == 0 && dead == 0 && (iterations == 0 || iterations >= kPreflopBoards)) {
      // Every board is enumerated: the preflop table holds the enumeration's
      // counts, and the rates are formed from them as the engine forms its own.
      namespace preflop = internal::preflop;
      const preflop::MatchupCounts c =
          preflop::SlotCounts::instance().of(preflop::hand_key(holes[0]), preflop::hand_key(holes[1]));
      result.trials = kPreflopBoards;
      result.exact = true;
      const auto n = static_cast<double>(result.trials);
      w = static_cast<double>(c.wins) / n;
      t = static_cast<double>(c.ties) / n;
    } else {
      std::array<std::uint8_t, 52> deck{};
      // The deck is what no hand, board or dead card uses, in ascending order.
      const int d = internal::deck_indices_of(~used & kFullDeckMask, deck.data(), static_cast<int>(deck.size()));
      std::tie(w, t) = internal::simulate_heads_up(holes[0], holes[1], iterations, board,
                                                   std::span(deck.data(), static_cast<std::size_t>(d)), master_seed,
                                                   options.threads, result.trials, result.exact);
    }
    // A board is worth 1 for a win and 0.5 for a tie, so its mean square is w + 0.25 t. With w =
    // 0.5 and t = 0.2, e is 0.6 and the variance 0.55 - 0.36 = 0.19.
    const double e = w + 0.5 * t;
    // Exact results have no sampling error, and zero trials would divide by zero. The inner max
    // stops rounding from putting a tiny negative under the root.
    const double std_error = result.exact || result.trials == 0
                                 ? 0.0
                                 : std::sqrt(std::max(0.0, w + 0.25 * t - e * e) / static_cast<double>(result.trials));
    // Heads up, a split pot is a tie for both players.
    result.players = {{w, e, std_error, t}, {std::max(0.0, 1.0 - w - t), 1.0 - e, std_error, t}};
    result.chop_rate = t;
    return result;
  }

  // The dead cards go along separately because this engine receives no deck.
  internal::MultiwayEquity m = internal::simulate_multiway(holes, iterations, board, plo, master_seed,
                                                           options.threads, result.trials, result.exact, dead);
  result.players.resize(holes.size());
  for (std::size_t i = 0; i < holes.size(); ++i) {
    result.players[i] = {m.winrates[i], m.equities[i], m.std_errors[i], m.ties[i]};
  }
  result.chop_rate = m.chop_rate;
  return result;
}

}  // namespace kelbo
