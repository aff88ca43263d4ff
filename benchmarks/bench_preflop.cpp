// The preflop table: heads-up exact equity, and range against range before
// the flop, per combo and aggregate.
#include <benchmark/benchmark.h>

#include <vector>

#include "kelbo/kelbo.hpp"

namespace {

using kelbo::GameType;
using kelbo::Range;
using kelbo::RangeEquityMode;
using kelbo::SimulationOptions;

void BM_PreflopHeadsUpExactEquity(benchmark::State& state) {
  // Cycles through many matchups so that the lookups do not all hit one cache line.
  const Range all = Range::all(GameType::Holdem);
  std::vector<std::vector<kelbo::CardMask>> matchups;
  // Stepping by 7 through the 1,326 Hold'em combos gives 190 candidate heroes.
  for (std::size_t i = 0; i < all.combos.size(); i += 7) {
    const kelbo::CardMask hero = all.combos[i].mask;
    // The multiplier and offset spread the villains over the list, and the modulo keeps the index
    // in range. For i = 7 it is 817; for i = 49, 2119 wraps to 793.
    const kelbo::CardMask villain = all.combos[(i * 31 + 600) % all.combos.size()].mask;
    // Two hands sharing a card cannot be dealt together, so such candidates are left out.
    if ((hero & villain) == 0) matchups.push_back({hero, villain});
  }
  std::size_t k = 0;
  double sum = 0.0;
  for (auto _ : state) {
    const kelbo::EquityResult r =
        kelbo::calculate_equity(matchups[k], 0, SimulationOptions::exact(), GameType::Holdem);
    // Summing uses each result, and the single `DoNotOptimize` after the loop then keeps the whole
    // chain of calls alive.
    sum += r.players[0].equity;
    // The number of matchups depends on the overlap test and need not be a power of two, so the
    // index wraps by comparison, not by a mask.
    k = k + 1 == matchups.size() ? 0 : k + 1;
  }
  benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_PreflopHeadsUpExactEquity)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime()->UseRealTime();

void run(benchmark::State& state, const Range& hero, const Range& villain, RangeEquityMode mode, int threads) {
  SimulationOptions options = SimulationOptions::exact();
  options.threads = threads;
  // Lives outside the loop so that the last result can still be read for the counter.
  kelbo::RangeEquityResult result;
  for (auto _ : state) {
    result = kelbo::calculate_preflop_range_equity(hero, villain, options, mode);
    benchmark::DoNotOptimize(result.hero_aggregate_equity);
  }
  // The equity is reported beside the time, so a change that alters the answer shows up in the
  // same row as one that alters the speed.
  state.counters["equity"] = result.hero_aggregate_equity;
}

void BM_PreflopPairsVsQueensAndAceKing(benchmark::State& state) {
  run(state, Range::from_string("AA,KK"), Range::from_string("QQ,AKs"), RangeEquityMode::PerCombo, 1);
}
BENCHMARK(BM_PreflopPairsVsQueensAndAceKing)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_PreflopTop15VsTop30PerCombo(benchmark::State& state) {
  run(state, kelbo::generate_top_percent_range(0.15, GameType::Holdem),
      kelbo::generate_top_percent_range(0.30, GameType::Holdem), RangeEquityMode::PerCombo,
      static_cast<int>(state.range(0)));
}
// The argument goes to `options.threads`. Process CPU time adds up the work of all threads, while
// real time shows the wait.
BENCHMARK(BM_PreflopTop15VsTop30PerCombo)
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

void BM_PreflopAllVsAllAggregate(benchmark::State& state) {
  // The two full ranges form 1,326 x 1,326 = 1,758,276 pairs, of which 1,326 x 1,225 = 1,624,350
  // share no card.
  run(state, Range::all(GameType::Holdem), Range::all(GameType::Holdem), RangeEquityMode::AggregateOnly,
      static_cast<int>(state.range(0)));
}
BENCHMARK(BM_PreflopAllVsAllAggregate)
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

void BM_PreflopClassMatrix(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(kelbo::preflop_class_matrix());
}
BENCHMARK(BM_PreflopClassMatrix)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace
