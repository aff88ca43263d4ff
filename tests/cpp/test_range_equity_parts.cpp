// Filtering, the board list and the alias picker of range-against-range equity.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <stdexcept>
#include <vector>

#include "range_equity/alias_picker.hpp"
#include "range_equity/engine.hpp"
#include "range_test_util.hpp"

namespace {

using kelbo::CardMask;
using kelbo::Combo;
using kelbo::FastRng;
using kelbo::internal::AliasPicker;
using kelbo::internal::FilteredCombo;
using range_test::cards;

std::vector<FilteredCombo> filter(const std::vector<Combo>& combos, CardMask board, int n) {
  return kelbo::internal::filter_combos(combos, board, n);
}

// Thirteen combos go in and five come out, in input order: AcKc has the lowest mask of the
// survivors yet stays last. The second 6h6s must go as a repeat, which works when repeats are
// compared after the bit outside the deck has been cleared.
TEST(FilterCombos, DropsBadCombosAndKeepsFirstRepeatInOrder) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<Combo> combos = {
      {cards("KhKs"), 0.5},
      {cards("AhAs"), 1.0},
      {cards("KhKs"), 0.9},                    // repeat: the first one and its weight win
      {cards("QhQs"), 0.0},                    // weight 0
      {cards("JhJs"), nan},                    // NaN
      {cards("ThTs"), -1.0},                   // negative
      {cards("9h9s"), inf},                    // infinite
      {cards("8h8s"), 1e-310},                 // subnormal but positive: kept
      {cards("7h7s7d"), 1.0},                  // three cards
      {cards("2c3c"), 1.0},                    // touches the board
      {cards("6h6s") | (CardMask{1} << 60), 0.25},  // high bit dropped, then kept
      {cards("6h6s"), 1.0},                    // repeat of the cleared mask
      {cards("AcKc"), 1.0},                    // ascending order broken on purpose
  };
  const auto kept = filter(combos, cards("2c"), 2);
  const std::vector<std::pair<CardMask, double>> expected = {
      {cards("KhKs"), 0.5}, {cards("AhAs"), 1.0}, {cards("8h8s"), 1e-310}, {cards("6h6s"), 0.25}, {cards("AcKc"), 1.0}};
  ASSERT_EQ(kept.size(), expected.size());
  for (std::size_t i = 0; i < kept.size(); ++i) {
    EXPECT_EQ(kept[i].mask, expected[i].first) << i;
    // Weights are compared exactly, so filtering must hand them on without scaling them; 1e-310
    // would not survive a division by the total.
    EXPECT_EQ(kept[i].weight, expected[i].second) << i;
  }
}

// With n = 4, AhAs falls for having two cards and AhAsKhKd for sharing Kd with the board, which
// leaves one hand.
TEST(FilterCombos, FourCardCombosForPlo) {
  const std::vector<Combo> combos = {{cards("AhAsKhKs"), 1.0}, {cards("AhAs"), 1.0}, {cards("AhAsKhKd"), 0.5}};
  const auto kept = filter(combos, cards("Kd7c2s"), 4);
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].mask, cards("AhAsKhKs"));
}

// A three-card board leaves 49 cards, so there are 49 * 48 / 2 = 1176 ways to add two. With 0
// iterations the list is the full enumeration.
TEST(BoardList, FlopEnumeratesEveryTurnAndRiverInOrder) {
  const CardMask flop = cards("Ks7d2c");
  FastRng rng(1);
  const FastRng untouched = rng;
  const auto list = kelbo::internal::build_board_list(flop, 0, rng);
  EXPECT_TRUE(list.exact);
  ASSERT_EQ(list.boards.size(), 1176u);
  // A full enumeration must draw nothing: the generator's state still equals that of the copy
  // taken before the call.
  EXPECT_EQ(rng.state(), untouched.state());
  // Lexicographic over the undealt ids: 3c 4c first, then 3c 5c; As Ks is excluded.
  EXPECT_EQ(list.boards[0], flop | cards("3c4c"));
  EXPECT_EQ(list.boards[1], flop | cards("3c5c"));
  EXPECT_EQ(list.boards.back(), flop | cards("QsAs"));
  // Together these checks prove the list complete: 1176 different masks, each with five cards and
  // containing the flop, are all the boards there can be. Dealing a flop card again would leave
  // fewer than five bits set.
  const std::set<CardMask> distinct(list.boards.begin(), list.boards.end());
  EXPECT_EQ(distinct.size(), 1176u);
  for (CardMask b : list.boards) {
    ASSERT_EQ(std::popcount(b), 5);
    ASSERT_EQ(b & flop, flop);
  }
}

// A five-card board yields itself as the one board, even with 500 iterations asked for. Four cards
// leave 48 rivers, and 48 iterations are just enough to list them all instead of sampling.
TEST(BoardList, CompleteBoardAndCoveringIterationsAreExact) {
  FastRng rng(3);
  const CardMask river = cards("Ks7d2c9h9s");
  const auto one = kelbo::internal::build_board_list(river, 500, rng);
  EXPECT_TRUE(one.exact);
  EXPECT_EQ(one.boards, std::vector<CardMask>{river});
  const auto covered = kelbo::internal::build_board_list(cards("Ks7d2c9h"), 48, rng);
  EXPECT_TRUE(covered.exact);
  EXPECT_EQ(covered.boards.size(), 48u);
}

// 500 iterations are fewer than the 1176 possible boards, so the list is sampled. The test replays
// the draws from a second generator with the same seed, which pins the number of draws, their
// bounds and their order.
TEST(BoardList, SamplesFromOneWorkingDeckThatIsNeverRestored) {
  const CardMask flop = cards("Ks7d2c");
  FastRng rng(11);
  FastRng replay(11);
  const auto list = kelbo::internal::build_board_list(flop, 500, rng);
  EXPECT_FALSE(list.exact);
  ASSERT_EQ(list.boards.size(), 500u);
  // The replay deck must start in ascending id order, since a drawn index picks a card by its
  // position.
  std::vector<int> deck;
  for (int id = 0; id < 52; ++id) {
    if (((flop >> id) & 1) == 0) deck.push_back(id);
  }
  for (CardMask board : list.boards) {
    CardMask expected = flop;
    // Two steps of a partial shuffle: the first draws from 49 positions, the second from the 48
    // after the first card, so the two cards differ. The swaps stay in the deck for the next
    // board; resetting it here would make the replay drift from the list.
    for (std::size_t j = 0; j < 2; ++j) {
      const auto r = replay.bounded(static_cast<std::uint32_t>(deck.size() - j));
      std::swap(deck[j], deck[j + r]);
      expected |= CardMask{1} << deck[j];
    }
    ASSERT_EQ(board, expected);
  }
}

// Both pointers are null, so the size has to be refused before an item or weight is read.
TEST(AliasPicker, RefusesAnEmptyItemList) {
  try {
    AliasPicker picker(nullptr, nullptr, 0);
    FAIL() << "no exception";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "AliasPicker: n must be >= 1");
  }
}

// Equal weights need no table: the pick is one bounded(3) draw used as an index. Both generators
// start from seed 5, so an extra draw inside pick would put the two sequences out of step.
TEST(AliasPicker, EqualWeightsDrawByBoundedIndex) {
  const std::uint64_t items[] = {10, 20, 30};
  const double weights[] = {1.0, 1.0, 1.0};
  const AliasPicker picker(items, weights, 3);
  EXPECT_TRUE(picker.uniform());
  EXPECT_TRUE(picker.entries().empty());
  FastRng rng(5);
  FastRng replay(5);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(picker.pick(rng), items[replay.bounded(3)]);
}

TEST(AliasPicker, OneToThreeTable) {
  const std::uint64_t items[] = {7, 9};
  const double weights[] = {1.0, 3.0};
  const AliasPicker picker(items, weights, 2);
  ASSERT_FALSE(picker.uniform());
  const auto& e = picker.entries();
  // Two items give three entries, the last repeating slot 1, so that a slot index equal to the
  // item count would still read a valid entry.
  ASSERT_EQ(e.size(), 3u);
  // The mean weight is 2, so the scaled weights are 0.5 and 1.5. Slot 0 keeps item 7 half the time
  // and gives the other half to item 9, which is left with exactly 1.0 for its own slot.
  EXPECT_EQ(e[0].prob, 0.5);
  EXPECT_EQ(e[0].item, 7u);
  EXPECT_EQ(e[0].alias, 9u);
  EXPECT_EQ(e[1].prob, 1.0);
  EXPECT_EQ(e[1].item, 9u);
  EXPECT_EQ(e[1].alias, 9u);
  EXPECT_EQ(e[2].prob, e[1].prob);
  EXPECT_EQ(e[2].item, e[1].item);

  // The draw is one unit draw: slot n*u, kept when prob beats the fraction.
  FastRng rng(8);
  FastRng replay(8);
  int nines = 0;
  for (int i = 0; i < 40000; ++i) {
    // The integer part of x is the slot and the fraction decides within it. A unit draw of 0.2
    // gives x = 0.4, and 0.5 > 0.4 keeps item 7; 0.3 gives 0.6 and falls to the alias 9; 0.7 gives
    // 1.4, slot 1, again 9.
    const double x = 2.0 * replay.unit();
    const auto k = static_cast<std::size_t>(x);
    const std::uint64_t expected = e[k].prob > x - static_cast<double>(k) ? e[k].item : e[k].alias;
    const std::uint64_t got = picker.pick(rng);
    ASSERT_EQ(got, expected);
    nines += got == 9 ? 1 : 0;
  }
  // Item 7 comes up with chance 0.5 / 2 = 0.25. Over 40000 picks the standard deviation is about
  // 0.002, well inside the tolerance.
  EXPECT_NEAR(nines / 40000.0, 0.75, 0.01);
}

// Whatever the weights, each item's total chance in the table (its own
// slot's keep chance plus the leftovers of the slots aliasing it) is its
// share of the weight.
TEST(AliasPicker, TableProbabilitiesMatchWeights) {
  std::vector<std::uint64_t> items;
  std::vector<double> weights;
  FastRng rng(99);
  // The weights span about eleven orders of magnitude: near zero at multiples of 17, up to about
  // 100 at other multiples of 5, and at most about 1 elsewhere.
  for (std::uint64_t i = 0; i < 257; ++i) {
    items.push_back(1000 + i);
    weights.push_back(i % 17 == 0 ? 1e-9 : 0.01 + rng.unit() * (i % 5 == 0 ? 100.0 : 1.0));
  }
  const AliasPicker picker(items.data(), weights.data(), items.size());
  double total = 0.0;
  for (double w : weights) total += w;
  std::map<std::uint64_t, double> chance;
  const auto& e = picker.entries();
  // The loop stops at the item count, not at the table's size; counting the extra last entry would
  // push the total chance above 1.
  for (std::size_t k = 0; k < items.size(); ++k) {
    ASSERT_GE(e[k].prob, 0.0);
    ASSERT_LE(e[k].prob, 1.0);
    chance[e[k].item] += e[k].prob / static_cast<double>(items.size());
    chance[e[k].alias] += (1.0 - e[k].prob) / static_cast<double>(items.size());
  }
  for (std::size_t i = 0; i < items.size(); ++i) EXPECT_NEAR(chance[items[i]], weights[i] / total, 1e-12) << i;
}

// A lone weight is trivially equal to all the others, so the picker is uniform even though 0.3 is
// not 1.
TEST(AliasPicker, SingleItem) {
  const std::uint64_t item = 42;
  const double weight = 0.3;
  const AliasPicker picker(&item, &weight, 1);
  EXPECT_TRUE(picker.uniform());
  EXPECT_EQ(picker.size(), 1u);
  EXPECT_EQ(picker.first(), 42u);
}

}  // namespace
