/*
 * Checks union, intersection and difference of weighted ranges, entry by entry, and the errors
 * they raise for operands that don't fit. Results are flattened to mask and weight pairs and
 * compared as ordered lists, so a wrong order fails just like a wrong weight. Operands come either
 * from parsed text or from hand-made combo lists, which can be unsorted, hold non-positive weights
 * or repeat a combo.
 */
#include <gtest/gtest.h>

#include "range_test_util.hpp"

using kelbo::Combo;
using kelbo::GameType;
using kelbo::Range;
using range_test::cards;
using range_test::invalid_argument_message;

namespace {

using Entries = std::vector<std::pair<kelbo::CardMask, double>>;

Entries entries(const Range& range) {
  Entries out;
  for (const Combo& c : range.combos) out.emplace_back(c.mask, c.weight);
  return out;
}

// The combos of a Hold'em text with every weight replaced, sorted by mask.
Entries sorted_at(const std::string& text, double weight) {
  Entries out;
  for (const auto mask : range_test::mask_set(Range::from_string(text))) out.emplace_back(mask, weight);
  return out;
}

// Pairs sort by mask first. Nothing is merged, so the two lists must share no mask if the result
// is to look like a valid range.
Entries concat_sorted(Entries a, const Entries& b) {
  a.insert(a.end(), b.begin(), b.end());
  std::sort(a.begin(), a.end());
  return a;
}

// The operands overlap on AKs only, with AA on one side. The weights are exact in binary, so
// results such as 0.75 - 0.25 = 0.5 can be compared without a tolerance.
class RangeSetOps : public testing::Test {
 protected:
  const Range quarter = Range::from_string("AKs:0.25");
  const Range three_quarters_and_aces = Range::from_string("AKs:0.75, AA");
};

TEST_F(RangeSetOps, UnionTakesLargerWeight) {
  const Range u = kelbo::range_union(quarter, three_quarters_and_aces);
  EXPECT_EQ(u.game, GameType::Holdem);
  EXPECT_EQ(entries(u), concat_sorted(sorted_at("AKs", 0.75), sorted_at("AA", 1.0)));
  EXPECT_EQ(entries(kelbo::range_union(three_quarters_and_aces, quarter)), entries(u));
}

TEST_F(RangeSetOps, IntersectionTakesSmallerWeight) {
  EXPECT_EQ(entries(kelbo::range_intersection(quarter, three_quarters_and_aces)), sorted_at("AKs", 0.25));
}

TEST_F(RangeSetOps, DifferenceSubtractsAndDropsNonPositive) {
  EXPECT_EQ(entries(kelbo::range_difference(three_quarters_and_aces, quarter)),
            concat_sorted(sorted_at("AKs", 0.5), sorted_at("AA", 1.0)));
  // Here AKs gives 0.25 - 0.75 = -0.5 and AA is absent from the left, so nothing remains. The next
  // line covers a difference of exactly zero, which is dropped too.
  EXPECT_TRUE(kelbo::range_difference(quarter, three_quarters_and_aces).combos.empty());
  EXPECT_TRUE(kelbo::range_difference(three_quarters_and_aces, three_quarters_and_aces).combos.empty());
}

TEST(RangeSetOpsEdges, EmptyOperandSortsAndDropsNonPositiveWeights) {
  // Deliberately out of order, with a zero and a negative weight. Each operation must clean this
  // up even when the other operand is empty and there is nothing to combine.
  const Range list({{cards("AsKs"), 1.0}, {cards("AcKc"), 1.0}, {cards("QsQh"), 0.0}, {cards("2c2d"), -0.5}});
  const Range empty;
  EXPECT_EQ(entries(kelbo::range_union(list, empty)), (Entries{{cards("AcKc"), 1.0}, {cards("AsKs"), 1.0}}));
  EXPECT_EQ(entries(kelbo::range_union(empty, list)), (Entries{{cards("AcKc"), 1.0}, {cards("AsKs"), 1.0}}));
  EXPECT_EQ(entries(kelbo::range_intersection(list, list)), (Entries{{cards("AcKc"), 1.0}, {cards("AsKs"), 1.0}}));
  EXPECT_EQ(entries(kelbo::range_difference(list, empty)), (Entries{{cards("AcKc"), 1.0}, {cards("AsKs"), 1.0}}));
}

TEST(RangeSetOpsEdges, PloOperandsKeepTheirGame) {
  const Range a = Range::from_string("AA**ds", GameType::Plo);
  const Range b = Range::from_string("AAKK", GameType::Plo);
  const Range both = kelbo::range_intersection(a, b);
  EXPECT_EQ(both.game, GameType::Plo);
  // Double-suited needs the kings in the same two suits as the aces, which leaves 6 choices of
  // suit pair.
  EXPECT_EQ(both.combos.size(), 6u);  // AAKKds
  // AA**ds has 6 ace pairs times 12 * 12 side cards, one in each ace suit, so 864. AAKK has 6 * 6
  // = 36, and the 6 shared hands count once: 894.
  EXPECT_EQ(kelbo::range_union(a, b).combos.size(), 864u + 36u - 6u);
}

struct MessageCase {
  Range (*operation)(const Range&, const Range&);
  Range left;
  Range right;
  std::string message;
};

class RangeSetOpMessage : public testing::TestWithParam<MessageCase> {};

TEST_P(RangeSetOpMessage, ExactText) {
  const MessageCase& c = GetParam();
  EXPECT_EQ(invalid_argument_message([&] { c.operation(c.left, c.right); }), c.message);
}

const Range kEmptyPlo(std::vector<Combo>{}, GameType::Plo);
// The same two cards spelled both ways, with another combo between them and different weights. The
// repeat must be found although the entries are not neighbours, and the message says KsAs
// whichever spelling came first.
const Range kTwiceKsAs({{cards("AsKs"), 1.0}, {cards("2c2d"), 1.0}, {cards("KsAs"), 0.5}});
const Range kTwice2c2d({{cards("2c2d"), 1.0}, {cards("2d2c"), 1.0}});

// The duplicate cases pair the bad operand with an empty range on either side, so an early return
// for an empty operand must not skip the check.
INSTANTIATE_TEST_SUITE_P(
    Messages, RangeSetOpMessage,
    testing::Values(
        MessageCase{kelbo::range_union, Range(), kEmptyPlo,
                    "range_union: left range is Hold'em but right range is PLO; both ranges must be the same game"},
        MessageCase{kelbo::range_difference, kEmptyPlo, Range(),
                    "range_difference: left range is PLO but right range is Hold'em; both ranges must be the same game"},
        MessageCase{kelbo::range_intersection, kTwiceKsAs, Range(), "range_intersection: duplicate combo KsAs in operand"},
        MessageCase{kelbo::range_union, Range(), kTwiceKsAs, "range_union: duplicate combo KsAs in operand"},
        // The left operand is examined first.
        MessageCase{kelbo::range_difference, kTwiceKsAs, kTwice2c2d, "range_difference: duplicate combo KsAs in operand"},
        // The game is checked before the repeats.
        MessageCase{kelbo::range_union, kTwiceKsAs, kEmptyPlo,
                    "range_union: left range is Hold'em but right range is PLO; both ranges must be the same game"}));

}  // namespace
