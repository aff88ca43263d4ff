// Range-against-range equity: the board-list engine on a flop and the pair
// sampler before the flop, for Hold'em and PLO.
#include <benchmark/benchmark.h>

#include "kelbo/kelbo.hpp"

namespace {

using kelbo::GameType;
using kelbo::RangeEquityMode;

// Ks 7d 2c
constexpr kelbo::CardMask kFlop = (kelbo::CardMask{1} << (11 + 39)) | (kelbo::CardMask{1} << (5 + 13)) |
                                  (kelbo::CardMask{1} << 0);

// Shared by all cases here. The ranges arrive ready-made, so their construction is never timed,
// and `result` outlives the loop to supply the counters.
void run(benchmark::State& state, const kelbo::Range& hero, const kelbo::Range& villain, kelbo::CardMask board,
         const kelbo::SimulationOptions& options, RangeEquityMode mode) {
  kelbo::RangeEquityResult result;
  for (auto _ : state) {
    // No game type is passed, so Hold'em and PLO requests differ only in the ranges they carry.
    result = kelbo::calculate_range_equity(hero, villain, board, options, mode);
    benchmark::DoNotOptimize(result.hero_aggregate_equity);
  }
  // Both counters describe the last iteration only and are not summed over the run. Equity shows
  // whether a faster build still gives the same answer, and trials how much work one call did.
  state.counters["equity"] = result.hero_aggregate_equity;
  state.counters["trials"] = static_cast<double>(result.trials);
}

void BM_Top15VsTop30Flop(benchmark::State& state, RangeEquityMode mode) {
  const auto hero = kelbo::generate_top_percent_range(0.15, GameType::Holdem);
  const auto villain = kelbo::generate_top_percent_range(0.30, GameType::Holdem);
  // With three board cards and two hands of two, 45 cards remain, so each pair of combos has C(45,
  // 2) = 990 runouts.
  run(state, hero, villain, kFlop, kelbo::SimulationOptions::exact(), mode);
}
// The captured mode is the extra function argument, so one function serves both the per-combo and
// the aggregate rows.
BENCHMARK_CAPTURE(BM_Top15VsTop30Flop, per_combo_exact, RangeEquityMode::PerCombo)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
// The same work on one thread: its CPU time is not inflated by two threads
// sharing one core's execution units, as the two logical processors of a
// small machine often do.
void BM_Top15VsTop30FlopOneThread(benchmark::State& state) {
  const auto hero = kelbo::generate_top_percent_range(0.15, GameType::Holdem);
  const auto villain = kelbo::generate_top_percent_range(0.30, GameType::Holdem);
  kelbo::SimulationOptions options = kelbo::SimulationOptions::exact();
  // Apart from this setting, the request is the same as in the per-combo row above, so the two
  // differ only in threading.
  options.threads = 1;
  run(state, hero, villain, kFlop, options, RangeEquityMode::PerCombo);
}
BENCHMARK(BM_Top15VsTop30FlopOneThread)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK_CAPTURE(BM_Top15VsTop30Flop, aggregate_exact, RangeEquityMode::AggregateOnly)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

void BM_Top15VsTop30PreflopSampled(benchmark::State& state) {
  const auto hero = kelbo::generate_top_percent_range(0.15, GameType::Holdem);
  const auto villain = kelbo::generate_top_percent_range(0.30, GameType::Holdem);
  // A board mask of 0 means no cards dealt yet. The trial count and seed are the same as in the
  // PLO case below, so the two rows compare at equal sample size.
  run(state, hero, villain, 0, kelbo::SimulationOptions::mc_seeded(1000000, 42), RangeEquityMode::AggregateOnly);
}
BENCHMARK(BM_Top15VsTop30PreflopSampled)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

void BM_PloPremiumsVsAnyPreflopSampled(benchmark::State& state) {
  // The game type must be given when parsing, since the four-character patterns describe PLO
  // hands; each `*` stands for a card left open.
  const auto hero = kelbo::Range::from_string("AA**,KK**,QQ**", GameType::Plo);
  const auto villain = kelbo::Range::from_string("****", GameType::Plo);
  run(state, hero, villain, 0, kelbo::SimulationOptions::mc_seeded(1000000, 42), RangeEquityMode::AggregateOnly);
}
BENCHMARK(BM_PloPremiumsVsAnyPreflopSampled)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

}  // namespace
