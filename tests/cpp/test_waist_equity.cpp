/*
 * Checks that kelbo_calculate_equity hands the results of the C++ core to its caller through
 * optional output arrays and a summary record. Good calls are compared with
 * kelbo::calculate_equity on the same hands and options, or with known counts. Bad calls run from
 * a table and must leave the outputs as they were. Outputs are therefore preset to values that a
 * real result would not hold, and the tests look for those values afterwards.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "kelbo/kelbo.hpp"
#include "waist_test_util.hpp"

namespace {

// Hands are masks with bit i set for card id i. Ids run through 13 ranks per suit, in the order
// clubs, diamonds, hearts, spades, so 36 = 2 * 13 + 10 is the queen of hearts and 23 = 13 + 10 the
// queen of diamonds.
constexpr uint64_t kAsKs = (uint64_t{1} << 51) | (uint64_t{1} << 50);
constexpr uint64_t kQhQd = (uint64_t{1} << 36) | (uint64_t{1} << 23);

kelbo_sim_options_t exact_options() {
  kelbo_sim_options_t o{};
  kelbo_sim_options_exact(&o);
  return o;
}

// Presets for detecting writes: a rate is never -1, and the summary starts with 77 trials and 5 in
// both flags. Four slots for two players leave room to see a write past the last player.
struct Outputs {
  std::array<double, 4> winrate{-1, -1, -1, -1};
  std::array<double, 4> equity{-1, -1, -1, -1};
  std::array<double, 4> std_error{-1, -1, -1, -1};
  kelbo_equity_summary_t summary{-1.0, 77, 5, 5};
};

TEST(WaistEquity, SummaryLayout) {
  // Callers in other languages may read this record by offset, so size and order are part of the
  // binary interface: 8 + 8 + 4 + 4 = 24 bytes without padding.
  static_assert(sizeof(kelbo_equity_summary_t) == 24);
  EXPECT_EQ(offsetof(kelbo_equity_summary_t, chop_rate), 0U);
  EXPECT_EQ(offsetof(kelbo_equity_summary_t, trials), 8U);
  EXPECT_EQ(offsetof(kelbo_equity_summary_t, exact), 16U);
  EXPECT_EQ(offsetof(kelbo_equity_summary_t, reserved), 20U);
}

TEST(WaistEquity, WritesTheCoreResult) {
  const uint64_t holes[] = {kAsKs, kQhQd};
  const uint64_t flop = (uint64_t{1} << 48) | (uint64_t{1} << 44) | (uint64_t{1} << 13);  // Js 7s 2d
  kelbo_sim_options_t o{};
  kelbo_sim_options_mc_seeded(500, 4, &o);
  Outputs out;
  ASSERT_EQ(kelbo_calculate_equity(holes, 2, flop, &o, KELBO_GAME_HOLDEM, out.winrate.data(), out.equity.data(),
                                   out.std_error.data(), 4, &out.summary),
            KELBO_OK);
  // The core gets the same 500 iterations and seed 4, so it draws the same boards and the doubles
  // can be compared for exact equality, without a tolerance.
  const kelbo::EquityResult core = kelbo::calculate_equity({kAsKs, kQhQd}, flop, kelbo::SimulationOptions::mc_seeded(500, 4),
                                                           kelbo::GameType::Holdem);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(out.winrate[i], core.players[i].winrate);
    EXPECT_EQ(out.equity[i], core.players[i].equity);
    EXPECT_EQ(out.std_error[i], core.players[i].std_error);
  }
  EXPECT_EQ(out.winrate[2], -1.0);  // only num_players entries are written
  EXPECT_EQ(out.summary.chop_rate, core.chop_rate);
  EXPECT_EQ(out.summary.trials, 500U);
  EXPECT_EQ(out.summary.exact, 0);
  EXPECT_EQ(out.summary.reserved, 0);
}

TEST(WaistEquity, PloGameCode) {
  // PLO hands need four cards each: ids 0 to 3 against 4 to 7. The board mask 0x700000 is ids 20
  // to 22, so nothing overlaps.
  const uint64_t holes[] = {0xF, 0xF0};
  const kelbo_sim_options_t o = exact_options();
  kelbo_equity_summary_t summary{};
  std::array<double, 2> equity{};
  // Each output array is optional on its own; here only equity is requested.
  ASSERT_EQ(kelbo_calculate_equity(holes, 2, 0x700000, &o, KELBO_GAME_PLO, nullptr, equity.data(), nullptr, 2, &summary),
            KELBO_OK);
  const kelbo::EquityResult core =
      kelbo::calculate_equity({0xF, 0xF0}, 0x700000, kelbo::SimulationOptions::exact(), kelbo::GameType::Plo);
  EXPECT_EQ(equity[0], core.players[0].equity);
  EXPECT_EQ(summary.trials, core.trials);
  EXPECT_EQ(summary.exact, 1);
}

TEST(WaistEquity, NoPlayersWithNullMasks) {
  const kelbo_sim_options_t o = exact_options();
  Outputs out;
  // No players is a success with an all-zero summary. The exact flag is 0 although exact
  // enumeration was asked for, as nothing was enumerated.
  ASSERT_EQ(kelbo_calculate_equity(nullptr, 0, 0, &o, KELBO_GAME_HOLDEM, nullptr, nullptr, nullptr, 0, &out.summary),
            KELBO_OK);
  EXPECT_EQ(out.summary.chop_rate, 0.0);
  EXPECT_EQ(out.summary.trials, 0U);
  EXPECT_EQ(out.summary.exact, 0);
}

TEST(WaistEquity, OnlySummaryWhenArraysAreNull) {
  const uint64_t holes[] = {kAsKs, kQhQd};
  const kelbo_sim_options_t o = exact_options();
  Outputs out;
  // A capacity of 0 is accepted for two players because there is no array to overflow.
  ASSERT_EQ(kelbo_calculate_equity(holes, 2, 0, &o, KELBO_GAME_HOLDEM, nullptr, nullptr, nullptr, 0, &out.summary),
            KELBO_OK);
  // Four known cards leave 48, and choosing 5 board cards from them gives 1712304 boards.
  EXPECT_EQ(out.summary.trials, 1712304U);
  EXPECT_EQ(out.summary.exact, 1);
  // A NULL summary is allowed too.
  EXPECT_EQ(kelbo_calculate_equity(holes, 2, 0, &o, KELBO_GAME_HOLDEM, out.equity.data(), nullptr, nullptr, 2, nullptr),
            KELBO_OK);
  EXPECT_GT(out.equity[0], 0.0);
}

// One rejected call. A row may hold several bad arguments at once, and the expected message then
// tells which check runs first.
struct BadCall {
  std::string name;
  bool null_options;
  int32_t num_players;
  bool null_masks;
  int32_t game;
  int32_t capacity;
  bool with_array;
  int32_t iterations;
  int status;
  std::string message;
};

// gtest appends this to the test name, so row names must be unique and use only letters, digits
// and underscores.
std::string bad_call_name(const testing::TestParamInfo<BadCall>& info) { return info.param.name; }

class WaistEquityErrors : public testing::TestWithParam<BadCall> {};

TEST_P(WaistEquityErrors, FailWithoutWritingOutputs) {
  const BadCall& c = GetParam();
  std::array<uint64_t, 11> holes{};
  // Gives player i the two cards 2i and 2i + 1, so even eleven hands share no card: player 10
  // holds ids 20 and 21.
  for (std::size_t i = 0; i < holes.size(); ++i) holes[i] = uint64_t{3} << (2 * i);
  kelbo_sim_options_t o{};
  kelbo_sim_options_mc_seeded(c.iterations, 1, &o);
  Outputs out;
  std::array<double, 11> winrate{};
  winrate.fill(-1.0);
  const int status = kelbo_calculate_equity(c.null_masks ? nullptr : holes.data(), c.num_players, 0,
                                            c.null_options ? nullptr : &o, c.game,
                                            c.with_array ? winrate.data() : nullptr, nullptr, nullptr, c.capacity,
                                            &out.summary);
  EXPECT_EQ(status, c.status);
  EXPECT_EQ(last_error(), c.message);
  // A failure must not write partial results, so the presets of the array and the summary have to
  // survive.
  EXPECT_EQ(winrate[0], -1.0);
  EXPECT_EQ(out.summary.trials, 77U);
  EXPECT_EQ(out.summary.exact, 5);
}

// The rows follow the order of the checks: options, player count, masks, game, capacity. The first
// row breaks all five and reports the options, and each later row repairs what was reported before
// it. The last three pass these checks and fail with messages from the core.
INSTANTIATE_TEST_SUITE_P(
    Calls, WaistEquityErrors,
    testing::Values(
        BadCall{"NullOptionsFirst", true, -1, true, 7, 0, true, 0, KELBO_EINVAL,
                "kelbo_calculate_equity: options must not be NULL"},
        BadCall{"NegativePlayers", false, -1, true, 7, 0, true, 0, KELBO_EINVAL,
                "kelbo_calculate_equity: num_players must not be negative"},
        BadCall{"NullMasks", false, 2, true, 7, 0, true, 0, KELBO_EINVAL,
                "kelbo_calculate_equity: hole_masks must not be NULL when num_players > 0"},
        BadCall{"UnknownGame", false, 2, false, 2, 0, true, 0, KELBO_EINVAL, "kelbo_calculate_equity: unknown game"},
        BadCall{"SmallCapacity", false, 2, false, 0, 1, true, 0, KELBO_EINVAL,
                "kelbo_calculate_equity: players_capacity must be >= num_players"},
        BadCall{"NegativeIterations", false, 2, false, 0, 2, true, -5, KELBO_EFAILED,
                "calculate_equity: iterations must be >= 0"},
        BadCall{"ElevenPlayers", false, 11, false, 0, 11, true, 0, KELBO_EINVAL,
                "calculate_equity: at most 10 players supported for Hold'em (got 11)"},
        BadCall{"WrongPloCardCount", false, 2, false, 1, 2, true, 0, KELBO_EFAILED,
                "calculate_equity: invalid hole mask card count"}),
    bad_call_name);

}  // namespace
