// Suit canonicalisation: single canonical forms and the flop situation list.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "kelbo/kelbo.hpp"

namespace {

// Hero and board share one bit-per-card layout; `random_situations` fills them with disjoint
// cards.
struct Situation {
  kelbo::CardMask hero;
  kelbo::CardMask board;
};

// 4096 random hero-and-board pairs with boards of `board_size` cards.
std::vector<Situation> random_situations(int board_size) {
  // The fixed seed deals the same situations on each call with the same board size, so the strict
  // and top-rank rows below work on identical inputs.
  std::mt19937_64 rng(2024);
  std::vector<int> deck(52);
  std::vector<Situation> out(4096);
  for (Situation& s : out) {
    for (int i = 0; i < 52; ++i) deck[static_cast<std::size_t>(i)] = i;
    std::shuffle(deck.begin(), deck.end(), rng);
    // Hero takes shuffled slots 0 and 1, and the board starts at slot 2. A five-card board uses
    // slots 2 to 6, so no card can be in both masks.
    s.hero = kelbo::CardMask{1} << deck[0] | kelbo::CardMask{1} << deck[1];
    s.board = 0;
    for (int i = 0; i < board_size; ++i) s.board |= kelbo::CardMask{1} << deck[static_cast<std::size_t>(2 + i)];
  }
  return out;
}

void BM_CanonicalizeBoard(benchmark::State& state) {
  const auto inputs = random_situations(static_cast<int>(state.range(0)));
  std::size_t i = 0;
  for (auto _ : state) {
    // 4096 is a power of two, so `& 4095` wraps the counter: 4095 is followed by 0. The mask and
    // the vector size in `random_situations` must change together.
    benchmark::DoNotOptimize(kelbo::canonicalize_board(inputs[i++ & 4095].board));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CanonicalizeBoard)->Arg(3)->Arg(5);

void BM_CanonicalizeHeroAndBoardStrict(benchmark::State& state) {
  const auto inputs = random_situations(static_cast<int>(state.range(0)));
  std::size_t i = 0;
  for (auto _ : state) {
    const Situation& s = inputs[i++ & 4095];
    benchmark::DoNotOptimize(kelbo::canonicalize_hero_and_board_strict(s.hero, s.board));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CanonicalizeHeroAndBoardStrict)->Arg(3)->Arg(5);

void BM_CanonicalizeHeroAndBoardTopRank(benchmark::State& state) {
  const auto inputs = random_situations(static_cast<int>(state.range(0)));
  std::size_t i = 0;
  for (auto _ : state) {
    const Situation& s = inputs[i++ & 4095];
    benchmark::DoNotOptimize(kelbo::canonicalize_hero_and_board(s.hero, s.board));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CanonicalizeHeroAndBoardTopRank)->Arg(3)->Arg(5);

void BM_CanonicalizeHandMask(benchmark::State& state) {
  // A board size of 0 leaves the board mask empty; this case reads the hero cards alone.
  const auto inputs = random_situations(0);
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(kelbo::canonicalize_hand_mask(inputs[i++ & 4095].hero));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CanonicalizeHandMask);

// The whole flop list: 1,286,792 situations from 25,989,600 hero-and-board pairs.
void BM_GenerateCanonicalSituationsFlop(benchmark::State& state) {
  for (auto _ : state) {
    // The list is built and destroyed inside the loop, so its allocation and release are part of
    // the time.
    auto list = kelbo::generate_canonical_situations(3, kelbo::CanonVersion::Strict);
    benchmark::DoNotOptimize(list.data());
  }
  // Items are canonical situations, not raw pairs. The literal must equal the length of the
  // generated list, or the reported rate is wrong.
  state.SetItemsProcessed(state.iterations() * 1'286'792);
}
BENCHMARK(BM_GenerateCanonicalSituationsFlop)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
