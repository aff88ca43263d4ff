/*
 * Tests the C ABI's canonical index and hand-strength calls. The first test takes a river index to
 * its cards and back, then sends the same values through the bulk calls. The second compares river
 * strengths with the C++ core and checks the argument rules of both strength calls. Error texts
 * are read right after the failing call, since the next failure would replace them.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "kelbo/kelbo.hpp"
#include "kelbo/tables.hpp"
#include "waist_test_util.hpp"

namespace {

TEST(WaistTables, IndexRoundTripAndErrors) {
  int64_t total = 0;
  ASSERT_EQ(kelbo_canonical_situation_count(4, &total), 0);
  EXPECT_EQ(total, 13'960'050);
  EXPECT_EQ(kelbo_canonical_situation_count(6, &total), -1);
  EXPECT_EQ(last_error(), "canonical_situation_count: street must be 3 (flop), 4 (turn) or 5 (river)");
  EXPECT_EQ(kelbo_canonical_situation_count(3, nullptr), -1);
  EXPECT_EQ(last_error(), "kelbo_canonical_situation_count: out_total must not be NULL");

  uint64_t hero = 0, board = 0;
  ASSERT_EQ(kelbo_canonical_situation(5, 123'456'789 - 1'000'000, &hero, &board), 0);
  int64_t index = -1;
  ASSERT_EQ(kelbo_canonical_index(hero, board, &index), 0);
  EXPECT_EQ(index, 123'456'789 - 1'000'000);
  // Flop indices run from 0 to 1,286,791, so this is the first one past the end and gives -2,
  // while a negative index gives -1.
  EXPECT_EQ(kelbo_canonical_situation(3, 1'286'792, &hero, &board), -2);
  EXPECT_EQ(last_error(), "canonical_situation: index out of range");
  EXPECT_EQ(kelbo_canonical_situation(3, -1, &hero, &board), -1);
  EXPECT_EQ(last_error(), "kelbo_canonical_situation: index must not be negative");
  // Bits 0 and 1 are set in both masks.
  EXPECT_EQ(kelbo_canonical_index(0b11, 0b111, &index), -1);
  EXPECT_EQ(last_error(), "canonical_index: hero and board share a card");

  // hero, board and index must still hold the river round trip, so the bulk checks also depend on
  // the failed calls above leaving their outputs alone. The repeated pair shows that duplicates
  // each get their own result.
  const std::vector<uint64_t> heroes = {hero, hero};
  const std::vector<uint64_t> boards = {board, board};
  std::vector<int64_t> out(2, -1);
  ASSERT_EQ(kelbo_canonical_indices(heroes.data(), boards.data(), 2, out.data()), 0);
  EXPECT_EQ(out, (std::vector<int64_t>{index, index}));
  EXPECT_EQ(kelbo_canonical_indices(nullptr, boards.data(), 2, out.data()), -1);
  EXPECT_EQ(last_error(), "kelbo_canonical_indices: hero_masks must not be NULL when count > 0");
  std::vector<uint64_t> oh(2), ob(2);
  // Feeds the indices back, which needs the refused null call to have left out unchanged.
  ASSERT_EQ(kelbo_canonical_situations_at(5, out.data(), 2, oh.data(), ob.data()), 0);
  EXPECT_EQ(oh, (std::vector<uint64_t>{hero, hero}));
  EXPECT_EQ(ob, (std::vector<uint64_t>{board, board}));
  const std::vector<int64_t> negative = {-5};
  // A negative index gives -2 here, not the -1 of the single call.
  EXPECT_EQ(kelbo_canonical_situations_at(5, negative.data(), 1, oh.data(), ob.data()), -2);
}

TEST(WaistTables, StrengthCallsMatchTheCore) {
  std::vector<uint16_t> w(50), t(50), cw(50), ct(50);
  ASSERT_EQ(kelbo_river_strength(1000, 1050, 1, w.data(), t.data()), 0);
  // The core call takes its outputs before the thread count; both sides cover 1050 - 1000 = 50
  // situations.
  kelbo::river_strength(1000, 1050, cw, ct, 1);
  EXPECT_EQ(w, cw);
  EXPECT_EQ(t, ct);
  EXPECT_EQ(kelbo_river_strength(5, 4, 1, w.data(), t.data()), -2);
  EXPECT_EQ(last_error(), "kelbo_river_strength: end must not be below begin");
  EXPECT_EQ(kelbo_river_strength(-1, 4, 1, w.data(), t.data()), -1);
  EXPECT_EQ(last_error(), "kelbo_river_strength: begin must not be negative");
  EXPECT_EQ(kelbo_river_strength(0, 4, 1, nullptr, t.data()), -1);
  EXPECT_EQ(last_error(), "kelbo_river_strength: out_wins must not be NULL");

  std::vector<uint32_t> hs(20);
  std::vector<uint64_t> e(20);
  // One row of 5 bins for each of the 20 situations, 100 counts in all.
  std::vector<uint16_t> h(20 * 5);
  ASSERT_EQ(kelbo_runout_strength(4, 0, 20, 5, 1, hs.data(), e.data(), h.data()), 0);
  ASSERT_EQ(kelbo_runout_strength(4, 0, 20, 5, 1, hs.data(), e.data(), nullptr), 0);
  // The bin count is checked even when a null histogram means no bins are filled.
  EXPECT_EQ(kelbo_runout_strength(4, 0, 20, 0, 1, hs.data(), e.data(), nullptr), -1);
  EXPECT_EQ(last_error(), "runout_strength: bins must lie in 1..1024");
  // A river board has no cards left to run out, so street 5 is refused.
  EXPECT_EQ(kelbo_runout_strength(5, 0, 20, 5, 1, hs.data(), e.data(), h.data()), -1);
  EXPECT_EQ(last_error(), "runout_strength: street must be 3 (flop) or 4 (turn)");
  EXPECT_EQ(kelbo_runout_strength(4, 0, 20, 5, 1, hs.data(), nullptr, h.data()), -1);
  EXPECT_EQ(last_error(), "kelbo_runout_strength: out_ehs2_points must not be NULL");
}

}  // namespace
