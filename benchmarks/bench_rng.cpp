#include <benchmark/benchmark.h>

#include <cstdint>

#include "kelbo/kelbo.hpp"
#include "parallel/runner.hpp"

namespace {

constexpr int kBatch = 1024;

void BM_FastRngNext(benchmark::State& state) {
  kelbo::FastRng rng(42);
  for (auto _ : state) {
    std::uint64_t acc = 0;
    for (int i = 0; i < kBatch; ++i) acc ^= rng.next();
    benchmark::DoNotOptimize(acc);
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_FastRngNext);

// Bounded draws over the sizes a board completion uses (52 down to 43 cards).
void BM_FastRngBounded(benchmark::State& state) {
  kelbo::FastRng rng(42);
  for (auto _ : state) {
    std::uint32_t acc = 0;
    for (int i = 0; i < kBatch; ++i) acc += rng.bounded(static_cast<std::uint32_t>(52 - (i % 10)));
    benchmark::DoNotOptimize(acc);
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_FastRngBounded);

void BM_FastRngUnit(benchmark::State& state) {
  kelbo::FastRng rng(42);
  for (auto _ : state) {
    double acc = 0.0;
    for (int i = 0; i < kBatch; ++i) acc += rng.unit();
    benchmark::DoNotOptimize(acc);
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_FastRngUnit);

// The chunk runner's own cost on a 1,000,000-trial run with trivial trials:
// chunk seeding, slots, threads and the ordered merge.
void BM_McChunksOverhead(benchmark::State& state) {
  const auto threads = static_cast<std::int32_t>(state.range(0));
  for (auto _ : state) {
    std::uint64_t total = 0;
    kelbo::internal::run_mc_chunks<std::uint64_t>(
        1000000, threads, 7, [](std::uint64_t count, kelbo::FastRng& rng) { return count + (rng.next() & 1); },
        [&](const std::uint64_t& c) { total += c; });
    benchmark::DoNotOptimize(total);
  }
}
BENCHMARK(BM_McChunksOverhead)->Arg(1)->Arg(2)->UseRealTime();

}  // namespace
