// Range notation parsing and the range operations behind it.
#include <benchmark/benchmark.h>

#include "kelbo/kelbo.hpp"

namespace {

// `text` comes from the registrations below, whose second argument only names the row. String
// literals live for the whole program, so the pointer is still valid when the benchmarks run after
// registration.
void BM_ParseHoldem(benchmark::State& state, const char* text) {
  for (auto _ : state) benchmark::DoNotOptimize(kelbo::Range::from_string(text, kelbo::GameType::Holdem));
}
// Text after the colon is a weight, so this row also covers number parsing.
BENCHMARK_CAPTURE(BM_ParseHoldem, pairs_suited_offsuit, "22+, A2s+, KTo+:0.5")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ParseHoldem, spans, "AA-TT, KQs-76s, A5s-A2s, K9o-T6o:0.25")->Unit(benchmark::kMicrosecond);

void BM_ParsePlo(benchmark::State& state, const char* text) {
  for (auto _ : state) benchmark::DoNotOptimize(kelbo::Range::from_string(text, kelbo::GameType::Plo));
}
BENCHMARK_CAPTURE(BM_ParsePlo, pair_progression_22_up, "22**+")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ParsePlo, everything, "****")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ParsePlo, single_pattern, "AA**ds")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ParsePlo, exact_hand, "AsAdKhKc")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ParsePlo, mixed, "AA**ds, JT98+, KKQQ, 99**-66**")->Unit(benchmark::kMillisecond);

void BM_AllPlo(benchmark::State& state) {
  // Builds the full range without any notation; read it beside the `everything` row, which starts
  // from text.
  for (auto _ : state) benchmark::DoNotOptimize(kelbo::Range::all(kelbo::GameType::Plo));
}
BENCHMARK(BM_AllPlo)->Unit(benchmark::kMillisecond);

void BM_UnionPlo(benchmark::State& state) {
  // Both operands are parsed before the loop. AA** hands also match A***, but with another weight,
  // so the union has to deal with combos present on both sides.
  const auto left = kelbo::Range::from_string("AA**, KK**", kelbo::GameType::Plo);
  const auto right = kelbo::Range::from_string("A***:0.5", kelbo::GameType::Plo);
  for (auto _ : state) benchmark::DoNotOptimize(kelbo::range_union(left, right));
}
BENCHMARK(BM_UnionPlo)->Unit(benchmark::kMillisecond);

void BM_TopPercent(benchmark::State& state) {
  // The share is a fraction, not a percentage: 0.5 asks for the top half.
  for (auto _ : state) benchmark::DoNotOptimize(kelbo::generate_top_percent_range(0.5, kelbo::GameType::Holdem));
}
BENCHMARK(BM_TopPercent)->Unit(benchmark::kMicrosecond);

}  // namespace
