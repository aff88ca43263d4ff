// PLO progressions ("JJ**+", "JT98-") and spans ("99**-66**", "JT98-8765").
#include <algorithm>
#include <functional>
#include <optional>
#include <string>

#include "range/plo_notation.hpp"
#include "range/plo_range.hpp"

namespace kelbo::internal::plo {
namespace {

// The form decides whether a pattern can be stepped up or down, and both endpoints of a span must
// share it.
enum class Form { None, Pair, Rundown };

// Pair pattern: r, r, *, *. Rundown: r, r-1, r-2, r-3.
Form form_of(const PloPattern& p) noexcept {
  const auto& r = p.ranks;
  // Relies on the descending sort: a pair with two wildcards has its equal ranks in front and
  // zeros behind. "AAA*" is not a pair pattern because its third rank is set.
  if (r[0] != 0 && r[0] == r[1] && r[2] == 0 && r[3] == 0) return Form::Pair;
  // The ace counts only as high, so "5432" is a rundown while "A432" is not.
  if (r[3] != 0 && r[1] + 1 == r[0] && r[2] + 1 == r[1] && r[3] + 1 == r[2]) return Form::Rundown;
  return Form::None;
}

const char* form_name(Form form) noexcept {
  return form == Form::Pair ? "a pair pattern (\"RR**\")" : "a rundown (\"JT98\")";
}

// Every named rank moved by `shift`; nothing when one leaves 2..14.
std::optional<PloPattern> shift_pattern(const PloPattern& p, int shift) {
  // Starting from a copy keeps the suit shape, so a suffix on the base carries over to each step.
  PloPattern shifted = p;
  for (std::uint8_t& rank : shifted.ranks) {
    if (rank == 0) continue;
    const int moved = rank + shift;
    // One rank out of bounds discards the whole pattern instead of clamping it. "JT98" moved by 3
    // is "AKQJ"; moved by 4 its jack would reach 15, so nothing is returned.
    if (moved < 2 || moved > 14) return std::nullopt;
    rank = static_cast<std::uint8_t>(moved);
  }
  std::sort(shifted.ranks.begin(), shifted.ranks.end(), std::greater<>());
  return shifted;
}

// Reached when a marker or span adds nothing, as in "AA**+", "5432-" or "99**-99**".
[[noreturn]] void degenerate_error(std::string_view item, std::string_view pattern_text) {
  std::string message = "the progression expands to the single pattern \"";
  message += pattern_text;
  message += "\"; write the pattern on its own instead of using '+' / '-'";
  item_error(item, message);
}

std::string with_help(std::string message) {
  message += PROGRESSION_HELP;
  return message;
}

}  // namespace

// Steps from the base towards the end of the rank scale, base first: "JJ**+" gives jacks, queens,
// kings and aces, and "JT98-" gives seven rundowns down to "5432". The direction is the step
// itself and must not be 0, or the loop below would never end.
std::vector<PloPattern> expand_progression(std::string_view item, std::string_view base, int direction) {
  if (base.empty()) {
    std::string message = "a progression needs a pattern before '";
    message += direction > 0 ? '+' : '-';
    message += "'; ";
    item_error(item, with_help(std::move(message)));
  }
  const PloPattern start = parse_pattern(item, base);
  // This check also guarantees that the loop below ends. A pattern of four wildcards has no rank
  // to run out of bounds and would shift forever.
  if (form_of(start) == Form::None) {
    std::string message = "\"";
    message += base;
    message += "\" cannot carry a progression marker; ";
    item_error(item, with_help(std::move(message)));
  }
  std::vector<PloPattern> patterns;
  for (int shift = 0;; shift += direction) {
    const auto next = shift_pattern(start, shift);
    if (!next) break;
    patterns.push_back(*next);
  }
  // Shift 0 always fits, so the list holds at least the base; a size of 1 means the first step
  // already left the scale.
  if (patterns.size() == 1) degenerate_error(item, base);
  return patterns;
}

std::vector<PloPattern> expand_span(std::string_view item, std::string_view notation) {
  // The text must contain a '-'. Without one, find returns npos, dash + 1 wraps to 0, and both
  // sides would be the whole text.
  const std::size_t dash = notation.find('-');
  const std::string_view left = notation.substr(0, dash);
  const std::string_view right = notation.substr(dash + 1);
  if (left.empty() || right.empty()) {
    item_error(item, with_help("a '-' span needs a pattern on both sides (e.g. \"99**-66**\"); "));
  }
  // The split is at the first dash, so a second one can only be on the right.
  if (right.find('-') != std::string_view::npos) item_error(item, with_help("a '-' span has exactly two endpoints; "));
  if (left.find('+') != std::string_view::npos || right.find('+') != std::string_view::npos) {
    item_error(item, with_help("a '-' span cannot also carry '+'; "));
  }
  const PloPattern high = parse_pattern(item, left);
  const PloPattern low = parse_pattern(item, right);
  const Form high_form = form_of(high);
  const Form low_form = form_of(low);
  if (high_form == Form::None || low_form == Form::None) {
    std::string message = "\"";
    message += notation;
    message += "\" is not a progression; ";
    item_error(item, with_help(std::move(message)));
  }
  if (high_form != low_form) {
    std::string message = "span endpoints must have the same form, but \"";
    message += left;
    message += "\" is ";
    message += form_name(high_form);
    message += " while \"";
    message += right;
    message += "\" is ";
    message += form_name(low_form);
    item_error(item, message);
  }
  // The steps below are made from the higher endpoint alone, so a different suffix on the lower
  // one would be lost silently.
  if (high.suit_shape != low.suit_shape) {
    item_error(item,
               "span endpoints must carry the same suit suffix (\"ds\" / \"ss\" / \"r\" or none on both sides)");
  }
  // With equal forms the top rank settles the order. Equal endpoints pass here and are rejected
  // below as a single pattern.
  if (high.ranks[0] < low.ranks[0]) {
    item_error(item, "a '-' span is written from the higher endpoint down (e.g. \"99**-66**\", \"JT98-8765\")");
  }
  std::vector<PloPattern> patterns;
  // Zero or negative. For "99**-66**" it is 6 - 9 = -3, so shifts 0 to -3 give nines, eights,
  // sevens and sixes. Each shifted pattern lies between two valid endpoints, which is why the
  // optional can be dereferenced unchecked.
  const int last = low.ranks[0] - high.ranks[0];
  for (int shift = 0; shift >= last; --shift) patterns.push_back(*shift_pattern(high, shift));
  if (patterns.size() == 1) degenerate_error(item, left);
  return patterns;
}

}  // namespace kelbo::internal::plo
