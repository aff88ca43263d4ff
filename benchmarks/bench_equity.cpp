// Player equity: exact enumerations and seeded Monte-Carlo runs. Items are
// boards evaluated (trials). The Monte-Carlo cases take the thread count as
// their argument and report wall time, so that /2 shows what a second
// worker adds; their CPU time only counts the calling thread.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "bench_util.hpp"
#include "equity/engine.hpp"
#include "kelbo/kelbo.hpp"

namespace {

using kelbo::CardMask;

using kelbo_bench::cards;

// One equity request per benchmark iteration; items are the boards evaluated.
void run(benchmark::State& state, const std::vector<CardMask>& holes, CardMask board,
         kelbo::SimulationOptions options, kelbo::GameType game = kelbo::GameType::Holdem) {
  std::uint64_t trials = 0;
  for (auto _ : state) {
    const kelbo::EquityResult r = kelbo::calculate_equity(holes, board, options, game);
    trials += r.trials;
    benchmark::DoNotOptimize(r.players.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(trials));
}

kelbo::SimulationOptions seeded(std::int32_t iterations, benchmark::State& state) {
  kelbo::SimulationOptions o = kelbo::SimulationOptions::mc_seeded(iterations, 42);
  o.threads = static_cast<std::int32_t>(state.range(0));
  return o;
}

// C(48, 5) = 1,712,304 boards.
void BM_EquityHeadsUpPreflopExact(benchmark::State& state) {
  run(state, {cards("AsKs"), cards("QhQd")}, 0, kelbo::SimulationOptions::exact());
}
BENCHMARK(BM_EquityHeadsUpPreflopExact)->Unit(benchmark::kMillisecond);

// An offsuit hand against a pair: fewer flush boards to correct than a suited one.
void BM_EquityHeadsUpPreflopExactOffsuit(benchmark::State& state) {
  run(state, {cards("AhKd"), cards("7c7s")}, 0, kelbo::SimulationOptions::exact());
}
BENCHMARK(BM_EquityHeadsUpPreflopExactOffsuit)->Unit(benchmark::kMillisecond);

// A dead card keeps the preflop table out: C(47, 5) = 1,533,939 boards enumerated.
void BM_EquityHeadsUpPreflopExactDead(benchmark::State& state) {
  std::uint64_t trials = 0;
  const std::vector<CardMask> holes = {cards("AsKs"), cards("QhQd")};
  for (auto _ : state) {
    const kelbo::EquityResult r =
        kelbo::calculate_equity(holes, 0, kelbo::SimulationOptions::exact(), kelbo::GameType::Holdem, cards("2c"));
    trials += r.trials;
    benchmark::DoNotOptimize(r.players.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(trials));
}
BENCHMARK(BM_EquityHeadsUpPreflopExactDead)->Unit(benchmark::kMicrosecond);

// The enumeration engine itself on the first case's hands (all C(48, 5) boards).
void BM_EquityHeadsUpPreflopExactEngine(benchmark::State& state) {
  const CardMask hero = cards("AsKs");
  const CardMask villain = cards("QhQd");
  std::array<std::uint8_t, 52> deck{};
  const int d = kelbo::internal::deck_indices_of(~(hero | villain) & kelbo::kFullDeckMask, deck.data(), 52);
  std::uint64_t trials = 0;
  for (auto _ : state) {
    std::uint64_t n = 0;
    bool exact = false;
    const auto rates = kelbo::internal::simulate_heads_up(
        hero, villain, 0, 0, std::span(deck.data(), static_cast<std::size_t>(d)), 0, 1, n, exact);
    trials += n;
    benchmark::DoNotOptimize(rates);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(trials));
}
BENCHMARK(BM_EquityHeadsUpPreflopExactEngine)->Unit(benchmark::kMicrosecond);

// C(45, 2) = 990 boards.
void BM_EquityHeadsUpFlopExact(benchmark::State& state) {
  run(state, {cards("AsKs"), cards("QhQd")}, cards("Js7s2d"), kelbo::SimulationOptions::exact());
}
BENCHMARK(BM_EquityHeadsUpFlopExact)->Unit(benchmark::kMicrosecond);

// C(46, 5) = 1,370,754 boards judged for three players.
void BM_EquityThreeWayPreflopExact(benchmark::State& state) {
  run(state, {cards("AsKs"), cards("QhQd"), cards("Tc9c")}, 0, kelbo::SimulationOptions::exact());
}
BENCHMARK(BM_EquityThreeWayPreflopExact)->Unit(benchmark::kMillisecond);

// C(44, 5) = 1,086,008 boards, 60 hands per player each.
void BM_EquityPloHeadsUpPreflopExact(benchmark::State& state) {
  run(state, {cards("AsKsQdJd"), cards("8h8c7h6c")}, 0, kelbo::SimulationOptions::exact(), kelbo::GameType::Plo);
}
BENCHMARK(BM_EquityPloHeadsUpPreflopExact)->Unit(benchmark::kMillisecond);

// 1,000,000 seeded trials; the argument is the thread count.
void BM_EquityHeadsUpPreflopMc(benchmark::State& state) {
  run(state, {cards("AsKs"), cards("QhQd")}, 0, seeded(1000000, state));
}
BENCHMARK(BM_EquityHeadsUpPreflopMc)->Arg(1)->Arg(2)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_EquityThreeWayMc(benchmark::State& state) {
  run(state, {cards("AsKs"), cards("QhQd"), cards("Tc9c")}, 0, seeded(1000000, state));
}
BENCHMARK(BM_EquityThreeWayMc)->Arg(1)->Arg(2)->UseRealTime()->Unit(benchmark::kMillisecond);

// 500,000 trials: six players leave C(40, 5) = 658,008 boards, and a
// request for more trials than boards enumerates them instead.
void BM_EquitySixWayMc(benchmark::State& state) {
  run(state, {cards("AsKs"), cards("QhQd"), cards("Tc9c"), cards("8d8s"), cards("AhJc"), cards("5h4h")}, 0,
      seeded(500000, state));
}
BENCHMARK(BM_EquitySixWayMc)->Arg(1)->Arg(2)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_EquityPloHeadsUpPreflopMc(benchmark::State& state) {
  run(state, {cards("AsKsQdJd"), cards("8h8c7h6c")}, 0, seeded(1000000, state), kelbo::GameType::Plo);
}
BENCHMARK(BM_EquityPloHeadsUpPreflopMc)->Arg(1)->Arg(2)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
