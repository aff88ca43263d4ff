// Hand strengths against the scores they number: same order, same ties, and
// the score read back from every strength.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "eval/plo_kernel.hpp"
#include "eval/strength.hpp"
#include "eval/tables.hpp"
#include "test_util.hpp"

namespace {

using kelbo::CardMask;
using kelbo::internal::eval_score7;
using kelbo::internal::eval_strength7;
using kelbo::internal::strength_of_score;
using kelbo::internal::strength_tables;

// Score tables hold zero where there is no score, and strength 0 mirrors that. Real strengths
// therefore start at 1, and strength k belongs to scores[k - 1].
TEST(Strength, TablesNumberEveryTableScoreInOrderWithinSignedSixteenBits) {
  const auto& s = strength_tables();
  ASSERT_FALSE(s.scores.empty());
  // Staying below 32768 lets a strength also fit a signed 16-bit value.
  EXPECT_LT(s.scores.size(), 32768u);
  EXPECT_GT(s.scores.front(), 0u);
  // adjacent_find looks for a neighbour pair whose left score is not smaller than its right.
  // Finding none means the list rises strictly, so it is sorted and holds no score twice.
  EXPECT_TRUE(std::adjacent_find(s.scores.begin(), s.scores.end(), std::greater_equal<>()) == s.scores.end());
  const auto& t = kelbo::internal::kEvalTables;
  for (std::size_t i = 0; i < t.score.size(); ++i) {
    if (t.score[i] == 0) {
      ASSERT_EQ(s.score[i], 0) << i;
    } else {
      ASSERT_EQ(s.scores[s.score[i] - 1u], t.score[i]) << i;
    }
  }
  for (std::size_t i = 0; i < t.flush_score.size(); ++i) {
    if (t.flush_score[i] == 0) {
      ASSERT_EQ(s.flush_score[i], 0) << i;
    } else {
      ASSERT_EQ(s.scores[s.flush_score[i] - 1u], t.flush_score[i]) << i;
    }
  }
  EXPECT_EQ(strength_of_score(s, 0), 0);
}

// Every pair of random hands compares by strength as it does by score.
TEST(Strength, SevenCardStrengthsOrderHandsAsScoresDo) {
  const auto& s = strength_tables();
  std::mt19937_64 rng(77);
  std::vector<std::uint32_t> scores;
  std::vector<std::uint16_t> strengths;
  for (int i = 0; i < 200000; ++i) {
    // Hand sizes cycle through five, six and seven cards.
    const CardMask m = random_mask(rng, 5 + i % 3);
    scores.push_back(eval_score7(m));
    strengths.push_back(eval_strength7(s, m));
    // This must come before the lookup below: with strength 0, the index 0 - 1u would wrap to
    // 4294967295 and read far outside the list.
    ASSERT_GT(strengths.back(), 0);
    ASSERT_EQ(s.scores[strengths.back() - 1u], scores.back()) << m;
    ASSERT_EQ(strength_of_score(s, scores.back()), strengths.back()) << m;
  }
  // Each hand is compared with the one drawn just before it, once for order and once for ties, so
  // equal scores must share one strength.
  for (std::size_t i = 1; i < scores.size(); ++i) {
    ASSERT_EQ(scores[i - 1] < scores[i], strengths[i - 1] < strengths[i]) << i;
    ASSERT_EQ(scores[i - 1] == scores[i], strengths[i - 1] == strengths[i]) << i;
  }
}

// Hands of more than seven cards take the general evaluator's score.
TEST(Strength, EightCardMasksGoThroughTheGeneralScore) {
  const auto& s = strength_tables();
  std::mt19937_64 rng(5);
  for (int i = 0; i < 2000; ++i) {
    const CardMask m = random_mask(rng, 8);
    ASSERT_EQ(s.scores[eval_strength7(s, m) - 1u], kelbo::internal::eval_score_general(m)) << m;
  }
}

// PLO scores are table scores too, so each has its strength.
TEST(Strength, PloScoresAreNumbered) {
  const auto& s = strength_tables();
  std::mt19937_64 rng(11);
  for (int i = 0; i < 20000; ++i) {
    const CardMask hole = random_mask(rng, 4);
    const CardMask board = random_mask(rng, 5, hole);
    const std::uint32_t score = kelbo::internal::plo_score(hole, board);
    const std::uint16_t strength = strength_of_score(s, score);
    // A strength of 0 would mean that the score is missing from the numbering, and it would also
    // wrap the index on the next line.
    ASSERT_GT(strength, 0);
    ASSERT_EQ(s.scores[strength - 1u], score) << hole << " " << board;
  }
}

}  // namespace
