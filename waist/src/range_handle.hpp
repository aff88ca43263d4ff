// The object behind a kelbo_range handle, for the C ABI sources that read ranges.
#pragma once

#include <memory>

#include "kelbo/kelbo.hpp"
#include "kelbo/waist.h"
#include "game.hpp"

struct kelbo_range {
  kelbo::Range range;
};

namespace kelbo::waist {

// Moves `range` into a new handle stored through `out_range` (already checked).
inline void store_range(kelbo::Range range, kelbo_range** out_range) {
  *out_range = new kelbo_range{std::move(range)};
}

}  // namespace kelbo::waist
