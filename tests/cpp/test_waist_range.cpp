/*
 * Tests the C functions that create, read and combine ranges. Create functions return a status and
 * hand the new range back through an out pointer, which must be null after a failure; two
 * parameterised suites check this and the order of argument checks. The remaining tests build
 * ranges and read them back through the size, combo and weight readers. Array readers copy up to a
 * given capacity but report the full count, so a caller can ask for the size first. Failures are
 * matched by both status and last_error() text, which makes the messages part of the contract.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "waist_test_util.hpp"

namespace {

// A non-NULL value that a create function must overwrite with NULL on failure.
kelbo_range* sentinel() {
  // Only the address matters, so the pointer must not be passed to a reader or to destroy. Being
  // static keeps the address valid after the function returns.
  static int dummy;
  return reinterpret_cast<kelbo_range*>(&dummy);
}

// Returns an int, so it has to use EXPECT: gtest's ASSERT macros need a void function. If the call
// fails without writing, the -1 also fails the caller's comparison.
int size_of(const kelbo_range* range) {
  int size = -1;
  EXPECT_EQ(kelbo_range_size(range, &size), 0);
  return size;
}

// Card ids run through clubs, diamonds, hearts and spades, 13 each from deuce to ace. So bit(0) is
// 2c, bit(12) is Ac, bit(25) is Ad and bit(51) is As.
constexpr uint64_t bit(int id) { return uint64_t{1} << id; }

// Each create function with a bad argument: status -1, the message, and the handle NULL.
struct CreateFailure {
  const char* name;
  // A plain function pointer, so the lambdas below must capture nothing; data they need has to sit
  // at namespace scope, as kThreeCards does.
  int (*call)(kelbo_range**);
  const char* message;
};

class WaistRangeCreateFailure : public testing::TestWithParam<CreateFailure> {};

TEST_P(WaistRangeCreateFailure, LeavesHandleNull) {
  // Starting from a non-null value is what gives the final check meaning: a function that returned
  // early without writing the handle would leave the sentinel there.
  kelbo_range* handle = sentinel();
  EXPECT_EQ(GetParam().call(&handle), -1);
  EXPECT_EQ(last_error(), GetParam().message);
  EXPECT_EQ(handle, nullptr);
}

// One combo holding 2c, 3c and 4c. That is too many cards for Hold'em, but the fault shows up only
// once the game number itself has been accepted.
const uint64_t kThreeCards[] = {bit(0) | bit(1) | bit(2)};

// Several rows carry more than one bad argument to pin the order of checks. With count -1, null
// masks and game 9 the count is reported; with count 3 the masks come next; with real masks and
// game 2 it is the game. Only then does the card count of the combo matter. The name field becomes
// the test suffix, so it must be unique and use letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Checks, WaistRangeCreateFailure,
    testing::Values(
        CreateFailure{"count", [](kelbo_range** out) { return kelbo_range_create_from_combos(nullptr, nullptr, -1, 9, out); },
                      "kelbo_range_create_from_combos: count must not be negative"},
        CreateFailure{"masks", [](kelbo_range** out) { return kelbo_range_create_from_combos(nullptr, nullptr, 3, 9, out); },
                      "kelbo_range_create_from_combos: masks must not be NULL when count > 0"},
        CreateFailure{"combos_game",
                      [](kelbo_range** out) { return kelbo_range_create_from_combos(kThreeCards, nullptr, 1, 2, out); },
                      "kelbo_range_create_from_combos: unknown game"},
        CreateFailure{"card_count",
                      [](kelbo_range** out) { return kelbo_range_create_from_combos(kThreeCards, nullptr, 1, 0, out); },
                      "Range: combo 2c3c4c has 3 cards, expected 2 for this GameType"},
        CreateFailure{"text", [](kelbo_range** out) { return kelbo_range_create_from_string(nullptr, 7, out); },
                      "kelbo_range_create_from_string: text must not be NULL"},
        CreateFailure{"string_game", [](kelbo_range** out) { return kelbo_range_create_from_string("AKs", -1, out); },
                      "kelbo_range_create_from_string: unknown game"},
        CreateFailure{"notation", [](kelbo_range** out) { return kelbo_range_create_from_string("AKx", 0, out); },
                      "non-pair starting hand must end with 's' or 'o': AKx"},
        CreateFailure{"plo_notation", [](kelbo_range** out) { return kelbo_range_create_from_string("AA**:2", 1, out); },
                      "PLO range item \"AA**:2\": weight \"2\" is not in (0.0, 1.0]; ':' here is a weight separator; "
                      "boolean AND is not supported in v0.1 (write e.g. \"AA**:0.5\", weight in (0.0, 1.0])"},
        CreateFailure{"all_game", [](kelbo_range** out) { return kelbo_range_create_all(2, out); },
                      "kelbo_range_create_all: unknown game"},
        CreateFailure{"try_text", [](kelbo_range** out) { return kelbo_try_parse_range(nullptr, out); },
                      "kelbo_try_parse_range: text must not be NULL"},
        CreateFailure{"top_game", [](kelbo_range** out) { return kelbo_generate_top_percent_range(0.5, 2, out); },
                      "kelbo_generate_top_percent_range: unknown game"},
        CreateFailure{"top_fraction", [](kelbo_range** out) { return kelbo_generate_top_percent_range(0.0, 0, out); },
                      "generate_top_percent_range: top_percent must be in (0.0, 1.0], got 0.000000"}),
    [](const testing::TestParamInfo<CreateFailure>& p) { return std::string(p.param.name); });

// Needs no name field because gtest numbers the cases when no name generator is given.
struct NullOutRange {
  int (*call)(kelbo_range**);
  const char* message;
};

class WaistRangeNullOut : public testing::TestWithParam<NullOutRange> {};

// The functions that take further arguments also get bad ones here, so the expected message proves
// that the out pointer is looked at before anything else.
TEST_P(WaistRangeNullOut, IsCheckedFirst) {
  EXPECT_EQ(GetParam().call(nullptr), -1);
  EXPECT_EQ(last_error(), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Checks, WaistRangeNullOut,
    testing::Values(
        NullOutRange{[](kelbo_range** out) { return kelbo_range_create(out); },
                     "kelbo_range_create: out_range must not be NULL"},
        NullOutRange{[](kelbo_range** out) { return kelbo_range_create_from_combos(nullptr, nullptr, -1, 9, out); },
                     "kelbo_range_create_from_combos: out_range must not be NULL"},
        NullOutRange{[](kelbo_range** out) { return kelbo_range_create_from_string(nullptr, 9, out); },
                     "kelbo_range_create_from_string: out_range must not be NULL"},
        NullOutRange{[](kelbo_range** out) { return kelbo_range_create_all(9, out); },
                     "kelbo_range_create_all: out_range must not be NULL"},
        NullOutRange{[](kelbo_range** out) { return kelbo_try_parse_range(nullptr, out); },
                     "kelbo_try_parse_range: out_range must not be NULL"},
        NullOutRange{[](kelbo_range** out) { return kelbo_range_union(nullptr, nullptr, out); },
                     "kelbo_range_union: out_range must not be NULL"},
        NullOutRange{[](kelbo_range** out) { return kelbo_range_intersection(nullptr, nullptr, out); },
                     "kelbo_range_intersection: out_range must not be NULL"},
        NullOutRange{[](kelbo_range** out) { return kelbo_range_difference(nullptr, nullptr, out); },
                     "kelbo_range_difference: out_range must not be NULL"},
        NullOutRange{[](kelbo_range** out) { return kelbo_generate_top_percent_range(9.0, 9, out); },
                     "kelbo_generate_top_percent_range: out_range must not be NULL"}));

TEST(WaistRange, CreateEmptyAndFromCombos) {
  RangeHandle empty;
  ASSERT_EQ(kelbo_range_create(empty.out()), 0);
  // Both start at -1, which neither reader returns here, so a value left unwritten would be
  // noticed.
  int game = -1, is_empty = -1;
  EXPECT_EQ(kelbo_range_game(empty.ptr, &game), 0);
  EXPECT_EQ(game, 0);
  EXPECT_EQ(kelbo_range_empty(empty.ptr, &is_empty), 0);
  EXPECT_EQ(is_empty, 1);

  RangeHandle empty_plo;
  // Null masks are accepted when the count is 0, and the game is still recorded on the empty
  // range.
  ASSERT_EQ(kelbo_range_create_from_combos(nullptr, nullptr, 0, 1, empty_plo.out()), 0);
  EXPECT_EQ(kelbo_range_game(empty_plo.ptr, &game), 0);
  EXPECT_EQ(game, 1);
  EXPECT_EQ(size_of(empty_plo.ptr), 0);

  // Weights are kept as given (NULL means 1.0), repeats stay.
  const uint64_t masks[] = {bit(0) | bit(1), bit(0) | bit(1), bit(50) | bit(51)};
  // Zero and negative weights pass through this function unchanged, whereas the text notation
  // rejects a weight outside (0.0, 1.0].
  const double weights[] = {0.0, -1.0, 0.3};
  RangeHandle weighted, unweighted;
  ASSERT_EQ(kelbo_range_create_from_combos(masks, weights, 3, 0, weighted.out()), 0);
  ASSERT_EQ(kelbo_range_create_from_combos(masks, nullptr, 3, 0, unweighted.out()), 0);
  uint64_t out_masks[3] = {};
  double out_weights[3] = {};
  int total = 0;
  ASSERT_EQ(kelbo_range_combos(weighted.ptr, out_masks, out_weights, 3, &total), 0);
  EXPECT_EQ(total, 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(out_masks[i], masks[i]);
    EXPECT_EQ(out_weights[i], weights[i]);
  }
  // Either array may be null on its own. The weights buffer still holds 0.0, -1.0 and 0.3 from the
  // previous read, so finding 1.0 three times shows it was rewritten.
  ASSERT_EQ(kelbo_range_combos(unweighted.ptr, nullptr, out_weights, 3, &total), 0);
  for (const double w : out_weights) EXPECT_EQ(w, 1.0);
}

TEST(WaistRange, CombosHonourCapacityAndNullArrays) {
  RangeHandle aces;
  ASSERT_EQ(kelbo_range_create_from_string("AA", 0, aces.out()), 0);
  uint64_t masks[6] = {};
  double weights[6] = {};
  int total = 0;
  // Pocket aces have C(4,2) = 6 combos. A capacity of 2 fills the first two slots and leaves the
  // zeros behind them, yet the total is still 6.
  ASSERT_EQ(kelbo_range_combos(aces.ptr, masks, weights, 2, &total), 0);
  EXPECT_EQ(total, 6);
  EXPECT_EQ(masks[0], bit(12) | bit(25));  // AcAd
  EXPECT_EQ(masks[1], bit(12) | bit(38));  // AcAh
  EXPECT_EQ(masks[2], 0u);
  EXPECT_EQ(weights[1], 1.0);
  EXPECT_EQ(weights[2], 0.0);
  // Reset before each query so that the 6 from an earlier call cannot satisfy the check.
  total = 0;
  ASSERT_EQ(kelbo_range_combos(aces.ptr, nullptr, nullptr, 6, &total), 0);
  EXPECT_EQ(total, 6);
  total = 0;
  // With capacity 0 even real arrays are accepted, and the call works as a size query.
  ASSERT_EQ(kelbo_range_combos(aces.ptr, masks, weights, 0, &total), 0);
  EXPECT_EQ(total, 6);

  EXPECT_EQ(kelbo_range_combos(nullptr, masks, weights, 6, &total), -1);
  EXPECT_EQ(last_error(), "kelbo_range_combos: range must not be NULL");
  EXPECT_EQ(kelbo_range_combos(aces.ptr, masks, weights, 6, nullptr), -1);
  EXPECT_EQ(last_error(), "kelbo_range_combos: out_total must not be NULL");
}

TEST(WaistRange, DeadCardViews) {
  RangeHandle range;
  ASSERT_EQ(kelbo_range_create_from_string("AA:0.5, KK", 0, range.out()), 0);
  // Dead cards are given as a mask. A combo containing one of them is left out of the view, while
  // the range itself stays as it was.
  const uint64_t ace_of_clubs = bit(12);
  uint64_t masks[12] = {};
  int total = 0;
  ASSERT_EQ(kelbo_range_valid_combos(range.ptr, ace_of_clubs, masks, nullptr, 12, &total), 0);
  EXPECT_EQ(total, 9);  // 3 aces combos without Ac, then 6 kings
  // With Ac dead, AcAd, AcAh and AcAs drop out and AdAh moves to the front.
  EXPECT_EQ(masks[0], bit(25) | bit(38));
  double weight = 0.0;
  ASSERT_EQ(kelbo_range_total_weight(range.ptr, ace_of_clubs, &weight), 0);
  // Three aces combos at 0.5 plus six kings at 1.0 give 7.5. With no dead card it is 6 * 0.5 + 6 =
  // 9.0.
  EXPECT_DOUBLE_EQ(weight, 7.5);
  ASSERT_EQ(kelbo_range_total_weight(range.ptr, 0, &weight), 0);
  EXPECT_DOUBLE_EQ(weight, 9.0);

  EXPECT_EQ(kelbo_range_valid_combos(nullptr, 0, masks, nullptr, 12, &total), -1);
  EXPECT_EQ(last_error(), "kelbo_range_valid_combos: range must not be NULL");
  EXPECT_EQ(kelbo_range_valid_combos(range.ptr, 0, masks, nullptr, 12, nullptr), -1);
  EXPECT_EQ(last_error(), "kelbo_range_valid_combos: out_total must not be NULL");
  // Both pointers are null here, and the range is the one reported.
  EXPECT_EQ(kelbo_range_total_weight(nullptr, 0, nullptr), -1);
  EXPECT_EQ(last_error(), "kelbo_range_total_weight: range must not be NULL");
  EXPECT_EQ(kelbo_range_total_weight(range.ptr, 0, nullptr), -1);
  EXPECT_EQ(last_error(), "kelbo_range_total_weight: out_weight must not be NULL");
}

TEST(WaistRange, ReadersCheckRangeThenOutput) {
  int value = 0;
  // Readers check the range before the output pointer, the reverse of the create functions, where
  // the out pointer comes first.
  EXPECT_EQ(kelbo_range_size(nullptr, nullptr), -1);
  EXPECT_EQ(last_error(), "kelbo_range_size: range must not be NULL");
  EXPECT_EQ(kelbo_range_empty(nullptr, &value), -1);
  EXPECT_EQ(last_error(), "kelbo_range_empty: range must not be NULL");
  EXPECT_EQ(kelbo_range_game(nullptr, &value), -1);
  EXPECT_EQ(last_error(), "kelbo_range_game: range must not be NULL");
  RangeHandle range;
  ASSERT_EQ(kelbo_range_create(range.out()), 0);
  EXPECT_EQ(kelbo_range_size(range.ptr, nullptr), -1);
  EXPECT_EQ(last_error(), "kelbo_range_size: out_size must not be NULL");
  EXPECT_EQ(kelbo_range_empty(range.ptr, nullptr), -1);
  EXPECT_EQ(last_error(), "kelbo_range_empty: out_empty must not be NULL");
  EXPECT_EQ(kelbo_range_game(range.ptr, nullptr), -1);
  EXPECT_EQ(last_error(), "kelbo_range_game: out_game must not be NULL");
}

TEST(WaistRange, CreateAllAndFromString) {
  RangeHandle all_plo, aces_plo;
  ASSERT_EQ(kelbo_range_create_all(1, all_plo.out()), 0);
  // All four-card hands: C(52,4) = 270,725.
  EXPECT_EQ(size_of(all_plo.ptr), 270725);
  ASSERT_EQ(kelbo_range_create_from_string("AA**", 1, aces_plo.out()), 0);
  // Hands with two or more aces, each counted once: 6 * C(48,2) = 6768 with exactly two, 4 * 48 =
  // 192 with three, and 1 with four, together 6961.
  EXPECT_EQ(size_of(aces_plo.ptr), 6961);
}

TEST(WaistRange, TryParseKeepsLastErrorOnBadText) {
  kelbo_clear_last_error();
  // Plants a known message on purpose, so that the comparison below can tell an untouched error
  // from a cleared one.
  EXPECT_EQ(kelbo_range_size(nullptr, nullptr), -1);
  const std::string before = last_error();
  kelbo_range* handle = sentinel();
  // Text that does not parse is an ordinary answer here: status 0 with a null handle. A null text
  // pointer, by contrast, is an error in the table above.
  EXPECT_EQ(kelbo_try_parse_range("AKx", &handle), 0);
  EXPECT_EQ(handle, nullptr);
  EXPECT_EQ(last_error(), before);
  RangeHandle suited;
  EXPECT_EQ(kelbo_try_parse_range("AKs", suited.out()), 0);
  // Status 0 alone does not mean that a range came back, so the handle is checked before it is
  // read.
  ASSERT_NE(suited.ptr, nullptr);
  EXPECT_EQ(size_of(suited.ptr), 4);
  int game = -1;
  EXPECT_EQ(kelbo_range_game(suited.ptr, &game), 0);
  // The function takes no game argument, and the parsed range is Hold'em.
  EXPECT_EQ(game, 0);
}

TEST(WaistRange, SetOperations) {
  RangeHandle quarter, mixed, plo;
  ASSERT_EQ(kelbo_range_create_from_string("AKs:0.25", 0, quarter.out()), 0);
  ASSERT_EQ(kelbo_range_create_from_string("AKs:0.75, AA", 0, mixed.out()), 0);
  ASSERT_EQ(kelbo_range_create_from_string("AAKK", 1, plo.out()), 0);

  RangeHandle u, i, d;
  ASSERT_EQ(kelbo_range_union(quarter.ptr, mixed.ptr, u.out()), 0);
  ASSERT_EQ(kelbo_range_intersection(quarter.ptr, mixed.ptr, i.out()), 0);
  ASSERT_EQ(kelbo_range_difference(mixed.ptr, quarter.ptr, d.out()), 0);
  // AKs has 4 combos and is in both ranges, AA adds 6. The union therefore has 10 combos and the
  // intersection 4.
  EXPECT_EQ(size_of(u.ptr), 10);
  EXPECT_EQ(size_of(i.ptr), 4);
  double weight = 0.0;
  ASSERT_EQ(kelbo_range_total_weight(d.ptr, 0, &weight), 0);
  // Difference subtracts weights combo by combo: AKs keeps 0.75 - 0.25 = 0.5 on each of 4 combos,
  // and AA, absent from the right side, keeps its full 6. The total is 8.
  EXPECT_DOUBLE_EQ(weight, 4 * 0.5 + 6);

  // The sentinel is put back before the next failing call too, since the first failure has already
  // set the handle to null.
  kelbo_range* handle = sentinel();
  EXPECT_EQ(kelbo_range_union(quarter.ptr, plo.ptr, &handle), -1);
  EXPECT_EQ(last_error(), "range_union: left range is Hold'em but right range is PLO; both ranges must be the same game");
  EXPECT_EQ(handle, nullptr);
  handle = sentinel();
  EXPECT_EQ(kelbo_range_intersection(nullptr, plo.ptr, &handle), -1);
  EXPECT_EQ(last_error(), "kelbo_range_intersection: operands must not be NULL");
  EXPECT_EQ(handle, nullptr);
  EXPECT_EQ(kelbo_range_difference(plo.ptr, nullptr, &handle), -1);
  EXPECT_EQ(last_error(), "kelbo_range_difference: operands must not be NULL");
  EXPECT_EQ(kelbo_range_union(nullptr, nullptr, &handle), -1);
  EXPECT_EQ(last_error(), "kelbo_range_union: operands must not be NULL");

  // Creating from combos keeps repeats, so a range can hold KsAs twice. Intersection refuses such
  // an operand instead of choosing one of the entries.
  const uint64_t twice[] = {bit(50) | bit(51), bit(50) | bit(51)};
  RangeHandle repeated;
  ASSERT_EQ(kelbo_range_create_from_combos(twice, nullptr, 2, 0, repeated.out()), 0);
  EXPECT_EQ(kelbo_range_intersection(repeated.ptr, quarter.ptr, &handle), -1);
  EXPECT_EQ(last_error(), "range_intersection: duplicate combo KsAs in operand");
}

TEST(WaistRange, RankStartingHandsSlots) {
  // Each hand takes a fixed slot of four bytes, padded with NULs, so slot i starts at byte i * 4.
  // Filling the buffer with 'x' first shows whether the padding was really written.
  char slots[16 * 4];
  std::memset(slots, 'x', sizeof slots);
  int total = 0;
  ASSERT_EQ(kelbo_rank_starting_hands(0.1, 0, slots, 16, &total), 0);
  // The fraction applies to the 169 starting hands: 0.1 * 169 = 16.9, which gives 16.
  EXPECT_EQ(total, 16);
  EXPECT_EQ(std::memcmp(slots, "AA\0\0", 4), 0);
  EXPECT_EQ(std::memcmp(slots + 7 * 4, "AKs\0", 4), 0);
  EXPECT_EQ(std::memcmp(slots + 15 * 4, "KQs\0", 4), 0);

  // Refilled because the first read left hands in all 16 slots, which would hide a write past the
  // smaller capacity.
  std::memset(slots, 'x', sizeof slots);
  ASSERT_EQ(kelbo_rank_starting_hands(0.1, 0, slots, 4, &total), 0);
  EXPECT_EQ(total, 16);
  EXPECT_EQ(std::memcmp(slots + 3 * 4, "JJ\0\0", 4), 0);
  EXPECT_EQ(slots[4 * 4], 'x');  // nothing past the capacity
  total = 0;
  ASSERT_EQ(kelbo_rank_starting_hands(0.1, 0, nullptr, 16, &total), 0);
  EXPECT_EQ(total, 16);

  EXPECT_EQ(kelbo_rank_starting_hands(0.1, 0, slots, 16, nullptr), -1);
  EXPECT_EQ(last_error(), "kelbo_rank_starting_hands: out_total must not be NULL");
  EXPECT_EQ(kelbo_rank_starting_hands(0.1, -1, slots, 16, &total), -1);
  EXPECT_EQ(last_error(), "kelbo_rank_starting_hands: unknown game");
  EXPECT_EQ(kelbo_rank_starting_hands(0.5, 1, slots, 16, &total), -1);
  // PLO is a known game but has no ranking, so the core refuses it. Searching with rfind from
  // position 0 tests just the start of the message.
  EXPECT_EQ(last_error().rfind("rank_starting_hands: only Hold'em starting hands are ranked", 0), 0u);
}

TEST(WaistRange, GenerateTopPercentRange) {
  RangeHandle top;
  ASSERT_EQ(kelbo_generate_top_percent_range(0.05, 0, top.out()), 0);
  // 0.05 * 169 = 8.45 gives eight hands; seven pairs of 6 combos and one suited hand of 4 make 46.
  EXPECT_EQ(size_of(top.ptr), 46);
  RangeHandle none;
  // 0.005 * 169 = 0.845 is less than one hand. The result is a valid empty range, not an error.
  ASSERT_EQ(kelbo_generate_top_percent_range(0.005, 0, none.out()), 0);
  EXPECT_EQ(size_of(none.ptr), 0);
  kelbo_range_destroy(nullptr);  // allowed
}

}  // namespace
