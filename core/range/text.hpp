// Plain-text pieces shared by the range notations.
#pragma once

namespace kelbo::internal {

// The six ASCII whitespace characters of the C locale.
constexpr bool is_space(char c) noexcept {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace kelbo::internal
