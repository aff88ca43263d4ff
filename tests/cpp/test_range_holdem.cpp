/*
 * Pins down how Hold'em range text turns into combos, and the exact wording of each rejection it
 * covers. Most tests are tables: a text is parsed through Range::from_string and its combo count,
 * its set of masks or its error message is compared with the expected one. Further tests call the
 * internal helpers directly for weight literals, trimming and the expansion of one token. Sets are
 * used where order does not matter; separate tests fix the order of the combos.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "range/holdem_notation.hpp"
#include "range/text.hpp"
#include "range_test_util.hpp"

using kelbo::GameType;
using kelbo::Range;
using range_test::cards;
using range_test::invalid_argument_message;

namespace {

// Leaves out the game argument, so these tests also rely on Hold'em being the default.
Range holdem(const std::string& text) { return Range::from_string(text); }

struct CountCase {
  const char* text;
  std::size_t combos;
};

class HoldemCount : public testing::TestWithParam<CountCase> {};

TEST_P(HoldemCount, ComboCount) {
  const Range range = holdem(GetParam().text);
  EXPECT_EQ(range.game, GameType::Holdem);
  EXPECT_EQ(range.combos.size(), GetParam().combos);
}

// A pair has 6 combos, a suited hand 4 and an offsuit hand 12. So "22+, A2s+, KTo+:0.5" gives 13 *
// 6 + 12 * 4 + 3 * 12 = 78 + 48 + 36 = 162. Empty items between commas are skipped, and characters
// after a complete hand, as in "AKsQ" or "AA++", change nothing.
INSTANTIATE_TEST_SUITE_P(
    Notation, HoldemCount,
    testing::Values(CountCase{"", 0}, CountCase{" , ,", 0}, CountCase{",,AA,", 6}, CountCase{"AA", 6},
                    CountCase{"AKs", 4}, CountCase{"AKo", 12}, CountCase{"AK", 16}, CountCase{"22+", 78},
                    CountCase{"A2s+", 48}, CountCase{"AKs:0.25", 4}, CountCase{"asks", 1}, CountCase{"AsKs, AA", 7},
                    CountCase{"AAs", 6}, CountCase{"AKsQ", 4}, CountCase{"AA++", 6}, CountCase{"AK+", 16},
                    CountCase{"AA-KKs", 12}, CountCase{"AA - TT", 30}, CountCase{"22+, A2s+, KTo+:0.5", 162},
                    CountCase{"AKs:1", 4}, CountCase{"AKs : 1.0", 4}, CountCase{"\tAKs\r\n:\v.5\f", 4}));

// Two texts that must give the same set of combos.
struct SameCase {
  const char* text;
  const char* spelled_out;
};

class HoldemExpansion : public testing::TestWithParam<SameCase> {};

// Compares sets of masks, so the order in which the two texts list their hands does not count, and
// weights are not looked at.
TEST_P(HoldemExpansion, MatchesClassesSpelledOut) {
  EXPECT_EQ(range_test::mask_set(holdem(GetParam().text)), range_test::mask_set(holdem(GetParam().spelled_out)));
}

// What '+' raises depends on the hand. With a gap the lower card climbs until just below the top
// one (K9s+ ends at KQs); with adjacent ranks both cards climb together (76s+ ends at AKs). A '-'
// span keeps the gap: K9o-T6o steps through K9, Q8, J7 and T6, all four ranks apart. The endpoints
// may come in either order, and a third endpoint, as in "QQ-KK-22", has no effect.
INSTANTIATE_TEST_SUITE_P(
    Notation, HoldemExpansion,
    testing::Values(SameCase{"TT+", "TT, JJ, QQ, KK, AA"}, SameCase{"AA+", "AA"},
                    SameCase{"A2s+", "A2s, A3s, A4s, A5s, A6s, A7s, A8s, A9s, ATs, AJs, AQs, AKs"},
                    SameCase{"AKo+", "AKo"}, SameCase{"76s+", "76s, 87s, 98s, T9s, JTs, QJs, KQs, AKs"},
                    SameCase{"KQo+", "KQo, AKo"}, SameCase{"K9s+", "K9s, KTs, KJs, KQs"},
                    SameCase{"AK+", "AKs, AKo"}, SameCase{"AA-TT", "AA, KK, QQ, JJ, TT"},
                    SameCase{"TT-AA", "AA, KK, QQ, JJ, TT"}, SameCase{"A5s-A2s", "A5s, A4s, A3s, A2s"},
                    SameCase{"A2s-A5s", "A5s, A4s, A3s, A2s"},
                    SameCase{"KQs-76s", "KQs, QJs, JTs, T9s, 98s, 87s, 76s"},
                    SameCase{"76s-KQs", "KQs, QJs, JTs, T9s, 98s, 87s, 76s"},
                    SameCase{"K9o-T6o", "K9o, Q8o, J7o, T6o"}, SameCase{"kas", "AKs"}, SameCase{"AKS", "AKs"},
                    SameCase{"ka", "AKs, AKo"}, SameCase{"AA-KKs", "AA, KK"}, SameCase{"QQ-KK-22", "KK, QQ"},
                    SameCase{"AKsQ", "AKs"}, SameCase{"AA++", "AA"}));

// Card ids run through clubs, diamonds, hearts and spades, thirteen to a suit, which is why the
// club combo of AKs has the lowest mask and the spade combo the highest.
TEST(HoldemNotation, ItemsKeepTextOrderAndMasksAscendWithinAnItem) {
  const Range suited = holdem("AKs");
  EXPECT_EQ(range_test::masks_of(suited),
            (std::vector<kelbo::CardMask>{cards("KcAc"), cards("KdAd"), cards("KhAh"), cards("KsAs")}));

  const Range mixed = holdem("AsKs:0.5, AA");
  ASSERT_EQ(mixed.combos.size(), 7u);
  // AsKs has the highest mask of the seven, so finding it first shows that the combos are not
  // sorted across items.
  EXPECT_EQ(mixed.combos[0].mask, cards("AsKs"));
  EXPECT_EQ(mixed.combos[0].weight, 0.5);
  EXPECT_EQ(mixed.combos[1].mask, cards("AcAd"));
  EXPECT_EQ(mixed.combos[6].mask, cards("AhAs"));
  for (std::size_t i = 1; i < 7; ++i) EXPECT_EQ(mixed.combos[i].weight, 1.0);
  // Starts at 2 because index 0 belongs to the other item and would break the ascending order.
  for (std::size_t i = 2; i < 7; ++i) EXPECT_LT(mixed.combos[i - 1].mask, mixed.combos[i].mask);

  const Range pair_then_suited = holdem("QQ, 22:0.25");
  EXPECT_EQ(pair_then_suited.combos[0].mask, cards("QcQd"));
  // The six queens fill indexes 0 to 5, so the lower 2c2d comes after them at index 6, with its
  // own item's weight.
  EXPECT_EQ(pair_then_suited.combos[6].mask, cards("2c2d"));
  EXPECT_EQ(pair_then_suited.combos[6].weight, 0.25);
}

struct MessageCase {
  const char* text;
  const char* message;
};

class HoldemMessage : public testing::TestWithParam<MessageCase> {};

TEST_P(HoldemMessage, ExactText) {
  // The lambda captures nothing because GetParam is a static member. The message must match in
  // full, including the trimmed text it quotes.
  EXPECT_EQ(invalid_argument_message([] { holdem(GetParam().text); }), GetParam().message);
}

// Several cases fix which check wins when more than one could fail, so reordering the checks in
// the parser changes messages here. "AKs:0e-400" is a plain zero and fails the (0, 1] test, while
// "AKs:1e-400" is a nonzero value too small for a double and is reported as not representable.
// "K2s-Q2s" fails because the gap shrinks from 11 to 10.
INSTANTIATE_TEST_SUITE_P(
    Notation, HoldemMessage,
    testing::Values(
        MessageCase{"AKs:0.5:0.5", "range token contains multiple ':' separators: AKs:0.5:0.5"},
        MessageCase{":0.5", "range notation is empty"}, MessageCase{"AKs:", "range weight is empty"},
        MessageCase{" : ", "range notation is empty"},
        MessageCase{"AKs:-0.5", "range weight is not a number: -0.5"},
        MessageCase{"AKs:inf", "range weight is not a number: inf"},
        MessageCase{"AKs:0.5x", "range weight has trailing characters: 0.5x"},
        MessageCase{"AKs:1e", "range weight has trailing characters: 1e"},
        MessageCase{"AKs:1e999", "range weight is out of the representable range: 1e999"},
        MessageCase{"AKs:1e-400", "range weight is out of the representable range: 1e-400"},
        MessageCase{"AKs:0", "range weight must be in (0.0, 1.0]"},
        MessageCase{"AKs:1.5", "range weight must be in (0.0, 1.0]"},
        MessageCase{"AKs:0e-400", "range weight must be in (0.0, 1.0]"},
        MessageCase{"AsAs", "range token contains duplicate cards: AsAs"},
        MessageCase{"asAS", "range token contains duplicate cards: asAS"},
        MessageCase{"AsKs, AKs", "range contains duplicate combo"},
        MessageCase{"AKs, AK", "range contains duplicate combo"}, MessageCase{"22+, 33", "range contains duplicate combo"},
        MessageCase{"-KK", "invalid '-' range token: -KK"}, MessageCase{"AA- ", "invalid '-' range token: AA-"},
        MessageCase{"AA+-KK", "'-' range must not contain '+': AA+-KK"},
        MessageCase{"AA-KQs", "'-' range must be both pair or both non-pair: AA-KQs"},
        MessageCase{"AKs-AQo", "'-' range non-pair must have same suitedness (s/o): AKs-AQo"},
        MessageCase{"AKs-AQ", "'-' range non-pair must have same suitedness (s/o): AKs-AQ"},
        MessageCase{"AK-AQ", "'-' range non-pair must specify 's' or 'o': AK-AQ"},
        MessageCase{"K2s-Q2s", "'-' range for connectors must preserve gap: K2s-Q2s"},
        MessageCase{"A-KK", "notation too short for starting hand: A"},
        MessageCase{"AKx-KK", "non-pair starting hand must end with 's' or 'o': AKx"},
        MessageCase{"KQ+", "unsupported unsuffixed '+' range (only AK+ is supported): KQ+"},
        MessageCase{"AQ+", "unsupported unsuffixed '+' range (only AK+ is supported): AQ+"},
        MessageCase{"A+", "notation too short for starting hand: A"},
        MessageCase{"+", "notation too short for starting hand: "},
        MessageCase{"A", "notation too short for starting hand: A"}, MessageCase{"ZZ", "invalid rank char"},
        MessageCase{"AZs", "invalid rank char"},
        MessageCase{"AKx", "non-pair starting hand must end with 's' or 'o': AKx"},
        // Items are taken one by one: the first bad item decides.
        MessageCase{"AKx, ZZ", "non-pair starting hand must end with 's' or 'o': AKx"},
        MessageCase{"AA, AA, ZZ", "range contains duplicate combo"},
        // Within an item the weight is checked before the hand.
        MessageCase{"ZZ:2", "range weight must be in (0.0, 1.0]"}));

struct LiteralCase {
  const char* text;
  // 0 means parsed; 1 that the text does not start with a number; 2 that something is left over
  // after the number; 3 that the value does not fit a double.
  int status;
  double value;  // when status is 0
};

class WeightLiteral : public testing::TestWithParam<LiteralCase> {};

TEST_P(WeightLiteral, StatusAndValue) {
  // The start value cannot come from a literal, since a leading sign is refused; finding it
  // afterwards shows that a failure wrote nothing.
  double out = -7.0;
  EXPECT_EQ(kelbo::internal::parse_weight_literal(GetParam().text, out), GetParam().status);
  EXPECT_EQ(out, GetParam().status == 0 ? GetParam().value : -7.0);  // untouched on failure
}

// An unfinished exponent counts as leftover text, so "1e" gives 2 and not 1. A sign is accepted
// within the exponent but not in front of the number. 1e-310 is subnormal and still parses,
// whereas 1e-400 would become zero and gives 3.
INSTANTIATE_TEST_SUITE_P(
    Notation, WeightLiteral,
    testing::Values(LiteralCase{"0.5", 0, 0.5}, LiteralCase{".5", 0, 0.5}, LiteralCase{"5.", 0, 5.0},
                    LiteralCase{"1e-3", 0, 0.001}, LiteralCase{"2E+0", 0, 2.0}, LiteralCase{"007", 0, 7.0},
                    LiteralCase{"1e-310", 0, 1e-310}, LiteralCase{"", 1, 0}, LiteralCase{".", 1, 0},
                    LiteralCase{"abc", 1, 0}, LiteralCase{"-0.5", 1, 0}, LiteralCase{"+1", 1, 0},
                    LiteralCase{"inf", 1, 0}, LiteralCase{"nan", 1, 0}, LiteralCase{".e1", 1, 0},
                    LiteralCase{"1e", 2, 0}, LiteralCase{"1e+", 2, 0}, LiteralCase{"0.5x", 2, 0},
                    LiteralCase{"1.2.3", 2, 0}, LiteralCase{"1 ", 2, 0}, LiteralCase{"1e999", 3, 0},
                    LiteralCase{"1e-400", 3, 0}));

TEST(HoldemNotation, TrimRemovesOnlyAsciiWhitespace) {
  EXPECT_EQ(kelbo::internal::trim(" \t\n\v\f\rAK s\r\n"), "AK s");
  // The two bytes are a UTF-8 no-break space, which must stay. The literal is split because 'A' is
  // a hex digit and would otherwise be read as part of the escape.
  EXPECT_EQ(kelbo::internal::trim("\xC2\xA0" "AK"), "\xC2\xA0" "AK");
  EXPECT_EQ(kelbo::internal::trim(" \t "), "");
}

// Four pairs of 6 combos make 24, and the masks ascend across the whole token, not just within
// each pair. The order of combos inside an item of a range follows the same rule.
TEST(HoldemNotation, ExpandRangeTokenGivesAscendingDistinctMasks) {
  const auto masks = kelbo::internal::expand_range_token_to_masks("JJ+");
  ASSERT_EQ(masks.size(), 24u);
  for (std::size_t i = 1; i < masks.size(); ++i) EXPECT_LT(masks[i - 1], masks[i]);
  EXPECT_EQ(kelbo::internal::expand_range_token_to_masks("T9o").size(), 12u);
  // A hand without a suffix is legal here, as long as no '+' or '-' asks for a progression.
  EXPECT_EQ(invalid_argument_message([] { kelbo::internal::expand_range_token_to_masks("T9"); }), "<no exception>");
}

}  // namespace
