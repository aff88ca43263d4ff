/*
 * Gives C callers the core's numbering of canonical situations, in both directions, and its
 * strength tables over an index range. Functions check pointers and signs first, then call the
 * core inside guard, which turns its exceptions into status codes. C uses signed 64-bit indices
 * while the core uses unsigned ones, so single negative values are refused before the cast. The
 * bulk calls wrap the caller's arrays in spans, and the core writes into them directly.
 */
#include <span>
#include <stdexcept>

#include "guard.hpp"
#include "kelbo/kelbo.hpp"
#include "kelbo/tables.hpp"

using namespace kelbo::waist;

namespace {

// A situation range of street tables: begin <= end, both non-negative; the
// core checks the upper bound. `below` is the message for end < begin.
int check_range(const char* function, int64_t begin, int64_t end, const char* below) noexcept {
  // Testing begin first means that an end that passes the next test is non-negative as well, so
  // end - begin in the callers cannot overflow. Equal bounds pass as an empty range.
  if (begin < 0) return fail_negative(function, "begin");
  if (end < begin) return fail(KELBO_ERANGE, below);
  return KELBO_OK;
}

}  // namespace

extern "C" {

int kelbo_canonical_situation_count(int street, int64_t* out_total) {
  if (out_total == nullptr) return fail_null(__func__, "out_total");
  // Street is cast without a check of its own here; an exception from the core reaches the caller
  // as a status.
  return guard([&] {
    *out_total = static_cast<int64_t>(kelbo::canonical_situation_count(static_cast<kelbo::Street>(street)));
  });
}

int kelbo_canonical_index(uint64_t hero_mask, uint64_t board_mask, int64_t* out_index) {
  if (out_index == nullptr) return fail_null(__func__, "out_index");
  return guard([&] { *out_index = static_cast<int64_t>(kelbo::canonical_index(hero_mask, board_mask)); });
}

int kelbo_canonical_situation(int street, int64_t index, uint64_t* out_hero_mask, uint64_t* out_board_mask) {
  if (out_hero_mask == nullptr) return fail_null(__func__, "out_hero_mask");
  if (out_board_mask == nullptr) return fail_null(__func__, "out_board_mask");
  // Cast to unsigned, -1 would become 2^64 - 1, so a negative index is reported here by name.
  if (index < 0) return fail_negative(__func__, "index");
  return guard([&] {
    const auto [hero, board] = kelbo::canonical_situation(static_cast<kelbo::Street>(street),
                                                          static_cast<std::uint64_t>(index));
    *out_hero_mask = hero;
    *out_board_mask = board;
  });
}

int kelbo_canonical_indices(const uint64_t* hero_masks, const uint64_t* board_masks, int64_t count,
                            int64_t* out_indices) {
  const char* const f = __func__;
  if (count < 0) return fail_negative(f, "count");
  // Null arrays are fine when count is 0, because a null pointer with length 0 makes a valid empty
  // span. Otherwise each array must hold count elements.
  if (hero_masks == nullptr && count > 0) return fail_null_array(f, "hero_masks");
  if (board_masks == nullptr && count > 0) return fail_null_array(f, "board_masks");
  if (out_indices == nullptr && count > 0) return fail_null_array(f, "out_indices");
  const auto n = static_cast<std::size_t>(count);
  // int64_t and uint64_t share size and alignment; every index is below 2^27.
  return guard([&] {
    kelbo::canonical_indices({hero_masks, n}, {board_masks, n}, {reinterpret_cast<std::uint64_t*>(out_indices), n});
  });
}

int kelbo_canonical_situations_at(int street, const int64_t* indices, int64_t count, uint64_t* out_hero_masks,
                                  uint64_t* out_board_masks) {
  const char* const f = __func__;
  if (count < 0) return fail_negative(f, "count");
  if (indices == nullptr && count > 0) return fail_null_array(f, "indices");
  // Both output arrays are required for a nonempty batch; unlike the range readers, this call has
  // no optional outputs.
  if (out_hero_masks == nullptr && count > 0) return fail_null_array(f, "out_hero_masks");
  if (out_board_masks == nullptr && count > 0) return fail_null_array(f, "out_board_masks");
  const auto n = static_cast<std::size_t>(count);
  // Negative entries read as huge unsigned ones and are refused as out of range.
  return guard([&] {
    kelbo::canonical_situations(static_cast<kelbo::Street>(street),
                                {reinterpret_cast<const std::uint64_t*>(indices), n}, {out_hero_masks, n},
                                {out_board_masks, n});
  });
}

int kelbo_river_strength(int64_t begin, int64_t end, int threads, uint16_t* out_wins, uint16_t* out_ties) {
  const char* const f = __func__;
  if (const int status = check_range(f, begin, end, "kelbo_river_strength: end must not be below begin");
      status != KELBO_OK) {
    return status;
  }
  // The outputs are sized by the range, not by its end: begin 10 and end 25 need 15 elements in
  // each array. An empty range accepts null pointers.
  const auto n = static_cast<std::size_t>(end - begin);
  if (out_wins == nullptr && n > 0) return fail_null(f, "out_wins");
  if (out_ties == nullptr && n > 0) return fail_null(f, "out_ties");
  return guard([&] {
    kelbo::river_strength(static_cast<std::uint64_t>(begin), static_cast<std::uint64_t>(end), {out_wins, n},
                          {out_ties, n}, threads);
  });
}

int kelbo_runout_strength(int street, int64_t begin, int64_t end, int bins, int threads, uint32_t* out_hs_points,
                          uint64_t* out_ehs2_points, uint16_t* out_histogram) {
  const char* const f = __func__;
  if (const int status = check_range(f, begin, end, "kelbo_runout_strength: end must not be below begin");
      status != KELBO_OK) {
    return status;
  }
  const auto n = static_cast<std::size_t>(end - begin);
  if (out_hs_points == nullptr && n > 0) return fail_null(f, "out_hs_points");
  if (out_ehs2_points == nullptr && n > 0) return fail_null(f, "out_ehs2_points");
  // The histogram is optional and holds bins cells per situation: begin 100, end 104 and bins 10
  // give 4 * 10 = 40 cells. A null pointer gives an empty span. Testing bins < 1 first keeps a
  // negative value from turning into a huge size in the cast; bins itself still goes to the core
  // unchanged.
  const std::size_t cells = out_histogram == nullptr || bins < 1 ? 0 : n * static_cast<std::size_t>(bins);
  return guard([&] {
    kelbo::runout_strength(static_cast<kelbo::Street>(street), static_cast<std::uint64_t>(begin),
                           static_cast<std::uint64_t>(end), bins, {out_hs_points, n}, {out_ehs2_points, n},
                           {out_histogram, cells}, threads);
  });
}

}  // extern "C"
