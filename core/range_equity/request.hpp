// The checks every range-equity request passes before an engine runs, in
// order: one game for both ranges, iterations >= 0, a board of 0 or 3..5 cards.
#pragma once

#include "kelbo/kelbo.hpp"

namespace kelbo::internal {

// Throws the range-equity messages; returns the board without bits 52..63.
CardMask check_range_equity_request(const Range& hero, const Range& villain, CardMask board,
                                    const SimulationOptions& options);

}  // namespace kelbo::internal
