// The property both range fuzzers check: any text gives a well-formed range
// or std::invalid_argument. Anything else (another exception, a crash, a
// sanitizer report, a malformed range) ends the run with a reproducer.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string_view>

#include "kelbo/kelbo.hpp"

inline void check_range_text(const std::uint8_t* data, std::size_t size, kelbo::GameType game) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    const kelbo::Range range = kelbo::Range::from_string(text, game);
    const int cards = game == kelbo::GameType::Plo ? 4 : 2;
    for (const kelbo::Combo& combo : range.combos) {
      if (std::popcount(combo.mask) != cards || combo.mask > kelbo::kFullDeckMask) std::abort();
      if (!(combo.weight > 0.0 && combo.weight <= 1.0)) std::abort();
    }
  } catch (const std::invalid_argument&) {
    // rejected notation: the expected outcome for most inputs
  }
}
