/*
 * Checks the C functions that convert cards between ids, ranks, suits, text and 64-bit masks. Each
 * function returns 0 or -1 and hands its result back through a pointer; after a failure the tests
 * also compare the text from last_error, which shows which check fired. Calls with several bad
 * arguments fix the order of those checks, and variables are often preset to a marker so that a
 * write, or its absence, can be seen.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "waist_test_util.hpp"

namespace {

TEST(WaistCards, FromRankSuitAndString) {
  uint8_t id = 0;
  // Rank 14 is the ace and suit 3 spades: 3 * 13 + (14 - 2) = 51, the highest id.
  EXPECT_EQ(kelbo_card_from_rank_suit(14, 3, &id), 0);
  EXPECT_EQ(id, 51);
  id = 7;
  EXPECT_EQ(kelbo_card_from_rank_suit(15, 0, &id), -1);
  EXPECT_EQ(last_error(), "Invalid rank or suit");
  EXPECT_EQ(id, 7);  // a failing call writes nothing
  EXPECT_EQ(kelbo_card_from_rank_suit(14, 3, nullptr), -1);
  EXPECT_EQ(last_error(), "kelbo_card_from_rank_suit: out_id must not be NULL");

  // Lower case is accepted for both symbols, and the result is the same card as rank 14, suit 3.
  EXPECT_EQ(kelbo_card_from_string("as", &id), 0);
  EXPECT_EQ(id, 51);
  // A ten is written with the single letter T, so "10s" fails on its length.
  EXPECT_EQ(kelbo_card_from_string("10s", &id), -1);
  EXPECT_EQ(last_error(), "Card string must be 2 characters");
  EXPECT_EQ(kelbo_card_from_string(nullptr, nullptr), -1);
  EXPECT_EQ(last_error(), "kelbo_card_from_string: text must not be NULL");
  EXPECT_EQ(kelbo_card_from_string("As", nullptr), -1);
  EXPECT_EQ(last_error(), "kelbo_card_from_string: out_id must not be NULL");
}

TEST(WaistCards, IdRankSuit) {
  uint8_t id = 0;
  // An id outside the deck is no error here: the call succeeds and stores 255, the invalid card.
  // The rank and suit functions below refuse such ids instead.
  EXPECT_EQ(kelbo_card_from_id(60, &id), 0);
  EXPECT_EQ(id, 255);
  EXPECT_EQ(kelbo_card_from_id(60, nullptr), -1);
  EXPECT_EQ(last_error(), "kelbo_card_from_id: out_id must not be NULL");

  int rank = 0, suit = 0;
  EXPECT_EQ(kelbo_card_rank(52, &rank), -1);
  EXPECT_EQ(last_error(), "kelbo_card_rank: id must be in [0, 51]");
  EXPECT_EQ(kelbo_card_rank(52, nullptr), -1);
  EXPECT_EQ(last_error(), "kelbo_card_rank: out_rank must not be NULL");  // NULL is checked first
  // 51 splits back into 51 % 13 + 2 = 14 and 51 / 13 = 3.
  EXPECT_EQ(kelbo_card_rank(51, &rank), 0);
  EXPECT_EQ(rank, 14);
  EXPECT_EQ(kelbo_card_suit(51, &suit), 0);
  EXPECT_EQ(suit, 3);
  EXPECT_EQ(kelbo_card_suit(255, &suit), -1);
  EXPECT_EQ(last_error(), "kelbo_card_suit: id must be in [0, 51]");
}

TEST(WaistCards, TextOfInvalidCard) {
  char buffer[64];
  int length = 0;
  // The text functions succeed for ids outside the deck and give a placeholder, so a card can be
  // printed without checking it first.
  EXPECT_EQ(kelbo_card_to_string(255, buffer, 64, &length), 0);
  EXPECT_STREQ(buffer, "Invalid");
  EXPECT_EQ(length, 7);
  EXPECT_EQ(kelbo_card_repr(200, buffer, 64, &length), 0);
  EXPECT_STREQ(buffer, "<Card Invalid>");
  EXPECT_EQ(kelbo_card_repr(0, buffer, 64, &length), 0);
  EXPECT_STREQ(buffer, "<Card 2c>");
}

TEST(WaistCards, SymbolLookups) {
  int value = -1, found = -1;
  // An unknown symbol is an answer, not a failure: the call returns 0 with found at 0. Both
  // variables start at -1, so the zeros prove that they were written.
  EXPECT_EQ(kelbo_try_suit_from_char('x', &value, &found), 0);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(found, 0);
  EXPECT_EQ(kelbo_try_suit_from_char('S', &value, &found), 0);
  EXPECT_EQ(value, 3);
  EXPECT_EQ(found, 1);
  EXPECT_EQ(kelbo_try_suit_from_char('S', nullptr, &found), -1);
  EXPECT_EQ(last_error(), "kelbo_try_suit_from_char: out_suit must not be NULL");
  EXPECT_EQ(kelbo_try_suit_from_char('S', &value, nullptr), -1);
  EXPECT_EQ(last_error(), "kelbo_try_suit_from_char: out_found must not be NULL");

  EXPECT_EQ(kelbo_try_rank_from_char('k', &value, &found), 0);
  EXPECT_EQ(value, 13);
  EXPECT_EQ(found, 1);
  EXPECT_EQ(kelbo_try_rank_from_char('1', &value, &found), 0);
  EXPECT_EQ(found, 0);
  // Both pointers are null and the symbol is unknown; the rank pointer is reported.
  EXPECT_EQ(kelbo_try_rank_from_char('1', nullptr, nullptr), -1);
  EXPECT_EQ(last_error(), "kelbo_try_rank_from_char: out_rank must not be NULL");

  char c = 0;
  EXPECT_EQ(kelbo_rank_to_char(1, &c), -1);
  EXPECT_EQ(last_error(), "kelbo_rank_to_char: rank must be in [2, 14]");
  EXPECT_EQ(kelbo_rank_to_char(10, &c), 0);
  EXPECT_EQ(c, 'T');
  EXPECT_EQ(kelbo_rank_to_char(10, nullptr), -1);
  EXPECT_EQ(last_error(), "kelbo_rank_to_char: out_char must not be NULL");

  int count = 0;
  // Only 0 (two cards) and 1 (four cards) are accepted as games in these cases; 2 is refused.
  EXPECT_EQ(kelbo_cards_per_hand(2, &count), -1);
  EXPECT_EQ(last_error(), "kelbo_cards_per_hand: unknown game");
  EXPECT_EQ(kelbo_cards_per_hand(0, &count), 0);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(kelbo_cards_per_hand(1, &count), 0);
  EXPECT_EQ(count, 4);
  EXPECT_EQ(kelbo_cards_per_hand(1, nullptr), -1);
  EXPECT_EQ(last_error(), "kelbo_cards_per_hand: out_count must not be NULL");
}

TEST(WaistCards, Masks) {
  uint64_t mask = 99;
  EXPECT_EQ(kelbo_card_to_mask(51, &mask), 0);
  EXPECT_EQ(mask, uint64_t{1} << 51);
  EXPECT_EQ(kelbo_card_to_mask(52, &mask), -1);
  EXPECT_EQ(last_error(), "card_to_mask: invalid Card id");
  EXPECT_EQ(kelbo_card_to_mask(0, nullptr), -1);
  EXPECT_EQ(last_error(), "kelbo_card_to_mask: out_mask must not be NULL");

  // Null ids are fine with a count of 0. The mask held bit 51 from the call above, so 0 shows that
  // it was overwritten.
  EXPECT_EQ(kelbo_cards_to_mask(nullptr, 0, &mask), 0);
  EXPECT_EQ(mask, 0u);
  EXPECT_EQ(kelbo_cards_to_mask(nullptr, 1, &mask), -1);
  EXPECT_EQ(last_error(), "kelbo_cards_to_mask: ids must not be NULL when count > 0");
  // Id 0 appears twice but sets one bit, so three ids give a mask of two cards and no error.
  const uint8_t ids[] = {0, 0, 51};
  EXPECT_EQ(kelbo_cards_to_mask(ids, -1, &mask), -1);
  EXPECT_EQ(last_error(), "kelbo_cards_to_mask: count must not be negative");
  EXPECT_EQ(kelbo_cards_to_mask(ids, 3, nullptr), -1);
  EXPECT_EQ(last_error(), "kelbo_cards_to_mask: out_mask must not be NULL");
  EXPECT_EQ(kelbo_cards_to_mask(ids, 3, &mask), 0);
  EXPECT_EQ(mask, (uint64_t{1} << 51) | 1);
  // One bad id fails the whole call, even after a good one.
  const uint8_t bad[] = {3, 52};
  EXPECT_EQ(kelbo_cards_to_mask(bad, 2, &mask), -1);
  EXPECT_EQ(last_error(), "cards_to_mask: invalid Card id");
}

TEST(WaistCards, MaskToIdsTruncates) {
  // Six bits are set, but bit 60 is no card, so the total is five: ids 0, 1, 3, 20 and 51.
  const uint64_t five = 0b1011 | (uint64_t{1} << 20) | (uint64_t{1} << 51) | (uint64_t{1} << 60);
  uint8_t ids[8];
  // 0xEE is no card id, so a byte that still holds it was not written.
  std::memset(ids, 0xEE, sizeof ids);
  int total = 0;
  // The capacity limits what is stored, not what is counted: two ids are written, the total stays
  // 5 and the third byte is untouched.
  EXPECT_EQ(kelbo_mask_to_ids(five, ids, 2, &total), 0);
  EXPECT_EQ(total, 5);
  EXPECT_EQ(ids[0], 0);
  EXPECT_EQ(ids[1], 1);
  EXPECT_EQ(ids[2], 0xEE);
  total = 0;
  // Without a buffer only the total is given, whatever the capacity says.
  EXPECT_EQ(kelbo_mask_to_ids(five, nullptr, 8, &total), 0);
  EXPECT_EQ(total, 5);
  EXPECT_EQ(kelbo_mask_to_ids(five, ids, 8, &total), 0);
  // Ids come out lowest first, so the fifth one is 51.
  EXPECT_EQ(ids[4], 51);
  EXPECT_EQ(kelbo_mask_to_ids(five, ids, 8, nullptr), -1);
  EXPECT_EQ(last_error(), "kelbo_mask_to_ids: out_total must not be NULL");
}

}  // namespace
