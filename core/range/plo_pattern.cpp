// Reading one PLO rank pattern ("AA**ds", "*K*A", "JT98") and matching hands against it.
#include <algorithm>
#include <functional>
#include <string>

#include "range/plo_matcher.hpp"
#include "range/plo_notation.hpp"
#include "range/plo_range.hpp"

namespace kelbo::internal {
namespace plo {
namespace {

// '*' counts as a symbol here, and so does any character that try_rank_from_char accepts. Suffix
// detection and core validation in parse_pattern share this test, so both agree on where the ranks
// end.
bool is_pattern_symbol(char c) noexcept { return c == '*' || try_rank_from_char(c).has_value(); }

char lower(char c) noexcept { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Only the first argument is folded, so the second must already be lower case or letters in it
// never match.
bool equals_ignoring_case(std::string_view text, std::string_view lower_text) noexcept {
  if (text.size() != lower_text.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (lower(text[i]) != lower_text[i]) return false;
  }
  return true;
}

// The suit shape of a "ds" / "ss" / "r" suffix after four pattern symbols, or 0.
std::uint8_t suffix_shape(std::string_view notation) noexcept {
  // The length test comes first because the four-symbol scan reads notation[0] to notation[3].
  // "AA**ds" has four symbols and two letters left, giving shape 1. "AA**dx" gives 0, so
  // parse_pattern takes all six characters as the core and stops at the 'd'.
  if (notation.size() < 5 || !std::all_of(notation.begin(), notation.begin() + 4, is_pattern_symbol)) return 0;
  if (notation.size() == 6 && equals_ignoring_case(notation.substr(4), "ds")) return 1;
  if (notation.size() == 6 && equals_ignoring_case(notation.substr(4), "ss")) return 2;
  if (notation.size() == 5 && lower(notation[4]) == 'r') return 3;
  return 0;
}

}  // namespace

// The checks run from the most specific mistake to the most general, so the user gets the most
// helpful message. Each failure ends in item_error, which does not return; the code after each
// check relies on that. The item text is used only in those errors.
PloPattern parse_pattern(std::string_view item, std::string_view notation) {
  PloPattern pattern;
  pattern.suit_shape = suffix_shape(notation);
  const std::string_view core = pattern.suit_shape == 0 ? notation : notation.substr(0, 4);

  // A bare suffix has to be caught before the character loop, which would otherwise report the 'd'
  // of "ds" as a stray suit letter. When a suffix was split off, the core has four characters and
  // none of these comparisons can match.
  if (equals_ignoring_case(core, "r") || equals_ignoring_case(core, "ds") || equals_ignoring_case(core, "ss")) {
    std::string message = "\"";
    message += core;
    message += "\" is a suit suffix, not a hand; it must follow 4 rank symbols (e.g. \"AKQJ";
    message += core;
    message += "\")";
    item_error(item, message);
  }
  for (const char c : core) {
    if (is_pattern_symbol(c)) continue;
    if (try_suit_from_char(c)) {
      std::string message = "unexpected suit letter '";
      message += c;
      message +=
          "'; suits cannot be written inside a rank pattern; use a \"ds\" / \"ss\" / \"r\" suffix for the suit "
          "shape, or an exact 4-card hand (e.g. \"AsAdKhKc\") to name specific suits";
      item_error(item, message);
    }
    item_error(item, "unexpected character " + describe_char(c) + "; " + std::string(ITEM_HELP));
  }
  if (core.size() != 4) {
    std::string message = "\"";
    message += core;
    message += "\" has " + std::to_string(core.size());
    message += core.size() < 4
                   ? " rank symbol(s); a rank pattern is exactly 4 symbols; pad the unknown cards with '*' (e.g. "
                     "\"AA\" -> \"AA**\")"
                   : " rank symbols; a PLO pattern has exactly 4 rank symbols, one per card (e.g. \"AA**\", "
                     "\"AKQJ\"); drop the extra symbols";
    item_error(item, message);
  }
  for (std::size_t i = 0; i < 4; ++i) {
    // The dereference depends on the character loop above: by now a core character that is not '*'
    // has a rank.
    pattern.ranks[i] = static_cast<std::uint8_t>(core[i] == '*' ? 0 : *try_rank_from_char(core[i]));
  }
  // Descending order moves the zeros of '*' to the end, so "*K*A" and "AK**" give the same
  // pattern. The tests in form_of index the ranks by this order.
  std::sort(pattern.ranks.begin(), pattern.ranks.end(), std::greater<>());
  return pattern;
}

}  // namespace plo

bool plo_pattern_matches(const PloPattern& pattern, CardMask mask) noexcept {
  // Bits outside the deck are cleared first, so they cannot affect the match.
  return plo::PatternMatcher(pattern)(mask & kFullDeckMask);
}

}  // namespace kelbo::internal
