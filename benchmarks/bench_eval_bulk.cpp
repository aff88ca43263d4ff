/*
 * Times the scoring of large arrays of seven-card masks, and of four-card holes paired with
 * five-card boards. Inputs come from fixed seeds and are filled before the timed loop, and the
 * scores go into a preallocated buffer that each iteration overwrites. The seven-card cases use
 * the same generator, card count and seed, so at equal sizes the public call and the bare kernels
 * score identical hands. Rates are in hands per second, which makes rows of different sizes
 * comparable.
 */
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "eval/score_blocks.hpp"
#include "kelbo/kelbo.hpp"

namespace {

std::vector<kelbo::CardMask> random_masks(std::size_t n, int cards, std::uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::vector<kelbo::CardMask> masks(n);
  for (auto& m : masks) {
    m = 0;
    while (std::popcount(m) < cards) m |= kelbo::CardMask{1} << (rng() % 52);
  }
  return masks;
}

void BM_EvaluateMasksBulk(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const int threads = static_cast<int>(state.range(1));
  const auto masks = random_masks(n, 7, 11);
  std::vector<std::uint32_t> out(n);
  for (auto _ : state) {
    kelbo::evaluate_masks(masks, out, threads);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * n));
}
BENCHMARK(BM_EvaluateMasksBulk)->Args({1 << 22, 1})->Args({1 << 22, 2})->UseRealTime();

// The kernels under evaluate_masks on one thread: 0 = the plain loop,
// 1 = AVX-512 (skipped where the processor has none).
void BM_ScoreBlocks(benchmark::State& state) {
  // The plain kernel's address is taken directly, while the AVX-512 one comes from a call that may
  // return null.
  const kelbo::internal::ScoreBlocks kernel =
      state.range(1) == 0 ? &kelbo::internal::score_blocks_plain : kelbo::internal::score_blocks_avx512();
  // Tested before the inputs are built; after `SkipWithError` the function must return without
  // calling the kernel.
  if (kernel == nullptr) {
    state.SkipWithError("no AVX-512 kernel on this processor");
    return;
  }
  const auto n = static_cast<std::size_t>(state.range(0));
  const auto masks = random_masks(n, 7, 11);
  std::vector<std::uint32_t> out(n);
  for (auto _ : state) {
    benchmark::DoNotOptimize(kernel(masks.data(), out.data(), n));
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * n));
}
BENCHMARK(BM_ScoreBlocks)->ArgsProduct({{1 << 16, 1 << 22}, {0, 1}});

void BM_PloScoresBulk(benchmark::State& state) {
  const std::size_t n = 1 << 18;
  std::mt19937_64 rng(5);
  std::vector<kelbo::CardMask> holes(n), boards(n);
  for (std::size_t i = 0; i < n; ++i) {
    kelbo::CardMask m = 0;
    while (std::popcount(m) < 9) m |= kelbo::CardMask{1} << (rng() % 52);
    kelbo::CardMask h = 0;
    // `rest & -rest` isolates the lowest set bit and `rest &= rest - 1` clears it: 10110 yields
    // 00010, then 00100. The hole is thus the four lowest-numbered of the nine cards, and the
    // board is the other five.
    for (kelbo::CardMask rest = m; std::popcount(h) < 4; rest &= rest - 1) h |= rest & -rest;
    holes[i] = h;
    boards[i] = m & ~h;
  }
  std::vector<std::uint32_t> out(n);
  for (auto _ : state) {
    kelbo::plo_scores(holes, boards, out, static_cast<int>(state.range(0)));
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * n));
}
BENCHMARK(BM_PloScoresBulk)->Arg(1)->Arg(2)->UseRealTime();

}  // namespace
