/*
 * Entry point for range against range equity: it checks the request, drops the combos that cannot
 * be dealt and picks a way to compute. Aggregate-only requests with a positive iteration count go
 * to the sampler; the rest go through `enumerate_range_equity`, which fills the result in place.
 * Both paths start from the same resolved master seed.
 */
#include <bit>
#include <stdexcept>
#include <string>

#include "cards/game.hpp"
#include "equity/engine.hpp"
#include "kelbo/kelbo.hpp"
#include "range_equity/engine.hpp"
#include "range_equity/request.hpp"

namespace kelbo {
namespace {

using internal::game_name;

}  // namespace

// Throws on a bad request and otherwise returns the board cut to its 52 card bits, which the
// caller must use in place of the one it passed in.
CardMask internal::check_range_equity_request(const Range& hero, const Range& villain, CardMask board,
                                              const SimulationOptions& options) {
  // Only PLO against something else is refused here; the calculation later treats any range that
  // is not PLO as Hold'em.
  if ((hero.game == GameType::Plo) != (villain.game == GameType::Plo)) {
    throw std::invalid_argument(std::string("calculate_range_equity: hero range is ") + game_name(hero.game) +
                                " but villain range is " + game_name(villain.game) +
                                "; both ranges must be the same game");
  }
  if (options.iterations < 0) throw std::runtime_error("calculate_range_equity: iterations must be >= 0");
  board &= kFullDeckMask;
  validate_board_count(board, "calculate_range_equity");
  return board;
}

RangeEquityResult calculate_range_equity(const Range& hero, const Range& villain, CardMask board,
                                         const SimulationOptions& options, RangeEquityMode mode) {
  return calculate_range_equity(hero, villain, board, options, mode, 0);
}

RangeEquityResult calculate_range_equity(const Range& hero, const Range& villain, CardMask board,
                                         const SimulationOptions& options, RangeEquityMode mode, CardMask dead) {
  board = internal::check_range_equity_request(hero, villain, board, options);
  dead &= kFullDeckMask;
  // Both masks are already cut to the 52 card bits, so stray high bits cannot count as an overlap.
  if (masks_overlap(dead, board)) throw std::invalid_argument("calculate_range_equity: a dead card is on the board");
  const bool plo = hero.game == GameType::Plo;

  const int cards_per_combo = plo ? 4 : 2;
  // A combo holding a dead card cannot be dealt, just like one holding a board card.
  const auto hero_list = internal::filter_combos(hero.combos, board | dead, cards_per_combo);
  const auto villain_list = internal::filter_combos(villain.combos, board | dead, cards_per_combo);

  RangeEquityResult result;
  if (hero_list.empty() || villain_list.empty()) {
    // With one side empty there is nothing to play out, so `exact` only reflects whether zero
    // iterations were requested.
    result.exact = options.iterations == 0;
    return result;
  }

  const GameType game = plo ? GameType::Plo : GameType::Holdem;
  const std::uint64_t master_seed = internal::resolve_master_seed(options);
  if (mode == RangeEquityMode::AggregateOnly && options.iterations > 0) {
    const auto iterations = static_cast<std::uint64_t>(options.iterations);
    const internal::SampledEquity sampled =
        plo ? internal::sample_range_equity<true>(hero_list, villain_list, board, iterations, master_seed,
                                                  options.threads, dead)
            : internal::sample_range_equity<false>(hero_list, villain_list, board, iterations, master_seed,
                                                   options.threads, dead);
    result.hero_aggregate_equity = sampled.mean;
    // The two shares sum to 1, so a hero mean of 0.55 gives the villain 0.45 and one standard
    // error serves both.
    result.villain_aggregate_equity = 1.0 - sampled.mean;
    result.aggregate_std_error = sampled.std_error;
    result.trials = iterations;
    result.exact = false;
    return result;
  }

  FastRng rng(master_seed);
  internal::enumerate_range_equity(hero_list, villain_list, board, options.iterations, rng, options.threads, game,
                                   result, dead);
  // Negative counts were rejected and positive ones returned above, so an aggregate-only request
  // gets here only with zero iterations. Its per-combo results are dropped and the aggregates
  // stay.
  if (mode == RangeEquityMode::AggregateOnly) {
    result.hero.clear();
    result.villain.clear();
  }
  return result;
}

}  // namespace kelbo
