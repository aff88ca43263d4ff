// Generators stepped side by side, and the heads-up Monte-Carlo engine that
// runs chunks on them, against lone FastRng generators and a plain engine.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <array>
#include <cstdint>
#include <ostream>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "dispatch/dispatch.hpp"
#include "equity/engine.hpp"
#include "equity/rng_lanes.hpp"
#include "eval/tables.hpp"
#include "kelbo/kelbo.hpp"
#include "parallel/runner.hpp"

namespace {

using kelbo::CardMask;
using kelbo::FastRng;
using kelbo::internal::kRngLanes;
using kelbo::internal::RngLanes;
using Isa = kelbo::internal::dispatch::Isa;

CardMask cards(const std::string& text) {
  CardMask mask = 0;
  for (std::size_t i = 0; i + 1 < text.size(); i += 2) mask |= kelbo::card_to_mask(kelbo::Card::from_string(text.substr(i, 2)));
  return mask;
}

struct LaneCase {
  std::uint32_t bound;
  int draws;
  std::size_t trials;
};

// Every kernel this build and processor have.
std::vector<kelbo::internal::DrawLanes> kernels() {
  std::vector<kelbo::internal::DrawLanes> all = {&kelbo::internal::draw_lanes_plain};
  if (const auto wide = kelbo::internal::draw_lanes_avx512(); wide != nullptr) all.push_back(wide);
  return all;
}

class DrawLanes : public ::testing::TestWithParam<LaneCase> {};

// Bounds near 2^32 make a redraw likely on almost every step, so the rare
// path of the wide kernel is walked thousands of times here.
TEST_P(DrawLanes, EveryLaneDrawsWhatItsOwnGeneratorWould) {
  const LaneCase c = GetParam();
  for (const auto draw : kernels()) {
    RngLanes lanes;
    std::vector<FastRng> lone;
    for (std::size_t lane = 0; lane < kRngLanes; ++lane) {
      lone.emplace_back(1000 + 7 * lane);
      lanes.set(lane, lone.back());
    }
    std::vector<std::uint32_t> out(c.trials * static_cast<std::size_t>(c.draws) * kRngLanes);
    // Two calls: the states carry over from one to the next.
    for (int call = 0; call < 2; ++call) {
      draw(lanes, c.bound, c.draws, c.trials, out.data());
      for (std::size_t t = 0; t < c.trials; ++t) {
        for (int j = 0; j < c.draws; ++j) {
          for (std::size_t lane = 0; lane < kRngLanes; ++lane) {
            const std::uint32_t want = lone[lane].bounded(c.bound - static_cast<std::uint32_t>(j));
            ASSERT_EQ(out[(t * static_cast<std::size_t>(c.draws) + static_cast<std::size_t>(j)) * kRngLanes + lane],
                      want)
                << "call " << call << " trial " << t << " draw " << j << " lane " << lane;
          }
        }
      }
    }
    for (std::size_t lane = 0; lane < kRngLanes; ++lane) {
      for (std::size_t w = 0; w < 4; ++w) EXPECT_EQ(lanes.s[w][lane], lone[lane].state()[w]);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Bounds, DrawLanes,
                         ::testing::Values(LaneCase{52, 5, 64}, LaneCase{47, 2, 3}, LaneCase{44, 1, 100},
                                           LaneCase{3000000000U, 5, 200}, LaneCase{2147483649U, 3, 300},
                                           LaneCase{1, 1, 10}, LaneCase{52, 5, 0}));

// The heads-up engine's sampled path, written plainly: chunk by chunk, each
// with its own generator and working deck, one board and two evaluations a trial.
std::pair<std::uint64_t, std::uint64_t> plain_heads_up(CardMask hero, CardMask villain, CardMask board,
                                                       const std::vector<std::uint8_t>& deck, int missing,
                                                       std::uint64_t iterations, std::uint64_t seed) {
  using kelbo::internal::kMcChunkSize;
  std::uint64_t wins = 0, ties = 0;
  for (std::uint64_t chunk = 0; chunk * kMcChunkSize < iterations; ++chunk) {
    FastRng rng(kelbo::internal::chunk_seed(seed, chunk));
    std::vector<std::uint8_t> work = deck;
    const std::uint64_t count = std::min(kMcChunkSize, iterations - chunk * kMcChunkSize);
    for (std::uint64_t t = 0; t < count; ++t) {
      CardMask drawn = 0;
      for (int j = 0; j < missing; ++j) {
        const auto u = static_cast<std::size_t>(j);
        const std::uint32_t r = rng.bounded(static_cast<std::uint32_t>(work.size() - u));
        std::swap(work[u], work[u + r]);
        drawn |= CardMask{1} << work[u];
      }
      const std::uint32_t a = kelbo::internal::eval_score7(hero | board | drawn);
      const std::uint32_t b = kelbo::internal::eval_score7(villain | board | drawn);
      wins += a > b;
      ties += a == b;
    }
  }
  return {wins, ties};
}

struct HeadsUpCase {
  const char* hero;
  const char* villain;
  const char* board;
  std::uint64_t iterations;
  std::int32_t threads;
};

// Printed by value: the test runner lists each case under this text.
void PrintTo(const HeadsUpCase& c, std::ostream* out) {
  *out << c.hero << " v " << c.villain << " on '" << c.board << "', " << c.iterations << " trials, " << c.threads
       << " threads";
}

class SampledHeadsUp : public ::testing::TestWithParam<std::tuple<Isa, HeadsUpCase>> {
 protected:
  void TearDown() override { kelbo::internal::dispatch::force_isa(kelbo::internal::dispatch::detected_isa()); }
};

// One chunk, a short last chunk, groups of every size the runner makes, and
// several threads: the totals are the plain engine's to the last trial.
TEST_P(SampledHeadsUp, MatchesThePlainEngineExactly) {
  const auto& [isa, c] = GetParam();
  if (!kelbo::internal::dispatch::force_isa(isa)) GTEST_SKIP() << kelbo::internal::dispatch::isa_name(isa);
  // With runtime dispatch the AVX-512 path runs its chunks on lanes and the
  // others one by one. (A build without dispatch uses lanes wherever the
  // processor has AVX-512, and its only path is the baseline.)
  if (kelbo::internal::dispatch::isa_supported(Isa::Avx512)) {
    EXPECT_EQ(kelbo::internal::draw_lanes() != nullptr, isa == Isa::Avx512);
  }
  const CardMask hero = cards(c.hero), villain = cards(c.villain), board = cards(c.board);
  std::vector<std::uint8_t> deck;
  for (int id = 0; id < 52; ++id) {
    if (((hero | villain | board) >> id & 1) == 0) deck.push_back(static_cast<std::uint8_t>(id));
  }
  const int missing = 5 - std::popcount(board);
  const std::uint64_t seed = 0xC0FFEE + c.iterations;
  std::uint64_t trials = 0;
  bool exact = true;
  const auto [win, tie] = kelbo::internal::simulate_heads_up(hero, villain, c.iterations, board, deck, seed,
                                                             c.threads, trials, exact);
  const auto [wins, ties] = plain_heads_up(hero, villain, board, deck, missing, c.iterations, seed);
  ASSERT_FALSE(exact);
  ASSERT_EQ(trials, c.iterations);
  const auto n = static_cast<double>(c.iterations);
  EXPECT_EQ(win, static_cast<double>(wins) / n);
  EXPECT_EQ(tie, static_cast<double>(ties) / n);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, SampledHeadsUp,
    ::testing::Combine(::testing::Values(Isa::Baseline, Isa::X86_64_V3, Isa::Avx512),
                       ::testing::Values(HeadsUpCase{"AsKs", "QhQd", "", 1000, 1},
                                         HeadsUpCase{"AsKs", "QhQd", "", 131077, 1},
                                         HeadsUpCase{"7h2c", "AdAc", "", 600000, 1},
                                         HeadsUpCase{"7h2c", "AdAc", "", 600000, 2},
                                         HeadsUpCase{"JhTh", "9c9d", "", 300000, 2},
                                         // A flop leaves 990 boards, a turn 44: fewer trials than that.
                                         HeadsUpCase{"JhTh", "9c9d", "Qh8h2s", 900, 1},
                                         HeadsUpCase{"AhKh", "2c2d", "Qh8h2s7c", 40, 1})),
    // Named by path and case number: the default name would print the case's text pointers.
    [](const ::testing::TestParamInfo<std::tuple<Isa, HeadsUpCase>>& path) {
      std::string name = kelbo::internal::dispatch::isa_name(std::get<0>(path.param));
      for (char& ch : name) {
        if (ch == '-') ch = '_';
      }
      return name + "_" + std::to_string(path.index);
    });

}  // namespace
