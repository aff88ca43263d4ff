// The object behind a kelbo_range_equity handle, for the C ABI sources that
// create or read range-equity results.
#pragma once

#include <utility>

#include "kelbo/kelbo.hpp"
#include "kelbo/waist.h"

struct kelbo_range_equity {
  kelbo::RangeEquityResult result;
};
