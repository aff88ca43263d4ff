/*
 * Pins down how cards, ids and text map to 64-bit card masks, and how index combinations are
 * stepped. Card id n is bit n of a mask, with ids 0 to 51 in use, and the conversion tests go both
 * ways, including bad ids and stray high bits. bit_count is compared with std::popcount.
 * next_combination is checked on single steps first and then by walking whole sets of subsets.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <random>
#include <set>
#include <stdexcept>
#include <string>

#include "cards/mask.hpp"
#include "cards/rank_bits.hpp"
#include "kelbo/kelbo.hpp"
#include "test_util.hpp"

using kelbo::Card;
using kelbo::CardMask;

namespace {

TEST(Masks, CardAndCardListConversions) {
  EXPECT_EQ(kelbo::card_to_mask(Card::from_string("2c")), 1u);
  EXPECT_EQ(kelbo::card_to_mask(Card::from_string("As")), CardMask{1} << 51);
  // A default-made Card has no valid id and must be refused before it is used as a shift.
  EXPECT_EQ(invalid_argument_message([] { kelbo::card_to_mask(Card{}); }), "card_to_mask: invalid Card id");
  const Card as = Card::from_string("As");
  // A mask is a set, so a repeated card sets the same bit and is not an error.
  EXPECT_EQ(kelbo::cards_to_mask({as, as}), CardMask{1} << 51);
  EXPECT_EQ(kelbo::cards_to_mask({}), 0u);
  EXPECT_EQ(invalid_argument_message([&] { kelbo::cards_to_mask({as, Card{}}); }), "cards_to_mask: invalid Card id");
}

TEST(Masks, IdConversions) {
  EXPECT_EQ(kelbo::ids_to_mask({0, 51}), (CardMask{1} << 51) + 1);
  EXPECT_EQ(invalid_argument_message([] { kelbo::ids_to_mask({52}); }), "ids_to_mask: id out of range ([0, 52))");
  EXPECT_EQ(invalid_argument_message([] { kelbo::ids_to_mask({3, -1}); }), "ids_to_mask: id out of range ([0, 52))");
  // Bit 63 stands for no card and is dropped without an error, unlike a bad id in ids_to_mask.
  EXPECT_EQ(kelbo::mask_to_ids((CardMask{1} << 63) + 1), std::vector<int>{0});
  EXPECT_TRUE(kelbo::mask_to_ids(0).empty());
  EXPECT_EQ(kelbo::mask_to_ids(kelbo::kFullDeckMask).size(), 52u);
}

// Going through a mask loses input order and duplicates. Cards come back by rising id: 2c is 0, Kd
// is 24 and Ah is 38.
TEST(Masks, CardsRoundTripSortedAndDistinct) {
  const std::vector<Card> cards = {Card::from_string("Kd"), Card::from_string("2c"), Card::from_string("Kd"),
                                   Card::from_string("Ah")};
  const auto back = kelbo::mask_to_cards(kelbo::cards_to_mask(cards));
  ASSERT_EQ(back.size(), 3u);
  EXPECT_EQ(back[0].to_string(), "2c");
  EXPECT_EQ(back[1].to_string(), "Kd");
  EXPECT_EQ(back[2].to_string(), "Ah");
}

TEST(Masks, Overlap) {
  EXPECT_FALSE(kelbo::masks_overlap(3, 4));
  EXPECT_TRUE(kelbo::masks_overlap(3, 6));
}

// bit_count's inline sum (the baseline g++ build) against the standard count:
// every single bit, every run of low bits, and random words.
TEST(Masks, BitCountMatchesThePopulationCount) {
  using kelbo::internal::bit_count;
  // Being in a static_assert, this also requires bit_count to work at compile time.
  static_assert(bit_count(0x8000000000000001ull) == 2);
  EXPECT_EQ(bit_count(0), 0);
  EXPECT_EQ(bit_count(~0ull), 64);
  for (int i = 0; i < 64; ++i) {
    EXPECT_EQ(bit_count(1ull << i), 1) << i;
    // Shifting all ones right by i leaves 64 - i low bits. The loop stops at 63 because a shift by
    // 64 is undefined.
    EXPECT_EQ(bit_count(~0ull >> i), 64 - i) << i;
  }
  std::mt19937_64 rng(7);
  for (int i = 0; i < 100000; ++i) {
    // A bit survives the AND of two random words with chance 1/4, so x has about 16 set bits where
    // y has about 32.
    const std::uint64_t x = rng() & rng();  // sparser words too
    const std::uint64_t y = rng();
    ASSERT_EQ(bit_count(x), std::popcount(x)) << x;
    ASSERT_EQ(bit_count(y), std::popcount(y)) << y;
  }
}

TEST(Masks, DescribeMask) {
  EXPECT_EQ(kelbo::internal::describe_mask(0), "");
  EXPECT_EQ(kelbo::internal::describe_mask((CardMask{1} << 12) | 1), "2cAc");
  // Bit 52 is just past the deck, so the mask is printed as # and its decimal value, 2^52, instead
  // of card names.
  EXPECT_EQ(kelbo::internal::describe_mask(CardMask{1} << 52), "#4503599627370496");
}

// One step of next_combination: before is changed in place and must equal after, and advanced is
// the expected return value.
struct StepCase {
  std::vector<int> before;
  int n;
  bool advanced;
  std::vector<int> after;
};

class NextCombination : public ::testing::TestWithParam<StepCase> {};

TEST_P(NextCombination, Steps) {
  // The parameter is copied because next_combination modifies its argument.
  StepCase c = GetParam();
  EXPECT_EQ(kelbo::next_combination(c.before, c.n), c.advanced);
  EXPECT_EQ(c.before, c.after);
}

// In {0, 3, 4} with n = 5, the last two entries are at their highest values, so the first rises to
// 1 and the rest restart at 2, 3. A last combination, or an empty one, returns false and stays
// unchanged.
INSTANTIATE_TEST_SUITE_P(Table, NextCombination,
                         ::testing::Values(StepCase{{0, 1, 2}, 5, true, {0, 1, 3}},
                                           StepCase{{0, 3, 4}, 5, true, {1, 2, 3}},
                                           StepCase{{2, 3, 4}, 5, false, {2, 3, 4}},
                                           StepCase{{}, 5, false, {}},
                                           StepCase{{3}, 4, false, {3}}),
                         [](const auto& tp) { return "case" + std::to_string(tp.index); });

TEST(NextCombination, VisitsEverySubsetOnceInOrder) {
  // Each entry is n, k and the number of k-subsets of n. With 5 of 5 there is one subset, which
  // the do-while visits before the first step returns false.
  for (auto [n, k, expected] : {std::tuple{52, 2, 1326}, {4, 2, 6}, {47, 3, 16215}, {5, 5, 1}}) {
    std::vector<int> comb(static_cast<std::size_t>(k));
    for (int i = 0; i < k; ++i) comb[static_cast<std::size_t>(i)] = i;
    std::set<std::vector<int>> seen;
    std::vector<int> previous;
    do {
      if (!previous.empty()) {
        // Vectors compare lexicographically. A strict rise at each step rules out repeats, and
        // together with the final count it shows that no subset was missed.
        EXPECT_LT(previous, comb);
      }
      previous = comb;
      seen.insert(comb);
    } while (kelbo::next_combination(comb, n));
    EXPECT_EQ(static_cast<int>(seen.size()), expected) << n << " choose " << k;
  }
}

}  // namespace
