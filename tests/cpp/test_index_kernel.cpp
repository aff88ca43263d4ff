// The table-driven index and inverse against the reference ranking they
// replace: sort the board's suits, number the board, group its suits and
// number the hero within the groups, with the loops of board_classes.hpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <random>
#include <vector>

#include "kelbo/kelbo.hpp"
#include "kelbo/tables.hpp"
#include "tables/board_classes.hpp"
#include "tables/index_kernel.hpp"
#include "test_util.hpp"

using kelbo::CardMask;
using kelbo::Street;
namespace in = kelbo::internal;

namespace {

// The board class and the hero's number among the board's hero classes.
std::pair<std::uint32_t, std::uint32_t> reference_parts(CardMask hero, CardMask board) {
  const in::SortedBoard sorted = in::sort_board(board);
  const in::HeroGroups groups(sorted.set);
  std::array<int, 4> position_of{};
  for (int p = 0; p < 4; ++p) position_of[static_cast<std::size_t>(sorted.suit[static_cast<std::size_t>(p)])] = p;
  auto locate = [&](int id, int& position, int& free_index) {
    position = position_of[static_cast<std::size_t>(id / 13)];
    const int r = id % 13;
    free_index = r - std::popcount(sorted.set[static_cast<std::size_t>(position)] & ((1u << r) - 1));
  };
  int pa = 0, fa = 0, pb = 0, fb = 0;
  locate(std::countr_zero(hero), pa, fa);
  locate(63 - std::countl_zero(hero), pb, fb);
  return {in::board_rank(sorted), in::hero_rank(groups, pa, fa, pb, fb)};
}

void expect_same_parts(CardMask hero, CardMask board) {
  const in::IndexParts fast = in::fast_index(hero, board);
  const auto [board_class, hero_number] = reference_parts(hero, board);
  ASSERT_EQ(fast.board_class, board_class) << "hero " << hero << " board " << board;
  ASSERT_EQ(fast.hero_number, hero_number) << "hero " << hero << " board " << board;
  ASSERT_EQ(fast.board_size, static_cast<std::uint32_t>(std::popcount(board)));
}

// A random relabelling of the suits.
CardMask relabel(CardMask mask, const std::array<int, 4>& to) {
  CardMask out = 0;
  for (int s = 0; s < 4; ++s) out |= ((mask >> (13 * s)) & 0x1FFF) << (13 * to[static_cast<std::size_t>(s)]);
  return out;
}

class IndexKernel : public ::testing::TestWithParam<int> {};

// Every hero on every board class of the flop (the turn and river: a sample
// of board classes), each under a random suit relabelling, so that the
// kernel meets every configuration and shape with the hero's cards in every
// pair of positions, in both orders of card ids.
TEST_P(IndexKernel, EveryHeroOnBoardClassesMatchesTheReference) {
  const int k = GetParam();
  const std::uint32_t classes = in::kBoardConfigs.boards[static_cast<std::size_t>(k)];
  const std::uint32_t step = k == 3 ? 1 : k == 4 ? 13 : 131;
  std::mt19937_64 rng(static_cast<std::uint64_t>(k) * 31);
  std::array<int, 4> to = {0, 1, 2, 3};
  for (std::uint32_t b = 0; b < classes; b += step) {
    const CardMask position_board = in::board_unrank(k, b);
    for (int x = 0; x < 52; ++x) {
      for (int y = x + 1; y < 52; ++y) {
        const CardMask hero = CardMask{1} << x | CardMask{1} << y;
        if ((hero & position_board) != 0) continue;
        std::shuffle(to.begin(), to.end(), rng);
        expect_same_parts(relabel(hero, to), relabel(position_board, to));
        if (HasFatalFailure()) return;
      }
    }
  }
}

TEST_P(IndexKernel, RandomSituationsMatchTheReference) {
  const int k = GetParam();
  std::mt19937_64 rng(static_cast<std::uint64_t>(k) * 977);
  for (int trial = 0; trial < 100000; ++trial) {
    const CardMask hero = random_mask(rng, 2);
    expect_same_parts(hero, random_mask(rng, k, hero));
    if (HasFatalFailure()) return;
  }
}

// The inverse gives the reference's hero for every number of every board
// class of the flop and a sample of the turn's and river's.
TEST_P(IndexKernel, InverseMatchesTheReference) {
  const int k = GetParam();
  const std::uint32_t classes = in::kBoardConfigs.boards[static_cast<std::size_t>(k)];
  const std::uint32_t step = k == 3 ? 1 : k == 4 ? 7 : 67;
  for (std::uint32_t b = 0; b < classes; b += step) {
    const CardMask board = in::board_unrank(k, b);
    const in::HeroGroups groups({in::suit_ranks(board, 0), in::suit_ranks(board, 1), in::suit_ranks(board, 2),
                                 in::suit_ranks(board, 3)});
    for (std::uint32_t h = 0; h < groups.hero_count(); ++h) {
      ASSERT_EQ(in::fast_hero(board, h), in::hero_unrank(groups, h)) << "board class " << b << " hero " << h;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Streets, IndexKernel, ::testing::Values(3, 4, 5));

TEST(IndexKernelTables, SmallHelpersMatchPlainLoops) {
  for (std::uint32_t set = 0; set < 8192; ++set) {
    ASSERT_EQ(in::popcount13(set), static_cast<std::uint32_t>(std::popcount(set)));
    for (std::uint32_t x = 0; x < in::popcount13(set); ++x) {
      ASSERT_EQ(in::select13(set, x), static_cast<std::uint32_t>(in::select_bit(set, static_cast<int>(x)))) << set;
    }
  }
}

}  // namespace
