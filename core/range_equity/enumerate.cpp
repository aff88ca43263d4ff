/*
 * Scores two filtered ranges against each other on one shared list of boards. The hands of both
 * lists are merged into distinct cache rows, each row is evaluated once on every board, and the
 * combos are then linked back to their rows so the pair loop can compare rows instead of
 * evaluating hands. The size check sits between building the lists and filling the cache, so an
 * oversized request throws before `result` is touched.
 */
#include <algorithm>
#include <bit>
#include <stdexcept>
#include <string>

#include "cards/game.hpp"
#include "cards/rank_bits.hpp"
#include "range_equity/board_engine.hpp"
#include "range_equity/deck_view.hpp"
#include "range_equity/engine.hpp"

namespace kelbo::internal {
namespace {

constexpr std::uint64_t kBytesPerMiB = 1048576;

[[noreturn]] void throw_cache_too_large(std::uint64_t bytes, GameType game) {
  const bool plo = game == GameType::Plo;
  std::string message = plo ? "calculate_range_equity: this PLO range-vs-range request would allocate "
                            : "calculate_range_equity: would allocate ";
  message += '~';
  // Integer division rounds down, so a request just over the limit, say 536870916 bytes, prints as
  // ~512 MB beside a limit of 512 MB.
  message += std::to_string(bytes / kBytesPerMiB);
  message += " MB of evaluation cache (limit ";
  message += std::to_string(kRangeEquityCacheLimit / kBytesPerMiB);
  message += " MB). ";
  message += plo ? "PLO hands are 4 cards, so a range expands into far more combos than the Hold'em equivalent "
                   "and the per-combo engine does not scale to wide PLO ranges. Use "
                   "RangeEquityMode::AggregateOnly with SimulationOptions::mc_seeded(iterations, seed), or narrow "
                   "the range / fix more board cards."
                 : "Reduce SimulationOptions::iterations or narrow the range / fix more board cards.";
  throw std::runtime_error(message);
}

// The masks of both lists, ascending and distinct: the rows of the cache.
std::vector<CardMask> distinct_masks(std::span<const FilteredCombo> hero, std::span<const FilteredCombo> villain) {
  std::vector<CardMask> masks;
  masks.reserve(hero.size() + villain.size());
  for (const FilteredCombo& c : hero) masks.push_back(c.mask);
  for (const FilteredCombo& c : villain) masks.push_back(c.mask);
  std::sort(masks.begin(), masks.end());
  // unique only drops neighbouring repeats, so the sort has to come first; link_rows also relies
  // on that order for its binary search.
  masks.erase(std::unique(masks.begin(), masks.end()), masks.end());
  return masks;
}

std::vector<CachedCombo> link_rows(std::span<const FilteredCombo> list, const std::vector<CardMask>& distinct) {
  std::vector<CachedCombo> linked(list.size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    // Every mask of the list is in `distinct`, so the search lands on an exact match; a hand held
    // by both ranges gets the same row in each.
    const auto at = std::lower_bound(distinct.begin(), distinct.end(), list[i].mask);
    linked[i] = {list[i].mask, list[i].weight, static_cast<std::size_t>(at - distinct.begin())};
  }
  return linked;
}

}  // namespace

void enumerate_range_equity(std::span<const FilteredCombo> hero, std::span<const FilteredCombo> villain,
                            CardMask board, std::int32_t iterations, FastRng& rng, std::int32_t threads,
                            GameType game, RangeEquityResult& result, CardMask dead) {
  dead &= kFullDeckMask;
  const BoardList list = build_board_list(board, iterations, rng, dead);
  const std::vector<CardMask> distinct = distinct_masks(hero, villain);

  // Checked in 64 bits before anything of that size is allocated; the
  // product cannot overflow (at most 541450 rows by 2598960 boards).
  const std::uint64_t bytes = std::uint64_t{distinct.size()} * list.boards.size() * kRangeEquityCacheEntryBytes;
  // A request of exactly the limit passes: 1326 rows fit with 101220 boards and throw with 101221.
  if (bytes > kRangeEquityCacheLimit) throw_cache_too_large(bytes, game);

  const EvalCache cache = fill_eval_cache(distinct, list.boards, game, threads);
  const std::vector<CachedCombo> hero_rows = link_rows(hero, distinct);
  const std::vector<CachedCombo> villain_rows = link_rows(villain, distinct);
  // On an exact list a compatible pair plays every completion that avoids
  // its cards, whichever the combos are.
  std::int32_t shared_valid = 0;
  // On a sampled list shared_valid stays 0, which makes the scorer count the playable boards of
  // each pair from the dead entries.
  if (list.exact) {
    const int known = card_count(board);
    const int cards_per_combo = hole_card_count(game);
    const int out_of_play = known + card_count(dead) + 2 * cards_per_combo;  // combos never hold a dead card
    // With a three-card board, two-card hands and no dead cards, 7 cards are out of play and 2 of
    // the other 45 are to come, 990 boards. The subtraction holds only while board, dead cards and
    // both hands are disjoint.
    shared_valid = static_cast<std::int32_t>(count_completions(52 - out_of_play, 5 - known));
  }
  const PairTotals totals = accumulate_pairs(cache, hero_rows, villain_rows, threads, shared_valid);

  store_pair_totals(std::span<const CachedCombo>(hero_rows), std::span<const CachedCombo>(villain_rows), totals,
                    result);
  // Trials are boards in the list, not pair-boards, so the number does not grow with the ranges.
  result.trials = list.boards.size();
  result.exact = list.exact;
  result.aggregate_std_error = 0.0;
}

}  // namespace kelbo::internal
