/*
 * Scores many hands in one call, passing the caller's arrays to the core as pointer and length
 * pairs without copying them here. Arguments are checked first, and the core then runs inside
 * guard with the requested thread count.
 */
#include <span>

#include "guard.hpp"
#include "kelbo/kelbo.hpp"

using namespace kelbo::waist;

extern "C" {

int kelbo_evaluate_masks(const uint64_t* masks, int count, int threads, uint32_t* out_scores, int scores_capacity) {
  if (count < 0) return fail_negative(__func__, "count");
  if (masks == nullptr && count > 0) return fail_null_array(__func__, "masks");
  if (out_scores == nullptr && count > 0) return fail_null_array(__func__, "out_scores");
  // The output must hold one score per input, so 100 masks need a capacity of at least 100.
  if (scores_capacity < count) return fail_capacity(__func__, "scores_capacity", "count");
  // Safe to widen only because negative counts were refused above.
  const auto n = static_cast<std::size_t>(count);
  return guard([&] { kelbo::evaluate_masks({masks, n}, {out_scores, n}, threads); });
}

int kelbo_plo_scores(const uint64_t* holes, const uint64_t* boards, int count, int threads, uint32_t* out_scores,
                     int scores_capacity) {
  if (count < 0) return fail_negative(__func__, "count");
  if (holes == nullptr && count > 0) return fail_null_array(__func__, "holes");
  if (boards == nullptr && count > 0) return fail_null_array(__func__, "boards");
  if (out_scores == nullptr && count > 0) return fail_null_array(__func__, "out_scores");
  if (scores_capacity < count) return fail_capacity(__func__, "scores_capacity", "count");
  // One length serves holes, boards and scores, so both input arrays must have at least count
  // entries.
  const auto n = static_cast<std::size_t>(count);
  return guard([&] { kelbo::plo_scores({holes, n}, {boards, n}, {out_scores, n}, threads); });
}

}  // extern "C"
