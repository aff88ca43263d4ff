// The vector kernel of multiway Hold'em Monte-Carlo trials against the plain
// evaluator: for random holes, known board cards and drawn boards, each
// player's lane mask must hold exactly the boards where that player's
// seven-card score is the best.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "cards/rank_bits.hpp"
#include "equity/board_rank_classes.hpp"
#include "equity/hand_sums.hpp"
#include "equity/holdem_class_blocks.hpp"
#include "eval/judge.hpp"
#include "eval/tables.hpp"

namespace {

using kelbo::CardMask;

// Draws count distinct cards outside taken and adds them to it, so successive calls with the same
// set never deal a card twice. Cards already taken are redrawn, so at least count free cards must
// remain or the loop does not end.
CardMask random_cards(std::mt19937_64& rng, int count, CardMask& taken) {
  CardMask cards = 0;
  while (std::popcount(cards) < count) {
    const CardMask card = CardMask{1} << (rng() % 52);
    if ((card & taken) == 0) {
      cards |= card;
      taken |= card;
    }
  }
  return cards;
}

struct BlockCase {
  std::size_t players;
  int board_cards;
  int suits;  // cards come from this many suits: fewer suits, more flushes
};

// GoogleTest needs unique names made of letters, digits and underscores, so the numbers are joined
// with words, as in 6Players0Board2Suits.
std::string block_case_name(const testing::TestParamInfo<BlockCase>& info) {
  return std::to_string(info.param.players) + "Players" + std::to_string(info.param.board_cards) + "Board" +
         std::to_string(info.param.suits) + "Suits";
}

class HoldemClassBlocks : public testing::TestWithParam<BlockCase> {
 protected:
  // A skip in SetUp keeps the test body from running, so the kernel is not called where it is
  // unavailable.
  void SetUp() override {
    if (!kelbo::internal::holdem_class_blocks_available()) GTEST_SKIP() << "no vector kernel on this build or processor";
  }
};

TEST_P(HoldemClassBlocks, LaneMasksHoldTheBoardsEachPlayerWinsOrShares) {
  const BlockCase c = GetParam();
  // The seed is built from the case's own numbers, so a failing deal can be repeated.
  std::mt19937_64 rng(c.players * 100 + static_cast<std::size_t>(c.board_cards * 10 + c.suits));
  const kelbo::internal::CardSums sums;
  // Cards outside the chosen suits are taken from the start.
  const CardMask other_suits = kelbo::kFullDeckMask & ~((CardMask{1} << (13 * c.suits)) - 1);
  for (int deal = 0; deal < 20; ++deal) {
    // The suit limit applies if the chosen suits hold two cards per player plus 12, enough for a
    // five-card board with seven to spare. Seven players on two suits just pass, with 26 >= 26. A
    // larger table would use the full deck.
    CardMask taken = c.suits * 13 >= static_cast<int>(c.players) * 2 + 12 ? other_suits : 0;
    std::vector<CardMask> holes(c.players);
    for (auto& h : holes) h = random_cards(rng, 2, taken);
    const CardMask board = random_cards(rng, c.board_cards, taken);

    const std::vector<std::uint16_t> strengths = kelbo::internal::holdem_class_strengths(holes);
    const kelbo::internal::HoldemClassBlockTables tables =
        kelbo::internal::holdem_class_block_tables(holes, board, strengths.data());

    // 64 boards and, every other deal, a ragged tail.
    const std::size_t count = deal % 2 == 0 ? 64 : 1 + rng() % 63;
    std::vector<std::uint64_t> drawn_sums(count);
    std::vector<CardMask> drawn(count);
    for (std::size_t t = 0; t < count; ++t) {
      // Each board draws from a fresh copy of taken. Its cards avoid the holes and known board
      // cards, but separate boards may share cards.
      CardMask left = taken;
      drawn[t] = random_cards(rng, 5 - c.board_cards, left);
      drawn_sums[t] = sums.of(drawn[t]);
    }
    // The result has one word per player for each group of 16 boards, rounded up, so 17 boards
    // need two groups. The non-zero fill keeps a word the kernel did not write from passing as an
    // empty mask.
    std::vector<std::uint32_t> best_of((count + 15) / 16 * c.players, 0xDEADu);
    kelbo::internal::holdem_class_blocks(tables, drawn_sums.data(), drawn.data(), count, best_of.data());

    for (std::size_t t = 0; t < count; ++t) {
      std::vector<std::uint32_t> scores(c.players);
      for (std::size_t i = 0; i < c.players; ++i) scores[i] = kelbo::internal::eval_score7(holes[i] | board | drawn[t]);
      const std::uint32_t best = *std::max_element(scores.begin(), scores.end());
      for (std::size_t i = 0; i < c.players; ++i) {
        // Words are grouped by block, then by player. With 6 players, board 37 for player 2 is bit
        // 37 % 16 = 5 of word 2 * 6 + 2 = 14.
        const bool marked = ((best_of[t / 16 * c.players + i] >> (t % 16)) & 1u) != 0;
        // Players who tie for the best score are all marked, so a board can have several winners.
        ASSERT_EQ(marked, scores[i] == best) << "deal " << deal << " board " << t << " player " << i;
      }
    }
    // Lanes past the boards are never marked.
    for (std::size_t i = 0; i < c.players; ++i) {
      const std::size_t last = (count - 1) / 16;
      // With 20 boards the last block uses lanes 0 to 3, so shifting by 19 % 16 + 1 = 4 must leave
      // zero. The shift is at most 16, so it stays valid for a 32-bit word.
      EXPECT_EQ(best_of[last * c.players + i] >> ((count - 1) % 16 + 1), 0u) << "deal " << deal << " player " << i;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Deals, HoldemClassBlocks,
                         testing::Values(BlockCase{1, 0, 4}, BlockCase{2, 0, 4}, BlockCase{6, 0, 4},
                                         BlockCase{6, 0, 2}, BlockCase{7, 1, 2}, BlockCase{9, 2, 4},
                                         BlockCase{10, 0, 3}, BlockCase{10, 2, 3}),
                         block_case_name);

}  // namespace
