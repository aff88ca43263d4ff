// Conversion of a score into its public HandValue.
#pragma once

#include <cstdint>

#include "kelbo/kelbo.hpp"

namespace kelbo::internal {

inline HandValue hand_value_of(std::uint32_t score) noexcept {
  HandValue value;
  value.category = static_cast<HandCategory>(score >> 20);
  for (std::size_t i = 0; i < value.kickers.size(); ++i) {
    const auto rank = static_cast<std::uint8_t>(score >> (16 - 4 * i) & 0xF);
    value.kickers[i] = rank;
    if (rank != 0) value.kicker_count = static_cast<std::uint8_t>(i + 1);  // last non-zero field
  }
  return value;
}

}  // namespace kelbo::internal
