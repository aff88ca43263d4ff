// Internals of card masks.
#pragma once

#include <string>

#include "kelbo/kelbo.hpp"

namespace kelbo::internal {

// Card texts of the set bits in id order ("2cAc"); a mask with bits above 51
// is written as "#" and its decimal value.
std::string describe_mask(CardMask mask);

}  // namespace kelbo::internal
