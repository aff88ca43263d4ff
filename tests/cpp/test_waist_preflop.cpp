/*
 * Drives the C preflop functions and compares their output with the C++ core called on the same
 * input, so the two layers must agree exactly. Handles from the C side live in small RAII structs
 * that release them when a test ends. The error checks read last_error() right after the failing
 * call, because the next failure replaces the message. Cards are bits in a 64-bit mask and games
 * are plain integers, 0 for Hold'em and 1 for PLO.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "kelbo/kelbo.hpp"
#include "waist_test_util.hpp"

namespace {

// Owns one parsed range for the length of a test. The constructor uses EXPECT because gtest's
// ASSERT macros return from the enclosing function and cannot be used in a constructor.
struct RangeHandle {
  kelbo_range* ptr = nullptr;
  RangeHandle(const char* text, int game) { EXPECT_EQ(kelbo_range_create_from_string(text, game, &ptr), 0); }
  ~RangeHandle() { kelbo_range_destroy(ptr); }
};

// Starts out null and is filled through &result.ptr; the destructor then releases whatever the
// calculation stored there.
struct ResultHandle {
  kelbo_range_equity* ptr = nullptr;
  ~ResultHandle() { kelbo_range_equity_destroy(ptr); }
};

// A card id is rank + 13 * suit, with ranks 0 (deuce) to 12 (ace) and suits in the order c, d, h,
// s. So Ah is 12 + 26 = 38 and Kd is 11 + 13 = 24.
constexpr uint64_t bit(int id) { return uint64_t{1} << id; }
constexpr uint64_t kAhAs = bit(12 + 26) | bit(12 + 39);
constexpr uint64_t kKdKc = bit(11 + 13) | bit(11);

kelbo_sim_options_t exact_options() {
  kelbo_sim_options_t o{};
  EXPECT_EQ(kelbo_sim_options_exact(&o), 0);
  return o;
}

TEST(WaistPreflop, MatchupCountsMatchTheCore) {
  uint32_t wins = 0, ties = 0, losses = 0;
  ASSERT_EQ(kelbo_preflop_matchup_counts(kAhAs, kKdKc, &wins, &ties, &losses), 0);
  const kelbo::PreflopCounts c = kelbo::preflop_matchup_counts(kAhAs, kKdKc);
  EXPECT_EQ(wins, c.wins);
  EXPECT_EQ(ties, c.ties);
  EXPECT_EQ(losses, c.losses);
  // The two hands use four cards, leaving 48, so the outcomes must add up to C(48,5) = 1,712,304
  // boards.
  EXPECT_EQ(wins + ties + losses, uint32_t{KELBO_PREFLOP_BOARDS});
  // The three outputs are optional: passing null for them still succeeds.
  EXPECT_EQ(kelbo_preflop_matchup_counts(kAhAs, kKdKc, nullptr, nullptr, nullptr), 0);
  // Identical hands share both aces, so no deal exists and the core's own message comes through.
  EXPECT_EQ(kelbo_preflop_matchup_counts(kAhAs, kAhAs, &wins, &ties, &losses), KELBO_EFAILED);
  EXPECT_EQ(last_error(), "preflop_matchup_counts: overlapping cards between players or board");
}

TEST(WaistPreflop, RangeEquityEqualsTheCoreAndChecksArguments) {
  RangeHandle hero("QQ+, AK", 0);
  RangeHandle villain("TT+, AQs+, KQs", 0);
  RangeHandle plo("AAKK", 1);
  const kelbo_sim_options_t options = exact_options();
  ResultHandle result;
  ASSERT_EQ(kelbo_calculate_preflop_range_equity(hero.ptr, villain.ptr, &options, KELBO_RANGE_EQUITY_PER_COMBO,
                                                 &result.ptr),
            0);
  kelbo_range_equity_summary_t summary{};
  ASSERT_EQ(kelbo_range_equity_summary(result.ptr, &summary), 0);
  const auto core = kelbo::calculate_preflop_range_equity(kelbo::Range::from_string("QQ+, AK"),
                                                          kelbo::Range::from_string("TT+, AQs+, KQs"),
                                                          kelbo::SimulationOptions::exact(),
                                                          kelbo::RangeEquityMode::PerCombo);
  // Exact equality on doubles is intended: both sides must run the same arithmetic in the same
  // order.
  EXPECT_EQ(summary.hero_aggregate_equity, core.hero_aggregate_equity);
  EXPECT_EQ(summary.trials, core.trials);
  EXPECT_EQ(summary.exact, 1);
  int32_t total = 0;
  // Null arrays with capacity 0 turn the reader into a size query.
  ASSERT_EQ(kelbo_range_equity_hero(result.ptr, nullptr, nullptr, nullptr, 0, &total), 0);
  EXPECT_EQ(static_cast<std::size_t>(total), core.hero.size());

  // Each call below has one bad argument. The first four are rejected under the C function's own
  // name, while the mixed-game pair reports the core's message.
  kelbo_range_equity* out = nullptr;
  EXPECT_EQ(kelbo_calculate_preflop_range_equity(hero.ptr, villain.ptr, &options, 0, nullptr), KELBO_EINVAL);
  EXPECT_EQ(last_error(), "kelbo_calculate_preflop_range_equity: out_result must not be NULL");
  EXPECT_EQ(kelbo_calculate_preflop_range_equity(nullptr, villain.ptr, &options, 0, &out), KELBO_EINVAL);
  EXPECT_EQ(last_error(), "kelbo_calculate_preflop_range_equity: ranges must not be NULL");
  EXPECT_EQ(kelbo_calculate_preflop_range_equity(hero.ptr, villain.ptr, nullptr, 0, &out), KELBO_EINVAL);
  EXPECT_EQ(last_error(), "kelbo_calculate_preflop_range_equity: options must not be NULL");
  EXPECT_EQ(kelbo_calculate_preflop_range_equity(hero.ptr, villain.ptr, &options, 2, &out), KELBO_EINVAL);
  EXPECT_EQ(last_error(), "kelbo_calculate_preflop_range_equity: unknown mode");
  EXPECT_EQ(kelbo_calculate_preflop_range_equity(hero.ptr, plo.ptr, &options, 0, &out), KELBO_EINVAL);
  EXPECT_EQ(last_error(),
            "calculate_range_equity: hero range is Hold'em but villain range is PLO; both ranges must be the same game");
  // The variable began as null and was passed to four failing calls, so this shows that none of
  // them stored a handle.
  EXPECT_EQ(out, nullptr);
}

TEST(WaistPreflop, TableServes) {
  RangeHandle hero("AA", 0);
  RangeHandle plo("AAKK", 1);
  const kelbo_sim_options_t options = exact_options();
  // Starts at -1 so that an output left unwritten cannot pass for 0 or 1.
  int32_t serves = -1;
  ASSERT_EQ(kelbo_preflop_table_serves(hero.ptr, hero.ptr, 0, &options, 0, &serves), 0);
  EXPECT_EQ(serves, 1);
  // The same ranges and options with a three-card board are no longer served, and neither is PLO
  // even without a board.
  ASSERT_EQ(kelbo_preflop_table_serves(hero.ptr, hero.ptr, bit(0) | bit(1) | bit(2), &options, 0, &serves), 0);
  EXPECT_EQ(serves, 0);
  ASSERT_EQ(kelbo_preflop_table_serves(plo.ptr, plo.ptr, 0, &options, 1, &serves), 0);
  EXPECT_EQ(serves, 0);
  EXPECT_EQ(kelbo_preflop_table_serves(hero.ptr, hero.ptr, 0, &options, 0, nullptr), KELBO_EINVAL);
  EXPECT_EQ(last_error(), "kelbo_preflop_table_serves: out_serves must not be NULL");
  EXPECT_EQ(kelbo_preflop_table_serves(hero.ptr, hero.ptr, 0, &options, 5, &serves), KELBO_EINVAL);
  EXPECT_EQ(last_error(), "kelbo_preflop_table_serves: unknown mode");
}

TEST(WaistPreflop, MatricesFollowTheArrayConvention) {
  int32_t total = 0;
  ASSERT_EQ(kelbo_preflop_class_matrix(nullptr, 0, &total), 0);
  EXPECT_EQ(total, 169 * 169);
  // Three elements are offered with a capacity of 2, so the third acts as a guard. The total still
  // reports all 28,561 cells.
  std::vector<double> head(3, -1.0);
  ASSERT_EQ(kelbo_preflop_class_matrix(head.data(), 2, &total), 0);
  EXPECT_EQ(total, 169 * 169);
  EXPECT_NEAR(head[0], 0.5, 1e-12);  // AA v AA
  EXPECT_GT(head[1], 0.8);           // AA v AKs
  EXPECT_EQ(head[2], -1.0);          // past the capacity: untouched
  std::vector<double> hands(static_cast<std::size_t>(KELBO_PREFLOP_HAND_COUNT) * KELBO_PREFLOP_HAND_COUNT);
  ASSERT_EQ(kelbo_preflop_hand_matrix(hands.data(), static_cast<int32_t>(hands.size()), &total), 0);
  EXPECT_EQ(static_cast<std::size_t>(total), hands.size());
  const std::vector<double> core = kelbo::preflop_hand_matrix();
  // Bytes are compared because NaN is unequal to itself under ==, which would fail even on
  // identical matrices.
  EXPECT_EQ(std::memcmp(hands.data(), core.data(), hands.size() * sizeof(double)), 0);  // NaN included
  EXPECT_EQ(kelbo_preflop_hand_matrix(hands.data(), 1, nullptr), KELBO_EINVAL);
  EXPECT_EQ(last_error(), "kelbo_preflop_hand_matrix: out_total must not be NULL");
}

}  // namespace
