/*
 * Tests the C range-against-range equity call and the readers of its result. A calculation takes
 * two ranges, a board mask, options and a mode, and stores a result handle that is then read as a
 * summary plus hero and villain entry lists. Mode 0 keeps an entry per combo, while mode 1 yields
 * the aggregate alone. Failures must leave the handle null, and the result has to stay readable
 * after its ranges are gone.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <string>
#include <vector>

#include "waist_test_util.hpp"

namespace {

// A non-null marker for the out handle: it reveals whether a failing call really wrote null. It
// must not be read or destroyed.
kelbo_range_equity* sentinel() {
  static int dummy;
  return reinterpret_cast<kelbo_range_equity*>(&dummy);
}

constexpr uint64_t bit(int id) { return uint64_t{1} << id; }
// Qc Jd 2h: a flop that none of the test ranges touch.
constexpr uint64_t kFlop = bit(10) | bit(9 + 13) | bit(0 + 26);

kelbo_sim_options_t exact_options() {
  kelbo_sim_options_t o{};
  EXPECT_EQ(kelbo_sim_options_exact(&o), 0);
  return o;
}

TEST(WaistRangeEquity, ArgumentChecksInOrder) {
  RangeHandle aces("AA", 0);
  RangeHandle plo("AAKK", 1);
  const kelbo_sim_options_t options = exact_options();

  // Everything that can be null is null and the mode is unknown, so the message shows that the out
  // pointer is checked first.
  EXPECT_EQ(kelbo_calculate_range_equity(nullptr, nullptr, 0, nullptr, 7, nullptr), -1);
  EXPECT_EQ(last_error(), "kelbo_calculate_range_equity: out_result must not be NULL");

  // One bad call with its expected status and message. Rows with several faults pin the order:
  // ranges, then options, then mode.
  struct Case {
    const kelbo_range* hero;
    const kelbo_range* villain;
    uint64_t board;
    const kelbo_sim_options_t* options;
    int32_t mode;
    int status;
    const char* message;
  };
  const Case cases[] = {
      {nullptr, aces.ptr, 0, nullptr, 7, -1, "kelbo_calculate_range_equity: ranges must not be NULL"},
      {aces.ptr, nullptr, 0, &options, 0, -1, "kelbo_calculate_range_equity: ranges must not be NULL"},
      {aces.ptr, aces.ptr, 0, nullptr, 7, -1, "kelbo_calculate_range_equity: options must not be NULL"},
      {aces.ptr, aces.ptr, 0, &options, 2, -1, "kelbo_calculate_range_equity: unknown mode"},
      {aces.ptr, aces.ptr, 0, &options, -1, -1, "kelbo_calculate_range_equity: unknown mode"},
      {aces.ptr, plo.ptr, 0, &options, 0, -1,
       "calculate_range_equity: hero range is Hold'em but villain range is PLO; both ranges must be the same game"},
      {aces.ptr, aces.ptr, bit(3) | bit(4), &options, 0, -4,
       "calculate_range_equity: board must have 0 (preflop) or 3-5 (flop/turn/river) cards"},
  };
  for (const Case& c : cases) {
    // A fresh sentinel for each row, since the previous failure set its own handle to null.
    kelbo_range_equity* out = sentinel();
    EXPECT_EQ(kelbo_calculate_range_equity(c.hero, c.villain, c.board, c.options, c.mode, &out), c.status);
    EXPECT_EQ(last_error(), c.message);
    EXPECT_EQ(out, nullptr);
  }

  kelbo_sim_options_t negative = options;
  // Starts from valid exact options, so the negative count is the sole fault. It is rejected even
  // though these options ask for enumeration.
  negative.iterations = -5;
  kelbo_range_equity* out = sentinel();
  EXPECT_EQ(kelbo_calculate_range_equity(aces.ptr, aces.ptr, 0, &negative, 1, &out), -4);
  EXPECT_EQ(last_error(), "calculate_range_equity: iterations must be >= 0");
  EXPECT_EQ(out, nullptr);
}

TEST(WaistRangeEquity, CacheOverflowAndBlockingRangesFailWithoutHandle) {
  RangeHandle wide("AA**", 1);
  kelbo_sim_options_t options = exact_options();
  kelbo_range_equity* out = sentinel();
  // Each side holds 6961 PLO combos, over 48 million pairs. The request is refused with an
  // estimate of the memory it would need, and no handle is produced.
  EXPECT_EQ(kelbo_calculate_range_equity(wide.ptr, wide.ptr, 0, &options, 0, &out), -4);
  EXPECT_EQ(last_error().rfind("calculate_range_equity: this PLO range-vs-range request would allocate ~69013 MB", 0),
            0u);
  EXPECT_EQ(out, nullptr);

  // Both single-combo ranges contain Ah, so no deal can satisfy them. Sampling has to give up
  // after a bounded number of draws instead of looping forever.
  RangeHandle hero("AhAs", 0);
  RangeHandle villain("AhAd", 0);
  ASSERT_EQ(kelbo_sim_options_mc_seeded(1000, 3, &options), 0);
  out = sentinel();
  EXPECT_EQ(kelbo_calculate_range_equity(hero.ptr, villain.ptr, 0, &options, 1, &out), -4);
  EXPECT_EQ(last_error(),
            "calculate_range_equity: no card-compatible hero/villain combo pair found after 10000 draws; the two "
            "ranges appear to block each other");
  EXPECT_EQ(out, nullptr);
}

TEST(WaistRangeEquity, PerComboEntriesByTwoCallRead) {
  RangeHandle hero("KK+", 0);        // 12 combos
  RangeHandle villain("TT, 98s", 0);  // 10 combos
  const kelbo_sim_options_t options = exact_options();
  ResultHandle result;
  ASSERT_EQ(kelbo_calculate_range_equity(hero.ptr, villain.ptr, kFlop, &options, 0, &result.ptr), 0);
  ASSERT_NE(result.ptr, nullptr);

  kelbo_range_equity_summary_t summary{};
  // A junk value that the reader must overwrite with 0.
  summary.reserved = 99;
  ASSERT_EQ(kelbo_range_equity_summary(result.ptr, &summary), 0);
  // The flop leaves 49 cards, so turn and river give C(49,2) = 1176 runouts. The count is per
  // runout, not per pair of combos.
  EXPECT_EQ(summary.trials, 1176u);
  EXPECT_EQ(summary.exact, 1);
  EXPECT_EQ(summary.reserved, 0);
  // Enumeration has no sampling error, so this is exactly zero.
  EXPECT_EQ(summary.aggregate_std_error, 0.0);
  EXPECT_GT(summary.hero_aggregate_equity, 0.5);
  EXPECT_EQ(summary.villain_aggregate_equity, 1.0 - summary.hero_aggregate_equity);

  int32_t total = -1;
  // The first call asks for the size alone, the second fills arrays of that length.
  ASSERT_EQ(kelbo_range_equity_hero(result.ptr, nullptr, nullptr, nullptr, 0, &total), 0);
  EXPECT_EQ(total, 12);
  std::vector<uint64_t> masks(12);
  std::vector<double> equities(12), weights(12);
  ASSERT_EQ(kelbo_range_equity_hero(result.ptr, masks.data(), equities.data(), weights.data(), 12, &total), 0);
  double weighted = 0.0;
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(std::popcount(masks[static_cast<std::size_t>(i)]), 2);
    EXPECT_EQ(weights[static_cast<std::size_t>(i)], 1.0);
    weighted += equities[static_cast<std::size_t>(i)];
  }
  // Every hero combo meets all ten villain combos at weight 1.
  EXPECT_NEAR(weighted / 12, summary.hero_aggregate_equity, 1e-12);

  // A short capacity copies what fits, only into the arrays given, and still reports 10.
  uint64_t three_masks[3] = {};
  // One element longer than the capacity passed below, so the last -1 shows that nothing was
  // written past it.
  double sentinel_weights[4] = {-1, -1, -1, -1};
  ASSERT_EQ(kelbo_range_equity_villain(result.ptr, three_masks, nullptr, sentinel_weights, 3, &total), 0);
  EXPECT_EQ(total, 10);
  EXPECT_NE(three_masks[2], 0u);
  EXPECT_EQ(sentinel_weights[2], 1.0);
  EXPECT_EQ(sentinel_weights[3], -1.0);
  // Capacity 0 copies nothing even though an array is supplied, and the full count still comes
  // back.
  ASSERT_EQ(kelbo_range_equity_villain(result.ptr, three_masks, nullptr, nullptr, 0, &total), 0);
  EXPECT_EQ(total, 10);
}

TEST(WaistRangeEquity, AggregateOnlyHasNoEntries) {
  RangeHandle hero("AA", 0);
  RangeHandle villain("KK", 0);
  kelbo_sim_options_t options{};
  ASSERT_EQ(kelbo_sim_options_mc_seeded(100000, 9, &options), 0);
  ResultHandle result;
  ASSERT_EQ(kelbo_calculate_range_equity(hero.ptr, villain.ptr, 0, &options, 1, &result.ptr), 0);
  kelbo_range_equity_summary_t summary{};
  ASSERT_EQ(kelbo_range_equity_summary(result.ptr, &summary), 0);
  EXPECT_EQ(summary.trials, 100000u);
  EXPECT_EQ(summary.exact, 0);
  EXPECT_GT(summary.aggregate_std_error, 0.0);
  // With 100,000 trials the standard error is at most about 0.5 / 316 = 0.0016, so a tolerance of
  // 0.01 leaves more than six of them.
  EXPECT_NEAR(summary.hero_aggregate_equity, 0.82, 0.01);
  int32_t total = -1;
  uint64_t mask = 0;
  // Room for one entry is offered, yet the total is 0: in this mode an empty list is a success,
  // not an error.
  EXPECT_EQ(kelbo_range_equity_hero(result.ptr, &mask, nullptr, nullptr, 1, &total), 0);
  EXPECT_EQ(total, 0);
  EXPECT_EQ(kelbo_range_equity_villain(result.ptr, nullptr, nullptr, nullptr, 0, &total), 0);
  EXPECT_EQ(total, 0);
}

TEST(WaistRangeEquity, ResultOutlivesItsRanges) {
  // Declared outside the block so that both ranges are destroyed before the result is read; the
  // result must not depend on them.
  ResultHandle result;
  {
    RangeHandle hero("QQ", 0);
    RangeHandle villain("AKs", 0);
    const kelbo_sim_options_t options = exact_options();
    ASSERT_EQ(kelbo_calculate_range_equity(hero.ptr, villain.ptr, kFlop, &options, 0, &result.ptr), 0);
  }
  int32_t total = 0;
  EXPECT_EQ(kelbo_range_equity_villain(result.ptr, nullptr, nullptr, nullptr, 0, &total), 0);
  // The flop holds no ace or king, so all four AKs combos remain.
  EXPECT_EQ(total, 4);
}

TEST(WaistRangeEquity, ReaderNullChecks) {
  kelbo_range_equity_summary_t summary{};
  int32_t total = 0;
  EXPECT_EQ(kelbo_range_equity_summary(nullptr, &summary), -1);
  EXPECT_EQ(last_error(), "kelbo_range_equity_summary: result must not be NULL");
  EXPECT_EQ(kelbo_range_equity_hero(nullptr, nullptr, nullptr, nullptr, 0, &total), -1);
  EXPECT_EQ(last_error(), "kelbo_range_equity_hero: result must not be NULL");
  EXPECT_EQ(kelbo_range_equity_villain(nullptr, nullptr, nullptr, nullptr, 0, &total), -1);
  EXPECT_EQ(last_error(), "kelbo_range_equity_villain: result must not be NULL");

  RangeHandle hero("QQ", 0);
  const kelbo_sim_options_t options = exact_options();
  ResultHandle result;
  // Qc is on the flop, and any two pairs made from the other three queens share a card. Exact mode
  // still returns a result here, unlike the sampled run with blocking ranges.
  ASSERT_EQ(kelbo_calculate_range_equity(hero.ptr, hero.ptr, kFlop, &options, 0, &result.ptr), 0);
  EXPECT_EQ(kelbo_range_equity_summary(result.ptr, nullptr), -1);
  EXPECT_EQ(last_error(), "kelbo_range_equity_summary: out_summary must not be NULL");
  EXPECT_EQ(kelbo_range_equity_hero(result.ptr, nullptr, nullptr, nullptr, 0, nullptr), -1);
  EXPECT_EQ(last_error(), "kelbo_range_equity_hero: out_total must not be NULL");
  EXPECT_EQ(kelbo_range_equity_villain(result.ptr, nullptr, nullptr, nullptr, 0, nullptr), -1);
  EXPECT_EQ(last_error(), "kelbo_range_equity_villain: out_total must not be NULL");
  // Destroying null must be a harmless no-op, which ResultHandle relies on when a calculation has
  // failed.
  kelbo_range_equity_destroy(nullptr);
}

}  // namespace
