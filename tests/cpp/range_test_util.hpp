// Small helpers for the range tests.
#pragma once

#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "kelbo/kelbo.hpp"
#include "test_util.hpp"

namespace range_test {

using ::invalid_argument_message;

// The mask of concatenated card texts such as "AsKdQh".
inline kelbo::CardMask cards(std::string_view text) {
  kelbo::CardMask mask = 0;
  for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
    mask |= kelbo::card_to_mask(kelbo::Card::from_string(text.substr(i, 2)));
  }
  return mask;
}

inline std::vector<kelbo::CardMask> masks_of(const kelbo::Range& range) {
  std::vector<kelbo::CardMask> masks;
  for (const kelbo::Combo& c : range.combos) masks.push_back(c.mask);
  return masks;
}

inline std::set<kelbo::CardMask> mask_set(const kelbo::Range& range) {
  const auto masks = masks_of(range);
  return {masks.begin(), masks.end()};
}

}  // namespace range_test
