#include <stdexcept>

#include "kelbo/kelbo.hpp"
#include "preflop/matchup_counts.hpp"
#include "parallel/workers.hpp"
#include "range_equity/pair_accumulation.hpp"
#include "range_equity/engine.hpp"
#include "range_equity/request.hpp"

namespace kelbo {
namespace {

namespace preflop = internal::preflop;

// Boards of the board list before the flop, C(52, 5): what calculate_range_equity
// reports as trials, and the iteration count from which it enumerates them all.
constexpr std::int32_t kBoardListBoards = 2598960;
// Below this many pairs an automatic thread count stays on the calling thread.
constexpr std::uint64_t kParallelPairs = 1 << 20;

struct KeyedCombo {
  CardMask mask = 0;
  double weight = 0.0;
  preflop::HandKey key;
};

std::vector<KeyedCombo> keyed(const std::vector<internal::FilteredCombo>& list) {
  std::vector<KeyedCombo> out(list.size());
  for (std::size_t i = 0; i < list.size(); ++i) out[i] = {list[i].mask, list[i].weight, preflop::hand_key(list[i].mask)};
  return out;
}

}  // namespace

bool preflop_table_serves(const Range& hero, const Range& villain, CardMask board, const SimulationOptions& options,
                          RangeEquityMode mode) noexcept {
  if (hero.game == GameType::Plo || villain.game == GameType::Plo) return false;
  if ((board & kFullDeckMask) != 0) return false;
  if (options.iterations == 0) return true;
  // AggregateOnly with iterations > 0 samples pairs; PerCombo enumerates once the count covers every board.
  return mode == RangeEquityMode::PerCombo && options.iterations >= kBoardListBoards;
}

RangeEquityResult calculate_preflop_range_equity(const Range& hero, const Range& villain,
                                                 const SimulationOptions& options, RangeEquityMode mode) {
  internal::check_range_equity_request(hero, villain, 0, options);
  if (hero.game == GameType::Plo) {
    throw std::invalid_argument(
        "calculate_preflop_range_equity: the preflop table holds Hold'em matchups; PLO ranges go to "
        "calculate_range_equity");
  }
  if (!preflop_table_serves(hero, villain, 0, options, mode)) {
    throw std::invalid_argument(
        "calculate_preflop_range_equity: the preflop table answers exact requests (iterations 0, or at least "
        "2598960 in PerCombo mode); sampled requests go to calculate_range_equity");
  }
  const auto hero_list = keyed(internal::filter_combos(hero.combos, 0, 2));
  const auto villain_list = keyed(internal::filter_combos(villain.combos, 0, 2));

  RangeEquityResult result;
  if (hero_list.empty() || villain_list.empty()) {
    result.exact = options.iterations == 0;  // as calculate_range_equity reports an empty request
    return result;
  }
  const preflop::SlotCounts& table = preflop::SlotCounts::instance();
  const std::int32_t requested = internal::choose_workers(
      options.threads, std::uint64_t{hero_list.size()} * villain_list.size(), kParallelPairs, internal::kNoWorkerCap);
  const std::span<const KeyedCombo> hero_span(hero_list);
  const std::span<const KeyedCombo> villain_span(villain_list);
  // Every card-compatible pair plays all its boards, so it always counts.
  const internal::PairTotals totals = internal::accumulate_pair_rows(
      hero_span, villain_span, requested, [&](const KeyedCombo& h, const KeyedCombo& v, double& w) noexcept {
        w = preflop::pot_share(table.of(h.key, v.key));
        return true;
      });
  if (mode == RangeEquityMode::PerCombo) {
    internal::store_pair_totals(hero_span, villain_span, totals, result);
  } else if (totals.denominator > 0.0) {
    result.hero_aggregate_equity = totals.numerator / totals.denominator;
    result.villain_aggregate_equity = 1.0 - result.hero_aggregate_equity;
  }
  result.trials = kBoardListBoards;
  result.exact = true;
  return result;
}

}  // namespace kelbo
