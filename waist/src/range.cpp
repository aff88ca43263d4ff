/*
 * Creates, combines, reads and frees ranges for C callers. Functions that make a range null
 * *out_range before their other checks and store the new handle last, so a call that fails after
 * that point leaves a null handle. The caller owns each handle it receives and ends its life with
 * kelbo_range_destroy. Readers take the handle as const and copy values into the caller's memory,
 * so the copies outlive the range.
 */
#include <vector>

#include "guard.hpp"
#include "range_handle.hpp"

using namespace kelbo::waist;
using kelbo::Combo;
using kelbo::Range;

namespace {

// Copies combos under the out_total convention into whichever arrays are given.
void write_combos(const std::vector<Combo>& combos, uint64_t* out_masks, double* out_weights, int capacity,
                  int* out_total) noexcept {
  // Masks and weights are copied in two independent passes, so either array may be null. Both
  // passes store the same total, which means a call with two null arrays still works as a size
  // query. Entry i of one array belongs to entry i of the other.
  write_array(combos.data(), combos.size(), out_masks, capacity, out_total,
              [](const Combo& c) { return static_cast<uint64_t>(c.mask); });
  write_array(combos.data(), combos.size(), out_weights, capacity, out_total,
              [](const Combo& c) { return c.weight; });
}

using SetOperation = Range (*)(const Range&, const Range&);

// Shared path of union, intersection and difference. The operands are only read, and the result is
// a separate handle with its own lifetime. Left and right must keep their order, since a
// difference is not symmetric. The caller passes null_operands as a ready-made text, so reporting
// a null operand needs no string building here.
int set_operation(const char* function, const char* null_operands, SetOperation operation,
                  const kelbo_range* left, const kelbo_range* right, kelbo_range** out_range) {
  if (out_range == nullptr) return fail_null(function, "out_range");
  *out_range = nullptr;
  if (left == nullptr || right == nullptr) return fail(KELBO_EINVAL, null_operands);
  return guard([&] { store_range(operation(left->range, right->range), out_range); });
}

}  // namespace

extern "C" {

int kelbo_range_create(kelbo_range** out_range) {
  if (out_range == nullptr) return fail_null(__func__, "out_range");
  *out_range = nullptr;
  return guard([&] { store_range(Range(), out_range); });
}

int kelbo_range_create_from_combos(const uint64_t* masks, const double* weights, int count, int game,
                                   kelbo_range** out_range) {
  const char* const kName = __func__;
  if (out_range == nullptr) return fail_null(kName, "out_range");
  *out_range = nullptr;
  if (count < 0) return fail_negative(kName, "count");
  // Null masks are accepted when count is 0; the loop below then never runs and the range is built
  // from an empty vector.
  if (masks == nullptr && count > 0) return fail_null_array(kName, "masks");
  if (!valid_game(game)) return fail_unknown(kName, "game");
  return guard([&] {
    std::vector<Combo> combos(static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < combos.size(); ++i) {
      // Without a weights array every combo gets weight 1.0: two masks and null weights give two
      // combos of weight 1.0 each. With one, it must hold count values, as masks must.
      combos[i] = {masks[i], weights != nullptr ? weights[i] : 1.0};
    }
    store_range(Range(std::move(combos), game_type(game)), out_range);
  });
}

int kelbo_range_create_from_string(const char* text, int game, kelbo_range** out_range) {
  const char* const kName = __func__;
  if (out_range == nullptr) return fail_null(kName, "out_range");
  *out_range = nullptr;
  if (text == nullptr) return fail_null(kName, "text");
  // This check has to come before game_type, which turns every code other than KELBO_GAME_PLO into
  // Hold'em and would silently accept an unknown one.
  if (!valid_game(game)) return fail_unknown(kName, "game");
  return guard([&] { store_range(Range::from_string(text, game_type(game)), out_range); });
}

int kelbo_range_create_all(int game, kelbo_range** out_range) {
  if (out_range == nullptr) return fail_null(__func__, "out_range");
  *out_range = nullptr;
  if (!valid_game(game)) return fail_unknown(__func__, "game");
  return guard([&] { store_range(Range::all(game_type(game)), out_range); });
}

int kelbo_try_parse_range(const char* text, kelbo_range** out_range) {
  if (out_range == nullptr) return fail_null(__func__, "out_range");
  *out_range = nullptr;
  if (text == nullptr) return fail_null(__func__, "text");
  return guard([&] {
    // Text that yields no range is not an error here: the status is KELBO_OK and *out_range stays
    // null. Callers must therefore test the handle as well as the status, unlike with
    // kelbo_range_create_from_string.
    if (auto range = kelbo::try_parse_range(text)) store_range(std::move(*range), out_range);
  });
}

// Deleting a null handle does nothing, so the null left by a failed create may be passed in. A
// live handle may be destroyed once only.
void kelbo_range_destroy(kelbo_range* range) { delete range; }

int kelbo_range_size(const kelbo_range* range, int* out_size) {
  if (range == nullptr) return fail_null(__func__, "range");
  if (out_size == nullptr) return fail_null(__func__, "out_size");
  *out_size = static_cast<int>(range->range.combos.size());
  return KELBO_OK;
}

int kelbo_range_empty(const kelbo_range* range, int* out_empty) {
  if (range == nullptr) return fail_null(__func__, "range");
  if (out_empty == nullptr) return fail_null(__func__, "out_empty");
  *out_empty = range->range.combos.empty() ? 1 : 0;
  return KELBO_OK;
}

int kelbo_range_game(const kelbo_range* range, int* out_game) {
  if (range == nullptr) return fail_null(__func__, "range");
  if (out_game == nullptr) return fail_null(__func__, "out_game");
  *out_game = game_code(range->range.game);
  return KELBO_OK;
}

int kelbo_range_combos(const kelbo_range* range, uint64_t* out_masks, double* out_weights, int capacity,
                       int* out_total) {
  if (range == nullptr) return fail_null(__func__, "range");
  if (out_total == nullptr) return fail_null(__func__, "out_total");
  write_combos(range->range.combos, out_masks, out_weights, capacity, out_total);
  return KELBO_OK;
}

int kelbo_range_valid_combos(const kelbo_range* range, uint64_t dead_mask, uint64_t* out_masks,
                             double* out_weights, int capacity, int* out_total) {
  if (range == nullptr) return fail_null(__func__, "range");
  if (out_total == nullptr) return fail_null(__func__, "out_total");
  // Filtering by dead_mask happens in the core and may throw, hence the guard, which
  // kelbo_range_combos does not need for its plain copy. out_total counts the filtered combos, not
  // the whole range.
  return guard([&] {
    write_combos(range->range.valid_combos(dead_mask), out_masks, out_weights, capacity, out_total);
  });
}

int kelbo_range_total_weight(const kelbo_range* range, uint64_t dead_mask, double* out_weight) {
  if (range == nullptr) return fail_null(__func__, "range");
  if (out_weight == nullptr) return fail_null(__func__, "out_weight");
  *out_weight = range->range.total_weight(dead_mask);
  return KELBO_OK;
}

int kelbo_range_union(const kelbo_range* left, const kelbo_range* right, kelbo_range** out_range) {
  return set_operation(__func__, "kelbo_range_union: operands must not be NULL",
                       kelbo::range_union, left, right, out_range);
}

int kelbo_range_intersection(const kelbo_range* left, const kelbo_range* right, kelbo_range** out_range) {
  return set_operation(__func__, "kelbo_range_intersection: operands must not be NULL",
                       kelbo::range_intersection, left, right, out_range);
}

int kelbo_range_difference(const kelbo_range* left, const kelbo_range* right, kelbo_range** out_range) {
  return set_operation(__func__, "kelbo_range_difference: operands must not be NULL",
                       kelbo::range_difference, left, right, out_range);
}

int kelbo_rank_starting_hands(double top_percent, int game, char* out_names, int capacity, int* out_total) {
  if (out_total == nullptr) return fail_null(__func__, "out_total");
  if (!valid_game(game)) return fail_unknown(__func__, "game");
  return guard([&] {
    const std::vector<std::string> names = kelbo::rank_starting_hands(top_percent, game_type(game));
    *out_total = static_cast<int>(names.size());
    // The total is already stored, so leaving the lambda here completes a size query with
    // KELBO_OK.
    if (out_names == nullptr || capacity < 1) return;
    const std::size_t n = std::min(names.size(), static_cast<std::size_t>(capacity));
    for (std::size_t i = 0; i < n; ++i) {
      // Capacity counts names, not bytes: out_names needs 4 * capacity bytes. Slot i starts at
      // byte 4 * i, so the third name occupies bytes 8 to 11.
      char* slot = out_names + 4 * i;
      // Clearing all four bytes first and copying at most three keeps every slot terminated. "AA"
      // becomes A, A, 0, 0 and "AKs" becomes A, K, s, 0; a longer name would be cut to three
      // characters.
      std::memset(slot, 0, 4);
      std::memcpy(slot, names[i].data(), std::min<std::size_t>(names[i].size(), 3));
    }
  });
}

int kelbo_generate_top_percent_range(double top_percent, int game, kelbo_range** out_range) {
  if (out_range == nullptr) return fail_null(__func__, "out_range");
  *out_range = nullptr;
  if (!valid_game(game)) return fail_unknown(__func__, "game");
  return guard([&] { store_range(kelbo::generate_top_percent_range(top_percent, game_type(game)), out_range); });
}

}  // extern "C"
