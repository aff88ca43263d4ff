/*
 * Runs range-against-range equity and hands the result to C as an opaque handle. Both calculate
 * functions go through range_equity_entry, which checks the arguments, calls the core and moves
 * its result into a new kelbo_range_equity. The caller then reads that handle through the summary,
 * hero and villain functions as often as needed, and finally destroys it. Reading does not change
 * the result.
 */
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "guard.hpp"
#include "range_equity_handle.hpp"
#include "range_handle.hpp"
#include "sim_options.hpp"

using namespace kelbo::waist;
using kelbo::RangeEquityEntry;

// Callers compile against this layout, with trials at byte 24, exact at 32 and reserved at 36 of
// 40. A field that moves stops the build here instead of making them read the wrong bytes.
static_assert(sizeof(kelbo_range_equity_summary_t) == 40);
static_assert(offsetof(kelbo_range_equity_summary_t, trials) == 24);
static_assert(offsetof(kelbo_range_equity_summary_t, exact) == 32);
static_assert(offsetof(kelbo_range_equity_summary_t, reserved) == 36);

namespace {

// Copies entries under the out_total convention into whichever arrays are given.
void write_entries(const std::vector<RangeEquityEntry>& entries, uint64_t* out_masks, double* out_equities,
                   double* out_weights, int32_t capacity, int32_t* out_total) noexcept {
  const RangeEquityEntry* data = entries.data();
  const std::size_t n = entries.size();
  // The three arrays are parallel: index i of each describes the same entry. Any of them may be
  // null, and each pass stores the same total, so the count is reported even when no array is
  // given. One capacity applies to all, so every array passed must have room for it.
  write_array(data, n, out_masks, capacity, out_total, [](const RangeEquityEntry& e) { return e.combo_mask; });
  write_array(data, n, out_equities, capacity, out_total, [](const RangeEquityEntry& e) { return e.equity; });
  write_array(data, n, out_weights, capacity, out_total, [](const RangeEquityEntry& e) { return e.weight; });
}

}  // namespace

namespace {

// The name parameter carries the public function's __func__, so error texts name the function the
// caller used and not this helper.
int range_equity_entry(const char* name, const kelbo_range* hero_range, const kelbo_range* villain_range,
                       uint64_t board_mask, uint64_t dead_mask, const kelbo_sim_options_t* options, int32_t mode,
                       kelbo_range_equity** out_result) {
  if (out_result == nullptr) return fail_null(name, "out_result");
  *out_result = nullptr;
  if (hero_range == nullptr || villain_range == nullptr) {
    return fail(KELBO_EINVAL, (std::string(name) + ": ranges must not be NULL").c_str());
  }
  if (options == nullptr) return fail_null(name, "options");
  if (mode != KELBO_RANGE_EQUITY_PER_COMBO && mode != KELBO_RANGE_EQUITY_AGGREGATE_ONLY) {
    return fail_unknown(name, "mode");
  }
  return guard([&] {
    // The core takes dead_mask last, after the mode, whereas the C signatures put it next to
    // board_mask. Both masks are 64-bit integers, so the compiler would not notice if they were
    // swapped.
    auto result =
        kelbo::calculate_range_equity(hero_range->range, villain_range->range, board_mask, to_core_options(*options),
                                      static_cast<kelbo::RangeEquityMode>(mode), dead_mask);
    *out_result = new kelbo_range_equity{std::move(result)};
  });
}

}  // namespace

extern "C" {

int kelbo_calculate_range_equity(const kelbo_range* hero_range, const kelbo_range* villain_range,
                                 uint64_t board_mask, const kelbo_sim_options_t* options, int32_t mode,
                                 kelbo_range_equity** out_result) {
  // The form without a dead_mask parameter is the v2 call with no dead cards, since 0 sets no bit.
  return range_equity_entry(__func__, hero_range, villain_range, board_mask, 0, options, mode,
                            out_result);
}

int kelbo_calculate_range_equity_v2(const kelbo_range* hero_range, const kelbo_range* villain_range,
                                    uint64_t board_mask, uint64_t dead_mask, const kelbo_sim_options_t* options,
                                    int32_t mode, kelbo_range_equity** out_result) {
  return range_equity_entry(__func__, hero_range, villain_range, board_mask, dead_mask,
                            options, mode, out_result);
}

int kelbo_range_equity_summary(const kelbo_range_equity* result, kelbo_range_equity_summary_t* out_summary) {
  const char* const kName = __func__;
  if (result == nullptr) return fail_null(kName, "result");
  if (out_summary == nullptr) return fail_null(kName, "out_summary");
  const kelbo::RangeEquityResult& r = result->result;
  out_summary->hero_aggregate_equity = r.hero_aggregate_equity;
  out_summary->villain_aggregate_equity = r.villain_aggregate_equity;
  out_summary->aggregate_std_error = r.aggregate_std_error;
  out_summary->trials = r.trials;
  // The bool is written as exactly 1 or 0, and reserved below is set to 0 so that no field keeps
  // whatever the caller's memory held before.
  out_summary->exact = r.exact ? 1 : 0;
  out_summary->reserved = 0;
  return KELBO_OK;
}

int kelbo_range_equity_hero(const kelbo_range_equity* result, uint64_t* out_masks, double* out_equities,
                            double* out_weights, int32_t capacity, int32_t* out_total) {
  const char* const kName = __func__;
  if (result == nullptr) return fail_null(kName, "result");
  if (out_total == nullptr) return fail_null(kName, "out_total");
  // A caller can pass null arrays first to learn the total, allocate, and call again; the stored
  // result does not change between the calls.
  write_entries(result->result.hero, out_masks, out_equities, out_weights, capacity, out_total);
  return KELBO_OK;
}

int kelbo_range_equity_villain(const kelbo_range_equity* result, uint64_t* out_masks, double* out_equities,
                               double* out_weights, int32_t capacity, int32_t* out_total) {
  const char* const kName = __func__;
  if (result == nullptr) return fail_null(kName, "result");
  if (out_total == nullptr) return fail_null(kName, "out_total");
  write_entries(result->result.villain, out_masks, out_equities, out_weights, capacity, out_total);
  return KELBO_OK;
}

// Frees the hero and villain entries along with the summary values. Arrays filled earlier stay
// valid because they hold copies. A null handle is allowed.
void kelbo_range_equity_destroy(kelbo_range_equity* result) { delete result; }

}  // extern "C"
