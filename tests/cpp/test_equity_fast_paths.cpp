// The fast equity paths against plain ones: hand sums against eval_score7,
// PLO scoring against plo_score, and whole equity results (exact board
// classes and sampled boards) against the plain engine of equity_reference.hpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "cards/mask.hpp"
#include "equity/board_classes.hpp"
#include "equity/engine.hpp"
#include "equity/hand_sums.hpp"
#include "equity/plo_hands.hpp"
#include "equity/board_rank_classes.hpp"
#include "equity_reference.hpp"
#include "eval/plo_kernel.hpp"
#include "eval/strength.hpp"
#include "eval/tables.hpp"
#include "kelbo/kelbo.hpp"

namespace {

using kelbo::CardMask;
using kelbo::GameType;
using kelbo::SimulationOptions;
using kelbo::internal::eval_score7;

TEST(ExhaustiveHandSums, EverySevenSixAndFiveCardHandScoresAsTheEvaluator) {
  const kelbo::internal::CardSums sums;
  std::uint64_t mismatches = 0;
  std::uint64_t hands = 0;
  auto check = [&](std::uint64_t sum, CardMask mask) {
    mismatches += kelbo::internal::hand_sum_score(sum, mask) != eval_score7(mask);
    ++hands;
  };
  // Nested loops carry the partial sums and masks, card by card.
  for (int a = 0; a < 52; ++a) {
    const std::uint64_t sa = sums[a];
    const CardMask ma = CardMask{1} << a;
    for (int b = a + 1; b < 52; ++b) {
      const std::uint64_t sb = sa + sums[b];
      const CardMask mb = ma | CardMask{1} << b;
      for (int c = b + 1; c < 52; ++c) {
        const std::uint64_t sc = sb + sums[c];
        const CardMask mc = mb | CardMask{1} << c;
        for (int d = c + 1; d < 52; ++d) {
          const std::uint64_t sd = sc + sums[d];
          const CardMask md = mc | CardMask{1} << d;
          for (int e = d + 1; e < 52; ++e) {
            const std::uint64_t se = sd + sums[e];
            const CardMask me = md | CardMask{1} << e;
            check(se, me);
            for (int f = e + 1; f < 52; ++f) {
              const std::uint64_t sf = se + sums[f];
              const CardMask mf = me | CardMask{1} << f;
              check(sf, mf);
              for (int g = f + 1; g < 52; ++g) check(sf + sums[g], mf | CardMask{1} << g);
            }
          }
        }
      }
    }
  }
  EXPECT_EQ(hands, 2598960u + 20358520u + 133784560u);
  EXPECT_EQ(mismatches, 0u);
}

CardMask cards(const std::string& text) {
  CardMask mask = 0;
  for (std::size_t i = 0; i + 1 < text.size(); i += 2) mask |= kelbo::card_to_mask(kelbo::Card::from_string(text.substr(i, 2)));
  return mask;
}

// Cards drawn from `allowed` while it has enough of them left, else from the whole deck.
CardMask random_hand(std::mt19937_64& rng, CardMask& used, int cards, CardMask allowed = kelbo::kFullDeckMask) {
  if (std::popcount(allowed & ~used) < cards) allowed = kelbo::kFullDeckMask;
  CardMask hand = 0;
  while (std::popcount(hand) < cards) {
    const CardMask card = CardMask{1} << (rng() % 52);
    if ((card & used) != 0 || (card & allowed) == 0) continue;
    hand |= card;
    used |= card;
  }
  return hand;
}

// Every subset of every 13-bit set, by size: each exactly once, in increasing order.
TEST(SubsetsOfSize, EverySetAndSizeAgainstAllSubsets) {
  for (std::uint32_t set = 0; set < 8192; ++set) {
    for (int size = 0; size <= 13; ++size) {
      std::vector<std::uint32_t> expected;
      // (sub - 1) & set steps down through every subset of set.
      for (std::uint32_t sub = set;; sub = (sub - 1) & set) {
        if (std::popcount(sub) == size) expected.push_back(sub);
        if (sub == 0) break;
      }
      std::vector<std::uint32_t> seen;
      kelbo::internal::for_each_subset_of_size(set, size, [&](std::uint32_t sub) { seen.push_back(sub); });
      std::sort(seen.begin(), seen.end());
      std::sort(expected.begin(), expected.end());
      ASSERT_EQ(seen, expected) << "set " << set << " size " << size;
    }
  }
}

TEST(PloHands, RankAndFlushScoresMatchPloScore) {
  std::mt19937_64 rng(11);
  // Each hole is scored on several boards: building a PloHand costs far more
  // than scoring one board with it.
  for (int round = 0; round < 60000; ++round) {
    // Some deals come from two suits or from few ranks, so that flushes,
    // trips and quads are common.
    const CardMask allowed = round % 3 == 0 ? kelbo::kFullDeckMask
                           : round % 3 == 1 ? (CardMask{1} << 26) - 1
                                            : CardMask{0x1F} * ((CardMask{1} << 0) | (CardMask{1} << 13) |
                                                                (CardMask{1} << 26) | (CardMask{1} << 39));
    CardMask hole_used = 0;
    const CardMask hole = random_hand(rng, hole_used, 4, allowed);
    const kelbo::internal::PloHand hand(hole);
    for (int deal = 0; deal < 5; ++deal) {
      CardMask used = hole;
      const CardMask board = random_hand(rng, used, 5, allowed);
      std::array<std::uint8_t, 5> ranks{};
      std::size_t n = 0;
      for (CardMask b = board; b != 0; b &= b - 1) ranks[n++] = static_cast<std::uint8_t>(std::countr_zero(b) % 13);
      std::uint32_t score = hand.rank_score(kelbo::internal::board_triples(ranks));
      for (int s = 0; s < 4; ++s) {
        const auto board_ranks = static_cast<std::uint32_t>(board >> (13 * s)) & 0x1FFF;
        score = std::max(score, kelbo::internal::plo_flush_score(hand.suit_ranks(s), board_ranks));
      }
      ASSERT_EQ(score, kelbo::internal::plo_score(hole, board)) << kelbo::internal::describe_mask(hole) << " on "
                                                               << kelbo::internal::describe_mask(board);
    }
  }
}

// Every five-card board rank multiset has its own class, found from its rank
// key, and a player's class strength is the strength of its three-rank scores.
TEST(PloRankClasses, ClassesAndStrengthsMatchTheThreeRankTables) {
  const kelbo::internal::BoardRankClasses& classes = kelbo::internal::board_rank_classes();
  ASSERT_EQ(classes.triples.size(), kelbo::internal::kBoardRankClasses);
  std::vector<bool> seen(kelbo::internal::kBoardRankClasses);
  std::array<std::uint8_t, 5> r{};
  for (r[0] = 0; r[0] < 13; ++r[0]) {
    for (r[1] = r[0]; r[1] < 13; ++r[1]) {
      for (r[2] = r[1]; r[2] < 13; ++r[2]) {
        for (r[3] = r[2]; r[3] < 13; ++r[3]) {
          for (r[4] = r[3]; r[4] < 13; ++r[4]) {
            if (r[0] == r[4]) continue;  // five of a kind
            std::uint32_t key = 0;
            for (const std::uint8_t rank : r) key += kelbo::internal::rank_key(rank);
            const std::uint16_t c = classes.of_slot[kelbo::internal::rank_key_slot(key)];
            ASSERT_LT(c, kelbo::internal::kBoardRankClasses);
            ASSERT_FALSE(seen[c]) << "class " << c << " twice";
            seen[c] = true;
            std::array<std::uint16_t, 10> want = kelbo::internal::board_triples(r);
            std::array<std::uint16_t, 10> got = classes.triples[c];
            std::sort(want.begin(), want.end());
            std::sort(got.begin(), got.end());
            ASSERT_EQ(got, want) << "class " << c;
          }
        }
      }
    }
  }

  std::mt19937_64 rng(29);
  const kelbo::internal::StrengthTables& strengths = kelbo::internal::strength_tables();
  for (int round = 0; round < 12; ++round) {
    // Three players from few ranks or all of them, so that pairs and trips in the hole are common.
    const CardMask allowed = round % 2 == 0 ? kelbo::kFullDeckMask
                                            : CardMask{0xF} * ((CardMask{1} << 0) | (CardMask{1} << 13) |
                                                               (CardMask{1} << 26) | (CardMask{1} << 39));
    CardMask used = 0;
    std::vector<kelbo::internal::PloHand> hands;
    for (int i = 0; i < 3; ++i) hands.emplace_back(random_hand(rng, used, 4, allowed));
    const std::vector<std::uint16_t> table = kelbo::internal::plo_class_strengths(hands);
    ASSERT_EQ(table.size(), kelbo::internal::kBoardRankClasses * hands.size());
    for (std::size_t c = 0; c < kelbo::internal::kBoardRankClasses; ++c) {
      for (std::size_t i = 0; i < hands.size(); ++i) {
        const std::uint32_t score = hands[i].rank_score(classes.triples[c]);
        ASSERT_EQ(table[c * hands.size() + i], kelbo::internal::strength_of_score(strengths, score))
            << "round " << round << " class " << c << " player " << i;
      }
    }
  }
}

void expect_same(const kelbo::EquityResult& fast, const kelbo::EquityResult& plain, const std::string& what) {
  ASSERT_EQ(fast.players.size(), plain.players.size()) << what;
  EXPECT_EQ(fast.trials, plain.trials) << what;
  EXPECT_EQ(fast.exact, plain.exact) << what;
  EXPECT_EQ(fast.chop_rate, plain.chop_rate) << what;
  for (std::size_t i = 0; i < fast.players.size(); ++i) {
    EXPECT_EQ(fast.players[i].winrate, plain.players[i].winrate) << what << " player " << i;
    EXPECT_EQ(fast.players[i].equity, plain.players[i].equity) << what << " player " << i;
    // A build may fuse the square of the standard error's formula into a
    // multiply-add in one engine and not the other, so its last bits may differ.
    EXPECT_DOUBLE_EQ(fast.players[i].std_error, plain.players[i].std_error) << what << " player " << i;
  }
}

struct Deal {
  std::vector<CardMask> holes;
  CardMask board = 0;
  std::string text;
};

// A random deal; `suited` draws everything from two suits (plus one card of
// a third for variety), so flushes, shared flush suits and board flushes
// are frequent.
Deal random_deal(std::mt19937_64& rng, int players, int board_cards, bool plo, bool suited) {
  Deal deal;
  CardMask used = 0;
  const CardMask allowed = suited ? (CardMask{1} << 26) - 1 : kelbo::kFullDeckMask;
  for (int i = 0; i < players; ++i) deal.holes.push_back(random_hand(rng, used, plo ? 4 : 2, allowed));
  deal.board = random_hand(rng, used, board_cards, allowed);
  for (const CardMask h : deal.holes) deal.text += kelbo::internal::describe_mask(h) + " ";
  deal.text += "board " + kelbo::internal::describe_mask(deal.board);
  return deal;
}

struct ExactCase {
  int players;
  int board_cards;
  bool plo;
  int deals;
  int dead_cards = 0;
};

std::string exact_case_name(const testing::TestParamInfo<ExactCase>& info) {
  std::string name = std::string(info.param.plo ? "Plo" : "Holdem") + std::to_string(info.param.players) +
                     "Players" + std::to_string(info.param.board_cards) + "Board";
  if (info.param.dead_cards > 0) name += std::to_string(info.param.dead_cards) + "Dead";
  return name;
}

class EquityExactClasses : public testing::TestWithParam<ExactCase> {};

TEST_P(EquityExactClasses, CountsMatchBoardByBoardEnumeration) {
  const ExactCase c = GetParam();
  std::mt19937_64 rng(static_cast<std::uint64_t>(c.players * 100 + c.board_cards * 10 + (c.plo ? 1 : 0)));
  const GameType game = c.plo ? GameType::Plo : GameType::Holdem;
  for (int i = 0; i < c.deals; ++i) {
    const Deal deal = random_deal(rng, c.players, c.board_cards, c.plo, i % 2 == 1);
    const kelbo::EquityResult fast = kelbo::calculate_equity(deal.holes, deal.board, SimulationOptions::exact(), game);
    expect_same(fast, equity_reference::equity(deal.holes, deal.board, SimulationOptions::exact(), game), deal.text);
    ASSERT_TRUE(fast.exact);
  }
}

INSTANTIATE_TEST_SUITE_P(PostFlop, EquityExactClasses,
                         testing::Values(ExactCase{2, 3, false, 300}, ExactCase{2, 4, false, 300},
                                         ExactCase{2, 5, false, 300}, ExactCase{3, 3, false, 150},
                                         ExactCase{6, 3, false, 100}, ExactCase{10, 4, false, 100},
                                         ExactCase{1, 3, false, 50}, ExactCase{2, 3, true, 150},
                                         ExactCase{2, 4, true, 150}, ExactCase{2, 5, true, 150},
                                         ExactCase{4, 3, true, 100}, ExactCase{11, 3, true, 30}),
                         exact_case_name);

// Preflop enumerations visit up to 1.7 million boards each on the plain side.
class ExhaustiveEquityPreflop : public testing::TestWithParam<ExactCase> {};

TEST_P(ExhaustiveEquityPreflop, CountsMatchBoardByBoardEnumeration) {
  const ExactCase c = GetParam();
  std::mt19937_64 rng(static_cast<std::uint64_t>(c.players * 7 + (c.plo ? 1 : 0)));
  const GameType game = c.plo ? GameType::Plo : GameType::Holdem;
  for (int i = 0; i < c.deals; ++i) {
    const Deal deal = random_deal(rng, c.players, 0, c.plo, i % 2 == 1);
    expect_same(kelbo::calculate_equity(deal.holes, 0, SimulationOptions::exact(), game),
                equity_reference::equity(deal.holes, 0, SimulationOptions::exact(), game), deal.text);
  }
}

INSTANTIATE_TEST_SUITE_P(Preflop, ExhaustiveEquityPreflop,
                         testing::Values(ExactCase{2, 0, false, 24}, ExactCase{3, 0, false, 4},
                                         ExactCase{6, 0, false, 3}, ExactCase{2, 0, true, 3},
                                         ExactCase{3, 0, true, 2}),
                         exact_case_name);

// Hands chosen for their flush structure: both hands in one suit, one suited
// hand against a pair of that suit's cards, straight flush draws, and the
// suits that nobody holds.
TEST(ExhaustiveEquityPreflop, FlushStructuresMatchBoardByBoardEnumeration) {
  const std::vector<std::pair<std::string, std::string>> hands = {
      {"AsKs", "QsJs"}, {"AsKs", "AhKh"}, {"9s8s", "AsAh"}, {"5c4c", "3c2c"}, {"AhKd", "7c7s"}, {"2c2d", "2h2s"}};
  for (const auto& [a, b] : hands) {
    const std::vector<CardMask> holes = {cards(a), cards(b)};
    expect_same(kelbo::calculate_equity(holes, 0, SimulationOptions::exact(), GameType::Holdem),
                equity_reference::equity(holes, 0, SimulationOptions::exact(), GameType::Holdem), a + " " + b);
  }
}

// Dead cards keep the preflop table out, so these run the enumeration
// itself, heads-up included, against the plain engine.
class ExhaustiveEquityDead : public testing::TestWithParam<ExactCase> {};

TEST_P(ExhaustiveEquityDead, CountsMatchBoardByBoardEnumeration) {
  const ExactCase c = GetParam();
  std::mt19937_64 rng(static_cast<std::uint64_t>(c.players * 1000 + c.board_cards * 100 + c.dead_cards * 10 +
                                                 (c.plo ? 1 : 0)));
  const GameType game = c.plo ? GameType::Plo : GameType::Holdem;
  for (int i = 0; i < c.deals; ++i) {
    const bool suited = i % 2 == 1;
    Deal deal = random_deal(rng, c.players, c.board_cards, c.plo, suited);
    CardMask used = deal.board;
    for (const CardMask h : deal.holes) used |= h;
    // Suited deals take their dead cards from the same two suits, where they
    // change the flush counts most.
    const CardMask dead = random_hand(rng, used, c.dead_cards, suited ? (CardMask{1} << 26) - 1 : kelbo::kFullDeckMask);
    deal.text += " dead " + kelbo::internal::describe_mask(dead);
    const kelbo::EquityResult fast =
        kelbo::calculate_equity(deal.holes, deal.board, SimulationOptions::exact(), game, dead);
    ASSERT_TRUE(fast.exact) << deal.text;
    expect_same(fast, equity_reference::equity(deal.holes, deal.board, SimulationOptions::exact(), game, dead),
                deal.text);
  }
}

INSTANTIATE_TEST_SUITE_P(Dead, ExhaustiveEquityDead,
                         testing::Values(ExactCase{2, 0, false, 10, 1}, ExactCase{2, 0, false, 6, 4},
                                         ExactCase{2, 3, false, 100, 2}, ExactCase{2, 4, false, 100, 3},
                                         ExactCase{3, 0, false, 2, 2}, ExactCase{2, 0, true, 2, 1},
                                         ExactCase{3, 3, true, 40, 3}),
                         exact_case_name);

// The heads-up enumeration without the table, on the hands whose flush
// structure matters most (the table answers these through calculate_equity).
TEST(ExhaustiveEquityPreflop, HeadsUpEngineMatchesBoardByBoardEnumeration) {
  const std::vector<std::pair<std::string, std::string>> hands = {
      {"AsKs", "QhQd"}, {"AsKs", "QsJs"}, {"AsKs", "AhKh"}, {"9s8s", "AsAh"}, {"5c4c", "3c2c"}, {"2c2d", "2h2s"}};
  for (const auto& [a, b] : hands) {
    const std::vector<CardMask> holes = {cards(a), cards(b)};
    std::array<std::uint8_t, 52> deck{};
    const int d = kelbo::internal::deck_indices_of(~(holes[0] | holes[1]) & kelbo::kFullDeckMask, deck.data(), 52);
    std::uint64_t trials = 0;
    bool exact = false;
    const auto [w, t] = kelbo::internal::simulate_heads_up(
        holes[0], holes[1], 0, 0, std::span(deck.data(), static_cast<std::size_t>(d)), 0, 1, trials, exact);
    const kelbo::EquityResult plain = equity_reference::equity(holes, 0, SimulationOptions::exact(), GameType::Holdem);
    EXPECT_TRUE(exact) << a << " " << b;
    EXPECT_EQ(trials, plain.trials) << a << " " << b;
    EXPECT_EQ(w, plain.players[0].winrate) << a << " " << b;
    EXPECT_EQ(t, plain.chop_rate) << a << " " << b;
  }
}

struct SampleCase {
  int players;
  int board_cards;
  bool plo;
  // At least this many trials, and at least two chunks.
  std::uint64_t trials_from = kelbo::internal::kMcChunkSize;
};

std::string sample_case_name(const testing::TestParamInfo<SampleCase>& info) {
  return std::string(info.param.plo ? "Plo" : "Holdem") + std::to_string(info.param.players) + "Players" +
         std::to_string(info.param.board_cards) + "Board" + std::to_string(info.param.trials_from) + "Trials";
}

class EquitySampling : public testing::TestWithParam<SampleCase> {};

// Seeded sampling fixes every drawn card, so the fast and plain engines agree
// bit for bit, share sums included, on one thread and on several.
TEST_P(EquitySampling, SeededResultsMatchThePlainEngineBitForBit) {
  const SampleCase c = GetParam();
  std::mt19937_64 rng(static_cast<std::uint64_t>(c.players * 10 + c.board_cards + (c.plo ? 500 : 0)));
  const GameType game = c.plo ? GameType::Plo : GameType::Holdem;
  for (int i = 0; i < 6; ++i) {
    const Deal deal = random_deal(rng, c.players, c.board_cards, c.plo, i % 2 == 1);
    const std::uint64_t boards = kelbo::internal::count_boards(5 - c.board_cards, 52 - std::popcount(deal.board) -
                                                                                     c.players * (c.plo ? 4 : 2));
    // Two chunks or more, the last short; fewer trials than boards so that it samples.
    const auto iterations =
        static_cast<std::int32_t>(std::min<std::uint64_t>(c.trials_from + 1000 + rng() % 5000, boards - 1));
    SimulationOptions options = SimulationOptions::mc_seeded(iterations, rng());
    options.threads = 1 + i % 2;
    const kelbo::EquityResult fast = kelbo::calculate_equity(deal.holes, deal.board, options, game);
    EXPECT_FALSE(fast.exact);
    expect_same(fast, equity_reference::equity(deal.holes, deal.board, options, game), deal.text);
  }
}

INSTANTIATE_TEST_SUITE_P(Boards, EquitySampling,
                         testing::Values(SampleCase{2, 0, false}, SampleCase{2, 3, false}, SampleCase{2, 4, false},
                                         SampleCase{3, 0, false}, SampleCase{6, 0, false}, SampleCase{9, 3, false},
                                         SampleCase{1, 0, false}, SampleCase{2, 0, true}, SampleCase{3, 3, true},
                                         SampleCase{5, 4, true},
                                         // Long PLO runs score boards through the board-class tables
                                         // (only preflop boards are that many)...
                                         SampleCase{2, 0, true, kelbo::internal::kPloClassTrialsFrom},
                                         SampleCase{4, 0, true, kelbo::internal::kPloClassTrialsFrom},
                                         // So do long Hold'em runs of many players (of three or more
                                         // where the vector kernel runs; else fewer score from hand
                                         // sums, which the three-player case checks).
                                         SampleCase{3, 0, false, kelbo::internal::kHoldemClassTrialsFrom},
                                         SampleCase{6, 0, false, kelbo::internal::kHoldemClassTrialsFrom},
                                         SampleCase{10, 0, false, kelbo::internal::kHoldemClassTrialsFrom}),
                         sample_case_name);

}  // namespace
