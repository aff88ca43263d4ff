#include <benchmark/benchmark.h>

#include <algorithm>
#include <bit>
#include <random>
#include <vector>

#include "dispatch/dispatch.hpp"
#include "equity/hand_sums.hpp"
#include "eval/plo_kernel.hpp"
#include "eval/tables.hpp"
#include "kelbo/kelbo.hpp"

namespace {

using kelbo::CardMask;
using kelbo::internal::dispatch::run;

// The loops below call the evaluator's inline functions. They run through the
// library's dispatch, as every engine's loop does, so that they are compiled
// for the processor's instruction set in a portable build too.

std::vector<CardMask> random_hands(std::size_t count, int cards, std::uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::vector<CardMask> hands(count);
  for (CardMask& hand : hands) {
    while (std::popcount(hand) < cards) hand |= CardMask{1} << (rng() % 52);
  }
  return hands;
}

// Random seven-card masks from a pre-generated array: 512 KiB (L2-resident)
// and 32 MiB (streamed from memory).
void BM_EvalScore7Random(benchmark::State& state) {
  const std::vector<CardMask> hands = random_hands(static_cast<std::size_t>(state.range(0)), 7, 42);
  for (auto _ : state) {
    const std::uint32_t sum = run([&] {
      std::uint32_t total = 0;
      for (const CardMask hand : hands) total += kelbo::internal::eval_score7(hand);
      return total;
    });
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(hands.size()));
}
BENCHMARK(BM_EvalScore7Random)->Arg(1 << 16)->Arg(1 << 22);

// Random seven-card hands prepared as hand sums (per-card keys added up, as
// the engines carry them): the evaluation proper, without reading suits.
void BM_HandSumScoreRandom(benchmark::State& state) {
  const std::vector<CardMask> hands = random_hands(static_cast<std::size_t>(state.range(0)), 7, 42);
  const kelbo::internal::CardSums card_sums;
  std::vector<std::uint64_t> sums(hands.size());
  for (std::size_t i = 0; i < hands.size(); ++i) sums[i] = card_sums.of(hands[i]);
  for (auto _ : state) {
    const std::uint32_t sum = run([&] {
      std::uint32_t total = 0;
      for (std::size_t i = 0; i < hands.size(); ++i) total += kelbo::internal::hand_sum_score(sums[i], hands[i]);
      return total;
    });
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(hands.size()));
}
BENCHMARK(BM_HandSumScoreRandom)->Arg(1 << 16);

// Every seven-card hand whose lowest card is the 2c, with incrementally built masks.
void BM_EvalScore7Sequential(benchmark::State& state) {
  std::int64_t evaluated = 0;
  for (auto _ : state) {
    const std::uint32_t sum = run([] {
      std::uint32_t total = 0;
      const CardMask ma = 1;
      for (int b = 1; b < 52; ++b) {
        const CardMask mb = ma | CardMask{1} << b;
        for (int c = b + 1; c < 52; ++c) {
          const CardMask mc = mb | CardMask{1} << c;
          for (int d = c + 1; d < 52; ++d) {
            const CardMask md = mc | CardMask{1} << d;
            for (int e = d + 1; e < 52; ++e) {
              const CardMask me = md | CardMask{1} << e;
              for (int f = e + 1; f < 52; ++f) {
                const CardMask mf = me | CardMask{1} << f;
                for (int g = f + 1; g < 52; ++g) total += kelbo::internal::eval_score7(mf | CardMask{1} << g);
              }
            }
          }
        }
      }
      return total;
    });
    benchmark::DoNotOptimize(sum);
    evaluated += 18009460;  // C(51, 6)
  }
  state.SetItemsProcessed(evaluated);
}
BENCHMARK(BM_EvalScore7Sequential)->Unit(benchmark::kMillisecond);

// PLO: best of the 60 two-hole, three-board hands of random 4-card hands on random 5-card boards.
void BM_PloScore(benchmark::State& state) {
  std::mt19937_64 rng(9);
  std::vector<std::pair<CardMask, CardMask>> deals(4096);
  std::vector<int> deck(52);
  for (auto& [hole, board] : deals) {
    for (int i = 0; i < 52; ++i) deck[static_cast<std::size_t>(i)] = i;
    std::shuffle(deck.begin(), deck.end(), rng);
    for (std::size_t i = 0; i < 4; ++i) hole |= CardMask{1} << deck[i];
    for (std::size_t i = 4; i < 9; ++i) board |= CardMask{1} << deck[i];
  }
  for (auto _ : state) {
    const std::uint32_t sum = run([&] {
      std::uint32_t total = 0;
      for (const auto& [hole, board] : deals) total += kelbo::internal::plo_score(hole, board);
      return total;
    });
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(deals.size()));
}
BENCHMARK(BM_PloScore);

}  // namespace
