/*
 * Pins down how cards are numbered, built, parsed and printed. An id is 13 * suit + (rank - 2),
 * with ranks 2 to 14 and suits 0 to 3 for c, d, h, s, while 255 marks an invalid card. Parsing is
 * tested in its throwing and its optional form, and the constructors against their range limits. A
 * loop over the 52 ids ties text, rank and suit back to the id.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "kelbo/kelbo.hpp"
#include "test_util.hpp"

using kelbo::Card;

namespace {

struct ParseCase {
  const char* text;
  int id;               // -1 when parsing must fail
  const char* message;  // failure message
};

class CardParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(CardParse, FromStringAndTryParseAgree) {
  const ParseCase& c = GetParam();
  const auto parsed = kelbo::try_parse_card(c.text);
  if (c.id >= 0) {
    EXPECT_EQ(Card::from_string(c.text).id, c.id);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->id, c.id);
  } else {
    EXPECT_EQ(invalid_argument_message([&] { Card::from_string(c.text); }), c.message);
    EXPECT_FALSE(parsed.has_value());
  }
}

// Either letter case is accepted, so tD is 13 + 8 = 21. Length is checked before the characters
// and rank before suit, which is why 10s fails on length and xx on rank. Cases are named by index
// because texts with spaces or no characters cannot serve as test names.
INSTANTIATE_TEST_SUITE_P(
    Texts, CardParse,
    ::testing::Values(ParseCase{"As", 51, ""}, ParseCase{"as", 51, ""}, ParseCase{"AS", 51, ""},
                      ParseCase{"aS", 51, ""}, ParseCase{"Ts", 47, ""}, ParseCase{"2c", 0, ""},
                      ParseCase{"Ah", 38, ""}, ParseCase{"tD", 21, ""},
                      ParseCase{"10s", -1, "Card string must be 2 characters"},
                      ParseCase{"", -1, "Card string must be 2 characters"},
                      ParseCase{"Asd", -1, "Card string must be 2 characters"},
                      ParseCase{"1s", -1, "Invalid rank char"}, ParseCase{"Ax", -1, "Invalid suit char"},
                      ParseCase{"xx", -1, "Invalid rank char"}, ParseCase{" A", -1, "Invalid rank char"},
                      ParseCase{"A ", -1, "Invalid suit char"}),
    [](const auto& tp) { return "case" + std::to_string(tp.index); });

TEST(Card, RankSuitConstructorChecksRanges) {
  EXPECT_EQ(Card(14, 3).id, 51);
  EXPECT_EQ(Card(2, 0).id, 0);
  // The four pairs each leave one limit: rank too low, rank too high, suit too high, suit too low.
  for (const auto& [rank_value, suit_value] : {std::pair{1, 0}, {15, 0}, {14, 4}, {2, -1}}) {
    const int rank = rank_value;  // lambdas capture variables, not structured bindings (clang before 16)
    const int suit = suit_value;
    EXPECT_EQ(invalid_argument_message([&] { Card(rank, suit); }), "Invalid rank or suit") << rank << "," << suit;
  }
  EXPECT_EQ(Card(kelbo::Rank::Ten, kelbo::Suit::Hearts).id, 34);
  EXPECT_EQ(invalid_argument_message([] { Card(static_cast<kelbo::Rank>(1), kelbo::Suit::Clubs); }),
            "Invalid Rank or Suit enum value");
  EXPECT_EQ(invalid_argument_message([] { Card(kelbo::Rank::Ace, static_cast<kelbo::Suit>(4)); }),
            "Invalid Rank or Suit enum value");
}

TEST(Card, IdConstructorAndFromId) {
  EXPECT_EQ(invalid_argument_message([] { Card(std::uint8_t{52}); }), "Card id must be 0..51 or INVALID_ID(255)");
  EXPECT_EQ(invalid_argument_message([] { Card(std::uint8_t{254}); }), "Card id must be 0..51 or INVALID_ID(255)");
  const Card invalid(std::uint8_t{255});
  EXPECT_EQ(invalid.to_string(), "Invalid");
  EXPECT_EQ(invalid.repr(), "<Card Invalid>");
  // from_id turns 52 and 200 into the invalid id, where the constructor throws for 52 and 254.
  EXPECT_EQ(Card::from_id(52).id, Card::INVALID_ID);
  EXPECT_EQ(Card::from_id(200).id, Card::INVALID_ID);
  EXPECT_EQ(Card::from_id(51).repr(), "<Card As>");
}

TEST(Card, EveryIdRoundTripsThroughText) {
  for (int id = 0; id < 52; ++id) {
    const Card c(static_cast<std::uint8_t>(id));
    EXPECT_EQ(Card::from_string(c.to_string()).id, id);
    // For id 34 this gives rank 34 % 13 + 2 = 10 and suit 34 / 13 = 2, the ten of hearts.
    EXPECT_EQ(c.rank(), id % 13 + 2);
    EXPECT_EQ(c.suit(), id / 13);
    EXPECT_EQ(c.to_string()[0], kelbo::rank_to_char(c.rank()));
    EXPECT_EQ(c.to_string()[1], kelbo::suit_to_char(c.suit()));
  }
}

TEST(Card, SymbolConversionsRejectOutsiders) {
  EXPECT_EQ(kelbo::rank_to_char(1), '?');
  EXPECT_EQ(kelbo::rank_to_char(15), '?');
  EXPECT_EQ(kelbo::rank_to_char(10), 'T');
  EXPECT_EQ(kelbo::suit_to_char(4), '?');
  EXPECT_EQ(kelbo::suit_to_char(-1), '?');
  // Ten is written T, so neither digit of 10 is a rank.
  EXPECT_FALSE(kelbo::try_rank_from_char('1').has_value());
  EXPECT_FALSE(kelbo::try_rank_from_char('0').has_value());
  // Comparing an optional with a plain value also fails when the optional is empty, so no
  // has_value check is needed.
  EXPECT_EQ(kelbo::try_rank_from_char('q'), 12);
  EXPECT_FALSE(kelbo::try_suit_from_char('x').has_value());
  EXPECT_EQ(kelbo::try_suit_from_char('H'), 2);
}

}  // namespace
