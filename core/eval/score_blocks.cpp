#include "eval/score_blocks.hpp"

#include <bit>

#include "cards/rank_bits.hpp"
#include "dispatch/dispatch.hpp"
#include "eval/tables.hpp"

namespace kelbo::internal {

unsigned score_blocks_plain(const CardMask* masks, std::uint32_t* out, std::size_t n) noexcept {
  // Compiled per instruction set: a baseline build has no popcount
  // instruction, and this loop counts every hand's cards twice.
  return dispatch::run([=] {
    // Local copies: the lambda's own members would be read again after every
    // call that the rare paths make.
    const CardMask* const in = masks;
    std::uint32_t* const scores = out;
    const std::size_t count = n;
    unsigned bad = 0;
    for (std::size_t i = 0; i < count; ++i) {
      const CardMask m = in[i] & kFullDeckMask;
      // popcount - 5 wraps around for fewer than 5 cards, so one compare covers 5..7.
      bad |= static_cast<unsigned>(bit_count(m) - 5) > 2u;
      scores[i] = eval_score7(m);
    }
    return bad;
  });
}

ScoreBlocks score_blocks() noexcept {
  static const ScoreBlocks best = [] {
    const ScoreBlocks wide = score_blocks_avx512();
    return wide != nullptr ? wide : &score_blocks_plain;
  }();
  return best;
}

}  // namespace kelbo::internal
