// Union, intersection and difference of two ranges of one game, by mask.
#include <algorithm>
#include <stdexcept>
#include <string>

#include "cards/game.hpp"
#include "cards/mask.hpp"
#include "kelbo/kelbo.hpp"

namespace kelbo {
namespace {

using internal::game_name;

// The operation name prefixes the message, so the caller sees which public function refused the
// operands.
void require_same_game(const Range& left, const Range& right, const char* operation) {
  if (left.game != right.game) {
    throw std::invalid_argument(std::string(operation) + ": left range is " + game_name(left.game) +
                                " but right range is " + game_name(right.game) +
                                "; both ranges must be the same game");
  }
}

// Establishes what the merge loops need: strictly ascending masks. Sorting must come first because
// adjacent_find only compares neighbours. A repeated combo is an error, since there is no rule
// here for joining its two weights.
void sort_and_check_duplicates(std::vector<Combo>& combos, const char* operation) {
  std::sort(combos.begin(), combos.end(), [](const Combo& a, const Combo& b) { return a.mask < b.mask; });
  const auto repeat = std::adjacent_find(combos.begin(), combos.end(),
                                         [](const Combo& a, const Combo& b) { return a.mask == b.mask; });
  if (repeat != combos.end()) {
    throw std::invalid_argument(std::string(operation) + ": duplicate combo " + internal::describe_mask(repeat->mask) +
                                " in operand");
  }
}

// Weights of zero or below are left out of the result, and so is NaN, because the comparison is
// then false.
void append_positive(std::vector<Combo>& out, CardMask mask, double weight) {
  if (weight > 0.0) out.push_back({mask, weight});
}

// Checks the games, then hands both operands sorted and free of repeats to `merge`.
template <class Merge>
Range combine(const Range& left, const Range& right, const char* operation, Merge merge) {
  require_same_game(left, right, operation);
  // Sorting works on copies, so the caller's ranges keep their order.
  std::vector<Combo> a = left.combos;
  std::vector<Combo> b = right.combos;
  sort_and_check_duplicates(a, operation);
  sort_and_check_duplicates(b, operation);
  // Each merge emits masks in ascending order, so the result is sorted whatever the order of the
  // operands. The constructor checks the card counts again.
  return Range(merge(a, b), left.game);
}

}  // namespace

// A combo in both ranges gets the larger weight, not the sum: 0.4 and 0.7 give 0.7.
Range range_union(const Range& left, const Range& right) {
  return combine(left, right, "range_union", [](const std::vector<Combo>& a, const std::vector<Combo>& b) {
    std::vector<Combo> out;
    out.reserve(a.size() + b.size());
    std::size_t i = 0;
    std::size_t j = 0;
    // Two cursors walk the sorted lists. The smaller mask cannot occur further on in the other
    // list, so it is settled at once and only its cursor moves.
    while (i < a.size() && j < b.size()) {
      if (a[i].mask < b[j].mask) {
        append_positive(out, a[i].mask, a[i].weight);
        ++i;
      } else if (b[j].mask < a[i].mask) {
        append_positive(out, b[j].mask, b[j].weight);
        ++j;
      } else {
        append_positive(out, a[i].mask, std::max(a[i].weight, b[j].weight));
        ++i;
        ++j;
      }
    }
    // At most one of these two loops has work left, and its masks are all larger than those
    // already written.
    for (; i < a.size(); ++i) append_positive(out, a[i].mask, a[i].weight);
    for (; j < b.size(); ++j) append_positive(out, b[j].mask, b[j].weight);
    return out;
  });
}

// A combo must be in both ranges and gets the smaller weight: 0.4 and 0.7 give 0.4.
Range range_intersection(const Range& left, const Range& right) {
  return combine(left, right, "range_intersection", [](const std::vector<Combo>& a, const std::vector<Combo>& b) {
    std::vector<Combo> out;
    out.reserve(std::min(a.size(), b.size()));
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
      if (a[i].mask < b[j].mask) {
        ++i;
      } else if (b[j].mask < a[i].mask) {
        ++j;
      } else {
        append_positive(out, a[i].mask, std::min(a[i].weight, b[j].weight));
        ++i;
        ++j;
      }
    }
    // Whatever remains in one list has no partner in the other, so there is no tail to copy.
    return out;
  });
}

// Subtracts weights instead of removing shared combos outright: 1.0 less 0.25 stays at 0.75, while
// 0.5 less 0.5 disappears. The order of the operands matters.
Range range_difference(const Range& left, const Range& right) {
  return combine(left, right, "range_difference", [](const std::vector<Combo>& a, const std::vector<Combo>& b) {
    std::vector<Combo> out;
    out.reserve(a.size());
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
      if (a[i].mask < b[j].mask) {
        append_positive(out, a[i].mask, a[i].weight);
        ++i;
      } else if (b[j].mask < a[i].mask) {
        // A combo found only on the right has nothing to be subtracted from.
        ++j;
      } else {
        append_positive(out, a[i].mask, a[i].weight - b[j].weight);
        ++i;
        ++j;
      }
    }
    // The rest of the left list is untouched by the right one and kept whole; a rest on the right
    // is ignored.
    for (; i < a.size(); ++i) append_positive(out, a[i].mask, a[i].weight);
    return out;
  });
}

}  // namespace kelbo
