// The showdown judges over hole masks, for the equity engines.
#pragma once

#include <cstdint>
#include <span>

#include "kelbo/kelbo.hpp"

namespace kelbo::internal {

// Winner sets (bit i = player i) of validated hole masks on a board;
// 0 for no players. At most 10 Hold'em and 32 PLO players.
std::uint32_t judge_holdem_mask(std::span<const CardMask> players, CardMask board);
std::uint32_t judge_plo_mask(std::span<const CardMask> players, CardMask board);

}  // namespace kelbo::internal
