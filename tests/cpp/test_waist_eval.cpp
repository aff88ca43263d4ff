/*
 * Tests the hand evaluation functions of the C interface: evaluating five to seven cards, choosing
 * winners and turning a result into text. Results come back in a record with a category, a kicker
 * count and five kicker slots, where ranks run up to 14 for an ace. Argument errors give -1 and
 * rule violations found by the core mostly give -4, both with text in last_error(). Records and
 * counters are preset to odd values so that a failing call can be shown to write nothing.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "eval_reference.hpp"
#include "waist_test_util.hpp"

namespace {

using eval_reference::cards;

// A record whose every field is a sentinel, to see that failures write nothing.
kelbo_hand_value_t sentinel_value() { return kelbo_hand_value_t{-7, -7, {-7, -7, -7, -7, -7}}; }

// Compares the raw bytes, so a change to any field shows up, including kicker slots beyond the
// count.
bool is_sentinel(const kelbo_hand_value_t& v) {
  const kelbo_hand_value_t s = sentinel_value();
  return std::memcmp(&v, &s, sizeof v) == 0;
}

TEST(WaistEval, EvaluateCards) {
  const uint8_t ids[] = {51, 50, 49, 48, 47};  // As Ks Qs Js Ts
  kelbo_hand_value_t v = sentinel_value();
  // A straight flush is ranked by its top card alone, so one kicker is enough. The unused slots
  // must be set to 0 rather than keep the preset -7.
  ASSERT_EQ(kelbo_evaluate_cards(ids, 5, &v), 0);
  EXPECT_EQ(v.category, 9);
  EXPECT_EQ(v.kicker_count, 1);
  EXPECT_EQ(v.kickers[0], 14);
  EXPECT_EQ(v.kickers[1], 0);
  EXPECT_EQ(v.kickers[4], 0);

  v = sentinel_value();
  // Unlike the deck functions, this one refuses a NULL array even when the count is 0.
  EXPECT_EQ(kelbo_evaluate_cards(nullptr, 0, &v), -1);
  EXPECT_EQ(last_error(), "kelbo_evaluate_cards: ids must not be NULL");
  // With both pointers NULL, the output pointer is reported first.
  EXPECT_EQ(kelbo_evaluate_cards(nullptr, 0, nullptr), -1);
  EXPECT_EQ(last_error(), "kelbo_evaluate_cards: out_value must not be NULL");
  EXPECT_EQ(kelbo_evaluate_cards(ids, -1, &v), -1);
  EXPECT_EQ(last_error(), "kelbo_evaluate_cards: count must not be negative");
  // A count of 0 with a valid array passes the argument checks and is refused by the core, hence
  // -4 instead of -1.
  EXPECT_EQ(kelbo_evaluate_cards(ids, 0, &v), -4);
  EXPECT_EQ(last_error(), "evaluate_cards requires 5 to 7 cards");
  const uint8_t with_bad_id[] = {51, 50, 49, 60, 47};
  EXPECT_EQ(kelbo_evaluate_cards(with_bad_id, 5, &v), -1);
  EXPECT_EQ(last_error(), "cards_to_mask: invalid Card id");
  const uint8_t with_duplicate[] = {51, 50, 49, 51, 47};
  EXPECT_EQ(kelbo_evaluate_cards(with_duplicate, 5, &v), -1);
  EXPECT_EQ(last_error(), "evaluate_cards: duplicate cards in input");
  // Covers all the failures since the record was last preset: none of them may have touched it.
  EXPECT_TRUE(is_sentinel(v));
}

TEST(WaistEval, EvaluateMask) {
  kelbo_hand_value_t v = sentinel_value();
  EXPECT_EQ(kelbo_evaluate_mask(cards("Ac Ad Ah Kc Kd Kh Qs"), nullptr), -1);
  EXPECT_EQ(last_error(), "kelbo_evaluate_mask: out_value must not be NULL");
  // Bits 52 to 55 are no cards. Counting them would give 2 + 4 = 6 and pass the size check, so the
  // failure shows that they are ignored.
  EXPECT_EQ(kelbo_evaluate_mask(cards("Ac Ad") | uint64_t{0xF} << 52, &v), -4);
  EXPECT_EQ(last_error(), "evaluate_mask requires 5 to 7 cards");
  EXPECT_TRUE(is_sentinel(v));
  // Two sets of three among seven cards make a full house. The higher set leads and the other
  // serves as the pair, giving kickers 14 and 13; the queen plays no part.
  ASSERT_EQ(kelbo_evaluate_mask(cards("Ac Ad Ah Kc Kd Kh Qs"), &v), 0);
  EXPECT_EQ(v.category, 7);
  EXPECT_EQ(v.kicker_count, 2);
  EXPECT_EQ(v.kickers[0], 14);
  EXPECT_EQ(v.kickers[1], 13);
  EXPECT_EQ(v.kickers[2], 0);
}

TEST(WaistEval, EvaluateHand) {
  kelbo_hand_value_t v = sentinel_value();
  EXPECT_EQ(kelbo_evaluate_hand(0, 0, 0, nullptr), -1);
  EXPECT_EQ(last_error(), "kelbo_evaluate_hand: out_value must not be NULL");
  EXPECT_EQ(kelbo_evaluate_hand(0, 0, 2, &v), -1);  // the game is refused before the masks are looked at
  EXPECT_EQ(last_error(), "kelbo_evaluate_hand: unknown game");
  // The game code 1 selects PLO, which does not accept the two hole cards that are valid under
  // code 0.
  EXPECT_EQ(kelbo_evaluate_hand(cards("Qh Jh Th 9s 8s"), cards("Ah Kh"), 1, &v), -4);
  EXPECT_EQ(last_error(), "evaluate_hand: PLO requires exactly 4 hole cards");
  EXPECT_EQ(kelbo_evaluate_hand(cards("Qh Jh Th 9s 8s"), cards("Ah Qh"), 0, &v), -4);
  EXPECT_EQ(last_error(), "evaluate_hand: board and hole overlap");
  EXPECT_TRUE(is_sentinel(v));
  // PLO uses exactly two hole cards and three from the board. The hole has one heart, so the four
  // hearts to the king cannot become a flush, and the best hand is A K Q J 4. The same board under
  // the other game code allows the ace with four board cards and gives a straight flush.
  ASSERT_EQ(kelbo_evaluate_hand(cards("Kh Qh Jh Th 5h"), cards("Ah 2c 3d 4s"), 1, &v), 0);
  EXPECT_EQ(v.category, 1);
  EXPECT_EQ(v.kicker_count, 5);
  EXPECT_EQ(std::vector<int>(v.kickers, v.kickers + 5), (std::vector<int>{14, 13, 12, 11, 4}));
  ASSERT_EQ(kelbo_evaluate_hand(cards("Kh Qh Jh Th 5h"), cards("Ah 2c"), 0, &v), 0);
  EXPECT_EQ(v.category, 9);
}

TEST(WaistEval, JudgeChecksInOrder) {
  const uint64_t players[] = {cards("Ah Kd"), cards("Ac Kh"), cards("2h 3d")};
  const uint64_t board = cards("Qc Js 9c 7d 5h");
  int winners[3] = {-9, -9, -9};
  int count = -9;
  EXPECT_EQ(kelbo_judge(players, 3, board, 0, winners, 3, nullptr), -1);
  EXPECT_EQ(last_error(), "kelbo_judge: out_count must not be NULL");
  EXPECT_EQ(kelbo_judge(players, -1, board, 0, winners, 3, &count), -1);
  EXPECT_EQ(last_error(), "kelbo_judge: num_players must not be negative");
  EXPECT_EQ(kelbo_judge(nullptr, 3, board, 0, winners, 3, &count), -1);
  EXPECT_EQ(last_error(), "kelbo_judge: player_hole_masks must not be NULL when num_players > 0");
  EXPECT_EQ(kelbo_judge(players, 3, board, 0, nullptr, 3, &count), -1);
  EXPECT_EQ(last_error(), "kelbo_judge: out_winners must not be NULL");
  EXPECT_EQ(kelbo_judge(players, 3, board, 0, winners, 2, &count), -1);
  EXPECT_EQ(last_error(), "kelbo_judge: winners_capacity must be >= num_players");
  EXPECT_EQ(kelbo_judge(players, 3, board, 5, winners, 3, &count), -1);
  EXPECT_EQ(last_error(), "kelbo_judge: unknown game");
  // None of the refused calls may have written a count or a winner.
  EXPECT_EQ(count, -9);
  EXPECT_EQ(winners[0], -9);

  // No players and no arrays pass the own checks and fail in the core.
  EXPECT_EQ(kelbo_judge(nullptr, 0, board, 0, nullptr, 0, &count), -4);
  EXPECT_EQ(last_error(), "judge (Hold'em) requires at least one player");
  // With no players and only two board cards, PLO reports the board first.
  EXPECT_EQ(kelbo_judge(nullptr, 0, cards("Qc Js"), 1, nullptr, 0, &count), -4);
  EXPECT_EQ(last_error(), "judge (PLO) requires 3 to 5 board cards");
  EXPECT_EQ(count, -9);

  // The first two players both hold A K Q J 9 high and tie, while the third has only Q J 9 7 5.
  // Winners are returned as player indices in ascending order.
  ASSERT_EQ(kelbo_judge(players, 3, board, 0, winners, 3, &count), 0);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(winners[0], 0);
  EXPECT_EQ(winners[1], 1);
  EXPECT_EQ(winners[2], -9);  // only the winners are written
}

TEST(WaistEval, JudgeTooManyHoldemPlayers) {
  std::vector<uint64_t> players;
  // Two consecutive ids per player use 0 to 21, clear of the board at 47 to 51, so the number of
  // players is the only thing wrong.
  for (int i = 0; i < 11; ++i) players.push_back(uint64_t{3} << (2 * i));
  std::vector<int> winners(11, -1);
  int count = 0;
  EXPECT_EQ(kelbo_judge(players.data(), 11, cards("Ts Js Qs Ks As"), 0, winners.data(), 11, &count), -4);
  EXPECT_EQ(last_error(), "judge_holdem_mask: too many players");
}

TEST(WaistEval, DescribeHand) {
  char buffer[64];
  int length = -1;
  kelbo_hand_value_t full_house{7, 2, {14, 13, 0, 0, 0}};
  ASSERT_EQ(kelbo_describe_hand(&full_house, buffer, 64, &length), 0);
  EXPECT_STREQ(buffer, "Full House [14 13]");
  EXPECT_EQ(length, 18);
  std::memset(buffer, 'x', sizeof buffer);
  // Capacity includes the terminator: 5 bytes hold four characters. The length still reports the
  // full 18, so a caller can allocate 19 bytes and repeat the call.
  ASSERT_EQ(kelbo_describe_hand(&full_house, buffer, 5, &length), 0);
  EXPECT_STREQ(buffer, "Full");
  EXPECT_EQ(length, 18);
  // A NULL buffer with capacity 0 is the way to ask for the length only.
  ASSERT_EQ(kelbo_describe_hand(&full_house, nullptr, 0, &length), 0);
  EXPECT_EQ(length, 18);

  // Fields are narrowed to bytes: category 263 is 7, a kicker of 270 is 14.
  kelbo_hand_value_t wide{263, 1, {270, 0, 0, 0, 0}};
  ASSERT_EQ(kelbo_describe_hand(&wide, buffer, 64, &length), 0);
  EXPECT_STREQ(buffer, "Full House [14]");
  // A category without a name is still described, and no brackets appear when there are no
  // kickers.
  kelbo_hand_value_t unknown{0, 0, {0, 0, 0, 0, 0}};
  ASSERT_EQ(kelbo_describe_hand(&unknown, buffer, 64, &length), 0);
  EXPECT_STREQ(buffer, "Unknown");

  // The record has five kicker slots, so a count of 6 would read past them. Both bad counts are
  // refused before the length is written.
  for (const int bad : {-1, 6}) {
    kelbo_hand_value_t v{7, bad, {14, 13, 0, 0, 0}};
    length = -1;
    EXPECT_EQ(kelbo_describe_hand(&v, buffer, 64, &length), -1);
    EXPECT_EQ(last_error(), "kelbo_describe_hand: kicker_count must be in [0, 5]");
    EXPECT_EQ(length, -1);
  }
  EXPECT_EQ(kelbo_describe_hand(nullptr, buffer, 64, nullptr), -1);
  EXPECT_EQ(last_error(), "kelbo_describe_hand: value must not be NULL");
  EXPECT_EQ(kelbo_describe_hand(&full_house, buffer, 64, nullptr), -1);
  EXPECT_EQ(last_error(), "kelbo_describe_hand: out_length must not be NULL");
}

TEST(WaistEval, HandCategoryName) {
  char buffer[64];
  int length = -1;
  ASSERT_EQ(kelbo_hand_category_name(4, buffer, 64, &length), 0);
  EXPECT_STREQ(buffer, "Three of a Kind");
  EXPECT_EQ(length, 15);
  ASSERT_EQ(kelbo_hand_category_name(9, buffer, 64, &length), 0);
  EXPECT_STREQ(buffer, "Straight Flush");
  // Valid categories are 1 to 9. Here 0 is an error, whereas describing a hand of category 0
  // yields a text.
  for (const int bad : {0, 10, -1}) {
    EXPECT_EQ(kelbo_hand_category_name(bad, buffer, 64, &length), -1);
    EXPECT_EQ(last_error(), "kelbo_hand_category_name: unknown hand category");
  }
  // Category 0 is invalid too, so the length pointer must be checked before the category.
  EXPECT_EQ(kelbo_hand_category_name(0, buffer, 64, nullptr), -1);
  EXPECT_EQ(last_error(), "kelbo_hand_category_name: out_length must not be NULL");
}

}  // namespace
