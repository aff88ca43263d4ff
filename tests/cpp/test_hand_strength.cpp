/*
 * Checks river and runout strength rows against counts made by scoring every possible opponent
 * hand with eval_score7. brute_river_points judges one complete board, and brute_runouts calls it
 * for each way to complete a flop or turn. The comparison tests choose a range of situation
 * indices, let the library fill whole output vectors, then turn sampled indices back into cards
 * with canonical_situation and recount them. Points are two per win and one per tie, so a river
 * hand that beats all 990 opponents has 1980. The remaining tests cover thread counts, split
 * ranges, histogram edges and refused arguments.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "eval/tables.hpp"
#include "kelbo/kelbo.hpp"
#include "kelbo/tables.hpp"
#include "test_util.hpp"

using kelbo::CardMask;
using kelbo::Street;

namespace {

// Plain reference: the hero's river points against every opponent hand of
// the unseen cards, each scored on its own.
std::uint32_t brute_river_points(CardMask hero, CardMask board, std::uint32_t* wins = nullptr,
                                 std::uint32_t* ties = nullptr) {
  // The hero's score is fixed for the whole loop, as the board is complete. With seven cards
  // known, 45 are unseen, which gives 45 * 44 / 2 = 990 opponent hands.
  const std::uint32_t mine = kelbo::internal::eval_score7(hero | board);
  std::uint32_t w = 0, t = 0;
  for (int a = 0; a < 52; ++a) {
    for (int b = a + 1; b < 52; ++b) {
      const CardMask villain = CardMask{1} << a | CardMask{1} << b;
      // An opponent cannot hold a card that the hero or the board already has.
      if (villain & (hero | board)) continue;
      const std::uint32_t theirs = kelbo::internal::eval_score7(villain | board);
      w += mine > theirs;
      t += mine == theirs;
    }
  }
  if (wins) *wins = w;
  if (ties) *ties = t;
  // Counting a tie as one point and a win as two keeps the result an integer. For example, 600
  // wins and 40 ties give 1240 of 1980 points, an equity of about 0.626.
  return 2 * w + t;
}

// Totals over all runouts of one situation: the sum of river points, the sum of their squares, and
// how many runouts fall in each equity bin. A flop has 1081 runouts, so a 16-bit bin cannot
// overflow.
struct RunoutReference {
  std::uint64_t points = 0;
  std::uint64_t squares = 0;
  std::vector<std::uint16_t> histogram;
};

// Every runout of a flop or turn situation, each river judged by brute force.
RunoutReference brute_runouts(CardMask hero, CardMask board, int bins) {
  RunoutReference ref;
  ref.histogram.assign(static_cast<std::size_t>(bins), 0);
  std::vector<int> unseen;
  for (int c = 0; c < 52; ++c) {
    if (!((hero | board) >> c & 1)) unseen.push_back(c);
  }
  auto river = [&](CardMask full) {
    const std::uint32_t p = brute_river_points(hero, full);
    ref.points += p;
    ref.squares += std::uint64_t{p} * p;
    // Bins split 0..1980 evenly, rounding down. With 7 bins, 990 points give 6930 / 1980 = 3,
    // while the full 1980 points give 7, one past the end, which the min pulls back to bin 6.
    ++ref.histogram[std::min<std::size_t>(p * static_cast<std::uint32_t>(bins) / 1980, static_cast<std::size_t>(bins - 1))];
  };
  // A turn board lacks one card, leaving 46 rivers. Otherwise the board is taken as a flop, and
  // the 47 unseen cards form 47 * 46 / 2 = 1081 unordered pairs.
  if (std::popcount(board) == 4) {
    for (const int c : unseen) river(board | CardMask{1} << c);
  } else {
    for (std::size_t i = 0; i < unseen.size(); ++i) {
      for (std::size_t j = i + 1; j < unseen.size(); ++j) river(board | CardMask{1} << unseen[i] | CardMask{1} << unseen[j]);
    }
  }
  return ref;
}

TEST(HandStrength, RiverRowsMatchBruteForce) {
  const std::uint64_t n = kelbo::canonical_situation_count(Street::River);
  std::mt19937_64 rng(5);
  for (int trial = 0; trial < 6; ++trial) {
    // The first two trials pin the start and the very end of the index space, and the other four
    // start at random. Reducing modulo n - 1500 keeps the whole block of 1500 rows inside the
    // space.
    const std::uint64_t begin = trial == 0 ? 0 : trial == 1 ? n - 1500 : rng() % (n - 1500);
    std::vector<std::uint16_t> wins(1500), ties(1500);
    kelbo::river_strength(begin, begin + 1500, wins, ties, 0);
    // The library computes all 1500 rows, but brute force is slow, so every thirteenth row is
    // recounted.
    for (std::size_t i = 0; i < 1500; i += 13) {
      const auto [hero, board] = kelbo::canonical_situation(Street::River, begin + i);
      std::uint32_t w = 0, t = 0;
      brute_river_points(hero, board, &w, &t);
      ASSERT_EQ(wins[i], w) << "situation " << begin + i;
      ASSERT_EQ(ties[i], t) << "situation " << begin + i;
    }
  }
}

// Turn and flop rows against the brute force of every runout; the all-in
// equity against a random hand also against the range-equity engine.
class RunoutStrength : public ::testing::TestWithParam<int> {};

TEST_P(RunoutStrength, RowsMatchBruteForceAndRangeEquity) {
  const auto street = static_cast<Street>(GetParam());
  const bool flop = street == Street::Flop;
  const std::uint64_t n = kelbo::canonical_situation_count(street);
  const std::uint32_t runouts = kelbo::runout_count(street);
  const int bins = 7;
  // One flop row costs the reference 1081 * 990 opponent comparisons against 46 * 990 for a turn
  // row. The flop therefore recounts 3 rows per trial (0, 67, 134) and the turn 10.
  const std::size_t rows = flop ? 200 : 400;
  std::mt19937_64 rng(11);
  for (int trial = 0; trial < 3; ++trial) {
    const std::uint64_t begin = trial == 0 ? 0 : rng() % (n - rows);
    std::vector<std::uint32_t> hs(rows);
    std::vector<std::uint64_t> ehs2(rows);
    std::vector<std::uint16_t> hist(rows * bins);
    kelbo::runout_strength(street, begin, begin + rows, bins, hs, ehs2, hist, 0);
    for (std::size_t i = 0; i < rows; i += flop ? 67 : 41) {
      const auto [hero, board] = kelbo::canonical_situation(street, begin + i);
      const RunoutReference ref = brute_runouts(hero, board, bins);
      ASSERT_EQ(hs[i], ref.points) << "situation " << begin + i;
      ASSERT_EQ(ehs2[i], ref.squares) << "situation " << begin + i;
      std::uint32_t total = 0;
      for (int b = 0; b < bins; ++b) {
        // Histograms lie row after row, bins entries each, so bin b of row i is at i * bins + b.
        ASSERT_EQ(hist[i * bins + static_cast<std::size_t>(b)], ref.histogram[static_cast<std::size_t>(b)]);
        total += hist[i * bins + static_cast<std::size_t>(b)];
      }
      // Each runout lands in exactly one bin, so a row's bins must add up to the number of
      // runouts.
      EXPECT_EQ(total, runouts);
      const kelbo::Range hero_range({kelbo::Combo{hero, 1.0}});
      const auto eq = kelbo::calculate_range_equity(hero_range, kelbo::Range::all(kelbo::GameType::Holdem), board,
                                                    kelbo::SimulationOptions::exact(),
                                                    kelbo::RangeEquityMode::AggregateOnly);
      // Dividing by 1980 points per runout turns the sum into an average equity. On the flop the
      // divisor is 1081 * 1980 = 2140380. The tolerance allows for floating-point rounding in the
      // two separate calculations.
      EXPECT_NEAR(static_cast<double>(hs[i]) / (runouts * 1980.0), eq.hero_aggregate_equity, 1e-12);
    }
  }
}

// The values are cast to Street: 3 is the flop and 4 the turn.
INSTANTIATE_TEST_SUITE_P(FlopAndTurn, RunoutStrength, ::testing::Values(3, 4));

TEST(HandStrength, ResultsDoNotDependOnThreadsOrRangeCuts) {
  const std::uint64_t begin = 5'000, end = 9'000;  // several board classes, cut mid-class at both ends
  std::vector<std::uint32_t> hs1(end - begin), hs2(end - begin), hs3(end - begin);
  std::vector<std::uint64_t> e1(end - begin), e2(end - begin), e3(end - begin);
  std::vector<std::uint16_t> h1((end - begin) * 3), h2((end - begin) * 3), h3((end - begin) * 3);
  kelbo::runout_strength(Street::Turn, begin, end, 3, hs1, e1, h1, 1);
  kelbo::runout_strength(Street::Turn, begin, end, 3, hs2, e2, h2, 2);
  // The second call continues where the first stops, so its outputs start at row 6123 - 5000 =
  // 1123. The histogram has three entries per row and starts at entry 3369.
  const std::uint64_t cut = 6'123;
  kelbo::runout_strength(Street::Turn, begin, cut, 3, hs3, e3, h3, 2);
  kelbo::runout_strength(Street::Turn, cut, end, 3, std::span(hs3).subspan(cut - begin),
                         std::span(e3).subspan(cut - begin), std::span(h3).subspan((cut - begin) * 3), 2);
  EXPECT_EQ(hs1, hs2);
  EXPECT_EQ(e1, e2);
  EXPECT_EQ(h1, h2);
  EXPECT_EQ(hs1, hs3);
  EXPECT_EQ(e1, e3);
  EXPECT_EQ(h1, h3);
}

TEST(HandStrength, HistogramEdgesAndSkipping) {
  // One bin holds every runout; without a histogram the sums are the same.
  std::vector<std::uint32_t> hs(300), hs_none(300);
  std::vector<std::uint64_t> e(300), e_none(300);
  std::vector<std::uint16_t> one(300);
  kelbo::runout_strength(Street::Turn, 100, 400, 1, hs, e, one, 0);
  kelbo::runout_strength(Street::Turn, 100, 400, 1, hs_none, e_none, {}, 0);
  EXPECT_EQ(hs, hs_none);
  EXPECT_EQ(e, e_none);
  // With a single bin, all 46 rivers of a turn situation must be counted there.
  for (const std::uint16_t c : one) EXPECT_EQ(c, 46);
  // The nuts on the river (HS exactly 1) fall into the last bin, not past it:
  // hero Ah Kh on Qh Jh Th 2c 3d (royal flush) beats every opponent hand.
  const CardMask hero = CardMask{1} << 38 | CardMask{1} << 37;
  // Only the four turn cards go into the mask, since the call runs through the rivers itself. The
  // royal flush is already complete, so the result is the same on each of the 46 rivers.
  const CardMask turn = CardMask{1} << 36 | CardMask{1} << 35 | CardMask{1} << 34 | CardMask{1} << 0;
  // Rows are addressed by index, so the cards are converted first and a range of one row is
  // requested.
  const std::uint64_t i = kelbo::canonical_index(hero, turn);
  std::vector<std::uint32_t> p(1);
  std::vector<std::uint64_t> q(1);
  std::vector<std::uint16_t> h(4);
  kelbo::runout_strength(Street::Turn, i, i + 1, 4, p, q, h, 1);
  // All 46 rivers give the full 1980 points, 91080 in total. With 4 bins, 1980 * 4 / 1980 = 4
  // would be past the end, so the count must appear in bin 3.
  EXPECT_EQ(p[0], 46u * 1980u);
  EXPECT_EQ(h, (std::vector<std::uint16_t>{0, 0, 0, 46}));
}

TEST(HandStrength, BadInputIsRefused) {
  std::vector<std::uint32_t> hs(10);
  std::vector<std::uint64_t> e(10);
  std::vector<std::uint16_t> h(10 * 50), w(10), t(10);
  EXPECT_EQ(thrown_message<std::invalid_argument>([&] { kelbo::runout_strength(Street::River, 0, 10, 50, hs, e, h, 1); }),
            "runout_strength: street must be 3 (flop) or 4 (turn)");
  EXPECT_EQ(thrown_message<std::invalid_argument>([&] { kelbo::runout_strength(Street::Flop, 0, 10, 0, hs, e, h, 1); }),
            "runout_strength: bins must lie in 1..1024");
  // The histogram is also too short for 1025 bins, so the expected message fixes that the bin
  // limit is reported ahead of the output size.
  EXPECT_EQ(thrown_message<std::invalid_argument>([&] { kelbo::runout_strength(Street::Flop, 0, 10, 1025, hs, e, h, 1); }),
            "runout_strength: bins must lie in 1..1024");
  // Eleven rows are asked of outputs that hold ten.
  EXPECT_EQ(thrown_message<std::invalid_argument>([&] { kelbo::runout_strength(Street::Flop, 0, 11, 1, hs, e, h, 1); }),
            "runout_strength: outputs shorter than the situation range");
  // The end lies one past the number of flop situations, 1286792. The end is exclusive, so 1286792
  // itself would still be in range.
  EXPECT_EQ(thrown_message<std::out_of_range>([&] { kelbo::runout_strength(Street::Flop, 1'286'790, 1'286'793, 1, hs, e, h, 1); }),
            "runout_strength: situation range [1286790, 1286793) outside [0, 1286792)");
  // A reversed range is reported as out of range, although both ends lie inside the index space.
  EXPECT_EQ(thrown_message<std::out_of_range>([&] { kelbo::river_strength(9, 5, w, t, 1); }),
            "river_strength: situation range [9, 5) outside [0, 123156254)");
  EXPECT_EQ(thrown_message<std::invalid_argument>([&] { kelbo::river_strength(0, 11, w, t, 1); }),
            "river_strength: outputs shorter than the situation range");
  EXPECT_EQ(thrown_message<std::invalid_argument>([] { kelbo::runout_count(static_cast<Street>(7)); }),
            "runout_count: street must be 3 (flop), 4 (turn) or 5 (river)");
  // An empty range writes nothing and is no error.
  kelbo::river_strength(7, 7, {}, {}, 1);
}

}  // namespace
