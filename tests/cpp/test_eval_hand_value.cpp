/*
 * Pins how hand values are built, ordered and turned into text. make_hand_value checks a category
 * and its kickers and stores them; comparison then goes by category, kickers from first to last,
 * and kicker count. Evaluated hands must sort exactly as their packed scores do, so either form
 * can be used to rank hands. The text tests also cover values filled in by hand, which skip the
 * checks of make_hand_value.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "eval/tables.hpp"
#include "eval_reference.hpp"
#include "kelbo/kelbo.hpp"

namespace {

using kelbo::HandCategory;
using kelbo::HandValue;
using kelbo::make_hand_value;

// The category is a plain int so that rows can hold numbers outside the enum, which the test casts
// just before the call.
struct BadValueCase {
  int category;
  std::vector<int> kickers;
  const char* message;
};

class MakeHandValueErrors : public testing::TestWithParam<BadValueCase> {};

TEST_P(MakeHandValueErrors, ThrowsRuntimeErrorWithMessage) {
  const BadValueCase& c = GetParam();
  // std::invalid_argument derives from std::logic_error, so the runtime_error handler would not
  // catch it. Its own handler turns the wrong exception kind into a clear failure.
  try {
    make_hand_value(static_cast<HandCategory>(c.category), c.kickers);
    FAIL() << "no exception";
  } catch (const std::invalid_argument&) {
    FAIL() << "wrong kind";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), c.message);
  }
}

// Five kickers are the most that pass the count check, so the row ending in 15 fails on its last
// value, one above the ace's 14. The -1 lies just below 0, the lowest kicker accepted.
INSTANTIATE_TEST_SUITE_P(
    Checks, MakeHandValueErrors,
    testing::Values(
        // The category is checked first, the kicker count next, the values last.
        BadValueCase{0, {99, 99, 99, 99, 99, 99}, "make_hand_value: invalid hand category"},
        BadValueCase{10, {}, "make_hand_value: invalid hand category"},
        BadValueCase{266, {}, "make_hand_value: invalid hand category"},  // byte value 10
        BadValueCase{6, {99, 99, 99, 99, 99, 99}, "make_hand_value: too many kickers"},
        BadValueCase{6, {14, 13, 12, 11, 15}, "make_hand_value: invalid kicker"},
        BadValueCase{6, {14, -1}, "make_hand_value: invalid kicker"}));

TEST(HandValueMake, StoresKickersInGivenOrder) {
  // Kickers are neither sorted nor checked against the category. The count of 3 is what tells the
  // stored 0 from the zeros that fill the unused slots.
  const HandValue v = make_hand_value(HandCategory::TwoPair, {3, 9, 0});
  EXPECT_EQ(v.category, HandCategory::TwoPair);
  EXPECT_EQ(v.kicker_count, 3);
  EXPECT_EQ(v.kickers, (std::array<std::uint8_t, 5>{3, 9, 0, 0, 0}));
  EXPECT_EQ(make_hand_value(HandCategory::HighCard, {1, 0, 1, 0, 14}).kicker_count, 5);  // 0 and 1 pass
}

TEST(HandValueCompare, LexicographicWithCountLast) {
  // Both values hold the same array, 14 followed by zeros. They differ in the count alone, 1
  // against 2, and the longer one ranks higher.
  const HandValue one = make_hand_value(HandCategory::OnePair, {14});
  const HandValue two = make_hand_value(HandCategory::OnePair, {14, 0});
  EXPECT_TRUE(one < two);
  EXPECT_TRUE(one != two);
  EXPECT_FALSE(one == two);
  EXPECT_TRUE(two > one);
  EXPECT_TRUE(one <= two);
  EXPECT_FALSE(one >= two);

  const HandValue low_flush = make_hand_value(HandCategory::Flush, {7, 5, 4, 3, 2});
  const HandValue top_straight = make_hand_value(HandCategory::Straight, {14});
  EXPECT_TRUE(low_flush > top_straight);  // category decides whatever the kickers
  // In A 2 3 4 5 the ace plays low, so the straight is stored with 5 as its high card and loses to
  // a six-high one.
  const HandValue wheel = make_hand_value(HandCategory::Straight, {5});
  const HandValue six_high = make_hand_value(HandCategory::Straight, {6});
  EXPECT_TRUE(wheel < six_high);
  EXPECT_TRUE(wheel <= wheel);
  EXPECT_TRUE(wheel >= wheel);
  EXPECT_TRUE(wheel == make_hand_value(HandCategory::Straight, {5}));
}

TEST(HandValueCompare, OrderMatchesScoreOrder) {
  // Values from evaluation compare exactly like their scores.
  const std::vector<const char*> hands = {"2c 3d 4h 5s 7c",       "Ac Ad 7h 5s 3c 2d 9h", "Ac Ad 7h 5s 3c 2d 8h",
                                          "Tc Td 8h 8s 5c",       "9c 9d 9h Ks Qs 2c 3d", "5d 4c 3h 2s Ad",
                                          "6c 5d 4h 3s 2c Ad",    "Ah 9h 7h 5h 3h 2h Ks", "Ac Ad Ah Kc Kd Kh Qs",
                                          "As Ac Ad Ah 2c",       "5h 4h 3h 2h Ah",       "Ah Kh Qh Jh Th"};
  // Covers each pair in both orders and each hand against itself. The two hands with a pair of
  // aces differ in one kicker, 9 against 8, so their scores are 0x2E9750 and 0x2E8750.
  for (const char* a : hands) {
    for (const char* b : hands) {
      const auto sa = kelbo::internal::eval_score7(eval_reference::cards(a));
      const auto sb = kelbo::internal::eval_score7(eval_reference::cards(b));
      const HandValue va = kelbo::evaluate_mask(eval_reference::cards(a));
      const HandValue vb = kelbo::evaluate_mask(eval_reference::cards(b));
      EXPECT_EQ(va < vb, sa < sb) << a << " / " << b;
      EXPECT_EQ(va == vb, sa == sb) << a << " / " << b;
    }
  }
}

TEST(HandValueText, CategoryNames) {
  // The index is the category code. Codes 1 to 9 are real categories, and 0 and 10 are the
  // neighbours just outside that range.
  const std::vector<std::string> names = {"Unknown",   "High Card",  "One Pair",       "Two Pair",
                                          "Three of a Kind", "Straight", "Flush",     "Full House",
                                          "Four of a Kind",  "Straight Flush", "Unknown"};
  for (int code = 0; code <= 10; ++code) {
    EXPECT_EQ(kelbo::to_string(static_cast<HandCategory>(code)), names[static_cast<std::size_t>(code)]);
  }
  EXPECT_EQ(kelbo::to_string(static_cast<HandCategory>(255)), "Unknown");
}

struct DescribeCase {
  const char* hand;
  const char* text;
};

class HandValueDescribe : public testing::TestWithParam<DescribeCase> {};

TEST_P(HandValueDescribe, OfEvaluatedHand) {
  EXPECT_EQ(kelbo::describe_hand(kelbo::evaluate_mask(eval_reference::cards(GetParam().hand))), GetParam().text);
}

// The number of kickers depends on the category: one for straights, two for quads and full houses,
// three for trips and two pair, four for one pair, five for a flush or high card. In the flush row
// the sixth heart and the king of spades are left out.
INSTANTIATE_TEST_SUITE_P(
    Examples, HandValueDescribe,
    testing::Values(DescribeCase{"Ac Ad Ah Kc Kd Kh Qs", "Full House [14 13]"},
                    DescribeCase{"5d 4c 3h 2s Ad", "Straight [5]"},
                    DescribeCase{"Ac Kd Qh Js 9c 7d 5h", "High Card [14 13 12 11 9]"},
                    DescribeCase{"Ac Ad 9h 7s 5c", "One Pair [14 9 7 5]"},
                    DescribeCase{"As Ac Ad Ah 2c", "Four of a Kind [14 2]"},
                    DescribeCase{"9c 9d 9h Ks Qs 2c 3d", "Three of a Kind [9 13 12]"},
                    DescribeCase{"Tc Td 8h 8s 5c", "Two Pair [10 8 5]"},
                    DescribeCase{"Ah 9h 7h 5h 3h 2h Ks", "Flush [14 9 7 5 3]"},
                    DescribeCase{"Ah Kh Qh Jh Th", "Straight Flush [14]"}));

TEST(HandValueText, DescribeBuiltValues) {
  // With no kickers the brackets are dropped as well.
  EXPECT_EQ(kelbo::describe_hand(make_hand_value(HandCategory::Flush, {})), "Flush");
  EXPECT_EQ(kelbo::describe_hand(make_hand_value(HandCategory::OnePair, {14, 0})), "One Pair [14 0]");
  // Filling the fields directly allows a category and a count that make_hand_value would refuse;
  // describe_hand must still return text for them.
  HandValue odd;
  odd.category = static_cast<HandCategory>(42);
  odd.kickers = {3, 0, 0, 0, 0};
  odd.kicker_count = 1;
  EXPECT_EQ(kelbo::describe_hand(odd), "Unknown [3]");
  // A count past the array is read as 5: the text never reaches beyond it.
  odd.kicker_count = 200;
  EXPECT_EQ(kelbo::describe_hand(odd), "Unknown [3 0 0 0 0]");
}

}  // namespace
