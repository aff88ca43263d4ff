/*
 * Compares the bulk scoring calls with the single-hand scorers they must agree with, and pins
 * which bad entry they name when input is rejected. Random masks go through evaluate_masks and
 * plo_scores at several thread counts, and the output at each index is checked against eval_score7
 * or plo_score for the same input. The C entry points are then tested for return codes and for the
 * text that last_error holds after a failure.
 */
#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "eval/plo_kernel.hpp"
#include "eval/tables.hpp"
#include "kelbo/kelbo.hpp"
#include "test_util.hpp"
#include "waist_test_util.hpp"

using kelbo::CardMask;

namespace {

class BulkThreads : public ::testing::TestWithParam<int> {};

TEST_P(BulkThreads, EvaluateMasksMatchesTheEvaluator) {
  std::mt19937_64 rng(42);
  // Enough masks that several workers really run; high bits must be ignored.
  std::vector<CardMask> masks(300000);
  // Card counts cycle through 5, 6 and 7, and bit 60 is set at indexes 0, 7, 14 and so on. Since 3
  // and 7 share no factor, the stray bit meets all three card counts.
  for (std::size_t i = 0; i < masks.size(); ++i) {
    masks[i] = random_mask(rng, 5 + static_cast<int>(i % 3)) | (i % 7 == 0 ? CardMask{1} << 60 : 0);
  }
  std::vector<std::uint32_t> out(masks.size(), 0);
  kelbo::evaluate_masks(masks, out, GetParam());
  for (std::size_t i = 0; i < masks.size(); ++i) {
    ASSERT_EQ(out[i], kelbo::internal::eval_score7(masks[i] & kelbo::kFullDeckMask)) << i;
  }
}

TEST_P(BulkThreads, PloScoresMatchTheScorer) {
  std::mt19937_64 rng(7);
  const std::size_t n = 150000;
  std::vector<CardMask> holes(n), boards(n);
  // Boards cycle through 3, 4 and 5 cards. The hole mask is handed to the board draw because
  // plo_scores throws when board and hole share a card.
  for (std::size_t i = 0; i < n; ++i) {
    holes[i] = random_mask(rng, 4);
    boards[i] = random_mask(rng, 3 + static_cast<int>(i % 3), holes[i]);
  }
  std::vector<std::uint32_t> out(n, 0);
  kelbo::plo_scores(holes, boards, out, GetParam());
  for (std::size_t i = 0; i < n; ++i) ASSERT_EQ(out[i], kelbo::internal::plo_score(holes[i], boards[i])) << i;
}

INSTANTIATE_TEST_SUITE_P(Threads, BulkThreads, ::testing::Values(0, 1, 2, 8));

// Two bad entries are planted, 8 cards at 123456 and 4 cards at 150000. The lower index must be
// named whichever worker meets its entry first; once that one is repaired, the other is named.
TEST(Bulk, FirstBadIndexIsReported) {
  std::mt19937_64 rng(3);
  std::vector<CardMask> masks(200000);
  for (auto& m : masks) m = random_mask(rng, 7);
  masks[123456] = random_mask(rng, 8);
  masks[150000] = random_mask(rng, 4);
  std::vector<std::uint32_t> out(masks.size());
  EXPECT_EQ(runtime_message([&] { kelbo::evaluate_masks(masks, out, 2); }),
            "evaluate_masks requires 5 to 7 cards (index 123456)");
  masks[123456] = random_mask(rng, 6);
  EXPECT_EQ(runtime_message([&] { kelbo::evaluate_masks(masks, out, 2); }),
            "evaluate_masks requires 5 to 7 cards (index 150000)");

  const CardMask hole = kelbo::ids_to_mask({0, 1, 2, 3});
  const CardMask board = kelbo::ids_to_mask({10, 11, 12});
  std::vector<CardMask> holes = {hole, hole, hole}, boards = {board, board, board};
  std::vector<std::uint32_t> three(3);
  boards[1] = kelbo::ids_to_mask({10, 11});
  EXPECT_EQ(runtime_message([&] { kelbo::plo_scores(holes, boards, three, 1); }),
            "plo_scores requires 3 to 5 board cards (index 1)");
  // The previous fault is undone before the next one is planted, so a single cause can explain the
  // message.
  boards[1] = board;
  holes[2] = kelbo::ids_to_mask({0, 1, 2});
  EXPECT_EQ(runtime_message([&] { kelbo::plo_scores(holes, boards, three, 1); }),
            "plo_scores requires exactly 4 hole cards (index 2)");
  holes[2] = kelbo::ids_to_mask({0, 1, 2, 10});
  EXPECT_EQ(runtime_message([&] { kelbo::plo_scores(holes, boards, three, 1); }),
            "plo_scores: board and hole overlap (index 2)");
  // Two holes now face three boards. A length mismatch is an invalid_argument, unlike the bad
  // entries above.
  holes.pop_back();
  EXPECT_THROW(kelbo::plo_scores(holes, boards, three, 1), std::invalid_argument);
}

TEST(WaistBulk, ArgumentChecks) {
  const uint64_t mask = 0x1F;
  uint32_t score = 0;
  EXPECT_EQ(kelbo_evaluate_masks(&mask, -1, 0, &score, 1), -1);
  EXPECT_EQ(last_error(), "kelbo_evaluate_masks: count must not be negative");
  EXPECT_EQ(kelbo_evaluate_masks(nullptr, 1, 0, &score, 1), -1);
  EXPECT_EQ(last_error(), "kelbo_evaluate_masks: masks must not be NULL when count > 0");
  EXPECT_EQ(kelbo_evaluate_masks(&mask, 1, 0, nullptr, 1), -1);
  EXPECT_EQ(last_error(), "kelbo_evaluate_masks: out_scores must not be NULL when count > 0");
  EXPECT_EQ(kelbo_evaluate_masks(&mask, 1, 0, &score, 0), -1);
  EXPECT_EQ(last_error(), "kelbo_evaluate_masks: scores_capacity must be >= count");
  // With a count of 0, null pointers and zero capacity are accepted.
  EXPECT_EQ(kelbo_evaluate_masks(nullptr, 0, 0, nullptr, 0), 0);
  EXPECT_EQ(kelbo_evaluate_masks(&mask, 1, 0, &score, 1), 0);
  EXPECT_EQ(score, kelbo::internal::eval_score7(mask));

  const uint64_t four = 0xF;
  // Four cards pass the argument checks and fail in the evaluator, which gives -4 instead of -1
  // and a message without the kelbo_ prefix.
  EXPECT_EQ(kelbo_evaluate_masks(&four, 1, 0, &score, 1), -4);
  EXPECT_EQ(last_error(), "evaluate_masks requires 5 to 7 cards (index 0)");

  const uint64_t hole = kelbo::ids_to_mask({0, 14, 27, 40});
  const uint64_t board = kelbo::ids_to_mask({5, 18, 31, 44, 50});
  EXPECT_EQ(kelbo_plo_scores(&hole, nullptr, 1, 0, &score, 1), -1);
  EXPECT_EQ(last_error(), "kelbo_plo_scores: boards must not be NULL when count > 0");
  EXPECT_EQ(kelbo_plo_scores(&hole, &board, 1, 0, &score, 1), 0);
  EXPECT_EQ(score, kelbo::internal::plo_score(hole, board));
}

}  // namespace
