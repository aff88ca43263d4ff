#include <charconv>
#include <system_error>

#include "kelbo/kelbo.hpp"
#include "range/text.hpp"

namespace kelbo::internal {
namespace {

constexpr bool is_digit(char c) noexcept { return c >= '0' && c <= '9'; }

}  // namespace

std::string trim(std::string_view text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && is_space(text[begin])) ++begin;
  while (end > begin && is_space(text[end - 1])) --end;
  return std::string(text.substr(begin, end - begin));
}

int parse_weight_literal(const std::string& text, double& out) {
  const std::size_t n = text.size();
  std::size_t i = 0;
  std::size_t digits = 0;
  for (; i < n && is_digit(text[i]); ++i) ++digits;
  if (i < n && text[i] == '.') {
    for (++i; i < n && is_digit(text[i]); ++i) ++digits;
  }
  if (digits == 0) return static_cast<int>(WeightRangeError::NotANumber);
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    // The exponent counts only with at least one digit; otherwise the 'e' is left over.
    std::size_t j = i + 1;
    if (j < n && (text[j] == '+' || text[j] == '-')) ++j;
    if (j < n && is_digit(text[j])) {
      while (j < n && is_digit(text[j])) ++j;
      i = j;
    }
  }
  if (i != n) return static_cast<int>(WeightRangeError::TrailingCharacters);

  // from_chars is locale-independent and, unlike stream extraction, reports an
  // underflow such as 1e-400 as well as an overflow.
  double value = 0.0;
  const char* first = text.data();
  const auto [ptr, ec] = std::from_chars(first, first + n, value, std::chars_format::general);
  if (ec != std::errc{}) return static_cast<int>(WeightRangeError::OutOfRange);
  if (ptr != first + n) return static_cast<int>(WeightRangeError::TrailingCharacters);
  out = value;
  return 0;
}

}  // namespace kelbo::internal
