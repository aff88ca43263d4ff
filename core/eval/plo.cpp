/*
 * Scores a single hand, preparing the board for that call alone.
 */
#include "eval/plo_kernel.hpp"

namespace kelbo::internal {

std::uint32_t plo_score(CardMask hole, CardMask board) noexcept { return PloBoard(board).score(hole); }

}  // namespace kelbo::internal
