/*
 * Checks four-card range notation from text to combos. Tables of texts are parsed through
 * Range::from_string and compared by combo count, by set of masks or by exact error message. The
 * messages are put together from shared help texts, so that the expected strings stay in step with
 * one another. The pattern matcher behind the notation is then called directly and compared, over
 * all four-card hands, with a plain counting version. The error tables also fix the order in which
 * the parser makes its checks.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>

#include "cards/mask.hpp"
#include "range/plo_range.hpp"
#include "range_test_util.hpp"

using kelbo::GameType;
using kelbo::Range;
using range_test::cards;
using range_test::invalid_argument_message;

namespace {

// Shared ending of the messages for text that cannot be read as an item. It has to match the
// parser's wording character for character, as do the two strings below.
const std::string kItemHelp =
    "a PLO item is 4 rank symbols ('2'-'9', 'T', 'J', 'Q', 'K', 'A' or '*') with an optional \"ds\" / \"ss\" / "
    "\"r\" suit suffix, an exact 4-card hand (e.g. \"AsAdKhKc\"), or a progression (e.g. \"JJ**+\", "
    "\"JT98-8765\")";
const std::string kWeightHelp =
    "':' here is a weight separator; boolean AND is not supported in v0.1 (write e.g. \"AA**:0.5\", weight in "
    "(0.0, 1.0])";
const std::string kProgressionHelp =
    "progressions are defined for pair patterns (\"JJ**\") and 4-card rundowns (\"JT98\") only";

Range plo(const std::string& text) { return Range::from_string(text, GameType::Plo); }

// Runs the parser for its error alone and returns the message, so a case compares two plain
// strings.
std::string plo_error(const std::string& text) {
  return invalid_argument_message([&] { plo(text); });
}

// Adds the prefix that quotes the offending item. Callers pass the text as the parser prints it:
// trimmed, and with unprintable bytes written as \x and two hex digits.
std::string item(const std::string& text, const std::string& body) {
  return "PLO range item \"" + text + "\": " + body;
}

struct CountCase {
  const char* text;
  std::size_t combos;
};

class PloCount : public testing::TestWithParam<CountCase> {};

// The strict comparison of neighbours proves that the combos are sorted and free of repeats at
// once. Unlike the Hold'em parser, this one sorts the whole range and not just the combos of one
// item.
TEST_P(PloCount, ComboCountSortedDistinctFourCards) {
  const Range range = plo(GetParam().text);
  EXPECT_EQ(range.game, GameType::Plo);
  EXPECT_EQ(range.combos.size(), GetParam().combos);
  for (std::size_t i = 1; i < range.combos.size(); ++i) ASSERT_LT(range.combos[i - 1].mask, range.combos[i].mask);
  EXPECT_TRUE(std::all_of(range.combos.begin(), range.combos.end(),
                          [](const kelbo::Combo& c) { return std::popcount(c.mask) == 4; }));
}

// "AA**" means at least two aces: 6 * 1128 hands with exactly two, 4 * 48 with three and 1 with
// four make 6961. Its ds, ss and r counts add up to 6169; the other 792 hold three cards of one
// suit and match none of the suffixes. "AAAAds" is valid but empty, since four aces have four
// suits. Items that overlap with equal weights are merged, so adding AAKK to AA** leaves the count
// at 6961.
INSTANTIATE_TEST_SUITE_P(
    Patterns, PloCount,
    testing::Values(CountCase{"AA**", 6961}, CountCase{"AA**ds", 864}, CountCase{"AA**ss", 4392},
                    CountCase{"AA**r", 913}, CountCase{"AAKK", 36}, CountCase{"AAKKds", 6}, CountCase{"AKQJ", 256},
                    CountCase{"AKQJr", 24}, CountCase{"A***", 76145}, CountCase{"****", 270725},
                    CountCase{"AAAA", 1}, CountCase{"AAAAds", 0}, CountCase{"AsAdKhKc", 1},
                    CountCase{"aa**DS", 864}, CountCase{"AA**:0.5, AAKK:0.5", 6961},
                    CountCase{"AAKK, AAKKds, AAKK", 36}, CountCase{"AA**\t:\t0.5", 6961}));

// Overlapping hands are counted once. "JJ**+" covers four pair patterns, 4 * 6961 = 27844, but the
// 36 hands of each of the 6 two-pair combinations, such as JJQQ, match two of them: 27844 - 216 =
// 27628. Rundowns do not overlap, so "JT98-" is simply 7 * 256 = 1792.
INSTANTIATE_TEST_SUITE_P(
    Progressions, PloCount,
    testing::Values(CountCase{"JJ**+", 27628}, CountCase{"KK**+", 13886}, CountCase{"JJ**ds+", 3420},
                    CountCase{"*J*J+", 27628}, CountCase{"JT98+", 1024}, CountCase{"99**-66**", 27628},
                    CountCase{"JT98-8765", 1024}, CountCase{"JT98-", 1792}));

struct SameCase {
  const char* text;
  const char* spelled_out;
};

class PloExpansion : public testing::TestWithParam<SameCase> {};

TEST_P(PloExpansion, MatchesPatternsSpelledOut) {
  EXPECT_EQ(range_test::mask_set(plo(GetParam().text)), range_test::mask_set(plo(GetParam().spelled_out)));
}

// Rank order and letter case do not matter in a pattern. An open progression runs to the end of
// the ranks: pairs stop at AA** or 22**, rundowns at AKQJ or 5432, so no rundown uses the ace as a
// low card. A suit suffix applies to each step of the progression.
INSTANTIATE_TEST_SUITE_P(
    Patterns, PloExpansion,
    testing::Values(SameCase{"aakk", "AAKK"}, SameCase{"*K*A", "AK**"}, SameCase{"asadkhkc", "AsAdKhKc"},
                    SameCase{"JJ**+", "JJ**, QQ**, KK**, AA**"},
                    SameCase{"JJ**-", "JJ**, TT**, 99**, 88**, 77**, 66**, 55**, 44**, 33**, 22**"},
                    SameCase{"22**+", "AA**-22**"},
                    SameCase{"JT98+", "JT98, QJT9, KQJT, AKQJ"},
                    SameCase{"JT98-", "JT98, T987, 9876, 8765, 7654, 6543, 5432"},
                    SameCase{"JJ**ds+", "JJ**ds, QQ**ds, KK**ds, AA**ds"},
                    SameCase{"99**-66**", "99**, 88**, 77**, 66**"}, SameCase{"JT98-8765", "JT98, T987, 9876, 8765"},
                    SameCase{"99**ss-77**ss", "99**ss, 88**ss, 77**ss"}));

TEST(PloNotation, ExactHandAndMergedWeights) {
  const Range exact = plo("asadkhkc");
  ASSERT_EQ(exact.combos.size(), 1u);
  EXPECT_EQ(exact.combos[0].mask, cards("AsAdKhKc"));

  // AAKK lies within AA** and both give 0.5, so the overlap merges without an error. KKQQ carries
  // no weight and gets 1.0.
  const Range merged = plo("AAKK:0.5, AA**:0.5, KKQQ");
  for (const kelbo::Combo& c : merged.combos) {
    // The mask holds the eight kings and queens. A hand from the AA** items has at least two aces
    // and so at most two cards in it; a count of 4 therefore singles out the KKQQ hands.
    const bool two_kings_two_queens = std::popcount(c.mask & cards("KcKdKhKsQcQdQhQs")) == 4;
    EXPECT_EQ(c.weight, two_kings_two_queens ? 1.0 : 0.5) << kelbo::internal::describe_mask(c.mask);
  }
}

// Both members are std::string and not char pointers, because some texts hold a zero byte and many
// messages are built by concatenation.
struct MessageCase {
  std::string text;
  std::string message;
};

class PloMessage : public testing::TestWithParam<MessageCase> {};

TEST_P(PloMessage, ExactText) { EXPECT_EQ(plo_error(GetParam().text), GetParam().message); }

// Follows the item's position, which counts from 1. Since this is a char array, one side of each
// concatenation below has to be made a std::string first.
const char kEmptyItem[] = " is empty; items are separated by ',' and every item must hold a hand, pattern or progression";

// The checks run in passes over the whole text. Empty items are looked for first, so "ZZZZ:2, "
// reports item 2 although item 1 has a bad weight. Empty items are errors here, a trailing comma
// included, while the Hold'em parser skips them. The quoted item has its outer blanks trimmed but
// keeps those inside, as in "AA**: 0".
INSTANTIATE_TEST_SUITE_P(
    Items, PloMessage,
    testing::Values(
        MessageCase{"", std::string("PLO range: item 1") + kEmptyItem},
        MessageCase{"AA**,", std::string("PLO range: item 2") + kEmptyItem},
        MessageCase{",AA**", std::string("PLO range: item 1") + kEmptyItem},
        MessageCase{"AA**, ,ZZZZ", std::string("PLO range: item 2") + kEmptyItem},
        MessageCase{"ZZZZ:2, ", std::string("PLO range: item 2") + kEmptyItem},
        MessageCase{":0.5", item(":0.5", "the notation is empty; " + kItemHelp)},
        MessageCase{"AA **", item("AA **", "whitespace is allowed around ',' and ':' only")},
        MessageCase{"AA\t**:0.5", item("AA\\x09**:0.5", "whitespace is allowed around ',' and ':' only")},
        MessageCase{"20%", item("20%",
                                "'%' percentile ranges are not supported in v0.1 (there is no ranking table); spell "
                                "the hands out as patterns instead")},
        MessageCase{"AA**x", item("AA**x", "'x' is not part of the v0.1 notation; write '*' for an unknown card, or "
                                           "a \"ds\" / \"ss\" / \"r\" suffix to constrain suits")},
        MessageCase{"AAXX", item("AAXX", "'x' is not part of the v0.1 notation; write '*' for an unknown card, or a "
                                         "\"ds\" / \"ss\" / \"r\" suffix to constrain suits")},
        MessageCase{"AA**!", item("AA**!", "'!' is reserved for future syntax and is not part of v0.1; " + kItemHelp)},
        MessageCase{"(AA**)", item("(AA**)", "'(' is reserved for future syntax and is not part of v0.1; " + kItemHelp)},
        MessageCase{"A$x%", item("A$x%", "'$' is reserved for future syntax and is not part of v0.1; " + kItemHelp)},
        MessageCase{"AA**:", item("AA**:", "the weight after ':' is empty; " + kWeightHelp)},
        MessageCase{"AA**:abc", item("AA**:abc", "\"abc\" is not a number; " + kWeightHelp)},
        MessageCase{"AA**:KK**", item("AA**:KK**", "\"KK**\" is not a number; " + kWeightHelp)},
        MessageCase{"AA**:0.5:0.5", item("AA**:0.5:0.5", "weight \"0.5:0.5\" has trailing characters; " + kWeightHelp)},
        MessageCase{"AA**:1e999", item("AA**:1e999", "weight \"1e999\" is out of the representable range; " + kWeightHelp)},
        MessageCase{"AA**:2", item("AA**:2", "weight \"2\" is not in (0.0, 1.0]; " + kWeightHelp)},
        MessageCase{"AA**: 0 ", item("AA**: 0", "weight \"0\" is not in (0.0, 1.0]; " + kWeightHelp)},
        // Every weight is read before any item is expanded.
        MessageCase{"ZZZZ, AA**:2", item("AA**:2", "weight \"2\" is not in (0.0, 1.0]; " + kWeightHelp)}));

// Repeated cards are named in normal case, so "kckhKCqd" reports Kc. A conflict names the shared
// combo with its cards in ascending id order, and weights are printed with enough digits to tell
// doubles apart, which turns 0.3 into 0.29999999999999999. The text with a zero byte needs its
// length of 4, or the string would end before that byte. Literals are split after an escape where
// the next letter is a hex digit. In the last case the bad character is reported, not the conflict
// in weights.
INSTANTIATE_TEST_SUITE_P(
    Patterns, PloMessage,
    testing::Values(
        MessageCase{"AsAsKhKc", item("AsAsKhKc", "duplicate card \"As\"; an exact PLO hand is 4 distinct cards")},
        MessageCase{"kckhKCqd", item("kckhKCqd", "duplicate card \"Kc\"; an exact PLO hand is 4 distinct cards")},
        MessageCase{"AA", item("AA", "\"AA\" has 2 rank symbol(s); a rank pattern is exactly 4 symbols; pad the unknown "
                                     "cards with '*' (e.g. \"AA\" -> \"AA**\")")},
        MessageCase{"AAKKQ", item("AAKKQ", "\"AAKKQ\" has 5 rank symbols; a PLO pattern has exactly 4 rank symbols, one "
                                           "per card (e.g. \"AA**\", \"AKQJ\"); drop the extra symbols")},
        MessageCase{"AAKKQds", item("AAKKQds", "unexpected suit letter 'd'; suits cannot be written inside a rank "
                                               "pattern; use a \"ds\" / \"ss\" / \"r\" suffix for the suit shape, or "
                                               "an exact 4-card hand (e.g. \"AsAdKhKc\") to name specific suits")},
        MessageCase{"AsKs", item("AsKs", "unexpected suit letter 's'; suits cannot be written inside a rank pattern; "
                                         "use a \"ds\" / \"ss\" / \"r\" suffix for the suit shape, or an exact 4-card "
                                         "hand (e.g. \"AsAdKhKc\") to name specific suits")},
        MessageCase{"ds", item("ds", "\"ds\" is a suit suffix, not a hand; it must follow 4 rank symbols (e.g. "
                                     "\"AKQJds\")")},
        MessageCase{"DS", item("DS", "\"DS\" is a suit suffix, not a hand; it must follow 4 rank symbols (e.g. "
                                     "\"AKQJDS\")")},
        MessageCase{"R", item("R", "\"R\" is a suit suffix, not a hand; it must follow 4 rank symbols (e.g. \"AKQJR\")")},
        MessageCase{"AA#*", item("AA#*", "unexpected character '#'; " + kItemHelp)},
        MessageCase{"AAr", item("AAr", "unexpected character 'r'; " + kItemHelp)},
        MessageCase{"AA\x01*", item("AA\\x01*", "unexpected character '\\x01'; " + kItemHelp)},
        MessageCase{"A\xC3\xA9" "A", item("A\\xC3\\xA9A", "unexpected character '\\xC3'; " + kItemHelp)},
        MessageCase{std::string("AA*\0", 4), item("AA*\\x00", "unexpected character '\\x00'; " + kItemHelp)},
        MessageCase{"AA**:0.5, AAKK:0.3",
                    "PLO range: conflicting weights for combo KcAcKdAd: item \"AA**:0.5\" gives weight 0.5 but item "
                    "\"AAKK:0.3\" gives weight 0.29999999999999999 (equal weights merge silently; conflicting ones "
                    "are an error)"},
        MessageCase{"AsAdKhKc:0.25, AAKK:0.75",
                    "PLO range: conflicting weights for combo KcAdKhAs: item \"AsAdKhKc:0.25\" gives weight 0.25 but "
                    "item \"AAKK:0.75\" gives weight 0.75 (equal weights merge silently; conflicting ones are an "
                    "error)"},
        MessageCase{"KK**, AAKK:1e-3",
                    "PLO range: conflicting weights for combo KcAcKdAd: item \"KK**\" gives weight 1 but item "
                    "\"AAKK:1e-3\" gives weight 0.001 (equal weights merge silently; conflicting ones are an error)"},
        MessageCase{"\xFF" "AA**:0.5, AAKK:0.3", item("\\xFF" "AA**:0.5", "unexpected character '\\xFF'; " + kItemHelp)}));

// A progression that yields a single pattern is refused, so the marker cannot be left on a hand
// where it does nothing, such as AA**+ or 99**-99**. Spans must run downward; "66**-99**" is an
// error although the Hold'em parser takes either direction. Both endpoints need the same form and
// the same suffix. AKQ2 has neither form, being no pair pattern and having a gap.
INSTANTIATE_TEST_SUITE_P(
    Progressions, PloMessage,
    testing::Values(
        MessageCase{"AA**+", item("AA**+", "the progression expands to the single pattern \"AA**\"; write the pattern on "
                                           "its own instead of using '+' / '-'")},
        MessageCase{"22**-", item("22**-", "the progression expands to the single pattern \"22**\"; write the pattern on "
                                           "its own instead of using '+' / '-'")},
        MessageCase{"5432-", item("5432-", "the progression expands to the single pattern \"5432\"; write the pattern on "
                                           "its own instead of using '+' / '-'")},
        MessageCase{"AKQJ+", item("AKQJ+", "the progression expands to the single pattern \"AKQJ\"; write the pattern on "
                                           "its own instead of using '+' / '-'")},
        MessageCase{"+", item("+", "a progression needs a pattern before '+'; " + kProgressionHelp)},
        MessageCase{"-", item("-", "a progression needs a pattern before '-'; " + kProgressionHelp)},
        MessageCase{"AKQ2+", item("AKQ2+", "\"AKQ2\" cannot carry a progression marker; " + kProgressionHelp)},
        MessageCase{"A***+", item("A***+", "\"A***\" cannot carry a progression marker; " + kProgressionHelp)},
        MessageCase{"AA+", item("AA+", "\"AA\" has 2 rank symbol(s); a rank pattern is exactly 4 symbols; pad the "
                                       "unknown cards with '*' (e.g. \"AA\" -> \"AA**\")")},
        MessageCase{"66**-99**", item("66**-99**", "a '-' span is written from the higher endpoint down (e.g. "
                                                   "\"99**-66**\", \"JT98-8765\")")},
        MessageCase{"AA**-KQJT", item("AA**-KQJT", "span endpoints must have the same form, but \"AA**\" is a pair "
                                                   "pattern (\"RR**\") while \"KQJT\" is a rundown (\"JT98\")")},
        MessageCase{"KQJT-AA**", item("KQJT-AA**", "span endpoints must have the same form, but \"KQJT\" is a rundown "
                                                   "(\"JT98\") while \"AA**\" is a pair pattern (\"RR**\")")},
        MessageCase{"AA**ds-KK**", item("AA**ds-KK**", "span endpoints must carry the same suit suffix (\"ds\" / \"ss\" "
                                                       "/ \"r\" or none on both sides)")},
        MessageCase{"99**-66**-33**", item("99**-66**-33**", "a '-' span has exactly two endpoints; " + kProgressionHelp)},
        MessageCase{"99**+-66**", item("99**+-66**", "a '-' span cannot also carry '+'; " + kProgressionHelp)},
        MessageCase{"AKQ2-KQJ2", item("AKQ2-KQJ2", "\"AKQ2-KQJ2\" is not a progression; " + kProgressionHelp)},
        MessageCase{"99**-99**", item("99**-99**", "the progression expands to the single pattern \"99**\"; write the "
                                                   "pattern on its own instead of using '+' / '-'")},
        MessageCase{"-66**", item("-66**", "a '-' span needs a pattern on both sides (e.g. \"99**-66**\"); " +
                                               kProgressionHelp)},
        MessageCase{"99**-66**+", item("99**-66**+", "unexpected character '-'; " + kItemHelp)},
        MessageCase{"9s**-66**", item("9s**-66**", "unexpected suit letter 's'; suits cannot be written inside a rank "
                                                   "pattern; use a \"ds\" / \"ss\" / \"r\" suffix for the suit shape, or "
                                                   "an exact 4-card hand (e.g. \"AsAdKhKc\") to name specific suits")},
        MessageCase{"99**-6", item("99**-6", "\"6\" has 1 rank symbol(s); a rank pattern is exactly 4 symbols; pad the "
                                             "unknown cards with '*' (e.g. \"AA\" -> \"AA**\")")}));

// The matcher written the slow and obvious way (count, sort the suit counts, compare), as a reference.
bool reference_match(const kelbo::internal::PloPattern& p, kelbo::CardMask mask) {
  // Indexed by rank, 2 to 14 with the ace high, so the first two slots stay unused.
  int rank_count[15] = {};
  int suit_count[4] = {};
  // A card id is suit * 13 + rank - 2. Id 51, for example, gives rank 51 % 13 + 2 = 14 and suit 51
  // / 13 = 3, the ace of spades.
  for (int id = 0; id < 52; ++id) {
    if ((mask >> id) & 1u) {
      ++rank_count[id % 13 + 2];
      ++suit_count[id / 13];
    }
  }
  // Rank 0 is the '*' symbol and asks for nothing, so {14, 14, 0, 0} needs just two aces.
  int need[15] = {};
  for (const auto r : p.ranks) {
    if (r != 0) ++need[r];
  }
  // The hand may hold more of a rank than the pattern asks for; testing for equality would wrongly
  // drop three aces from AA**.
  for (int r = 2; r <= 14; ++r) {
    if (rank_count[r] < need[r]) return false;
  }
  // Sorting downward removes the identity of the suits: counts of 0, 2, 0, 2 and 2, 0, 2, 0 both
  // become 2, 2, 0, 0.
  std::sort(suit_count, suit_count + 4, std::greater<>());
  const std::vector<int> shape(suit_count, suit_count + 4);
  // Shape 1 is two cards in each of two suits, 2 is one suited pair with two other suits, and 3 is
  // four different suits. Hands with three or four cards of a suit match none of these and pass
  // with shape 0 alone, which sets no condition.
  switch (p.suit_shape) {
    case 1: return shape == std::vector<int>{2, 2, 0, 0};
    case 2: return shape == std::vector<int>{2, 1, 1, 0};
    case 3: return shape == std::vector<int>{1, 1, 1, 1};
    default: return true;
  }
}

// Six rank sets with four shapes, each against all 270725 hands, make about 6.5 million
// comparisons. The rank sets range from no condition at all through one, two and three equal ranks
// to fully specified hands.
TEST(ExhaustivePloMatcher, AgreesWithReferenceOnEveryHand) {
  const std::vector<std::array<std::uint8_t, 4>> rank_sets = {
      {14, 14, 0, 0}, {14, 13, 12, 11}, {9, 9, 9, 0}, {0, 0, 0, 0}, {14, 14, 13, 13}, {2, 0, 0, 0}};
  const Range all = Range::all(GameType::Plo);
  for (const auto& ranks : rank_sets) {
    // The shape is a std::uint8_t, which a stream would print as a character; the failure message
    // converts it to int to show the number.
    for (std::uint8_t shape = 0; shape < 4; ++shape) {
      kelbo::internal::PloPattern p;
      p.ranks = ranks;
      p.suit_shape = shape;
      for (const kelbo::Combo& c : all.combos) {
        const bool expected = reference_match(p, c.mask);
        // Stops at the first mismatch, as a broken matcher could otherwise print a message for
        // millions of hands.
        ASSERT_EQ(kelbo::internal::plo_pattern_matches(p, c.mask), expected)
            << kelbo::internal::describe_mask(c.mask) << " shape " << int{shape};
      }
    }
  }
}

// The first hand has one card in each suit. The five-card mask also covers all four suits, but its
// counts are 2, 1, 1, 1, so looking at which suits are present would not be enough.
TEST(PloMatcher, SuffixNeedsExactlyFourCards) {
  kelbo::internal::PloPattern rainbow;
  rainbow.suit_shape = 3;
  EXPECT_TRUE(kelbo::internal::plo_pattern_matches(rainbow, cards("2c3d4h5s")));
  EXPECT_FALSE(kelbo::internal::plo_pattern_matches(rainbow, cards("2c2d")));  // a 2-card mask has no 1-1-1-1 shape
  EXPECT_FALSE(kelbo::internal::plo_pattern_matches(rainbow, cards("2c3d4h5s6s")));
}

}  // namespace
