#include <benchmark/benchmark.h>

#include "kelbo/kelbo.hpp"

namespace {

// Refill and reshuffle a full deck from a new seed each time.
void BM_DeckShuffleSeeded(benchmark::State& state) {
  kelbo::Deck deck;
  std::uint64_t seed = 1;
  for (auto _ : state) {
    deck.reset(false);
    deck.shuffle(seed++);
    benchmark::DoNotOptimize(deck);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DeckShuffleSeeded);

// Includes opening the OS random source and seeding the engine with 256 bits.
void BM_DeckShuffleUnseeded(benchmark::State& state) {
  kelbo::Deck deck;
  for (auto _ : state) {
    deck.shuffle();
    benchmark::DoNotOptimize(deck.size());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DeckShuffleUnseeded);

// A seeded shuffle followed by dealing two hole cards to nine players and a board.
void BM_DeckShuffleAndDeal(benchmark::State& state) {
  kelbo::Deck deck;
  std::uint64_t seed = 1;
  for (auto _ : state) {
    deck.reset(false);
    deck.shuffle(seed++);
    kelbo::CardMask all = 0;
    for (int p = 0; p < 9; ++p) all |= deck.deal_mask(2);
    deck.burn(1);
    all |= deck.deal_mask(5);
    benchmark::DoNotOptimize(all);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DeckShuffleAndDeal);

}  // namespace
