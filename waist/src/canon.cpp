/*
 * Exposes the library's card canonicalization as C functions that take 64-bit masks or card ids
 * and return an int status. Results leave through pointer parameters, which are checked for null
 * before the core is called. Versioned calls, text results and list generation run inside guard,
 * whose result becomes the status, while the plain mask variants call the core directly. The
 * situation list is used in steps: generate a handle, ask for its count, copy slices out with the
 * fill function, then destroy it.
 */
#include <algorithm>
#include <utility>
#include <vector>

#include "guard.hpp"
#include "kelbo/kelbo.hpp"

using namespace kelbo::waist;

// The situation list behind a kelbo_canonical_situations handle; never changes.
struct kelbo_canonical_situations {
  std::vector<std::pair<kelbo::CardMask, kelbo::CardMask>> pairs;
};

extern "C" {

int kelbo_canonicalize_hero_and_board(uint64_t hero_mask, uint64_t board_mask, uint64_t* out_hero_mask,
                                      uint64_t* out_board_mask) {
  if (out_hero_mask == nullptr) return fail_null(__func__, "out_hero_mask");
  if (out_board_mask == nullptr) return fail_null(__func__, "out_board_mask");
  const auto [hero, board] = kelbo::canonicalize_hero_and_board(hero_mask, board_mask);
  *out_hero_mask = hero;
  *out_board_mask = board;
  return KELBO_OK;
}

int kelbo_canonicalize_hero_and_board_v(uint64_t hero_mask, uint64_t board_mask, int version,
                                        uint64_t* out_hero_mask, uint64_t* out_board_mask) {
  if (out_hero_mask == nullptr) return fail_null(__func__, "out_hero_mask");
  if (out_board_mask == nullptr) return fail_null(__func__, "out_board_mask");
  return guard([&] {
    // The int passes through uint32_t before it becomes the enum, so a negative version wraps: -1
    // turns into 4294967295. Both outputs are assigned after the core returns, so an exception
    // there leaves them untouched.
    const auto [hero, board] = kelbo::canonicalize_hero_and_board_v(
        hero_mask, board_mask, static_cast<kelbo::CanonVersion>(static_cast<uint32_t>(version)));
    *out_hero_mask = hero;
    *out_board_mask = board;
  });
}

int kelbo_canonicalize_board(uint64_t board_mask, uint64_t* out_board_mask) {
  if (out_board_mask == nullptr) return fail_null(__func__, "out_board_mask");
  *out_board_mask = kelbo::canonicalize_board(board_mask);
  return KELBO_OK;
}

int kelbo_canonicalize_hand_mask(uint64_t mask, char* buffer, int capacity, int* out_length) {
  if (out_length == nullptr) return fail_null(__func__, "out_length");
  return guard([&] { write_text(kelbo::canonicalize_hand_mask(mask), buffer, capacity, out_length); });
}

int kelbo_canonicalize_hand_ids(const uint8_t* ids, int count, char* buffer, int capacity, int* out_length) {
  if (out_length == nullptr) return fail_null(__func__, "out_length");
  if (count < 0) return fail_negative(__func__, "count");
  if (ids == nullptr && count > 0) return fail_null_array(__func__, "ids");
  return guard([&] {
    std::vector<kelbo::Card> cards;
    // This cast relies on the check above, since a negative count would turn into a huge size_t.
    cards.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) cards.push_back(kelbo::Card::from_id(ids[i]));
    write_text(kelbo::canonicalize_hand(cards), buffer, capacity, out_length);
  });
}

// Gives the caller ownership of a new handle, to be released with
// kelbo_canonical_situations_destroy. The output is nulled before the work starts, so a throw
// during generation or allocation leaves null there, not a stale pointer.
int kelbo_generate_canonical_situations(int board_size, int version, kelbo_canonical_situations** out_situations) {
  if (out_situations == nullptr) return fail_null(__func__, "out_situations");
  *out_situations = nullptr;
  return guard([&] {
    auto list = kelbo::generate_canonical_situations(
        board_size, static_cast<kelbo::CanonVersion>(static_cast<uint32_t>(version)));
    *out_situations = new kelbo_canonical_situations{std::move(list)};
  });
}

int kelbo_canonical_situations_count(const kelbo_canonical_situations* situations, int64_t* out_total) {
  if (situations == nullptr) return fail_null(__func__, "situations");
  if (out_total == nullptr) return fail_null(__func__, "out_total");
  *out_total = static_cast<int64_t>(situations->pairs.size());
  return KELBO_OK;
}

// Either mask array may be null and is then skipped, while out_written still gets the slice
// length. A non-null array needs room for that many entries, for which count is the upper limit.
int kelbo_canonical_situations_fill(const kelbo_canonical_situations* situations, int64_t offset, int64_t count,
                                    uint64_t* out_hero_masks, uint64_t* out_board_masks, int64_t* out_written) {
  if (situations == nullptr) return fail_null(__func__, "situations");
  if (out_written == nullptr) return fail_null(__func__, "out_written");
  if (offset < 0) return fail_negative(__func__, "offset");
  if (count < 0) return fail_negative(__func__, "count");
  const auto total = static_cast<int64_t>(situations->pairs.size());
  // An offset at or past the end yields 0 and still succeeds. Subtracting offset from total cannot
  // overflow, whereas adding offset and count could. With 10 pairs, offset 8 and count 5 give
  // min(2, 5) = 2.
  const int64_t written = offset >= total ? 0 : std::min(total - offset, count);
  for (int64_t i = 0; i < written; ++i) {
    const auto& pair = situations->pairs[static_cast<std::size_t>(offset + i)];
    if (out_hero_masks != nullptr) out_hero_masks[i] = pair.first;
    if (out_board_masks != nullptr) out_board_masks[i] = pair.second;
  }
  *out_written = written;
  return KELBO_OK;
}

// Deleting null does nothing, so a handle left null by a failed generate call may be passed here.
void kelbo_canonical_situations_destroy(kelbo_canonical_situations* situations) { delete situations; }

}  // extern "C"
