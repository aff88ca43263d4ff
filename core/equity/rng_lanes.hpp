// Up to eight Monte-Carlo generators stepped side by side.
//
// The chunks of a Monte-Carlo run draw from independent generators, and every
// chunk asks its generator for the same sequence of bounds (the working deck
// shrinks by one card per draw, and the deck is the same for every chunk).
// With AVX-512 the eight xoshiro256++ states sit in the lanes of four
// registers and one step serves eight chunks; the xoshiro step and Lemire's
// bounded draw are together about half of a heads-up trial's instructions.
// Every Monte-Carlo engine that draws boards uses them (board_draw.hpp).
// Each lane yields exactly the values its FastRng would, in the same order.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "kelbo/kelbo.hpp"

namespace kelbo::internal {

inline constexpr std::size_t kRngLanes = 8;

// Generator states by word: s[w][lane] is word w of lane's xoshiro256++ state.
// Every lane starts from a seeded state (an all-zero one would never leave
// zero), so lanes a caller leaves unused still draw.
struct RngLanes {
  alignas(64) std::array<std::array<std::uint64_t, kRngLanes>, 4> s{};

  RngLanes() noexcept {
    for (std::size_t lane = 0; lane < kRngLanes; ++lane) set(lane, FastRng(lane));
  }

  void set(std::size_t lane, const FastRng& rng) noexcept {
    for (std::size_t w = 0; w < 4; ++w) s[w][lane] = rng.state()[w];
  }
};

// For t < trials and j < draws, writes to out[(t * draws + j) * kRngLanes + lane]
// the value FastRng::bounded(bound - j) of that lane's generator, the
// generators stepping in trial order as a lone FastRng would.
using DrawLanes = void (*)(RngLanes& lanes, std::uint32_t bound, int draws, std::size_t trials,
                           std::uint32_t* out) noexcept;

// The plain version: each lane through its own FastRng in turn.
void draw_lanes_plain(RngLanes& lanes, std::uint32_t bound, int draws, std::size_t trials,
                      std::uint32_t* out) noexcept;

// The AVX-512 version, or nullptr when this build or this processor has none.
DrawLanes draw_lanes_avx512() noexcept;

// The version Monte-Carlo engines should use now, or nullptr when stepping
// lanes side by side would not pay (no AVX-512 on the active path).
DrawLanes draw_lanes() noexcept;

}  // namespace kelbo::internal
