/*
 * Tests the numbering of canonical hero and board pairs, where canonical_index turns a pair into a
 * number and canonical_situation turns it back. Some tests walk the complete lists from the
 * situation generator to prove the mapping one-to-one; the parameterised ones use random deals and
 * sampled board classes on the three streets. The rest covers fixed counts, stray high bits, and
 * error types and messages. A Street value equals its number of board cards, so the tests cast
 * freely between the two.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "kelbo/kelbo.hpp"
#include "kelbo/tables.hpp"
#include "test_util.hpp"

using kelbo::CardMask;
using kelbo::Street;

namespace {

template <class Exception, class F>
void expect_thrown(F&& f, const std::string& message) {
  EXPECT_EQ(thrown_message<Exception>(f), message);
}

bool slow_tests_enabled() {
  const char* value = std::getenv("KELBO_SLOW_TESTS");
  return value != nullptr && std::string(value) == "1";
}

// Moves the cards of suit s to suit perm[s].
CardMask permute_suits(CardMask mask, const std::array<int, 4>& perm) {
  CardMask out = 0;
  // A suit is 13 adjacent bits, so shifting by 13 * s brings it down to bit 0 and 0x1FFF cuts off
  // the suits above. perm must be a permutation, or two suits would be merged.
  for (int s = 0; s < 4; ++s) out |= ((mask >> (13 * s)) & 0x1FFF) << (13 * perm[static_cast<std::size_t>(s)]);
  return out;
}

// A random hero and board of `board_size` cards.
std::pair<CardMask, CardMask> random_situation(std::mt19937_64& rng, int board_size) {
  std::array<int, 52> deck{};
  for (int i = 0; i < 52; ++i) deck[static_cast<std::size_t>(i)] = i;
  // The hero takes positions 0 and 1 of the shuffled deck and the board the next ones, so they
  // never overlap. The order std::shuffle yields may differ between standard libraries, so tests
  // must not rely on particular cards.
  std::shuffle(deck.begin(), deck.end(), rng);
  CardMask hero = 0, board = 0;
  for (int i = 0; i < 2; ++i) hero |= CardMask{1} << deck[static_cast<std::size_t>(i)];
  for (int i = 2; i < 2 + board_size; ++i) board |= CardMask{1} << deck[static_cast<std::size_t>(i)];
  return {hero, board};
}

// The list from the situation generator is every orbit once; the index must
// number it 0..N-1 without gaps or repeats, and the inverse must give back
// each listed pair itself.
void expect_bijection_with_list(int board_size) {
  const auto street = static_cast<Street>(board_size);
  const auto list = kelbo::generate_canonical_situations(board_size, kelbo::CanonVersion::Strict);
  const std::uint64_t n = kelbo::canonical_situation_count(street);
  ASSERT_EQ(list.size(), n);
  std::vector<bool> seen(n, false);
  for (const auto& [hero, board] : list) {
    const std::uint64_t i = kelbo::canonical_index(hero, board);
    // Must come before seen[i] is touched, as the vector has exactly n entries. The list is also n
    // long, so n in-range indices without a repeat have to cover 0 to n - 1, and gaps need no
    // check of their own.
    ASSERT_LT(i, n);
    ASSERT_FALSE(seen[i]) << "index " << i << " given twice";
    seen[i] = true;
    ASSERT_EQ(kelbo::canonical_situation(street, i), std::make_pair(hero, board)) << "index " << i;
  }
}

TEST(CanonicalIndex, CountsOfEveryStreet) {
  EXPECT_EQ(kelbo::canonical_situation_count(Street::Flop), 1'286'792u);
  EXPECT_EQ(kelbo::canonical_situation_count(Street::Turn), 13'960'050u);
  EXPECT_EQ(kelbo::canonical_situation_count(Street::River), 123'156'254u);
  EXPECT_EQ(kelbo::canonical_board_count(Street::Flop), 1'755u);
  EXPECT_EQ(kelbo::canonical_board_count(Street::Turn), 16'432u);
  EXPECT_EQ(kelbo::canonical_board_count(Street::River), 134'459u);
}

TEST(CanonicalIndex, BijectionWithFlopList) { expect_bijection_with_list(3); }

// Named Exhaustive* so that the sanitizer run leaves it out.
TEST(ExhaustiveCanonicalIndex, BijectionWithTurnList) { expect_bijection_with_list(4); }

TEST(CanonicalIndex, BijectionWithRiverList) {
  if (!slow_tests_enabled()) GTEST_SKIP() << "set KELBO_SLOW_TESTS=1 to run (needs about 6 GiB or more)";
  expect_bijection_with_list(5);
}

// Every relabelling of the suits gives the same number, and the inverse of
// that number is the strict canonical form of the input.
class CanonicalIndexStreet : public ::testing::TestWithParam<int> {};

TEST_P(CanonicalIndexStreet, RelabelledSituationsShareTheirIndex) {
  const int board_size = GetParam();
  std::mt19937_64 rng(static_cast<std::uint64_t>(board_size) * 7919);
  for (int trial = 0; trial < 2000; ++trial) {
    const auto [hero, board] = random_situation(rng, board_size);
    const std::uint64_t index = kelbo::canonical_index(hero, board);
    std::array<int, 4> perm = {0, 1, 2, 3};
    // perm starts sorted, so the loop sees 24 relabellings, the unchanged one included. Hero and
    // board share one perm, which keeps suited cards suited.
    do {
      ASSERT_EQ(kelbo::canonical_index(permute_suits(hero, perm), permute_suits(board, perm)), index);
    } while (std::next_permutation(perm.begin(), perm.end()));
    ASSERT_EQ(kelbo::canonical_situation(static_cast<Street>(board_size), index),
              kelbo::canonicalize_hero_and_board_strict(hero, board));
  }
}

// The situations of one board class fill one contiguous range, in board order.
TEST_P(CanonicalIndexStreet, BoardClassesAreContiguousRanges) {
  const auto street = static_cast<Street>(GetParam());
  const std::uint64_t boards = kelbo::canonical_board_count(street);
  std::uint64_t next = 0;
  // Samples 500 or so classes: the step is 3 for 1755 flop boards and 268 for 134459 river boards.
  // The max keeps the step from becoming 0, and the loop from never ending, for counts under 500.
  for (std::uint64_t b = 0; b < boards; b += std::max<std::uint64_t>(1, boards / 500)) {
    const auto [first, count] = kelbo::canonical_board_range(street, b);
    if (b == 0) {
      EXPECT_EQ(first, 0u);
    }
    // next is the end of the last sampled range, and skipped classes may lie between, so the start
    // can be larger but not smaller.
    EXPECT_GE(first, next);
    // Ends the test on an empty range, since first + count - 1 would then lie outside it. With a
    // count of 1 the three probes coincide.
    ASSERT_GT(count, 0u);
    for (std::uint64_t i : {first, first + count / 2, first + count - 1}) {
      const auto [hero, board] = kelbo::canonical_situation(street, i);
      EXPECT_EQ(kelbo::canonical_board_index(board), b);
      EXPECT_EQ(kelbo::canonical_index(hero, board), i);
    }
    next = first + count;
  }
  // The step can miss the last class (flop sampling stops at 1752, the last is 1754), so it is
  // checked apart; its end must be the total count.
  const auto [last_first, last_count] = kelbo::canonical_board_range(street, boards - 1);
  EXPECT_EQ(last_first + last_count, kelbo::canonical_situation_count(street));
}

TEST_P(CanonicalIndexStreet, BulkFormsMatchSingleCalls) {
  const int board_size = GetParam();
  const auto street = static_cast<Street>(board_size);
  std::mt19937_64 rng(42);
  std::vector<CardMask> heroes, boards;
  for (int i = 0; i < 3000; ++i) {
    const auto [h, b] = random_situation(rng, board_size);
    heroes.push_back(h);
    boards.push_back(b);
  }
  std::vector<std::uint64_t> indices(heroes.size());
  kelbo::canonical_indices(heroes, boards, indices);
  std::vector<CardMask> out_h(heroes.size()), out_b(heroes.size());
  kelbo::canonical_situations(street, indices, out_h, out_b);
  for (std::size_t i = 0; i < heroes.size(); ++i) {
    ASSERT_EQ(indices[i], kelbo::canonical_index(heroes[i], boards[i]));
    ASSERT_EQ(std::make_pair(out_h[i], out_b[i]), kelbo::canonical_situation(street, indices[i]));
  }
}

INSTANTIATE_TEST_SUITE_P(Streets, CanonicalIndexStreet, ::testing::Values(3, 4, 5));

TEST(CanonicalIndex, HighBitsAreIgnored) {
  const CardMask hero = (CardMask{1} << 51) | (CardMask{1} << 38);  // As Ah
  const CardMask board = 0b111;                                      // 2c 3c 4c
  // If bit 60 were kept, the hero would hold three cards and share one with the board, and both
  // are grounds for refusal.
  const CardMask high = CardMask{1} << 60;
  EXPECT_EQ(kelbo::canonical_index(hero | high, board | high), kelbo::canonical_index(hero, board));
}

TEST(CanonicalIndex, BadInputIsRefused) {
  const CardMask board = 0b111;
  // Bits 20 and 21 are the nine and ten of diamonds, clear of the 2c 3c 4c board, so this pair is
  // valid until a call replaces one part of it.
  const CardMask hero = CardMask{3} << 20;
  expect_thrown<std::invalid_argument>([&] { kelbo::canonical_index(CardMask{1} << 20, board); },
                                              "canonical_index: hero must hold exactly 2 cards");
  expect_thrown<std::invalid_argument>([&] { kelbo::canonical_index(hero, 0b11); },
                                              "canonical_index: board must hold 3, 4 or 5 cards");
  expect_thrown<std::invalid_argument>([&] { kelbo::canonical_index(hero, 0b111111); },
                                              "canonical_index: board must hold 3, 4 or 5 cards");
  expect_thrown<std::invalid_argument>([&] { kelbo::canonical_index(0b11, board); },
                                              "canonical_index: hero and board share a card");
  // Indices start at 0, so the count itself is the first number out of range.
  expect_thrown<std::out_of_range>([] { kelbo::canonical_situation(Street::Flop, 1'286'792); },
                                          "canonical_situation: index out of range");
  expect_thrown<std::invalid_argument>([] { kelbo::canonical_situation(static_cast<Street>(6), 0); },
                                              "canonical_situation: street must be 3 (flop), 4 (turn) or 5 (river)");
  expect_thrown<std::invalid_argument>([] { kelbo::canonical_situation_count(static_cast<Street>(2)); },
                                              "canonical_situation_count: street must be 3 (flop), 4 (turn) or 5 (river)");
  // Bulk forms check everything first and name the entry.
  const std::vector<CardMask> heroes = {hero, 0b11};
  const std::vector<CardMask> boards = {board, board};
  std::vector<std::uint64_t> out = {7, 7};
  expect_thrown<std::invalid_argument>([&] { kelbo::canonical_indices(heroes, boards, out); },
                                              "canonical_indices: hero and board share a card (entry 1)");
  // Entry 0 is valid, so finding the 7s intact shows that nothing is written before the whole
  // input has been checked.
  EXPECT_EQ(out, (std::vector<std::uint64_t>{7, 7}));
  const std::vector<std::uint64_t> indices = {0, 1'286'792};
  std::vector<CardMask> oh(2), ob(2);
  expect_thrown<std::out_of_range>([&] { kelbo::canonical_situations(Street::Flop, indices, oh, ob); },
                                          "canonical_situations: index out of range (entry 1)");
}

}  // namespace
