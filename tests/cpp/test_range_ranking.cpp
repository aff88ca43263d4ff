/*
 * Pins down Hold'em starting-hand selection by fraction, from the ranked list of class names to
 * the range of combos built from it. One table of fractions drives both calls, so the number of
 * classes, the last class kept and the number of combos are checked against each other. Another
 * table holds the exact error texts for bad fractions and for PLO. Expected values are written out
 * by hand or built from rank characters, which means a change to the ranking order shows up here.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

#include "range_test_util.hpp"

using kelbo::GameType;
using kelbo::Range;
using range_test::invalid_argument_message;

namespace {

// Starts at the colon because both functions share this text; each case puts the name of the
// called function in front.
const std::string kPloMessage =
    ": only Hold'em starting hands are ranked in kelbo 0.1 (PLO percentile selection needs a versioned ranking table, "
    "deferred to 0.2); pass game=GameType::Holdem or build the range with Range::from_string(text, GameType::Plo)";

TEST(StartingHands, FullTableHoldsEveryClassOnce) {
  const auto names = kelbo::rank_starting_hands(1.0, GameType::Holdem);
  ASSERT_EQ(names.size(), 169u);
  EXPECT_EQ(names.front(), "AA");
  EXPECT_EQ(names.back(), "32o");
  std::set<std::string> expected;
  const std::string ranks = "23456789TJQKA";
  // Builds the names independently with the higher rank first: 13 pairs, 78 suited and 78 offsuit
  // classes make 169. As the list also has 169 entries, equality of the sets rules out a repeated
  // name.
  for (std::size_t h = 0; h < ranks.size(); ++h) {
    for (std::size_t l = 0; l <= h; ++l) {
      if (h == l) {
        expected.insert(std::string(2, ranks[h]));
      } else {
        expected.insert(std::string{ranks[h], ranks[l], 's'});
        expected.insert(std::string{ranks[h], ranks[l], 'o'});
      }
    }
  }
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), expected);
}

struct FractionCase {
  double fraction;
  std::size_t classes;
  const char* last;  // the last class name, "" when none
  std::size_t combos;
};

class StartingHandFraction : public testing::TestWithParam<FractionCase> {};

TEST_P(StartingHandFraction, ClassesAndCombos) {
  const FractionCase& c = GetParam();
  const auto names = kelbo::rank_starting_hands(c.fraction, GameType::Holdem);
  ASSERT_EQ(names.size(), c.classes);
  EXPECT_EQ(names.empty() ? "" : names.back(), c.last);
  const Range range = kelbo::generate_top_percent_range(c.fraction, GameType::Holdem);
  EXPECT_EQ(range.game, GameType::Holdem);
  ASSERT_EQ(range.combos.size(), c.combos);
  // Strictly rising masks prove both the sort order and that no combo appears twice.
  for (std::size_t i = 1; i < range.combos.size(); ++i) ASSERT_LT(range.combos[i - 1].mask, range.combos[i].mask);
  for (const kelbo::Combo& combo : range.combos) EXPECT_EQ(combo.weight, 1.0);
}

// The class count is the fraction of 169 rounded down: 0.1 gives 16.9, so 16, and 0.005 gives
// 0.845, so an empty result rather than an error. Combos count 6 per pair, 4 per suited and 12 per
// offsuit class; the top 16 hold 8 pairs, 5 suited and 3 offsuit, so 48 + 20 + 36 = 104.
INSTANTIATE_TEST_SUITE_P(Fractions, StartingHandFraction,
                         testing::Values(FractionCase{1.0, 169, "32o", 1326}, FractionCase{0.1, 16, "KQs", 104},
                                         FractionCase{0.05, 8, "AKs", 46}, FractionCase{0.5, 84, "T7s", 616},
                                         FractionCase{1.0 / 169.0, 1, "AA", 6}, FractionCase{0.005, 0, "", 0}));

TEST(StartingHands, FullRangeIsEveryComboAscending) {
  // Compares sets of masks only; the order is checked by the fraction cases above.
  const Range top = kelbo::generate_top_percent_range(1.0, GameType::Holdem);
  EXPECT_EQ(range_test::mask_set(top), range_test::mask_set(Range::all(GameType::Holdem)));
}

TEST(StartingHands, TopTenPercentIsTheFirstSixteenClasses) {
  EXPECT_EQ(range_test::mask_set(kelbo::generate_top_percent_range(0.1, GameType::Holdem)),
            range_test::mask_set(Range::from_string("AA, KK, QQ, JJ, TT, 99, 88, AKs, 77, AQs, AJs, AKo, ATs, AQo, "
                                                    "AJo, KQs")));
}

struct MessageCase {
  bool generate;
  double fraction;
  GameType game;
  std::string message;
};

class StartingHandMessage : public testing::TestWithParam<MessageCase> {};

TEST_P(StartingHandMessage, ExactText) {
  const MessageCase& c = GetParam();
  EXPECT_EQ(invalid_argument_message([&] {
              if (c.generate) {
                kelbo::generate_top_percent_range(c.fraction, c.game);
              } else {
                kelbo::rank_starting_hands(c.fraction, c.game);
              }
            }),
            c.message);
}

// NaN compares false with everything, so a check that only looks for values too low or too high
// would let it through. The negated case expects plain "nan", without a sign.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(
    Messages, StartingHandMessage,
    testing::Values(
        MessageCase{false, 0.0, GameType::Holdem, "rank_starting_hands: top_percent must be in (0.0, 1.0], got 0.000000"},
        MessageCase{true, -0.25, GameType::Holdem,
                    "generate_top_percent_range: top_percent must be in (0.0, 1.0], got -0.250000"},
        MessageCase{false, 1.5, GameType::Holdem, "rank_starting_hands: top_percent must be in (0.0, 1.0], got 1.500000"},
        MessageCase{false, 1.0000001, GameType::Holdem,
                    "rank_starting_hands: top_percent must be in (0.0, 1.0], got 1.000000"},
        MessageCase{false, kNaN, GameType::Holdem, "rank_starting_hands: top_percent must be in (0.0, 1.0], got nan"},
        MessageCase{true, -kNaN, GameType::Holdem,
                    "generate_top_percent_range: top_percent must be in (0.0, 1.0], got nan"},
        MessageCase{false, 0.5, GameType::Plo, "rank_starting_hands" + kPloMessage},
        MessageCase{true, 0.5, GameType::Plo, "generate_top_percent_range" + kPloMessage},
        // The game is checked before the fraction.
        MessageCase{true, 7.0, GameType::Plo, "generate_top_percent_range" + kPloMessage}));

}  // namespace
