// The kernels behind evaluate_masks against eval_score7: the plain loop and,
// where this processor has it, the AVX-512 one.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "eval/score_blocks.hpp"
#include "eval_reference.hpp"
#include "eval/tables.hpp"
#include "kelbo/kelbo.hpp"

namespace {

using kelbo::CardMask;
using kelbo::internal::eval_score7;
using kelbo::internal::ScoreBlocks;

struct Kernel {
  std::string name;
  ScoreBlocks run;  // nullptr: not available here
};

void PrintTo(const Kernel& kernel, std::ostream* os) { *os << kernel.name; }

std::vector<Kernel> kernels() {
  return {{"plain", &kelbo::internal::score_blocks_plain}, {"avx512", kelbo::internal::score_blocks_avx512()}};
}

class ScoreBlocksKernels : public testing::TestWithParam<Kernel> {
 protected:
  void SetUp() override {
    if (GetParam().run == nullptr) GTEST_SKIP() << "no " << GetParam().name << " kernel on this processor";
  }
};

// `cards` distinct cards, drawn from the suits in `suits` (a 4-bit set).
CardMask random_hand(std::mt19937_64& rng, int cards, unsigned suits = 0xF) {
  CardMask hand = 0;
  while (std::popcount(hand) < cards) {
    const unsigned id = static_cast<unsigned>(rng() % 52);
    if ((suits >> (id / 13) & 1) != 0) hand |= CardMask{1} << id;
  }
  return hand;
}

TEST_P(ScoreBlocksKernels, RandomHandsScoreAsTheEvaluator) {
  std::mt19937_64 rng(2026);
  // Not a multiple of the block size; every third hand from two suits only
  // (flushes in most of those), every fifth with bits above the deck set.
  std::vector<CardMask> masks(100003);
  for (std::size_t i = 0; i < masks.size(); ++i) {
    masks[i] = random_hand(rng, 5 + static_cast<int>(rng() % 3), i % 3 == 0 ? 0x5u << (i % 2) : 0xFu);
    if (i % 5 == 0) masks[i] |= rng() << 52;
  }
  std::vector<std::uint32_t> out(masks.size(), 0);
  EXPECT_EQ(GetParam().run(masks.data(), out.data(), masks.size()), 0u);
  for (std::size_t i = 0; i < masks.size(); ++i) {
    ASSERT_EQ(out[i], eval_score7(masks[i] & kelbo::kFullDeckMask)) << "hand " << i;
  }
}

// Runs of every length around whole blocks of sixteen: the wide kernel
// finishes the scores of its last blocks after its loop, and the plain loop
// the hands after them.
TEST_P(ScoreBlocksKernels, EveryRunLengthAroundBlocksScoresAsTheEvaluator) {
  std::mt19937_64 rng(77);
  for (std::size_t n = 0; n <= 70; ++n) {
    std::vector<CardMask> masks(n);
    for (CardMask& m : masks) m = random_hand(rng, 5 + static_cast<int>(rng() % 3));
    std::vector<std::uint32_t> out(n + 1, 0xDEADBEEF);
    EXPECT_EQ(GetParam().run(masks.data(), out.data(), n), 0u) << n << " hands";
    for (std::size_t i = 0; i < n; ++i) ASSERT_EQ(out[i], eval_score7(masks[i])) << n << " hands, hand " << i;
    EXPECT_EQ(out[n], 0xDEADBEEF) << "written past " << n << " hands";
  }
}

TEST_P(ScoreBlocksKernels, BadCountsAreFlaggedWhereverTheyStand) {
  std::mt19937_64 rng(5);
  // One bad hand at a time, at the head, middle and tail of a block and in
  // the tail after the last whole block; counts below 5 and above 7,
  // including a whole suit and the whole deck.
  for (const int cards : {0, 4, 8, 13, 14, 15, 20, 52}) {
    for (const std::size_t at : {0u, 7u, 15u, 16u, 40u}) {
      std::vector<CardMask> masks(43);
      for (CardMask& m : masks) m = random_hand(rng, 7);
      masks[at] = cards == 13 ? CardMask{0x1FFF} << 13 : random_hand(rng, cards);
      std::vector<std::uint32_t> out(masks.size(), 0);
      EXPECT_NE(GetParam().run(masks.data(), out.data(), masks.size()), 0u) << cards << " cards at " << at;
      for (std::size_t i = 0; i < masks.size(); ++i) {
        if (i != at) {
          ASSERT_EQ(out[i], eval_score7(masks[i])) << cards << " cards at " << at << ", hand " << i;
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Kernels, ScoreBlocksKernels, testing::ValuesIn(kernels()),
                         [](const testing::TestParamInfo<Kernel>& kernel) { return kernel.param.name; });

TEST(ScoreBlocks, DispatchTakesTheWideKernelWhereThereIsOne) {
  const ScoreBlocks wide = kelbo::internal::score_blocks_avx512();
  EXPECT_EQ(kelbo::internal::score_blocks(), wide != nullptr ? wide : &kelbo::internal::score_blocks_plain);
}

// Every hand of five, six and seven cards through the AVX-512 kernel.
TEST(ExhaustiveScoreBlocks, EveryHandOfFiveToSevenCardsScoresAsTheEvaluator) {
  const ScoreBlocks wide = kelbo::internal::score_blocks_avx512();
  if (wide == nullptr) GTEST_SKIP() << "no avx512 kernel on this processor";
  std::vector<CardMask> masks;
  std::vector<std::uint32_t> out(1 << 16);
  masks.reserve(out.size());
  std::uint64_t hands = 0;
  std::uint64_t mismatches = 0;
  auto check_batch = [&] {
    if (wide(masks.data(), out.data(), masks.size()) != 0) ++mismatches;
    for (std::size_t i = 0; i < masks.size(); ++i) mismatches += out[i] != eval_score7(masks[i]);
    hands += masks.size();
    masks.clear();
  };
  eval_reference::for_each_hand_of_five_to_seven([&](CardMask hand, int /*cards*/) {
    masks.push_back(hand);
    if (masks.size() == out.size()) check_batch();
  });
  check_batch();
  EXPECT_EQ(hands, 2598960u + 20358520u + 133784560u);
  EXPECT_EQ(mismatches, 0u);
}

}  // namespace
