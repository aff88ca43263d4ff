// Helpers shared by the benchmark files.
#pragma once

#include <string_view>

#include "kelbo/kelbo.hpp"

namespace kelbo_bench {

// Cards written back to back ("AhAs") as a mask.
inline kelbo::CardMask cards(std::string_view text) {
  kelbo::CardMask mask = 0;
  for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
    mask |= kelbo::card_to_mask(kelbo::Card::from_string(text.substr(i, 2)));
  }
  return mask;
}

}  // namespace kelbo_bench
