/*
 * Steps the eight generators one lane after another and decides whether callers get the wide
 * kernel instead. The states in lanes are both input and output.
 */
#include "equity/rng_lanes.hpp"

#include "dispatch/dispatch.hpp"

namespace kelbo::internal {

void draw_lanes_plain(RngLanes& lanes, std::uint32_t bound, int draws, std::size_t trials,
                      std::uint32_t* out) noexcept {
  for (std::size_t lane = 0; lane < kRngLanes; ++lane) {
    FastRng rng = FastRng::from_state({lanes.s[0][lane], lanes.s[1][lane], lanes.s[2][lane], lanes.s[3][lane]});
    for (std::size_t t = 0; t < trials; ++t) {
      for (int j = 0; j < draws; ++j) {
        // All lanes of one draw lie side by side: with 5 draws, trial 2, draw 1, lane 3 lands at
        // (2 * 5 + 1) * 8 + 3 = 91.
        out[(t * static_cast<std::size_t>(draws) + static_cast<std::size_t>(j)) * kRngLanes + lane] =
            rng.bounded(bound - static_cast<std::uint32_t>(j));
      }
    }
    // Without this write-back the next call would repeat the same values.
    for (std::size_t w = 0; w < 4; ++w) lanes.s[w][lane] = rng.state()[w];
  }
}

DrawLanes draw_lanes() noexcept {
#if KELBO_DISPATCH_X86
  if (dispatch::active_isa() != dispatch::Isa::Avx512) return nullptr;
#endif
  static const DrawLanes wide = draw_lanes_avx512();
  return wide;
}

}  // namespace kelbo::internal
