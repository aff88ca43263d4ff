#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <map>
#include <random>

#include "cards/mask.hpp"
#include "eval/tables.hpp"
#include "eval_reference.hpp"
#include "kelbo/kelbo.hpp"

namespace {

using eval_reference::cards;
using kelbo::CardMask;
using kelbo::internal::eval_score7;

struct ScoreCase {
  const char* hand;
  std::uint32_t score;
};

class EvalScoreTable : public testing::TestWithParam<ScoreCase> {};

TEST_P(EvalScoreTable, ScoresAsDocumented) {
  const ScoreCase& c = GetParam();
  EXPECT_EQ(eval_score7(cards(c.hand)), c.score) << c.hand;
  EXPECT_EQ(eval_reference::score_best(cards(c.hand)), c.score) << c.hand;
}

INSTANTIATE_TEST_SUITE_P(
    Examples, EvalScoreTable,
    testing::Values(ScoreCase{"Ah Kh Qh Jh Th", 0x9E0000}, ScoreCase{"5h 4h 3h 2h Ah", 0x950000},
                    ScoreCase{"5d 4c 3h 2s Ad", 0x550000}, ScoreCase{"6c 5d 4h 3s 2c Ad", 0x560000},
                    ScoreCase{"As Ac Ad Ah 2c", 0x8E2000}, ScoreCase{"Ac Ad Ah Kc Kd Kh Qs", 0x7ED000},
                    ScoreCase{"Ah 9h 7h 5h 3h 2h Ks", 0x6E9753}, ScoreCase{"Ah Kh Qh Jh 9h Tc 2d", 0x6EDCB9},
                    ScoreCase{"9c 9d 9h Ks Qs 2c 3d", 0x49DC00}, ScoreCase{"Ac Ad Kc Kd Qc Qd Js", 0x3EDC00},
                    ScoreCase{"Tc Td 8h 8s 5c", 0x3A8500}, ScoreCase{"Ac Ad 7h 5s 3c 2d 9h", 0x2E9750},
                    ScoreCase{"Ac Kd Qh Js 9c 7d 5h", 0x1EDCB9}, ScoreCase{"2c 3d 4h 5s 7c", 0x175432},
                    // Quads beside a pair keep the highest other rank as kicker.
                    ScoreCase{"7c 7d 7h 7s Kc Kd 2h", 0x87D000},
                    // A straight flush in one suit beside a higher plain straight.
                    ScoreCase{"5c 6c 7c 8c 9c Td Jh", 0x990000},
                    // Two sets of three: the lower set supplies the pair.
                    ScoreCase{"2c 2d 2h 9c 9d 9s Ah", 0x792000}));

TEST(EvalStraightTable, EntriesFollowTheRule) {
  const auto& table = kelbo::internal::kStraightHigh;
  std::map<int, int> histogram;
  for (const std::uint8_t entry : table) ++histogram[entry];
  const std::map<int, int> expected = {{0, 6814}, {5, 116},  {6, 120},  {7, 122},  {8, 124}, {9, 128},
                                       {10, 128}, {11, 128}, {12, 128}, {13, 128}, {14, 256}};
  EXPECT_EQ(histogram, expected);
  EXPECT_EQ(table[0x1F00], 14);  // T J Q K A
  EXPECT_EQ(table[0x100F], 5);   // A 2 3 4 5
  EXPECT_EQ(table[0x101F], 6);   // A 2 3 4 5 6: six-high beats the wheel
  EXPECT_EQ(table[0x1E07], 0);   // 2 3 4 J Q K A: no run wraps around the ace
}

TEST(EvalScore, HighBitsAreIgnored) {
  const CardMask hand = cards("Ac Ad 7h 5s 3c 2d 9h");
  for (int bit = 52; bit < 64; ++bit) {
    EXPECT_EQ(eval_score7(hand | CardMask{1} << bit), 0x2E9750u) << bit;
  }
  EXPECT_EQ(eval_score7(hand | ~kelbo::kFullDeckMask), 0x2E9750u);
}

TEST(EvalScore, SuitPermutationsScoreEqual) {
  // Rotating the suits maps a hand to the same best five-card hand.
  std::mt19937_64 rng(11);
  for (int trial = 0; trial < 20000; ++trial) {
    CardMask hand = 0;
    while (std::popcount(hand) < 7) hand |= CardMask{1} << (rng() % 52);
    const CardMask rotated = ((hand << 13) | (hand >> 39)) & kelbo::kFullDeckMask;
    ASSERT_EQ(eval_score7(hand), eval_score7(rotated));
  }
}

// Random hands of 5, 6 and 7 cards against the reference; `suits` 2 keeps to
// clubs and diamonds, where flushes and straight flushes are common.
void expect_random_hands_match_reference(int hands, int suits, std::uint64_t seed) {
  std::mt19937_64 rng(seed);
  const auto cards_in_play = static_cast<std::uint64_t>(13 * suits);
  for (int trial = 0; trial < hands; ++trial) {
    const int n = 5 + trial % 3;
    CardMask hand = 0;
    while (std::popcount(hand) < n) hand |= CardMask{1} << (rng() % cards_in_play);
    ASSERT_EQ(eval_score7(hand), eval_reference::score_best(hand)) << kelbo::internal::describe_mask(hand);
  }
}

TEST(EvalScore, RandomHandsMatchReference) { expect_random_hands_match_reference(100000, 4, 2024); }

TEST(EvalScore, FlushRichHandsMatchReference) { expect_random_hands_match_reference(40000, 2, 7); }

TEST(EvalScore, TablesAgreeWithSetAlgebraForFewCards) {
  // Masks of 0 to 4 cards have no five-card hand, but the score is still
  // defined by the rules; the lookup path and the plain one must agree.
  std::mt19937_64 rng(5);
  EXPECT_EQ(eval_score7(0), 1u << 20);
  for (int trial = 0; trial < 50000; ++trial) {
    CardMask hand = 0;
    const int n = trial % 8;
    while (std::popcount(hand) < n) hand |= CardMask{1} << (rng() % 52);
    ASSERT_EQ(eval_score7(hand), kelbo::internal::eval_score_general(hand)) << kelbo::internal::describe_mask(hand);
  }
  EXPECT_EQ(eval_score7(cards("Ac Ad Ah As")), 0x8E0000u);
  EXPECT_EQ(eval_score7(cards("Kc Kd 3h")), 0x2D3000u);
}

TEST(EvalScore, MoreThanSevenCardsFollowTheRuleOrder) {
  // Outside the 5..7 contract the flush is still tested first.
  EXPECT_EQ(eval_score7(cards("2c 4c 6c 8c Tc 9d 9h 9s 9c")), 0x6A9864u);
  EXPECT_EQ(eval_score7(kelbo::kFullDeckMask), 0x9E0000u);
}

// --- exhaustive runs ----------------------------------------------------------

TEST(ExhaustiveEval, AllFiveCardHandsMatchReferenceWith7462Scores) {
  std::vector<std::uint32_t> scores;
  scores.reserve(2598960);
  for (int a = 0; a < 52; ++a)
    for (int b = a + 1; b < 52; ++b)
      for (int c = b + 1; c < 52; ++c)
        for (int d = c + 1; d < 52; ++d)
          for (int e = d + 1; e < 52; ++e) {
            const CardMask hand = CardMask{1} << a | CardMask{1} << b | CardMask{1} << c | CardMask{1} << d |
                                  CardMask{1} << e;
            const std::uint32_t score = eval_score7(hand);
            ASSERT_EQ(score, eval_reference::score_five({a, b, c, d, e})) << kelbo::internal::describe_mask(hand);
            scores.push_back(score);
          }
  ASSERT_EQ(scores.size(), 2598960u);
  std::sort(scores.begin(), scores.end());
  EXPECT_EQ(std::unique(scores.begin(), scores.end()) - scores.begin(), 7462);
}

// Without a flush the score of up to seven cards depends on the ranks alone,
// and with one on the ranks of the flush suit alone; so checking every rank
// multiset and every flush rank set covers every hand of five to seven cards.
// Calls `visit` with every hand of at most seven cards whose count of rank
// r + 2 is count[r], for every choice of the counts of ranks `rank`.. (0..4 each).
template <class Visit>
void for_each_rank_multiset(std::array<int, 13>& count, std::size_t rank, int total, Visit& visit) {
  if (rank == count.size()) {
    visit(count, total);
    return;
  }
  for (int c = 0; c <= 4 && total + c <= 7; ++c) {
    count[rank] = c;
    for_each_rank_multiset(count, rank + 1, total + c, visit);
  }
  count[rank] = 0;
}

TEST(ExhaustiveEval, EveryRankMultisetMatchesReference) {
  int checked = 0;
  auto visit = [&](const std::array<int, 13>& count, int total) {
    if (total < 5) return;
    // Suits go round the cards in turn, at most two cards a suit: no flush.
    CardMask hand = 0;
    int next_suit = 0;
    for (int rank = 0; rank < 13; ++rank) {
      for (int j = 0; j < count[static_cast<std::size_t>(rank)]; ++j) {
        hand |= CardMask{1} << (rank + 13 * (next_suit++ % 4));
      }
    }
    ASSERT_EQ(eval_score7(hand), eval_reference::score_best(hand)) << kelbo::internal::describe_mask(hand);
    ++checked;
  };
  std::array<int, 13> count{};
  for_each_rank_multiset(count, 0, 0, visit);
  EXPECT_EQ(checked, 6175 + 18395 + 49205);
}

// The `k` lowest ranks of a rank set.
std::uint32_t lowest_ranks(std::uint32_t set, int k) {
  std::uint32_t out = 0;
  for (int i = 0; i < k && set != 0; ++i, set &= set - 1) out |= set & (0u - set);
  return out;
}

TEST(ExhaustiveEval, EveryFlushRankSetMatchesReference) {
  for (std::uint32_t ranks = 0; ranks < 8192; ++ranks) {
    const int n = std::popcount(ranks);
    if (n < 5 || n > 7) continue;
    for (int suit = 0; suit < 4; ++suit) {
      const CardMask flush = CardMask{ranks} << (13 * suit);
      // Alone, and beside cards of another suit pairing its two top ranks or
      // its two lowest ranks (pairs, trips or a straight next to the flush).
      const int other = (suit + 1) % 4;
      const std::uint32_t low_two = lowest_ranks(ranks, 2);
      const std::uint32_t top_two = ranks & ~lowest_ranks(ranks, n - 2);
      for (const std::uint32_t extra : {0u, top_two, low_two, 0x1800u, 0x0003u}) {
        const CardMask hand = flush | CardMask{extra} << (13 * other);
        if (std::popcount(hand) > 7) continue;
        ASSERT_EQ(eval_score7(hand), eval_reference::score_best(hand)) << kelbo::internal::describe_mask(hand);
      }
    }
  }
}

TEST(ExhaustiveEval, ManyRandomHandsMatchReference) {
  expect_random_hands_match_reference(600000, 4, 77);
  expect_random_hands_match_reference(200000, 2, 78);
}

TEST(ExhaustiveEval, SevenCardCategoryCounts) {
  std::array<std::uint64_t, 16> by_category{};
  eval_reference::for_each_hand_of_five_to_seven([&](CardMask hand, int cards) {
    if (cards == 7) ++by_category[eval_score7(hand) >> 20];
  });
  const std::array<std::uint64_t, 16> expected = {0,         23294460, 58627800, 31433400, 6461620, 6180020,
                                                  4047644,   3473184,  224848,   41584};
  EXPECT_EQ(by_category, expected);
}

}  // namespace
