// Kernels that score runs of card masks (the inner loop of evaluate_masks):
// a plain one and, on x86-64 processors with AVX-512, a wide one built for
// that instruction set alone and chosen at run time, so that a portable
// build still uses it where the processor has it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kelbo/kelbo.hpp"

namespace kelbo::internal {

// Writes eval_score7(masks[i] & kFullDeckMask) to out[i] for i < n and
// returns nonzero when some mask holds fewer than 5 or more than 7 cards.
using ScoreBlocks = unsigned (*)(const CardMask* masks, std::uint32_t* out, std::size_t n) noexcept;

unsigned score_blocks_plain(const CardMask* masks, std::uint32_t* out, std::size_t n) noexcept;

// The AVX-512 kernel, or nullptr when this build or this processor has none.
ScoreBlocks score_blocks_avx512() noexcept;

// The fastest kernel this processor runs.
ScoreBlocks score_blocks() noexcept;

}  // namespace kelbo::internal
