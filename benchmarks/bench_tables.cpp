// The canonical index and the hand-strength engines, against the plain
// per-situation loop they replace (every opponent hand scored for every
// situation and runout). Items are situations; multiply the per-item time by
// a street's situation count for its whole table.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "dispatch/dispatch.hpp"
#include "eval/tables.hpp"
#include "kelbo/kelbo.hpp"
#include "kelbo/tables.hpp"

namespace {

using kelbo::CardMask;
using kelbo::Street;

// Draws n indices from 0 to total - 1, with repeats possible. The seed is fixed, so for one street
// the 64 indices of the plain loop are the first 64 of the 65,536 used by the bulk cases.
std::vector<std::uint64_t> random_indices(Street street, std::size_t n) {
  std::mt19937_64 rng(7);
  const std::uint64_t total = kelbo::canonical_situation_count(street);
  std::vector<std::uint64_t> out(n);
  for (auto& i : out) i = rng() % total;
  return out;
}

void BM_CanonicalIndexBulk(benchmark::State& state) {
  // The argument is cast straight to the enum, so registrations must use the numeric values of
  // `Street`.
  const auto street = static_cast<Street>(state.range(0));
  const auto idx = random_indices(street, 1 << 16);
  std::vector<CardMask> heroes(idx.size()), boards(idx.size());
  kelbo::canonical_situations(street, idx, heroes, boards);
  // Relabel the suits so that the inputs are not already canonical.
  for (std::size_t i = 0; i < idx.size(); ++i) {
    // Suits are blocks of 13 bits, so this rotates the 52-bit deck by r suits. With r = 1, bit 0
    // moves to 13, and bit 39 leaves at 52 but returns at 0 through the right shift. The final
    // mask removes bits pushed past the deck. With r = 0 the right shift by 52 gives zero and the
    // cards stay put.
    auto rotate = [r = static_cast<int>(i % 4)](CardMask m) {
      return ((m << (13 * r)) | (m >> (52 - 13 * r))) & kelbo::kFullDeckMask;
    };
    // Hero and board need the same rotation; different ones would change which cards share a suit,
    // and so the situation itself.
    heroes[i] = rotate(heroes[i]);
    boards[i] = rotate(boards[i]);
  }
  std::vector<std::uint64_t> out(idx.size());
  for (auto _ : state) {
    kelbo::canonical_indices(heroes, boards, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(idx.size()));
}
BENCHMARK(BM_CanonicalIndexBulk)->Arg(3)->Arg(4)->Arg(5);

// The opposite direction to the case above: from index to cards.
void BM_CanonicalSituationBulk(benchmark::State& state) {
  const auto street = static_cast<Street>(state.range(0));
  const auto idx = random_indices(street, 1 << 16);
  std::vector<CardMask> heroes(idx.size()), boards(idx.size());
  for (auto _ : state) {
    kelbo::canonical_situations(street, idx, heroes, boards);
    benchmark::DoNotOptimize(heroes.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(idx.size()));
}
BENCHMARK(BM_CanonicalSituationBulk)->Arg(3)->Arg(4)->Arg(5);

// Engine rows from the middle of each street, one thread.
void BM_RiverStrength(benchmark::State& state) {
  // The end is excluded, so `n` situations fill `n` entries in each output. The whole span must
  // lie below the river's situation count.
  const std::uint64_t begin = 60'000'000, n = 200'000;
  std::vector<std::uint16_t> w(n), t(n);
  for (auto _ : state) kelbo::river_strength(begin, begin + n, w, t, 1);
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(n));
}
BENCHMARK(BM_RiverStrength)->Unit(benchmark::kMillisecond);

void BM_RunoutStrength(benchmark::State& state) {
  const auto street = static_cast<Street>(state.range(0));
  // A flop leaves 47 unseen cards and C(47, 2) = 1,081 runouts, a turn only 46. The smaller flop
  // batch keeps one iteration affordable.
  const std::uint64_t n = street == Street::Flop ? 4'000 : 40'000;
  const std::uint64_t begin = kelbo::canonical_situation_count(street) / 2;
  std::vector<std::uint32_t> hs(n);
  std::vector<std::uint64_t> e(n);
  // Each situation has 50 slots. The factor must match the 50 passed to `runout_strength`: 200,000
  // entries for the flop batch, 2,000,000 for the turn.
  std::vector<std::uint16_t> h(n * 50);
  for (auto _ : state) kelbo::runout_strength(street, begin, begin + n, 50, hs, e, h, 1);
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(n));
}
BENCHMARK(BM_RunoutStrength)->Arg(3)->Arg(4)->Unit(benchmark::kMillisecond);

// The plain loop: for each situation and runout, score the hero and every
// opponent hand of the unseen cards.
std::uint32_t plain_river_points(CardMask hero, CardMask board) {
  // The hero's score does not depend on the opponent, so it is taken once per board.
  const std::uint32_t mine = kelbo::internal::eval_score7(hero | board);
  std::uint32_t points = 0;
  const CardMask used = hero | board;
  for (int a = 0; a < 52; ++a) {
    if (used >> a & 1) continue;
    // Starting at a + 1 counts each opponent hand once. Seven used cards leave 45, hence C(45, 2)
    // = 990 hands.
    for (int b = a + 1; b < 52; ++b) {
      if (used >> b & 1) continue;
      const std::uint32_t theirs = kelbo::internal::eval_score7(board | CardMask{1} << a | CardMask{1} << b);
      // A win counts 2 and a tie 1, which keeps half wins in integers. The total runs from 0 to
      // 1,980; 600 wins and 30 ties make 1,230.
      points += mine > theirs ? 2 : mine == theirs ? 1 : 0;
    }
  }
  return points;
}

void BM_PlainLoop(benchmark::State& state) {
  const auto street = static_cast<Street>(state.range(0));
  const auto idx = random_indices(street, 64);
  std::size_t next = 0;
  for (auto _ : state) {
    // Decoding the index is inside the timed loop, but costs little beside the 990 or more
    // opponent hands scored next.
    const auto [hero, board] = kelbo::canonical_situation(street, idx[next++ % idx.size()]);
    // Through the library's dispatch, as the engines' loops run.
    const std::uint64_t sum = kelbo::internal::dispatch::run([&, hero = hero, board = board] {
      std::uint64_t points = 0;
      const CardMask used = hero | board;
      if (street == Street::River) {
        points = plain_river_points(hero, board);
      } else {
        // On the turn each unseen card is one runout. On the flop d starts above c, so each pair
        // of cards is dealt once: 1,081 runouts of 990 opponents, or 1,070,190 opponent scores for
        // one situation.
        for (int c = 0; c < 52; ++c) {
          if (used >> c & 1) continue;
          if (street == Street::Turn) {
            points += plain_river_points(hero, board | CardMask{1} << c);
            continue;
          }
          for (int d = c + 1; d < 52; ++d) {
            // The parentheses are needed because `!` binds tighter than `>>`.
            if (!(used >> d & 1)) points += plain_river_points(hero, board | CardMask{1} << c | CardMask{1} << d);
          }
        }
      }
      return points;
    });
    benchmark::DoNotOptimize(sum);
  }
  // One iteration is one situation, so the time per item compares directly with the engine rows,
  // whose iterations cover whole batches.
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainLoop)->Arg(5)->Arg(4)->Arg(3)->Unit(benchmark::kMicrosecond);

}  // namespace
