/*
 * Checks the Range type itself: the full ranges, the constructor's card count check, the views
 * that leave out dead cards, and try_parse_range. The expected values fix the order of the combos,
 * which callers can observe by index. The constructor tests look at both sides, namely which lists
 * are refused and with what message, and which unusual lists are stored exactly as given.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>

#include "range_test_util.hpp"

using kelbo::Combo;
using kelbo::GameType;
using kelbo::Range;
using range_test::cards;
using range_test::invalid_argument_message;

namespace {

// The order is not ascending by mask. The 51 combos holding id 0 fill indexes 0 to 50, so the
// large mask of ids 0 and 51 stands before mask 6 (ids 1 and 2). In total there are 52 * 51 / 2 =
// 1326.
TEST(RangeModel, AllHoldemOrderIsByLowerThenHigherCard) {
  const Range all = Range::all(GameType::Holdem);
  EXPECT_EQ(all.game, GameType::Holdem);
  ASSERT_EQ(all.combos.size(), 1326u);
  EXPECT_EQ(all.combos[0].mask, 3u);
  EXPECT_EQ(all.combos[1].mask, 5u);
  EXPECT_EQ(all.combos[2].mask, 9u);
  EXPECT_EQ(all.combos[50].mask, (kelbo::CardMask{1} << 51) | 1u);  // ids 0 and 51 ...
  EXPECT_EQ(all.combos[51].mask, 6u);                                 // ... before ids 1 and 2
  EXPECT_EQ(all.combos.back().mask, cards("KsAs"));
  const auto masks = range_test::mask_set(all);
  EXPECT_EQ(masks.size(), 1326u);
  EXPECT_TRUE(std::all_of(all.combos.begin(), all.combos.end(),
                          [](const Combo& c) { return std::popcount(c.mask) == 2 && c.weight == 1.0; }));
}

// Here the order is by mask, unlike the two-card list: 15 is ids 0 to 3, and the next mask with
// four bits is 23, ids 0, 1, 2 and 4.
TEST(RangeModel, AllPloIsAscending) {
  const Range all = Range::all(GameType::Plo);
  EXPECT_EQ(all.game, GameType::Plo);
  ASSERT_EQ(all.combos.size(), 270725u);
  EXPECT_EQ(all.combos[0].mask, 15u);
  EXPECT_EQ(all.combos[1].mask, 23u);
  EXPECT_EQ(all.combos.back().mask, cards("JsQsKsAs"));
  // With <= as the comparison, equal neighbours also count as out of order, so this checks for
  // repeats as well.
  EXPECT_TRUE(std::is_sorted(all.combos.begin(), all.combos.end(),
                             [](const Combo& a, const Combo& b) { return a.mask <= b.mask; }));
}

// The factories fall back to Hold'em for a value they do not know and store Holdem as the game;
// the constructor keeps the value 7.
TEST(RangeModel, OtherGameValuesMeanHoldem) {
  const auto other = static_cast<GameType>(7);
  EXPECT_EQ(Range::all(other).game, GameType::Holdem);
  EXPECT_EQ(Range::all(other).combos.size(), 1326u);
  EXPECT_EQ(Range::from_string("AKs", other).game, GameType::Holdem);
  EXPECT_EQ(Range({{cards("AsKs"), 1.0}}, other).game, other);  // the constructor stores what it is given
}

struct CountCase {
  std::vector<kelbo::CardMask> masks;
  GameType game;
  std::string message;
};

class RangeConstruction : public testing::TestWithParam<CountCase> {};

TEST_P(RangeConstruction, ReportsFirstComboWithWrongCardCount) {
  const CountCase& c = GetParam();
  std::vector<Combo> combos;
  for (const auto mask : c.masks) combos.push_back({mask, 1.0});
  EXPECT_EQ(invalid_argument_message([&] { Range(combos, c.game); }), c.message);
}

// The first combo with a wrong count is named, so the empty mask after AsKdQh goes unmentioned.
// Cards are printed by ascending id, whatever order they were written in. Bit 60 lies outside the
// 52 cards but still counts, and such a mask is shown as a decimal number: 2^60 + 3.
INSTANTIATE_TEST_SUITE_P(
    Messages, RangeConstruction,
    testing::Values(
        CountCase{{cards("As")}, GameType::Holdem, "Range: combo As has 1 cards, expected 2 for this GameType"},
        CountCase{{cards("AsKd"), cards("AsKdQh"), 0}, GameType::Holdem,
                  "Range: combo KdQhAs has 3 cards, expected 2 for this GameType"},
        CountCase{{cards("AsAdKhKc"), cards("KsAs"), cards("2c")}, GameType::Plo,
                  "Range: combo KsAs has 2 cards, expected 4 for this GameType"},
        CountCase{{0}, GameType::Holdem, "Range: combo  has 0 cards, expected 2 for this GameType"},
        CountCase{{(kelbo::CardMask{1} << 60) | 3u}, GameType::Holdem,
                  "Range: combo #1152921504606846979 has 3 cards, expected 2 for this GameType"}));

// The constructor looks at the number of set bits and at nothing else: repeats, zero or negative
// weights and bits above the deck pass through unchanged. Code that needs clean combos has to
// filter them itself.
TEST(RangeModel, ConstructorKeepsCallerListUnchanged) {
  EXPECT_TRUE(Range(std::vector<Combo>{}, GameType::Plo).combos.empty());
  EXPECT_EQ(Range(std::vector<Combo>{}).game, GameType::Holdem);
  const kelbo::CardMask high_bits = (kelbo::CardMask{1} << 63) | 1u;  // two bits: accepted as is
  const std::vector<Combo> list = {{cards("AsKs"), 0.0}, {cards("AsKs"), -1.0}, {high_bits, 0.5}};
  const Range range(list);
  ASSERT_EQ(range.combos.size(), 3u);
  for (std::size_t i = 0; i < list.size(); ++i) {
    EXPECT_EQ(range.combos[i].mask, list[i].mask);
    EXPECT_EQ(range.combos[i].weight, list[i].weight);
  }
}

// Ks removes the first combo alone, which takes its 0.5 from the total: 1.875 - 0.5 = 1.375. The
// survivors keep their order, and a range with no live combo weighs 0.
TEST(RangeModel, DeadCardViews) {
  const Range range({{cards("AsKs"), 0.5}, {cards("QdQc"), 0.25}, {cards("AhKh"), 1.0}, {cards("2c3c"), 0.125}});
  const auto live = range.valid_combos(cards("Ks"));
  ASSERT_EQ(live.size(), 3u);
  EXPECT_EQ(live[0].mask, cards("QdQc"));
  EXPECT_EQ(live[1].mask, cards("AhKh"));
  EXPECT_EQ(live[2].mask, cards("2c3c"));
  EXPECT_DOUBLE_EQ(range.total_weight(cards("Ks")), 1.375);
  EXPECT_DOUBLE_EQ(range.total_weight(0), 1.875);
  EXPECT_EQ(range.valid_combos(0).size(), 4u);
  EXPECT_TRUE(range.valid_combos(kelbo::kFullDeckMask).empty());
  EXPECT_EQ(range.total_weight(kelbo::kFullDeckMask), 0.0);
  EXPECT_EQ(Range().total_weight(0), 0.0);
}

TEST(RangeModel, TryParseRange) {
  const auto trailing_comma = kelbo::try_parse_range("AK,");
  ASSERT_TRUE(trailing_comma.has_value());
  EXPECT_EQ(trailing_comma->combos.size(), 16u);
  EXPECT_FALSE(kelbo::try_parse_range("AKx").has_value());
  EXPECT_FALSE(kelbo::try_parse_range("AKs:2").has_value());
  // Empty text is a successful parse of an empty range, so callers must tell it apart from the
  // empty optional that a bad text gives.
  const auto empty = kelbo::try_parse_range("");
  ASSERT_TRUE(empty.has_value());
  EXPECT_TRUE(empty->combos.empty());
  EXPECT_EQ(empty->game, GameType::Holdem);
  EXPECT_EQ(kelbo::try_parse_range("AA**")->combos.size(), 6u);  // Hold'em reading: the pair AA
}

}  // namespace
