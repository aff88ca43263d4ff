// Plain-text pieces shared by the range notations: whitespace, trimming and
// weight literals.
#pragma once

#include <string>
#include <string_view>

namespace kelbo::internal {

// The six ASCII whitespace characters of the C locale.
constexpr bool is_space(char c) noexcept {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Failure kinds of parse_weight_literal (0 is success).
enum class WeightRangeError : int { NotANumber = 1, TrailingCharacters = 2, OutOfRange = 3 };

// The text without leading and trailing ASCII whitespace.
std::string trim(std::string_view text);

// Reads a plain decimal literal ("0.5", ".5", "1e-3"; no sign, no inf/nan).
// Returns 0 and writes `out` on success, otherwise a WeightRangeError value
// and leaves `out` alone.
int parse_weight_literal(const std::string& text, double& out);

}  // namespace kelbo::internal
