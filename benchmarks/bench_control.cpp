// The cost of the stop checks and progress counts: every long engine run with
// no RunControl bound (/0) and with one bound that is never cancelled (/1),
// its callback running every 50 ms as the Python binding's does (/2). The
// three rows of an engine should agree within noise.
#include <benchmark/benchmark.h>

#include <bit>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "kelbo/control.hpp"
#include "kelbo/kelbo.hpp"

namespace {

using kelbo::CardMask;
using kelbo::GameType;
using kelbo::SimulationOptions;

// Reads two characters per card, so "AhAs" is cut at 0 and 2 into two bits. The `i + 1` bound
// drops an odd last character, and empty text gives an empty mask.
CardMask cards(std::string_view text) {
  CardMask mask = 0;
  for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
    mask |= kelbo::card_to_mask(kelbo::Card::from_string(text.substr(i, 2)));
  }
  return mask;
}

// Runs `work` once per iteration under the control the benchmark argument asks for.
template <class Work>
void with_control(benchmark::State& state, Work&& work) {
  // Declared before `bound`, which is given its address. Locals are destroyed in reverse order, so
  // the control outlives the binding.
  kelbo::RunControl control;
  if (state.range(0) == 2) {
    control.set_callback([](void*, std::uint64_t, std::uint64_t) { return true; }, nullptr,
                         std::chrono::milliseconds(50));
  }
  // The optional lets the binding depend on the argument and still last through the timed loop. A
  // plain scoped object inside the `if` would end at that statement, before any work ran.
  std::optional<kelbo::ScopedRunControl> bound;
  if (state.range(0) != 0) bound.emplace(&control);
  for (auto _ : state) work();
}

// Works on its own copy of the options. With one worker, thread scheduling stays out of the
// comparison between the three rows.
SimulationOptions one_thread(SimulationOptions o) {
  o.threads = 1;
  return o;
}

void BM_ControlHeadsUpMonteCarlo(benchmark::State& state) {
  // Fewer trials than the 1,712,304 boards: sampled, not enumerated.
  const std::vector<CardMask> holes = {cards("AhAs"), cards("KdKc")};
  const SimulationOptions o = one_thread(SimulationOptions::mc_seeded(1'000'000, 7));
  with_control(state, [&] { benchmark::DoNotOptimize(kelbo::calculate_equity(holes, 0, o, GameType::Holdem)); });
}

void BM_ControlSixWayMonteCarlo(benchmark::State& state) {
  const std::vector<CardMask> holes = {cards("AhAs"), cards("KdKc"), cards("QsJs"), cards("Td9d"), cards("8c8h"),
                                       cards("Ac5c")};
  // Six hands take 12 cards and leave 40, hence C(40, 5) = 658,008 boards. A request for more
  // trials than that would enumerate the boards and no longer time the sampler.
  const SimulationOptions o = one_thread(SimulationOptions::mc_seeded(500'000, 7));  // below the 658,008 boards
  with_control(state, [&] { benchmark::DoNotOptimize(kelbo::calculate_equity(holes, 0, o, GameType::Holdem)); });
}

void BM_ControlHeadsUpPreflopExactDead(benchmark::State& state) {
  // A dead card keeps the preflop table out: the enumeration runs.
  const std::vector<CardMask> holes = {cards("AhAs"), cards("KdKc")};
  // Two hands and the dead 2c leave 47 cards, so C(47, 5) = 1,533,939 boards are walked.
  const SimulationOptions o = one_thread(SimulationOptions::exact());
  with_control(state, [&] {
    benchmark::DoNotOptimize(kelbo::calculate_equity(holes, 0, o, GameType::Holdem, cards("2c")));
  });
}

void BM_ControlRangeEquityFlopExact(benchmark::State& state) {
  const kelbo::Range hero = kelbo::generate_top_percent_range(0.15, GameType::Holdem);
  const kelbo::Range villain = kelbo::generate_top_percent_range(0.30, GameType::Holdem);
  const SimulationOptions o = one_thread(SimulationOptions::exact());
  // The ranges are built before the loop. The flop text is parsed in each iteration, but equally
  // in all three rows, so it does not bias their comparison.
  with_control(state, [&] {
    benchmark::DoNotOptimize(
        kelbo::calculate_range_equity(hero, villain, cards("Ks7d2c"), o, kelbo::RangeEquityMode::PerCombo));
  });
}

void BM_ControlRangeEquitySampled(benchmark::State& state) {
  const kelbo::Range hero = kelbo::Range::from_string("22+,A2s+,KTo+");
  const kelbo::Range villain = kelbo::Range::from_string("22+,AJo+");
  // The seed is the same for /0, /1 and /2, which keeps the sampled work alike across the rows.
  const SimulationOptions o = one_thread(SimulationOptions::mc_seeded(2'000'000, 3));
  with_control(state, [&] {
    benchmark::DoNotOptimize(
        kelbo::calculate_range_equity(hero, villain, 0, o, kelbo::RangeEquityMode::AggregateOnly));
  });
}

void BM_ControlBulkEvaluation(benchmark::State& state) {
  // 4,194,304 masks of eight bytes take 32 MiB, so the inputs are streamed from memory.
  std::vector<CardMask> masks(1 << 22);
  kelbo::FastRng rng(5);
  // Masks start at zero. Drawing a card already held leaves the popcount unchanged and the loop
  // draws again, so each mask ends with exactly seven distinct cards.
  for (CardMask& m : masks) {
    while (std::popcount(m) < 7) m |= CardMask{1} << rng.bounded(52);
  }
  std::vector<std::uint32_t> out(masks.size());
  with_control(state, [&] { kelbo::evaluate_masks(masks, out, 1); });
}

// This call takes no thread count, unlike the engine calls above, which are all held to one
// thread.
void BM_ControlCanonicalFlopList(benchmark::State& state) {
  with_control(state, [&] {
    benchmark::DoNotOptimize(kelbo::generate_canonical_situations(3, kelbo::CanonVersion::Strict));
  });
}

}  // namespace

// `DenseRange` includes both ends, so 0 to 2 registers the three rows /0, /1 and /2 that
// `with_control` tells apart. Another value would need its own branch there.
BENCHMARK(BM_ControlHeadsUpMonteCarlo)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ControlSixWayMonteCarlo)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ControlHeadsUpPreflopExactDead)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ControlRangeEquityFlopExact)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ControlRangeEquitySampled)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ControlBulkEvaluation)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ControlCanonicalFlopList)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
