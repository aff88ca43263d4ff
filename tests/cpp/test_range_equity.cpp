// calculate_range_equity: both engines against plain reference loops, the
// thread-count promise, and every failure with its message.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "dispatch/dispatch.hpp"
#include "eval/plo_kernel.hpp"
#include "eval/tables.hpp"
#include "range_equity/alias_picker.hpp"
#include "range_equity/engine.hpp"
#include "range_test_util.hpp"
#include "test_util.hpp"

namespace {

using kelbo::CardMask;
using kelbo::Combo;
using kelbo::GameType;
using kelbo::Range;
using kelbo::RangeEquityMode;
using kelbo::RangeEquityResult;
using kelbo::SimulationOptions;
using range_test::cards;

// PerCombo fills the hero and villain entry lists beside the aggregates. AggregateOnly leaves both
// lists empty, which the first test below checks.
constexpr auto kPerCombo = RangeEquityMode::PerCombo;
constexpr auto kAggregate = RangeEquityMode::AggregateOnly;

// The options come in by value, so a factory result such as mc_seeded(...) can be passed straight
// in and only the copy gets the thread count. The tests also pass 0 and -1 and expect the same
// results as for one thread.
SimulationOptions with_threads(SimulationOptions o, int threads) {
  o.threads = threads;
  return o;
}

// A higher score wins, and equal scores split. Hold'em may use any five of the seven cards, so
// hand and board are merged into one mask. Omaha must take exactly two cards from the hand and
// three from the board, so the two masks stay apart. Callers must first skip boards that share a
// card with the hand, because a merged mask would then hold fewer than seven cards.
std::uint32_t score(CardMask hand, CardMask board, GameType game) {
  return game == GameType::Plo ? kelbo::internal::plo_score(hand, board) : kelbo::internal::eval_score7(hand | board);
}

// Every completion of the board, by plain nested loops over card ids.
std::vector<CardMask> completions(CardMask board) {
  std::vector<CardMask> out;
  // A flop leaves two cards to come and gives 49 * 48 / 2 = 1176 boards. A river board leaves
  // none, so the recursion pushes the board itself and the list has one element.
  const int missing = 5 - std::popcount(board);
  // The lambda calls itself, so it needs a named std::function captured by reference; an auto
  // variable could not be used inside its own initializer.
  std::function<void(int, int, CardMask)> rec = [&](int from, int left, CardMask b) {
    if (left == 0) {
      out.push_back(b);
      return;
    }
    // Ids only rise from one level to the next (id + 1 below), so each set of cards is built once,
    // not once per order. A branch that runs out of ids ends without pushing anything.
    for (int id = from; id < 52; ++id) {
      if ((board >> id) & 1) continue;
      rec(id + 1, left - 1, b | (CardMask{1} << id));
    }
  };
  rec(0, missing, board);
  return out;
}

// Per-combo equities and the aggregate straight from the definitions: each
// compatible pair's share over the boards where both hands play, weighted by
// the opposing combo.
struct Reference {
  // Entries keep the order of the input combos, and a combo that never met a playable opponent is
  // left out. The comparison helpers rely on that, since they match entries by index.
  std::vector<kelbo::RangeEquityEntry> hero;
  std::vector<kelbo::RangeEquityEntry> villain;
  double aggregate = 0.0;
};

// The first letter of ht, hw, vt and vw is the side, the second says total or weight: ht[i] /
// hw[i] is the equity of hero combo i. The num and den pair does the same for the whole range.
// Weights are multiplied plainly here, so callers must pass weights whose products and sums stay
// within the range of a double.
Reference reference(const std::vector<Combo>& hero, const std::vector<Combo>& villain,
                    const std::vector<CardMask>& boards, GameType game) {
  std::vector<double> ht(hero.size()), hw(hero.size()), vt(villain.size()), vw(villain.size());
  double num = 0.0;
  double den = 0.0;
  for (std::size_t i = 0; i < hero.size(); ++i) {
    for (std::size_t k = 0; k < villain.size(); ++k) {
      // Two hands that share a card cannot be dealt together. The pair adds neither points nor
      // weight, so it doesn't pull an equity towards zero.
      if (hero[i].mask & villain[k].mask) continue;
      int valid = 0;
      double points = 0.0;
      for (CardMask b : boards) {
        // A board may hold a card of either hand, since the list is built from the board cards
        // alone. With two Hold'em hands on a turn there are 48 rivers, of which 44 leave both
        // hands playing.
        if ((b & (hero[i].mask | villain[k].mask)) != 0) continue;
        ++valid;
        const auto a = score(hero[i].mask, b, game);
        const auto c = score(villain[k].mask, b, game);
        points += a > c ? 1.0 : a == c ? 0.5 : 0.0;
      }
      // With no playable board the division below would be 0 / 0, and the NaN would spread into
      // every total this pair touches.
      if (valid == 0) continue;
      // The share is averaged over this pair's own playable boards before any weight is applied,
      // so a pair that loses more boards to blocked cards does not count for less.
      const double w = points / valid;
      // A combo's own weight would cancel in its own ratio, so only the opponent's weight goes in.
      // For example, shares of 1.0 against weight 1 and 0.5 against weight 0.5 give (1.0 + 0.25) /
      // 1.5 = 0.8333.
      ht[i] += villain[k].weight * w;
      hw[i] += villain[k].weight;
      vt[k] += (1 - w) * hero[i].weight;
      vw[k] += hero[i].weight;
      // The aggregate does need both weights, because a pair turns up in proportion to their
      // product.
      num += w * hero[i].weight * villain[k].weight;
      den += hero[i].weight * villain[k].weight;
    }
  }
  Reference r;
  for (std::size_t i = 0; i < hero.size(); ++i) {
    // A zero weight total means that no opponent was compatible. Skipping the combo avoids a
    // division by zero and matches the engine, which returns no entry for it.
    if (hw[i] > 0) r.hero.push_back({hero[i].mask, ht[i] / hw[i], hero[i].weight});
  }
  for (std::size_t k = 0; k < villain.size(); ++k) {
    if (vw[k] > 0) r.villain.push_back({villain[k].mask, vt[k] / vw[k], villain[k].weight});
  }
  // If no pair can play, the aggregate is 0.0 by convention for the hero, and the engine is
  // expected to report 0.0 for the villain as well.
  r.aggregate = den > 0 ? num / den : 0.0;
  return r;
}

void expect_entries_near(const std::vector<kelbo::RangeEquityEntry>& got,
                         const std::vector<kelbo::RangeEquityEntry>& want) {
  // The size check has to be fatal, because the loop indexes both vectors. It returns from this
  // helper only, so the calling test goes on with its next comparison.
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].combo_mask, want[i].combo_mask) << i;
    // The reference and the engine may add their terms in different orders, so equities get a
    // small absolute tolerance. Masks and weights are plain copies of the input and must match
    // exactly.
    EXPECT_NEAR(got[i].equity, want[i].equity, 1e-12) << i;
    EXPECT_EQ(got[i].weight, want[i].weight) << i;
  }
}

// Doubles are compared with EXPECT_EQ, without tolerance, because callers use this where the
// arithmetic must give the same value to the last bit. Entry weights are not compared: the
// power-of-two test passes results whose input weights differ by a factor, and comparing them
// would fail there.
void expect_identical(const RangeEquityResult& a, const RangeEquityResult& b) {
  ASSERT_EQ(a.hero.size(), b.hero.size());
  ASSERT_EQ(a.villain.size(), b.villain.size());
  for (std::size_t i = 0; i < a.hero.size(); ++i) {
    EXPECT_EQ(a.hero[i].combo_mask, b.hero[i].combo_mask);
    EXPECT_EQ(a.hero[i].equity, b.hero[i].equity);
  }
  for (std::size_t i = 0; i < a.villain.size(); ++i) {
    EXPECT_EQ(a.villain[i].combo_mask, b.villain[i].combo_mask);
    EXPECT_EQ(a.villain[i].equity, b.villain[i].equity);
  }
  EXPECT_EQ(a.hero_aggregate_equity, b.hero_aggregate_equity);
  EXPECT_EQ(a.villain_aggregate_equity, b.villain_aggregate_equity);
  EXPECT_EQ(a.aggregate_std_error, b.aggregate_std_error);
  EXPECT_EQ(a.trials, b.trials);
  EXPECT_EQ(a.exact, b.exact);
}

TEST(RangeEquity, AcesAgainstKingsOnTheTurn) {
  const Range hero({{cards("AhAs"), 1.0}});
  const Range villain({{cards("KhKs"), 1.0}});
  const CardMask board = cards("AdKdQc2c");
  const auto r = kelbo::calculate_range_equity(hero, villain, board, SimulationOptions::exact(), kPerCombo);
  // The trial count is the number of boards enumerated, 52 - 4 = 48, not the 44 on which this pair
  // can play.
  EXPECT_EQ(r.trials, 48u);
  EXPECT_TRUE(r.exact);
  // 44 rivers leave both hands playing; only Kc saves the kings.
  ASSERT_EQ(r.hero.size(), 1u);
  ASSERT_EQ(r.villain.size(), 1u);
  EXPECT_DOUBLE_EQ(r.hero[0].equity, 43.0 / 44.0);
  // The villain's value may come from 1 minus the hero's, and that subtraction can round
  // differently from 1.0 / 44.0, hence the tiny tolerance.
  EXPECT_NEAR(r.villain[0].equity, 1.0 / 44.0, 1e-15);
  EXPECT_DOUBLE_EQ(r.hero_aggregate_equity, 43.0 / 44.0);
  EXPECT_NEAR(r.villain_aggregate_equity, 1.0 / 44.0, 1e-15);
  EXPECT_EQ(r.aggregate_std_error, 0.0);

  // With exact options the aggregate mode enumerates too, so its hero equity must equal the
  // per-combo run's bit for bit.
  const auto agg = kelbo::calculate_range_equity(hero, villain, board, SimulationOptions::exact(), kAggregate);
  EXPECT_TRUE(agg.hero.empty());
  EXPECT_TRUE(agg.villain.empty());
  EXPECT_EQ(agg.hero_aggregate_equity, r.hero_aggregate_equity);
  EXPECT_EQ(agg.trials, 48u);
  EXPECT_TRUE(agg.exact);
}

TEST(RangeEquity, SampledAggregateIsReproducibleForEveryThreadCount) {
  const Range hero({{cards("AhAs"), 1.0}});
  const Range villain({{cards("KhKs"), 1.0}});
  const CardMask board = cards("AdKdQc2c");
  // 100000 trials are more than the 65536 that bound one chunk of the sampler, so the thread
  // counts below have more than one piece of work to share out.
  const auto one = kelbo::calculate_range_equity(hero, villain, board,
                                                 with_threads(SimulationOptions::mc_seeded(100000, 1), 1), kAggregate);
  EXPECT_EQ(one.trials, 100000u);
  EXPECT_FALSE(one.exact);
  EXPECT_GT(one.aggregate_std_error, 0.0);
  // The allowed distance follows the run's own standard error. The seed is fixed, so the outcome
  // is the same on each run and does not fail now and then by chance.
  EXPECT_NEAR(one.hero_aggregate_equity, 43.0 / 44.0, 5 * one.aggregate_std_error);
  EXPECT_EQ(one.villain_aggregate_equity, 1.0 - one.hero_aggregate_equity);
  EXPECT_TRUE(one.hero.empty());
  for (int threads : {2, 8, 0, -1}) {
    expect_identical(one, kelbo::calculate_range_equity(
                              hero, villain, board, with_threads(SimulationOptions::mc_seeded(100000, 1), threads),
                              kAggregate));
  }
}

// The name becomes part of the test's name, so it must be unique within the suite and use letters,
// digits and underscores. The game decides how both range strings are parsed and how hands are
// scored.
struct ReferenceCase {
  const char* name;
  const char* hero;
  const char* villain;
  const char* board;
  GameType game;
};

class RangeEquityReference : public testing::TestWithParam<ReferenceCase> {};

TEST_P(RangeEquityReference, PerComboMatchesPlainLoops) {
  const auto& c = GetParam();
  const Range hero = Range::from_string(c.hero, c.game);
  const Range villain = Range::from_string(c.villain, c.game);
  const CardMask board = cards(c.board);
  // Both ranges are filtered by the board before the loops, so combos that hold a board card
  // appear in neither the expected entries nor the weights. The expected values are computed once
  // and serve all three thread counts.
  const auto want = reference(hero.valid_combos(board), villain.valid_combos(board), completions(board), c.game);
  for (int threads : {1, 2, 8}) {
    const auto got = kelbo::calculate_range_equity(hero, villain, board,
                                                   with_threads(SimulationOptions::exact(), threads), kPerCombo);
    expect_entries_near(got.hero, want.hero);
    expect_entries_near(got.villain, want.villain);
    EXPECT_NEAR(got.hero_aggregate_equity, want.aggregate, 1e-12);
    EXPECT_TRUE(got.exact);
  }
}

// The 90 combos of the first case come from 78 pairs, less three each for jacks, eights, threes
// and twos because of the board card, which leaves 66. AKs, KQs and 54s add 4 each and AQo adds
// 12. Changing the range or the board of that case changes how its rows fill up.
INSTANTIATE_TEST_SUITE_P(
    Cases, RangeEquityReference,
    testing::Values(
        // 90 hero combos: rows of two, rows 45 to 63 empty.
        ReferenceCase{"ninety_hero_combos_turn", "22+:0.5, AKs, AQo, KQs:0.25, 54s", "TT+, AK, 76s:0.75", "Jc8d3h2s",
                      GameType::Holdem},
        ReferenceCase{"weighted_flop", "AA, KQs:0.3, 98s", "QQ:0.6, AJs, T9s", "Qh9h2d", GameType::Holdem},
        ReferenceCase{"river", "JJ+, AK", "22+", "As7h7c3d2d", GameType::Holdem},
        // Three cache rows: with eight threads the cache is filled in slices of boards.
        ReferenceCase{"three_rows_flop", "AhAs", "KdKc, 7h7s:0.5", "Qc8c3s", GameType::Holdem},
        ReferenceCase{"plo_turn", "AAKK, AsKsQsJs, JhTh9d8d", "QQ**ss, 7654", "KdQh8c2s", GameType::Plo},
        // Enough boards for several tiles of prepared PLO boards.
        ReferenceCase{"plo_flop", "AsAhKsKh, AdAcKdKc:0.5", "QQJJds, 7h6h5c4c", "Qc8d2s", GameType::Plo},
        // Combos in both ranges are compared once for both orders: a range
        // against itself, blocks of four heroes that are partly in the other
        // range, and PLO.
        ReferenceCase{"range_against_itself_flop", "TT+, AKs, 76s:0.5", "TT+, AKs, 76s:0.5", "Jc8d3h",
                      GameType::Holdem},
        ReferenceCase{"partly_shared_turn", "AKs, 98s, QQ+, 54s:0.3", "JTs, QQ+:0.5, AKs", "Qd9c4h2s",
                      GameType::Holdem},
        ReferenceCase{"plo_shared_turn", "AAKK, JJ88", "AAKK:0.5, 7654ds", "Qd9d4h2s", GameType::Plo}),
    [](const auto& p) { return std::string(p.param.name); });

// Sampled boards repeat and may hold the combos' cards; each pair counts only
// the boards where both hands play.
struct SampledCase {
  // Ranges here are parsed without a game argument and are scored as Hold'em, and the flop is
  // fixed in the test body.
  const char* name;
  const char* hero;
  const char* villain;
};

class RangeEquitySampledBoards : public testing::TestWithParam<SampledCase> {};

TEST_P(RangeEquitySampledBoards, PerComboMatchesPlainLoops) {
  const Range hero = Range::from_string(GetParam().hero);
  const Range villain = Range::from_string(GetParam().villain);
  const CardMask flop = cards("Qd9c4h");
  // The test rebuilds the very boards the engine will draw. Seed 9 and the count of 300 must match
  // mc_seeded(300, 9) below, or the reference would be computed on other boards. 300 is less than
  // the flop's 1176 completions, so the list is sampled, not enumerated.
  kelbo::FastRng rng(9);
  const auto boards = kelbo::internal::build_board_list(flop, 300, rng).boards;
  const auto want = reference(hero.valid_combos(flop), villain.valid_combos(flop), boards, GameType::Holdem);
  for (int threads : {1, 8}) {
    const auto got = kelbo::calculate_range_equity(
        hero, villain, flop, with_threads(SimulationOptions::mc_seeded(300, 9), threads), kPerCombo);
    // Trials count the sampled boards, including repeats and those on which some pairs cannot
    // play.
    EXPECT_EQ(got.trials, 300u);
    EXPECT_FALSE(got.exact);
    expect_entries_near(got.hero, want.hero);
    expect_entries_near(got.villain, want.villain);
    EXPECT_NEAR(got.hero_aggregate_equity, want.aggregate, 1e-12);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, RangeEquitySampledBoards,
                         testing::Values(SampledCase{"apart", "AA, KQs:0.4, 65s", "QQ+:0.7, AK, T9s"},
                                         // Combos in both ranges, with the dead counts of sampled boards.
                                         SampledCase{"shared", "AA, KQs:0.4, 65s, JJ", "QQ+:0.7, AK, JJ, T9s"}),
                         [](const auto& p) { return std::string(p.param.name); });

// Rows of a hundred thousand boards and more: the vector kernels sum signs in
// 16-bit lanes and widen them part way along such rows. Boards sampled before
// the flop also hold the combos' cards, so the dead counts matter. Every
// instruction set this processor has.
class RangeEquityLongRows : public testing::TestWithParam<kelbo::internal::dispatch::Isa> {
 protected:
  // The forced instruction set outlives a single test, so it is put back to the detected one here.
  // TearDown also runs after a skip or a fatal failure, which keeps later tests from inheriting
  // the setting.
  void TearDown() override { kelbo::internal::dispatch::force_isa(kelbo::internal::dispatch::detected_isa()); }
};

TEST_P(RangeEquityLongRows, SampledBoardsMatchPlainLoops) {
  namespace dispatch = kelbo::internal::dispatch;
  // The skip comes first because forcing an instruction set the processor lacks could not succeed,
  // and the assertion after it would fail instead of skipping.
  if (!dispatch::isa_supported(GetParam())) GTEST_SKIP() << dispatch::isa_name(GetParam()) << " not supported here";
  ASSERT_TRUE(dispatch::force_isa(GetParam()));
  const Range hero = Range::from_string("AA, 76s:0.5");
  const Range villain = Range::from_string("KK:0.25, AKs");
  // The same constant and seed 4 go to the board list and to the engine, so both see the same
  // boards. There are 2,598,960 boards before the flop, so 150000 stays a sample.
  constexpr int kBoards = 150000;
  kelbo::FastRng rng(4);
  const auto boards = kelbo::internal::build_board_list(0, kBoards, rng).boards;
  const auto want = reference(hero.valid_combos(0), villain.valid_combos(0), boards, GameType::Holdem);
  const auto got = kelbo::calculate_range_equity(
      hero, villain, 0, with_threads(SimulationOptions::mc_seeded(kBoards, 4), 2), kPerCombo);
  EXPECT_EQ(got.trials, static_cast<std::uint64_t>(kBoards));
  expect_entries_near(got.hero, want.hero);
  expect_entries_near(got.villain, want.villain);
  EXPECT_NEAR(got.hero_aggregate_equity, want.aggregate, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(Paths, RangeEquityLongRows,
                         testing::Values(kelbo::internal::dispatch::Isa::Baseline,
                                         kelbo::internal::dispatch::Isa::X86_64_V3,
                                         kelbo::internal::dispatch::Isa::Avx512),
                         [](const auto& p) {
                           std::string name = kelbo::internal::dispatch::isa_name(p.param);
                           // Test names may hold letters, digits and underscores only, so a hyphen
                           // in an instruction set's name has to be replaced.
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

TEST(RangeEquity, ThreadCountDoesNotChangePerComboResults) {
  const auto hero = kelbo::generate_top_percent_range(0.15, GameType::Holdem);
  const auto villain = kelbo::generate_top_percent_range(0.30, GameType::Holdem);
  const CardMask flop = cards("Ks7d2c");
  const auto one = kelbo::calculate_range_equity(hero, villain, flop, with_threads(SimulationOptions::exact(), 1),
                                                 kPerCombo);
  // This makes sure the test keeps using a wide range: more than 64 hero combos must survive the
  // flop, or the thread comparison would cover a smaller case than intended.
  EXPECT_GT(one.hero.size(), 64u);
  for (int threads : {2, 8, 0}) {
    expect_identical(one, kelbo::calculate_range_equity(hero, villain, flop,
                                                        with_threads(SimulationOptions::exact(), threads), kPerCombo));
  }
  // Sampled boards come from one generator on the calling thread.
  const auto sampled = kelbo::calculate_range_equity(
      hero, villain, flop, with_threads(SimulationOptions::mc_seeded(500, 3), 1), kPerCombo);
  EXPECT_EQ(sampled.trials, 500u);
  EXPECT_FALSE(sampled.exact);
  expect_identical(sampled, kelbo::calculate_range_equity(
                                hero, villain, flop, with_threads(SimulationOptions::mc_seeded(500, 3), 8), kPerCombo));
}

TEST(RangeEquity, PerComboIterationsCoveringEveryBoardEnumerate) {
  const Range hero = Range::from_string("AA");
  const Range villain = Range::from_string("KK");
  const CardMask flop = cards("Ks7d2c");
  const auto exact = kelbo::calculate_range_equity(hero, villain, flop, SimulationOptions::exact(), kPerCombo);
  // The request for 5000 boards exceeds the 1176 completions of a flop, so the engine enumerates
  // them. The random seed then has no influence, which is why the result can be compared bit for
  // bit with the exact run.
  const auto covered =
      kelbo::calculate_range_equity(hero, villain, flop, SimulationOptions::mc_random(5000), kPerCombo);
  EXPECT_EQ(covered.trials, 1176u);
  EXPECT_TRUE(covered.exact);
  expect_identical(exact, covered);
}

TEST(RangeEquity, SampledBoardsApproachTheExactAnswer) {
  const Range hero = Range::from_string("AA, KQs");
  const Range villain = Range::from_string("JJ+, AK");
  const CardMask flop = cards("Ks7d2c");
  const auto exact = kelbo::calculate_range_equity(hero, villain, flop, SimulationOptions::exact(), kPerCombo);
  // 1000 is below 1176, so this request is still sampled, unlike the 5000 in the test above.
  const auto sampled =
      kelbo::calculate_range_equity(hero, villain, flop, SimulationOptions::mc_seeded(1000, 5), kPerCombo);
  EXPECT_EQ(sampled.trials, 1000u);
  EXPECT_NEAR(sampled.hero_aggregate_equity, exact.hero_aggregate_equity, 0.02);
}

TEST(RangeEquity, PairSamplerAgreesWithEnumeration) {
  struct Case {
    const char* hero;
    const char* villain;
    const char* board;
    GameType game;
  };
  // The second case starts before the flop. Its exact run enumerates 2,598,960 boards, which fits
  // the cache limit only because the two ranges hold just four combos; at four bytes each that is
  // about 40 MB.
  for (const Case& c : {Case{"AA:0.2, KQs, 76s:0.7", "JJ+, AK:0.5, T9s", "Ks7d2c", GameType::Holdem},
                        Case{"AhAs", "KhKd, KcKs:0.5, 7c6c", "", GameType::Holdem},
                        Case{"AAKK, JT98ds:0.5", "QQ**ss, 7654", "KdQh8c", GameType::Plo}}) {
    const Range hero = Range::from_string(c.hero, c.game);
    const Range villain = Range::from_string(c.villain, c.game);
    const CardMask board = cards(c.board);
    const auto sampled =
        kelbo::calculate_range_equity(hero, villain, board, SimulationOptions::mc_seeded(200000, 17), kAggregate);
    const auto exact = kelbo::calculate_range_equity(hero, villain, board, SimulationOptions::exact(), kAggregate);
    // A zero standard error would shrink the tolerance below to nothing, so it is checked first.
    EXPECT_GT(sampled.aggregate_std_error, 0.0);
    EXPECT_NEAR(sampled.hero_aggregate_equity, exact.hero_aggregate_equity, 4 * sampled.aggregate_std_error)
        << c.hero;
  }
}

// The sampler's stream, replayed: one chunk (fewer than 65536 trials) seeded
// with the master seed; per trial the villain draws (again after a clash with
// the hero), then the board. The single-combo hero draws nothing.
class PairSamplerStream : public testing::TestWithParam<const char*> {};

TEST_P(PairSamplerStream, FollowsTheSeededStream) {
  const CardMask hero_mask = cards("AhKh");
  const Range hero({{hero_mask, 1.0}});
  const Range villain = Range::from_string(GetParam());
  const CardMask flop = cards("Qh7h2c");
  const auto villains = villain.valid_combos(flop);
  // The picker must get the filtered combos in the order of valid_combos. A draw selects a
  // position, so another order would turn the same random numbers into other hands.
  std::vector<std::uint64_t> masks;
  std::vector<double> weights;
  for (const Combo& c : villains) {
    masks.push_back(c.mask);
    weights.push_back(c.weight);
  }
  const kelbo::internal::AliasPicker picker(masks.data(), weights.data(), masks.size());
  const int trials = 3000;
  const auto got =
      kelbo::calculate_range_equity(hero, villain, flop, SimulationOptions::mc_seeded(trials, 77), kAggregate);

  kelbo::FastRng rng(77);
  // The deck leaves out only the flop, so it has 49 cards and still holds the hole cards, which
  // are rejected at draw time. It is built once and never reset: the swaps of one trial set the
  // order the next one draws from, and the replay must carry that over.
  std::vector<int> deck;
  for (int id = 0; id < 52; ++id) {
    if (((flop >> id) & 1) == 0) deck.push_back(id);
  }
  double sum = 0;
  int clashes = 0;
  for (int t = 0; t < trials; ++t) {
    CardMask v = picker.pick(rng);
    // A clash costs random numbers, so redraws must be replayed as well. Three of the six king
    // pairs hold Kh; with equal weights that is 3 of 10 combos, or about 3000 * 0.3 / 0.7 = 1286
    // clashes. The check after the loop shows that this path really ran.
    while (v & hero_mask) {
      ++clashes;
      v = picker.pick(rng);
    }
    CardMask board = flop;
    for (std::size_t j = 0; j < 2; ++j) {
      std::size_t at = 0;
      do {
        // The first card comes from positions 0 to 48, the second from 1 to 48. A hole card is
        // drawn again from the same span without a swap, so the rejected draw uses up random
        // numbers but leaves the deck as it was.
        at = j + rng.bounded(static_cast<std::uint32_t>(deck.size() - j));
      } while ((((hero_mask | v) >> deck[at]) & 1) != 0);
      // Moving the drawn card to position j takes it out of the span of the next draw, so the two
      // cards can't be the same.
      std::swap(deck[j], deck[at]);
      board |= CardMask{1} << deck[j];
    }
    const auto a = kelbo::internal::eval_score7(hero_mask | board);
    const auto b = kelbo::internal::eval_score7(v | board);
    sum += a > b ? 1.0 : a == b ? 0.5 : 0.0;
  }
  EXPECT_GT(clashes, 100);
  // Exact equality is fair here: the sum is made of halves, which a double holds without rounding
  // at this size, so the order of adding doesn't matter and one division follows.
  EXPECT_EQ(got.hero_aggregate_equity, sum / trials);
}

// Equal weights draw by bounded index, unequal ones through the alias table.
INSTANTIATE_TEST_SUITE_P(Villains, PairSamplerStream, testing::Values("KK, JTs", "KK:0.5, JTs"));

// Every weight of the range multiplied by `factor`.
Range scaled(const Range& range, double factor) {
  // The caller's range stays untouched, so a test can still compute its reference from the
  // original weights.
  Range out = range;
  for (Combo& c : out.combos) c.weight *= factor;
  return out;
}

struct ExtremeWeightCase {
  const char* name;
  double hero_factor;
  double villain_factor;
};

class RangeEquityExtremeWeights : public testing::TestWithParam<ExtremeWeightCase> {};

// Aggregates and entries are ratios of weighted sums: scaling every weight of
// a range by any finite positive factor leaves them unchanged, however large
// or small the products of hero and villain weights become.
TEST_P(RangeEquityExtremeWeights, ScaledRangesGiveTheSameEquities) {
  const auto& c = GetParam();
  const Range hero = Range::from_string("AA:0.5, KQs, 98s:0.25");
  const Range villain = Range::from_string("QQ:0.75, AJs, T9s");
  const CardMask board = cards("Qh9h2d");
  // The reference uses the unscaled ranges on purpose. Its plain products would break on the
  // scaled ones: 1e300 * 1e300 overflows to infinity, and 1e-200 * 1e-200 becomes zero.
  const auto want = reference(hero.valid_combos(board), villain.valid_combos(board), completions(board),
                              GameType::Holdem);
  const Range big_hero = scaled(hero, c.hero_factor);
  const Range big_villain = scaled(villain, c.villain_factor);
  for (int threads : {1, 8}) {
    const auto got = kelbo::calculate_range_equity(big_hero, big_villain, board,
                                                   with_threads(SimulationOptions::exact(), threads), kPerCombo);
    EXPECT_NEAR(got.hero_aggregate_equity, want.aggregate, 1e-12);
    EXPECT_NEAR(got.villain_aggregate_equity, 1.0 - want.aggregate, 1e-12);
    ASSERT_EQ(got.hero.size(), want.hero.size());
    ASSERT_EQ(got.villain.size(), want.villain.size());
    for (std::size_t i = 0; i < got.hero.size(); ++i) {
      EXPECT_NEAR(got.hero[i].equity, want.hero[i].equity, 1e-12) << i;
      // Entries report the weight as it was passed in, not a rescaled one. The product on the
      // right is the same multiplication that scaled() did, so it rounds alike and can be compared
      // exactly.
      EXPECT_EQ(got.hero[i].weight, want.hero[i].weight * c.hero_factor) << i;
    }
    for (std::size_t i = 0; i < got.villain.size(); ++i) {
      EXPECT_NEAR(got.villain[i].equity, want.villain[i].equity, 1e-12) << i;
    }
  }
}

// With the factor 1e308 each weight is finite, but the three playable KQs combos alone sum to
// 3e308, past the largest double of about 1.8e308. The factor 1e-310 gives subnormal weights with
// fewer significant bits, still accurate enough for 1e-12. In the last case the heaviest weight is
// about 1.33e308.
INSTANTIATE_TEST_SUITE_P(
    Cases, RangeEquityExtremeWeights,
    testing::Values(ExtremeWeightCase{"huge_hero", 1e308, 1.0}, ExtremeWeightCase{"tiny_both", 1e-200, 1e-200},
                    ExtremeWeightCase{"huge_both", 1e300, 1e300},
                    ExtremeWeightCase{"subnormal_hero_huge_villain", 1e-310, 1e300},
                    ExtremeWeightCase{"largest_finite", 1e308 / 0.75, 1e308 / 0.75}),
    [](const auto& p) { return std::string(p.param.name); });

// Scaling by powers of two changes no bit, however far apart the two ranges' weights are.
TEST(RangeEquity, PowerOfTwoScalingChangesNoBit) {
  // Weights such as 0.3 and 0.1 have no exact binary form, so a change in rounding would show up
  // in the result.
  const Range hero = Range::from_string("AA:0.5, KQs:0.3, 98s:0.7, 54s");
  const Range villain = Range::from_string("QQ:0.75, AJs:0.1, T9s");
  const CardMask board = cards("Qh9h2d");
  const auto plain = kelbo::calculate_range_equity(hero, villain, board, SimulationOptions::exact(), kPerCombo);
  // Each scaled weight stays a normal double, so scaling changes its exponent alone. The products
  // don't: 2^1000 * 2^1000 overflows, and 2^-1000 * 2^-40 is subnormal and would lose bits if it
  // were formed directly.
  for (const auto& [h, v] : {std::pair{0x1p1000, 0x1p1000}, std::pair{0x1p-1000, 0x1p-40}, std::pair{0x1p-3, 1.0}}) {
    const auto got = kelbo::calculate_range_equity(scaled(hero, h), scaled(villain, v), board,
                                                   SimulationOptions::exact(), kPerCombo);
    expect_identical(plain, got);
  }
}

// Weights of one range further apart than any product of two can span: the
// light combos still count where the heavy ones are blocked, even against a
// light villain (1e-300 * 1e-300 is below the smallest double).
TEST(RangeEquity, WeightsFarApartWithinOneRange) {
  const CardMask board = cards("Qh9h2d");
  const Range villain({{cards("AhKh"), 1e-300}});
  // The villain holds Ah, so the heavy aces never play and the jacks decide everything. A scale
  // taken from the heaviest hero weight would push their share to zero, although they are the only
  // hand left.
  const Range heavy_blocked({{cards("AhAs"), 1e300}, {cards("JcJd"), 1e-300}});
  const auto alone = kelbo::calculate_range_equity(Range({{cards("JcJd"), 1.0}}), villain, board,
                                                   SimulationOptions::exact(), kPerCombo);
  ASSERT_GT(alone.hero_aggregate_equity, 0.0);
  const auto got = kelbo::calculate_range_equity(heavy_blocked, villain, board, SimulationOptions::exact(), kPerCombo);
  EXPECT_DOUBLE_EQ(got.hero_aggregate_equity, alone.hero_aggregate_equity);
  ASSERT_EQ(got.villain.size(), 1u);
  EXPECT_DOUBLE_EQ(got.villain[0].equity, alone.villain[0].equity);
  ASSERT_EQ(got.hero.size(), 1u);
  EXPECT_EQ(got.hero[0].weight, 1e-300);

  // Both playing: the light combo's share is far below the last bit of the heavy one's.
  const Range both({{cards("AsAd"), 1e300}, {cards("JcJd"), 1e-300}});
  const auto heavy = kelbo::calculate_range_equity(Range({{cards("AsAd"), 1.0}}), villain, board,
                                                   SimulationOptions::exact(), kPerCombo);
  const auto mixed = kelbo::calculate_range_equity(both, villain, board, SimulationOptions::exact(), kPerCombo);
  EXPECT_DOUBLE_EQ(mixed.hero_aggregate_equity, heavy.hero_aggregate_equity);
  ASSERT_EQ(mixed.villain.size(), 1u);
  EXPECT_DOUBLE_EQ(mixed.villain[0].equity, heavy.villain[0].equity);
  EXPECT_EQ(mixed.hero.size(), 2u);
}

TEST(RangeEquity, ComboBlockedByEveryVillainHasNoEntry) {
  // Each villain combo takes one of the two aces, so the hero's aces have no opponent. The kings
  // play against both villains, which is why both of those keep an entry.
  const Range hero({{cards("AhAs"), 1.0}, {cards("KcKd"), 1.0}});
  const Range villain({{cards("AhQh"), 1.0}, {cards("AsQs"), 2.0}});
  const auto r = kelbo::calculate_range_equity(hero, villain, cards("2c7d9h"), SimulationOptions::exact(), kPerCombo);
  ASSERT_EQ(r.hero.size(), 1u);
  EXPECT_EQ(r.hero[0].combo_mask, cards("KcKd"));
  EXPECT_EQ(r.villain.size(), 2u);
}

TEST(RangeEquity, RangesThatBlockEachOtherGiveAnEmptyEnumeration) {
  const Range hero({{cards("AhAs"), 1.0}});
  const Range villain({{cards("AhAd"), 1.0}});
  // Enumeration treats ranges that block each other as an empty result: the 1176 boards are still
  // counted, and the equities are zero. The sampler below throws instead, since it cannot draw a
  // first pair.
  const auto r = kelbo::calculate_range_equity(hero, villain, cards("2c7d9h"), SimulationOptions::exact(), kPerCombo);
  EXPECT_TRUE(r.hero.empty());
  EXPECT_TRUE(r.villain.empty());
  EXPECT_EQ(r.hero_aggregate_equity, 0.0);
  EXPECT_EQ(r.villain_aggregate_equity, 0.0);
  EXPECT_EQ(r.trials, 1176u);
  EXPECT_TRUE(r.exact);

  EXPECT_EQ(thrown([&] {
              kelbo::calculate_range_equity(hero, villain, 0, SimulationOptions::mc_seeded(1000, 1), kAggregate);
            }),
            "runtime_error: calculate_range_equity: no card-compatible hero/villain combo pair found after 10000 "
            "draws; the two ranges appear to block each other");
}

TEST(RangeEquity, EmptyFilteredRangeGivesZeroResult) {
  // The aces lose As to the board and the other combo has weight zero, so nothing is left of the
  // hero range after filtering.
  const Range hero({{cards("AhAs"), 1.0}, {cards("AhKh"), 0.0}});
  const Range villain = Range::from_string("KK");
  const CardMask board = cards("As7d2c");
  for (const auto& [options, exact] : {std::pair{SimulationOptions::exact(), true},
                                       std::pair{SimulationOptions::mc_seeded(100, 1), false}}) {
    for (auto mode : {kPerCombo, kAggregate}) {
      const auto r = kelbo::calculate_range_equity(hero, villain, board, options, mode);
      EXPECT_TRUE(r.hero.empty());
      EXPECT_TRUE(r.villain.empty());
      EXPECT_EQ(r.hero_aggregate_equity, 0.0);
      EXPECT_EQ(r.villain_aggregate_equity, 0.0);
      // No trials are reported here, unlike the 1176 for ranges that merely block each other. The
      // exact flag follows the options, and the sampled aggregate returns zeros where blocked
      // ranges make it throw.
      EXPECT_EQ(r.trials, 0u);
      EXPECT_EQ(r.exact, exact);
    }
  }
}

TEST(RangeEquity, FailuresInCheckOrder) {
  const Range holdem = Range::from_string("AA");
  const Range plo = Range::from_string("AAKK", GameType::Plo);
  // The calls below break several rules at once, so the message tells which check comes first: the
  // game mismatch, then the iterations, then the board size.
  const auto bad_iterations = SimulationOptions::mc_seeded(-1, 0);
  const CardMask two_cards = cards("2c3c");
  EXPECT_EQ(thrown([&] { kelbo::calculate_range_equity(plo, holdem, two_cards, bad_iterations, kPerCombo); }),
            "invalid_argument: calculate_range_equity: hero range is PLO but villain range is Hold'em; both ranges "
            "must be the same game");
  EXPECT_EQ(thrown([&] { kelbo::calculate_range_equity(holdem, plo, 0, SimulationOptions::exact(), kAggregate); }),
            "invalid_argument: calculate_range_equity: hero range is Hold'em but villain range is PLO; both ranges "
            "must be the same game");
  EXPECT_EQ(thrown([&] { kelbo::calculate_range_equity(holdem, holdem, two_cards, bad_iterations, kPerCombo); }),
            "runtime_error: calculate_range_equity: iterations must be >= 0");
  const std::string board_message =
      "runtime_error: calculate_range_equity: board must have 0 (preflop) or 3-5 (flop/turn/river) cards";
  // The masks hold one, two and six cards, the sizes around the allowed 0 and 3 to 5.
  for (CardMask board : {cards("2c"), two_cards, cards("2c3c4c5c6c7c")}) {
    EXPECT_EQ(thrown([&] { kelbo::calculate_range_equity(holdem, holdem, board, SimulationOptions::exact(), kPerCombo); }),
              board_message);
  }
  // Bits above the deck are dropped before the count.
  EXPECT_EQ(thrown([&] {
              // Bit 63 stands for no card, so three cards remain and the call must pass.
              kelbo::calculate_range_equity(holdem, holdem, cards("2c3c4c") | (CardMask{1} << 63),
                                            SimulationOptions::exact(), kPerCombo);
            }),
            "nothing");
}

TEST(RangeEquity, CacheLimitMessages) {
  // All 1326 hands on 2,598,960 boards at four bytes each make 13146 MB, with a megabyte as 2^20
  // bytes. The aces of the other range are already among the 1326 and add nothing.
  EXPECT_EQ(thrown([] {
              kelbo::calculate_range_equity(Range::all(GameType::Holdem), Range::from_string("AA"), 0,
                                            SimulationOptions::exact(), kPerCombo);
            }),
            "runtime_error: calculate_range_equity: would allocate ~13146 MB of evaluation cache (limit 512 MB). "
            "Reduce SimulationOptions::iterations or narrow the range / fix more board cards.");
  // Hands with two or more aces number 6 * 1128 + 4 * 48 + 1 = 6961. Both sides hold the same
  // ones, so they count once: 6961 * 2,598,960 * 4 bytes is about 69013 MB. The limit applies to
  // the aggregate mode too when it enumerates.
  EXPECT_EQ(thrown([] {
              kelbo::calculate_range_equity(Range::from_string("AA**", GameType::Plo),
                                            Range::from_string("AA**", GameType::Plo), 0, SimulationOptions::exact(),
                                            kAggregate);
            }),
            "runtime_error: calculate_range_equity: this PLO range-vs-range request would allocate ~69013 MB of "
            "evaluation cache (limit 512 MB). PLO hands are 4 cards, so a range expands into far more combos than "
            "the Hold'em equivalent and the per-combo engine does not scale to wide PLO ranges. Use "
            "RangeEquityMode::AggregateOnly with SimulationOptions::mc_seeded(iterations, seed), or narrow the range "
            "/ fix more board cards.");
  // 129 distinct combos on 2^20 sampled boards are just over the limit.
  std::vector<Combo> combos;
  for (const auto& c : Range::all(GameType::Holdem).combos) {
    if (combos.size() < 129) combos.push_back(c);
  }
  // Both ranges are the same list, so the cache needs 129 rows, not 258, and 129 * 2^20 * 4 bytes
  // is 516 MB. With 128 combos it would be exactly 512. The 2^20 boards are fewer than the
  // 2,598,960 possible ones, so the request stays sampled.
  EXPECT_EQ(thrown([&] {
              kelbo::calculate_range_equity(Range(combos), Range(combos), 0,
                                            SimulationOptions::mc_seeded(1 << 20, 1), kPerCombo);
            }),
            "runtime_error: calculate_range_equity: would allocate ~516 MB of evaluation cache (limit 512 MB). "
            "Reduce SimulationOptions::iterations or narrow the range / fix more board cards.");
}

}  // namespace
