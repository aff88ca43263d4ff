// Every handle type through its create and destroy functions: each way of
// creating one, and failures that happen only after the core has started
// allocating (a parse that fails half way, a set operation that meets a
// duplicate after copying its operands). The assertions here are on status and
// handle; in the sanitizer build LeakSanitizer also fails the run on anything a
// create function leaves behind, on either path.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "waist_test_util.hpp"

namespace {

constexpr std::uint64_t bit(int id) { return std::uint64_t{1} << id; }

// A non-NULL value that a create function must overwrite.
template <class Handle>
Handle* sentinel() {
  static int dummy;
  return reinterpret_cast<Handle*>(&dummy);
}

// Runs one create call with the handle variable preset to the sentinel; on
// success destroys the handle, on failure expects NULL. Returns the status.
template <class Handle, class Create, class Destroy>
int create_and_release(Create&& create, Destroy&& destroy, bool expect_handle) {
  Handle* handle = sentinel<Handle>();
  const int status = create(&handle);
  if (expect_handle) {
    EXPECT_NE(handle, nullptr);
    EXPECT_NE(handle, sentinel<Handle>());
  } else {
    EXPECT_EQ(handle, nullptr);
  }
  if (handle != sentinel<Handle>()) destroy(handle);
  return status;
}

struct Case {
  const char* name;
  int (*run)();  // the status of the create call; the handle checks are inside
  int status;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

int deck(int (*create)(kelbo_deck**), bool expect_handle) {
  return create_and_release<kelbo_deck>(create, kelbo_deck_destroy, expect_handle);
}

int range(int (*create)(kelbo_range**), bool expect_handle) {
  return create_and_release<kelbo_range>(create, kelbo_range_destroy, expect_handle);
}

int situations(int (*create)(kelbo_canonical_situations**)) {
  return create_and_release<kelbo_canonical_situations>(create, kelbo_canonical_situations_destroy, false);
}

// A set operation on two operands made from combo lists (with repeats when asked).
using SetOperation = int (*)(const kelbo_range*, const kelbo_range*, kelbo_range**);
int set_operation(SetOperation operation, int left_game, bool repeated) {
  const std::uint64_t masks[] = {bit(0) | bit(1), bit(2) | bit(3), bit(0) | bit(1)};
  const std::uint64_t plo[] = {bit(0) | bit(1) | bit(2) | bit(3)};
  kelbo_range* left = nullptr;
  kelbo_range* right = nullptr;
  EXPECT_EQ(left_game == KELBO_GAME_PLO ? kelbo_range_create_from_combos(plo, nullptr, 1, KELBO_GAME_PLO, &left)
                                        : kelbo_range_create_from_combos(masks, nullptr, repeated ? 3 : 2, 0, &left),
            0);
  EXPECT_EQ(kelbo_range_create_from_string("22+, AKs", 0, &right), 0);
  const int status = create_and_release<kelbo_range>(
      [&](kelbo_range** out) { return operation(left, right, out); }, kelbo_range_destroy,
      left_game == KELBO_GAME_HOLDEM && !repeated);
  kelbo_range_destroy(left);
  kelbo_range_destroy(right);
  return status;
}

const std::uint8_t kFiveIds[] = {0, 13, 26, 39, 51};
const std::uint8_t kDuplicateIds[] = {0, 13, 0};
const std::uint8_t kInvalidIds[] = {0, 13, 200};
const std::uint64_t kCombos[] = {bit(0) | bit(1), bit(50) | bit(51)};
const double kWeights[] = {0.5, 1.0};
const std::uint64_t kMixedCombos[] = {bit(0) | bit(1), bit(2) | bit(3) | bit(4)};

class WaistHandles : public testing::TestWithParam<Case> {};

TEST_P(WaistHandles, CreateThenDestroyOrNothingToRelease) {
  EXPECT_EQ(GetParam().run(), GetParam().status) << last_error();
}

INSTANTIATE_TEST_SUITE_P(
    Lifecycle, WaistHandles,
    testing::Values(
        Case{"deck_fresh", [] { return deck(kelbo_deck_create, true); }, 0},
        Case{"deck_from_cards",
             [] { return deck([](kelbo_deck** out) { return kelbo_deck_create_from_cards(kFiveIds, 5, out); }, true); },
             0},
        Case{"deck_empty",
             [] { return deck([](kelbo_deck** out) { return kelbo_deck_create_from_cards(nullptr, 0, out); }, true); },
             0},
        Case{"deck_duplicate",
             [] {
               return deck([](kelbo_deck** out) { return kelbo_deck_create_from_cards(kDuplicateIds, 3, out); },
                           false);
             },
             -1},
        Case{"deck_invalid_id",
             [] {
               return deck([](kelbo_deck** out) { return kelbo_deck_create_from_cards(kInvalidIds, 3, out); }, false);
             },
             -1},
        Case{"range_empty", [] { return range(kelbo_range_create, true); }, 0},
        Case{"range_combos",
             [] {
               return range(
                   [](kelbo_range** out) { return kelbo_range_create_from_combos(kCombos, kWeights, 2, 0, out); },
                   true);
             },
             0},
        Case{"range_combos_card_count",
             [] {
               return range(
                   [](kelbo_range** out) { return kelbo_range_create_from_combos(kMixedCombos, nullptr, 2, 0, out); },
                   false);
             },
             -1},
        Case{"range_holdem_text",
             [] {
               return range([](kelbo_range** out) { return kelbo_range_create_from_string("22+, A2s+, KTo+:0.5", 0, out); },
                            true);
             },
             0},
        Case{"range_holdem_text_fails_late",
             [] {
               return range([](kelbo_range** out) { return kelbo_range_create_from_string("22+, A2s+, KTx", 0, out); },
                            false);
             },
             -1},
        Case{"range_plo_text",
             [] {
               return range([](kelbo_range** out) { return kelbo_range_create_from_string("AA**ds:0.5, JT98+", 1, out); },
                            true);
             },
             0},
        Case{"range_plo_text_fails_late",
             [] {
               return range([](kelbo_range** out) { return kelbo_range_create_from_string("AA**, KK**, QQ**:7", 1, out); },
                            false);
             },
             -1},
        Case{"range_all_plo",
             [] { return range([](kelbo_range** out) { return kelbo_range_create_all(1, out); }, true); }, 0},
        Case{"range_try_parse",
             [] { return range([](kelbo_range** out) { return kelbo_try_parse_range("AKs, QQ+", out); }, true); }, 0},
        // A failed try-parse succeeds without a handle.
        Case{"range_try_parse_rejected",
             [] { return range([](kelbo_range** out) { return kelbo_try_parse_range("AKs, QQ+, AKx", out); }, false); },
             0},
        Case{"range_top_percent",
             [] { return range([](kelbo_range** out) { return kelbo_generate_top_percent_range(0.3, 0, out); }, true); },
             0},
        Case{"range_top_percent_plo",
             [] {
               return range([](kelbo_range** out) { return kelbo_generate_top_percent_range(0.3, 1, out); }, false);
             },
             -1},
        Case{"range_union", [] { return set_operation(kelbo_range_union, 0, false); }, 0},
        Case{"range_union_repeated_operand", [] { return set_operation(kelbo_range_union, 0, true); }, -1},
        Case{"range_union_games", [] { return set_operation(kelbo_range_union, 1, false); }, -1},
        Case{"range_intersection", [] { return set_operation(kelbo_range_intersection, 0, false); }, 0},
        Case{"range_intersection_repeated_operand",
             [] { return set_operation(kelbo_range_intersection, 0, true); }, -1},
        Case{"range_difference", [] { return set_operation(kelbo_range_difference, 0, false); }, 0},
        Case{"range_difference_repeated_operand", [] { return set_operation(kelbo_range_difference, 0, true); }, -1},
        // The success path of the situation list is the flop fixture of the canonicalisation tests.
        Case{"situations_board_size",
             [] {
               return situations(
                   [](kelbo_canonical_situations** out) { return kelbo_generate_canonical_situations(6, 2, out); });
             },
             -1},
        Case{"situations_withdrawn_version",
             [] {
               return situations(
                   [](kelbo_canonical_situations** out) { return kelbo_generate_canonical_situations(3, 1, out); });
             },
             -1}),
    [](const testing::TestParamInfo<Case>& p) { return std::string(p.param.name); });

}  // namespace
