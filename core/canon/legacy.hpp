// The withdrawn board order, kept for the unversioned hero-and-board call.
#pragma once

#include "kelbo/kelbo.hpp"

namespace kelbo::detail {

// The board part of canonicalize_hero_and_board with an empty hero (top-rank order).
CardMask legacy_canonicalize_board(CardMask board) noexcept;

}  // namespace kelbo::detail
