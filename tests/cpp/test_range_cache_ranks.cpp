// The Hold'em evaluation cache as per-board ranks (the AVX-512 fill) against
// the same cache as strengths (the plain fill): on every board the ranks
// must order the rows exactly as their strengths do.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "dispatch/dispatch.hpp"
#include "range_equity/board_engine.hpp"
#include "range_equity/cache_ranks.hpp"
#include "range_equity/engine.hpp"
#include "range_test_util.hpp"

namespace {

using kelbo::CardMask;
using kelbo::GameType;
namespace dispatch = kelbo::internal::dispatch;

struct RankCase {
  const char* name;
  const char* range;
  const char* board;
  std::int32_t iterations;  // 0: every completion
  std::int32_t threads;
};

class CacheRanks : public testing::TestWithParam<RankCase> {
 protected:
  void TearDown() override { dispatch::force_isa(dispatch::detected_isa()); }
};

TEST_P(CacheRanks, OrderEveryBoardAsTheStrengthsDo) {
  if (!dispatch::isa_supported(dispatch::Isa::Avx512)) GTEST_SKIP() << "the rank fill needs AVX-512";
  const RankCase& c = GetParam();
  const CardMask board = range_test::cards(c.board);
  std::vector<CardMask> distinct;
  for (const kelbo::Combo& combo : kelbo::Range::from_string(c.range).valid_combos(board)) distinct.push_back(combo.mask);
  std::sort(distinct.begin(), distinct.end());
  distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
  kelbo::FastRng rng(7);
  const std::vector<CardMask> boards = kelbo::internal::build_board_list(board, c.iterations, rng).boards;

  ASSERT_TRUE(dispatch::force_isa(dispatch::Isa::Baseline));
  const auto strengths = kelbo::internal::fill_eval_cache(distinct, boards, GameType::Holdem, c.threads);
  ASSERT_TRUE(dispatch::force_isa(dispatch::Isa::Avx512));
  const auto ranks = kelbo::internal::fill_eval_cache(distinct, boards, GameType::Holdem, c.threads);
  ASSERT_FALSE(strengths.ranked());
  ASSERT_TRUE(ranks.ranked());
  ASSERT_EQ(ranks.rows, distinct.size());
  ASSERT_EQ(ranks.boards, boards.size());

  std::vector<std::pair<std::uint16_t, std::uint8_t>> column(distinct.size());
  for (std::size_t j = 0; j < boards.size(); ++j) {
    for (std::size_t r = 0; r < distinct.size(); ++r) {
      column[r] = {strengths.row(r)[j], ranks.row<std::uint8_t>(r)[j]};
    }
    std::sort(column.begin(), column.end());
    for (std::size_t r = 0; r < column.size(); ++r) {
      const auto [strength, rank] = column[r];
      ASSERT_EQ(rank == 0, strength == 0) << "board " << j;
      ASSERT_LE(rank, kelbo::internal::kMaxBoardRanks);
      if (r == 0) continue;
      const auto [lower_strength, lower_rank] = column[r - 1];
      if (strength == lower_strength) {
        ASSERT_EQ(rank, lower_rank) << "board " << j << ", strength " << strength;
      } else {
        ASSERT_GT(rank, lower_rank) << "board " << j << ", strengths " << lower_strength << " and " << strength;
      }
    }
  }
  // The padding past the last board is dead for every row.
  for (std::size_t r = 0; r < distinct.size(); ++r) {
    for (std::size_t j = boards.size(); j < ranks.stride; ++j) ASSERT_EQ(ranks.row<std::uint8_t>(r)[j], 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CacheRanks,
    testing::Values(
        // 1,176 boards: two tiles, the second ending inside a 64-board word.
        RankCase{"rainbow_flop", "22+, A2s+, K9s+, Q9s+, J9s+, T8s+, 97s+, 87s, 76s, A9o+, KTo+, QTo+, JTo", "Ks7d2c",
                 0, 1},
        // Flushes on most boards, straight flushes on some.
        RankCase{"monotone_flop", "22+, A2s+, K9s+, QTs+, JTs, T9s, 98s, 87s, AJo+, KQo", "9h6h2h", 0, 1},
        // Trips and quads on the board: rank keys that would hold five of a
        // rank, and combos that share the fourth seven with boards.
        RankCase{"trips_flop", "22+, A7s, K7s, 87s, A7o, K7o, AKo", "7s7h7d", 0, 1},
        // Boards sampled before the flop, split between two workers: boards
        // that are flushes by themselves, and every kind of crowding.
        RankCase{"preflop_sampled", "22+, A2s+, K2s+, 76s, 54s, A2o+, KTo+", "", 3000, 2},
        // 46 boards: one word, most of it past the last board.
        RankCase{"turn", "QQ+, AKs, AQs, T9s, 98s, AKo", "Ks7d2c9s", 0, 1}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
