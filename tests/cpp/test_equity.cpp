// Player equity: results on hand-checkable deals, the checks and their order,
// seeding and threads, and the edge cases of the request.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "equity/engine.hpp"
#include "kelbo/kelbo.hpp"

namespace {

using kelbo::CardMask;
using kelbo::GameType;
using kelbo::SimulationOptions;

// Duplicates vanish in the OR, so a hand text that repeats a card yields a mask with fewer cards
// than written.
CardMask cards(const std::string& text) {
  CardMask mask = 0;
  for (std::size_t i = 0; i + 1 < text.size(); i += 2) mask |= kelbo::card_to_mask(kelbo::Card::from_string(text.substr(i, 2)));
  return mask;
}

// Lets tests write hands and boards as text. With the defaults it enumerates a Hold'em request;
// sampling needs explicit options.
kelbo::EquityResult equity(const std::vector<std::string>& holes, const std::string& board,
                           SimulationOptions options = SimulationOptions::exact(), GameType game = GameType::Holdem) {
  std::vector<CardMask> masks;
  for (const std::string& h : holes) masks.push_back(cards(h));
  return kelbo::calculate_equity(masks, cards(board), options, game);
}

// Compares doubles with ==, not a tolerance, because its callers claim the same computation and
// not merely a close result. The ASSERT leaves only this helper, so a caller carries on after a
// size mismatch.
void expect_identical(const kelbo::EquityResult& a, const kelbo::EquityResult& b) {
  ASSERT_EQ(a.players.size(), b.players.size());
  EXPECT_EQ(a.trials, b.trials);
  EXPECT_EQ(a.exact, b.exact);
  EXPECT_EQ(a.chop_rate, b.chop_rate);
  for (std::size_t i = 0; i < a.players.size(); ++i) {
    EXPECT_EQ(a.players[i].winrate, b.players[i].winrate);
    EXPECT_EQ(a.players[i].equity, b.players[i].equity);
    EXPECT_EQ(a.players[i].std_error, b.players[i].std_error);
  }
}

TEST(CalculateEquity, TurnCountsByHand) {
  // Only the two kings left among 44 rivers beat the aces.
  const kelbo::EquityResult r = equity({"AsAh", "KsKh"}, "2c7d9hQc");
  EXPECT_TRUE(r.exact);
  EXPECT_EQ(r.trials, 44u);
  EXPECT_EQ(r.players[0].winrate, 42.0 / 44.0);
  // Expected as the complement and not as 2.0 / 44.0: the comparison is exact, and the two
  // expressions may round differently in the last bit.
  EXPECT_EQ(r.players[1].winrate, 1.0 - 42.0 / 44.0);
  EXPECT_EQ(r.players[0].equity, 42.0 / 44.0);
  EXPECT_EQ(r.chop_rate, 0.0);
  EXPECT_EQ(r.players[0].std_error, 0.0);
}

TEST(CalculateEquity, CompleteBoardIsOneExactTrial) {
  const kelbo::EquityResult win = equity({"AsAh", "KsKh"}, "2c7d9hQc3s");
  EXPECT_TRUE(win.exact);
  EXPECT_EQ(win.trials, 1u);
  EXPECT_EQ(win.players[0].equity, 1.0);
  EXPECT_EQ(win.players[1].equity, 0.0);

  // The royal flush on the board is the best hand for both. winrate counts outright wins only, so
  // it is 0 for each player, while equity shares the pot at 0.5.
  const kelbo::EquityResult split = equity({"2c3d", "4c5d"}, "AhKhQhJhTh");
  EXPECT_EQ(split.trials, 1u);
  EXPECT_EQ(split.chop_rate, 1.0);
  EXPECT_EQ(split.players[0].equity, 0.5);
  EXPECT_EQ(split.players[1].equity, 0.5);
  EXPECT_EQ(split.players[0].winrate, 0.0);
  EXPECT_EQ(split.players[1].winrate, 0.0);
}

TEST(CalculateEquity, PreflopEnumeratesEveryBoardAlsoWhenTrialsCoverThem) {
  const kelbo::EquityResult exact = equity({"AsKs", "QhQd"}, "");
  EXPECT_TRUE(exact.exact);
  // Four hole cards leave 48, and C(48, 5) = 1,712,304.
  EXPECT_EQ(exact.trials, 1712304u);
  EXPECT_NEAR(exact.players[0].equity + exact.players[1].equity, 1.0, 1e-15);

  // Two million trials are at least as many as the boards, so the request is enumerated and the
  // seed has no effect; even the exact flag has to agree.
  const kelbo::EquityResult covered = equity({"AsKs", "QhQd"}, "", SimulationOptions::mc_seeded(2000000, 3));
  expect_identical(covered, exact);
}

// Seven known cards leave 45 and C(45, 2) = 990 ways to finish the board. 500 trials fall short of
// that and are sampled, whereas 990 reach it and switch to enumeration.
TEST(CalculateEquity, FlopWithFewerTrialsThanBoardsSamples) {
  const kelbo::EquityResult r = equity({"AsKs", "QhQd"}, "Js7s2d", SimulationOptions::mc_seeded(500, 9));
  EXPECT_FALSE(r.exact);
  EXPECT_EQ(r.trials, 500u);
  EXPECT_GT(r.players[0].std_error, 0.0);
  // Heads-up, one player's share is 1 minus the other's on each board, so both estimates spread
  // equally.
  EXPECT_EQ(r.players[0].std_error, r.players[1].std_error);
  // 990 boards exist: 990 trials enumerate them.
  EXPECT_TRUE(equity({"AsKs", "QhQd"}, "Js7s2d", SimulationOptions::mc_seeded(990, 9)).exact);
}

TEST(CalculateEquity, OnePlayerAlwaysWins) {
  const kelbo::EquityResult r = equity({"7c2d"}, "");
  EXPECT_EQ(r.trials, 2118760u);  // C(50, 5)
  EXPECT_EQ(r.players[0].winrate, 1.0);
  EXPECT_EQ(r.players[0].equity, 1.0);
  EXPECT_EQ(r.chop_rate, 0.0);
}

TEST(CalculateEquity, ThreeWaySplitWhenTheBoardPlays) {
  const kelbo::EquityResult r = equity({"2c3d", "4c5d", "2s3s"}, "AhKhQhJhTh");
  ASSERT_EQ(r.players.size(), 3u);
  for (const kelbo::PlayerEquity& p : r.players) {
    // A third has no exact binary form, so this check allows a few units in the last place where
    // the others use ==.
    EXPECT_DOUBLE_EQ(p.equity, 1.0 / 3.0);
    EXPECT_EQ(p.winrate, 0.0);
  }
  // A three-way tie counts as one chopped board, not once per player, so the rate stays at 1.
  EXPECT_EQ(r.chop_rate, 1.0);
}

TEST(CalculateEquity, MultiwayFiguresAddUp) {
  const kelbo::EquityResult r = equity({"AsKs", "QhQd", "Tc9c", "8d8s"}, "Js7s2d");
  double equity_sum = 0.0;
  double win_sum = 0.0;
  for (const kelbo::PlayerEquity& p : r.players) {
    equity_sum += p.equity;
    win_sum += p.winrate;
  }
  EXPECT_NEAR(equity_sum, 1.0, 1e-12);
  // Each board is either won outright by one player or chopped, so the two kinds add up to 1. The
  // tolerance covers the rounding of several divisions.
  EXPECT_NEAR(win_sum + r.chop_rate, 1.0, 1e-12);
}

TEST(CalculateEquity, NoPlayersGiveAnEmptyResultWithoutFurtherChecks) {
  // A two-card board is refused as soon as there are players, but here the empty result is
  // returned before the board is looked at. The iteration count is still checked earlier, as
  // NegativeIterationsFirst shows with its empty player list.
  const kelbo::EquityResult r = kelbo::calculate_equity({}, cards("AhKh"), SimulationOptions::exact(), GameType::Holdem);
  EXPECT_TRUE(r.players.empty());
  EXPECT_EQ(r.trials, 0u);
  EXPECT_FALSE(r.exact);
  EXPECT_EQ(r.chop_rate, 0.0);
}

TEST(CalculateEquity, HighMaskBitsAreIgnored) {
  // Both players carry the same extra bit. If it were not masked off first, each hand would count
  // three cards and the two would overlap, so the request would be refused.
  const CardMask high = CardMask{1} << 60;
  const kelbo::EquityResult plain = equity({"AsKs", "QhQd"}, "Js7s2d");
  const kelbo::EquityResult marked = kelbo::calculate_equity({cards("AsKs") | high, cards("QhQd") | high},
                                                             cards("Js7s2d") | (CardMask{1} << 55),
                                                             SimulationOptions::exact(), GameType::Holdem);
  expect_identical(marked, plain);
}

TEST(CalculateEquity, SeededSamplingIsTheSameForEveryThreadCount) {
  // Heads-up and four-way requests are both covered. Four players leave 44 cards and 1,086,008
  // boards, still more than the 300,000 trials, so both are sampled.
  for (const std::vector<std::string>& holes : std::vector<std::vector<std::string>>{
           {"AsKs", "QhQd"}, {"AsKs", "QhQd", "Tc9c", "8d8s"}}) {
    SimulationOptions options = SimulationOptions::mc_seeded(300000, 12345);
    options.threads = 1;
    const kelbo::EquityResult one = equity(holes, "", options);
    EXPECT_FALSE(one.exact);
    EXPECT_EQ(one.trials, 300000u);
    // Zero and negative counts are accepted as well. The results can agree only if the cards a
    // trial draws do not depend on how many threads share the work.
    for (const int threads : {2, 8, 0, -1}) {
      options.threads = threads;
      expect_identical(equity(holes, "", options), one);
    }
  }
  // The same claim for PLO: 140,000 trials against 1,086,008 boards, with one thread and then with
  // three.
  SimulationOptions plo = SimulationOptions::mc_seeded(140000, 5);
  plo.threads = 1;
  const kelbo::EquityResult one = equity({"AsKsQdJd", "8h8c7h6c"}, "", plo, GameType::Plo);
  plo.threads = 3;
  expect_identical(equity({"AsKsQdJd", "8h8c7h6c"}, "", plo, GameType::Plo), one);
}

TEST(CalculateEquity, DifferentSeedsSampleDifferentBoards) {
  const kelbo::EquityResult a = equity({"AsKs", "QhQd"}, "", SimulationOptions::mc_seeded(20000, 1));
  const kelbo::EquityResult b = equity({"AsKs", "QhQd"}, "", SimulationOptions::mc_seeded(20000, 2));
  // Both seeds are fixed, so this inequality gives the same answer on each run and cannot fail by
  // chance.
  EXPECT_NE(a.players[0].equity, b.players[0].equity);
  // Both estimate the same equity: within a few standard errors of each other.
  EXPECT_NEAR(a.players[0].equity, b.players[0].equity, 8 * a.players[0].std_error);
}

TEST(CalculateEquity, UnseededSamplingRuns) {
  const kelbo::EquityResult r = equity({"AsKs", "QhQd", "Tc9c"}, "", SimulationOptions::mc_random(5000));
  EXPECT_EQ(r.trials, 5000u);
  EXPECT_FALSE(r.exact);
  // Without a seed no figure can be predicted; what holds for any sample is that the shares add up
  // to 1.
  EXPECT_NEAR(r.players[0].equity + r.players[1].equity + r.players[2].equity, 1.0, 1e-12);
}

// Twelve or thirteen PLO players leave fewer cards than the board misses:
// no board can be completed, so nothing is counted, and nothing is read
// beyond the cards that are left.
TEST(CalculateEquity, PloTableTooFullForAnyBoardCountsNothing) {
  std::vector<CardMask> holes;
  // Each player gets four consecutive cards, so 13 players use all 52 and holes[12] holds ids 48
  // to 51.
  for (int i = 0; i < 13; ++i) holes.push_back(CardMask{0xF} << (4 * i));
  struct Case {
    std::size_t players;
    CardMask board;
    std::int32_t iterations;
  };
  // Twelve players leave 4 cards for a five-card board, and 13 leave none. In the last case the
  // shift binds before the &, so the board is ids 48 to 50 and one card remains for two places.
  // With 1000 trials the result is still marked exact, as there are no boards for the trials to
  // fall short of.
  for (const Case c : {Case{12, 0, 0}, Case{13, 0, 0}, Case{12, 0, 1000}, Case{12, holes[12] & 0x7ull << 48, 0}}) {
    const std::vector<CardMask> seated(holes.begin(), holes.begin() + static_cast<std::ptrdiff_t>(c.players));
    const CardMask board = c.players == 12 ? c.board : 0;
    const kelbo::EquityResult r =
        kelbo::calculate_equity(seated, board, SimulationOptions::mc_seeded(c.iterations, 1), GameType::Plo);
    ASSERT_EQ(r.players.size(), c.players);
    EXPECT_EQ(r.trials, 0u);
    EXPECT_TRUE(r.exact);
    EXPECT_EQ(r.chop_rate, 0.0);
    for (const kelbo::PlayerEquity& p : r.players) {
      EXPECT_EQ(p.winrate, 0.0);
      EXPECT_EQ(p.equity, 0.0);
      EXPECT_EQ(p.std_error, 0.0);
    }
  }
  // Eleven players still leave eight cards: C(8, 5) boards.
  const std::vector<CardMask> eleven(holes.begin(), holes.begin() + 11);
  EXPECT_EQ(kelbo::calculate_equity(eleven, 0, SimulationOptions::exact(), GameType::Plo).trials, 56u);
}

// One refused request and the error it must raise. name becomes the test's name, so it may hold
// only letters, digits and underscores.
struct BadRequest {
  std::string name;
  std::vector<CardMask> holes;
  CardMask board;
  std::int32_t iterations;
  GameType game;
  bool invalid_argument;  // else a runtime error
  std::string message;
};

// Gives player i the cards 2i and 2i + 1, so no two hands overlap and each has the right size.
// With 11 players only the number of players is at fault.
std::vector<CardMask> valid_holdem_players(int n) {
  std::vector<CardMask> holes;
  for (int i = 0; i < n; ++i) holes.push_back(CardMask{3} << (2 * i));
  return holes;
}

std::string bad_request_name(const testing::TestParamInfo<BadRequest>& info) { return info.param.name; }

class CalculateEquityErrors : public testing::TestWithParam<BadRequest> {};

// std::invalid_argument derives from logic_error, not runtime_error, so exactly one handler can
// match and the flag tells which one should. The whole message is compared, not just its start.
TEST_P(CalculateEquityErrors, FailWithTheFirstCheckThatApplies) {
  const BadRequest& c = GetParam();
  SimulationOptions options = SimulationOptions::mc_seeded(c.iterations, 1);
  try {
    kelbo::calculate_equity(c.holes, c.board, options, c.game);
    FAIL() << "no exception";
  } catch (const std::invalid_argument& e) {
    EXPECT_TRUE(c.invalid_argument);
    EXPECT_EQ(std::string(e.what()), c.message);
  } catch (const std::runtime_error& e) {
    EXPECT_FALSE(c.invalid_argument);
    EXPECT_EQ(std::string(e.what()), c.message);
  }
}

const std::string kBoard = "calculate_equity: board must have 0 (preflop) or 3-5 (flop/turn/river) cards";
const std::string kCount = "calculate_equity: invalid hole mask card count";
const std::string kOverlap = "calculate_equity: overlapping cards between players or board";

// The entries break several rules at once to fix the order: iterations, board size, number of
// players, then the hands seat by seat with count before overlap. In SeatOrderDecides the third
// hand is a card short, but the clash in seat two is reported first. The 33 equal PLO hands
// overlap as well, yet the player limit decides.
INSTANTIATE_TEST_SUITE_P(
    Requests, CalculateEquityErrors,
    testing::Values(
        BadRequest{"NegativeIterationsFirst", {}, cards("AhKh"), -1, GameType::Holdem, false,
                   "calculate_equity: iterations must be >= 0"},
        BadRequest{"TwoCardBoardWhenExact", {cards("AsKs"), cards("QhQd")}, cards("2c3c"), 0, GameType::Holdem, false,
                   kBoard},
        BadRequest{"SixCardBoard", {cards("AsKs"), cards("QhQd")}, cards("2c3c4c5c6c7c"), 0, GameType::Holdem, false,
                   kBoard},
        BadRequest{"BoardBeforePlayerCount", valid_holdem_players(11), cards("AhKh"), 0, GameType::Holdem, false,
                   kBoard},
        BadRequest{"ElevenHoldemPlayers", valid_holdem_players(11), 0, 0, GameType::Holdem, true,
                   "calculate_equity: at most 10 players supported for Hold'em (got 11)"},
        BadRequest{"ThirtyThreePloPlayers", std::vector<CardMask>(33, 0xF), 0, 0, GameType::Plo, true,
                   "calculate_equity: at most 32 players supported for PLO (got 33)"},
        BadRequest{"ThreeHoldemCards", {cards("AsKsQs"), cards("QhQd")}, 0, 0, GameType::Holdem, false, kCount},
        BadRequest{"TwoPloCards", {cards("AsKs"), cards("QhQdJhJd")}, 0, 0, GameType::Plo, false, kCount},
        BadRequest{"CardOnTheBoard", {cards("AsKs"), cards("QhQd")}, cards("As7d2c"), 0, GameType::Holdem, false,
                   kOverlap},
        BadRequest{"SharedHoleCard", {cards("AsKs"), cards("AsQd")}, 0, 0, GameType::Holdem, false, kOverlap},
        BadRequest{"SeatOrderDecides", {cards("AsKs"), cards("AsQd"), cards("2c")}, 0, 0, GameType::Holdem, false,
                   kOverlap},
        BadRequest{"CountBeforeOverlapOfTheSamePlayer", {cards("AsKs"), cards("AsQdJd")}, 0, 0, GameType::Holdem, false,
                   kCount}),
    bad_request_name);

// The arguments are the cards still missing from the board and the cards left to draw from. A
// complete board counts as one way, which gives the single trial seen above; too few cards give 0
// instead of an error.
TEST(EquityInternals, CountBoards) {
  EXPECT_EQ(kelbo::internal::count_boards(5, 48), 1712304u);
  EXPECT_EQ(kelbo::internal::count_boards(5, 52), 2598960u);
  EXPECT_EQ(kelbo::internal::count_boards(2, 45), 990u);
  EXPECT_EQ(kelbo::internal::count_boards(1, 44), 44u);
  EXPECT_EQ(kelbo::internal::count_boards(0, 3), 1u);
  EXPECT_EQ(kelbo::internal::count_boards(5, 4), 0u);
  EXPECT_EQ(kelbo::internal::count_boards(2, 1), 0u);
  EXPECT_EQ(kelbo::internal::count_boards(5, 5), 1u);
}

TEST(EquityInternals, DeckIndicesAscendingAndCapped) {
  std::array<std::uint8_t, 52> out{};
  // Returns how many indices were written. Bit 60 lies beyond the 52 cards and is skipped, so 3
  // cards are counted, not 4.
  EXPECT_EQ(kelbo::internal::deck_indices_of(cards("As2c7h") | (CardMask{1} << 60), out.data(), 52), 3);
  EXPECT_EQ(out[0], 0);   // 2c
  EXPECT_EQ(out[1], 31);  // 7h
  EXPECT_EQ(out[2], 51);  // As
  // The last argument limits the writes: of 52 cards only the ten lowest, 0 to 9, are stored, and
  // the return value is that limit, not the number of cards in the mask.
  EXPECT_EQ(kelbo::internal::deck_indices_of(kelbo::kFullDeckMask, out.data(), 10), 10);
  EXPECT_EQ(out[9], 9);
}

TEST(EquityInternals, UsedMaskChecks) {
  const std::vector<CardMask> holes = {cards("AsKs"), cards("QhQdJd")};
  // The result joins all hands and the board. With these arguments the three-card hand passes, so
  // checking the number of hole cards is left to the caller.
  EXPECT_EQ(kelbo::internal::build_used_mask(holes, cards("2c3c4c"), "ctx", 0), cards("AsKsQhQdJd2c3c4c"));
  const std::vector<CardMask> empty = {cards("AsKs"), 0};
  // The message is checked inside and the exception thrown again, so that EXPECT_THROW can still
  // check its type.
  EXPECT_THROW(
      {
        try {
          kelbo::internal::build_used_mask(empty, 0, "ctx", 0);
        } catch (const std::runtime_error& e) {
          EXPECT_STREQ(e.what(), "ctx: player hole mask is empty");
          throw;
        }
      },
      std::runtime_error);
  // The four sizes that pass are 0, 3, 4 and 5 cards.
  for (const char* board : {"", "2c3c4c", "2c3c4c5c", "2c3c4c5c6c"}) {
    EXPECT_NO_THROW(kelbo::internal::validate_board_count(cards(board), "ctx"));
  }
  // The multiway engine repeats the card checks under its own name.
  std::uint64_t trials = 0;
  bool exact = false;
  const std::vector<CardMask> clash = {cards("AsKs"), cards("AsQd"), cards("2c2d")};
  try {
    // trials and exact are filled in by the engine. Apart from the prefix, the message is the same
    // as kOverlap.
    kelbo::internal::simulate_multiway(clash, 0, 0, false, 0, 1, trials, exact);
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "simulate_multiway: overlapping cards between players or board");
  }
}

}  // namespace
