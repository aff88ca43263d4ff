/*
 * Carries preflop queries from C to the core and copies the answers back. The range calls read the
 * kelbo::Range inside each handle, convert the options with to_core_options and pass the mode on
 * only after valid_mode accepts it. The equity call leaves its answer in a new kelbo_range_equity
 * handle, while the two matrix calls share write_matrix and fill a buffer the caller owns.
 */
#include <vector>

#include "guard.hpp"
#include "range_equity_handle.hpp"
#include "range_handle.hpp"
#include "sim_options.hpp"

using namespace kelbo::waist;

// The C header repeats these core constants as its own, so a change on one side alone must stop
// the build.
static_assert(KELBO_PREFLOP_BOARDS == kelbo::kPreflopBoards);
static_assert(KELBO_PREFLOP_CLASS_COUNT == kelbo::kPreflopClassCount);
static_assert(KELBO_PREFLOP_HAND_COUNT == kelbo::kPreflopHandCount);

namespace {

bool valid_mode(int32_t mode) noexcept {
  return mode == KELBO_RANGE_EQUITY_PER_COMBO || mode == KELBO_RANGE_EQUITY_AGGREGATE_ONLY;
}

// A size query is answered from side alone, without building the matrix: a side of 3 reports 9.
// Otherwise the whole matrix is built and at most capacity values are copied, so a capacity of 4
// receives the first 4 while out_total still says 9.
int write_matrix(const char* name, std::vector<double> (*make)(), std::size_t side, double* out, int32_t capacity,
                 int32_t* out_total) {
  if (out_total == nullptr) return fail_null(name, "out_total");
  if (out == nullptr || capacity < 1) {
    *out_total = static_cast<int32_t>(side * side);
    return KELBO_OK;
  }
  return guard([&] {
    const std::vector<double> matrix = make();
    write_array(matrix.data(), matrix.size(), out, capacity, out_total);
  });
}

}  // namespace

extern "C" {

int kelbo_preflop_matchup_counts(uint64_t hero_mask, uint64_t villain_mask, uint32_t* out_wins, uint32_t* out_ties,
                                 uint32_t* out_losses) {
  // Each output pointer is optional. Nothing is written until the core has returned, so an
  // exception leaves all three targets as they were.
  return guard([&] {
    const kelbo::PreflopCounts c = kelbo::preflop_matchup_counts(hero_mask, villain_mask);
    if (out_wins != nullptr) *out_wins = c.wins;
    if (out_ties != nullptr) *out_ties = c.ties;
    if (out_losses != nullptr) *out_losses = c.losses;
  });
}

int kelbo_preflop_table_serves(const kelbo_range* hero_range, const kelbo_range* villain_range, uint64_t board_mask,
                               const kelbo_sim_options_t* options, int32_t mode, int32_t* out_serves) {
  const char* const kName = __func__;
  if (out_serves == nullptr) return fail_null(kName, "out_serves");
  if (hero_range == nullptr || villain_range == nullptr) {
    return fail(KELBO_EINVAL, "kelbo_preflop_table_serves: ranges must not be NULL");
  }
  if (options == nullptr) return fail_null(kName, "options");
  // The mode must be checked before the cast to RangeEquityMode below, because static_cast does
  // not test the value.
  if (!valid_mode(mode)) return fail_unknown(kName, "mode");
  *out_serves = kelbo::preflop_table_serves(hero_range->range, villain_range->range, board_mask,
                                            to_core_options(*options), static_cast<kelbo::RangeEquityMode>(mode))
                    ? 1
                    : 0;
  return KELBO_OK;
}

int kelbo_calculate_preflop_range_equity(const kelbo_range* hero_range, const kelbo_range* villain_range,
                                         const kelbo_sim_options_t* options, int32_t mode,
                                         kelbo_range_equity** out_result) {
  const char* const kName = __func__;
  if (out_result == nullptr) return fail_null(kName, "out_result");
  *out_result = nullptr;
  if (hero_range == nullptr || villain_range == nullptr) {
    return fail(KELBO_EINVAL, "kelbo_calculate_preflop_range_equity: ranges must not be NULL");
  }
  if (options == nullptr) return fail_null(kName, "options");
  if (!valid_mode(mode)) return fail_unknown(kName, "mode");
  // The allocation sits inside the guard too, so running out of memory becomes KELBO_ENOMEM and
  // *out_result stays null.
  return guard([&] {
    auto result = kelbo::calculate_preflop_range_equity(hero_range->range, villain_range->range,
                                                        to_core_options(*options),
                                                        static_cast<kelbo::RangeEquityMode>(mode));
    *out_result = new kelbo_range_equity{std::move(result)};
  });
}

int kelbo_preflop_class_matrix(double* out_equities, int32_t capacity, int32_t* out_total) {
  return write_matrix(__func__, &kelbo::preflop_class_matrix, kelbo::kPreflopClassCount,
                      out_equities, capacity, out_total);
}

int kelbo_preflop_hand_matrix(double* out_equities, int32_t capacity, int32_t* out_total) {
  return write_matrix(__func__, &kelbo::preflop_hand_matrix, kelbo::kPreflopHandCount,
                      out_equities, capacity, out_total);
}

}  // extern "C"
