// C ABI card and mask functions with id arrays, counts and capacities drawn
// from the input; outputs go to buffers of exactly the stated capacity.
#include <bit>

#include "fuzz_support.hpp"

namespace {

void ids_to_mask(FuzzedDataProvider& in) {
  const int n = fuzz::count(in);
  const bool null_ids = in.ConsumeIntegralInRange(0, 15) == 0;
  const std::vector<std::uint8_t> ids = fuzz::card_ids(in, n);
  // A non-negative count is the number of ids actually drawn, so the array always holds `count` ids.
  const int count = n < 0 ? n : static_cast<int>(ids.size());
  // A marker value, so that a refused call can be shown not to have written the mask.
  std::uint64_t mask = 0xDEAD;
  const int status = kelbo_cards_to_mask(null_ids ? nullptr : ids.data(), count, &mask);
  // A null array is an error only with a positive count; null with count 0 falls through and must
  // give an empty mask.
  if (count < 0 || (null_ids && count > 0)) {
    FUZZ_REQUIRE(status == KELBO_EINVAL && mask == 0xDEAD);
    return;
  }
  std::uint64_t expected = 0;
  bool valid = true;
  for (const std::uint8_t id : ids) {
    // One id above 51 makes the whole call fail, while a repeated id just sets the same bit again.
    // Ids 0, 0 and 3 give mask 9.
    if (id > 51) valid = false;
    else expected |= std::uint64_t{1} << id;
  }
  FUZZ_REQUIRE(valid ? (status == KELBO_OK && mask == expected) : (status == KELBO_EINVAL && mask == 0xDEAD));
}

void mask_to_ids(FuzzedDataProvider& in) {
  const std::uint64_t mask = fuzz::mask(in, 7);
  const int total = std::popcount(mask & ((std::uint64_t{1} << 52) - 1));
  const int capacity = fuzz::capacity(in, total);
  fuzz::Exact<std::uint8_t> ids(capacity);
  const bool null_ids = in.ConsumeIntegralInRange(0, 7) == 0;
  int reported = -1;
  // The call must succeed and report the full card count even with a null array or a capacity that
  // is too small or negative.
  FUZZ_REQUIRE(kelbo_mask_to_ids(mask, null_ids ? nullptr : ids.get(), capacity, &reported) == KELBO_OK);
  FUZZ_REQUIRE(reported == total);
  if (null_ids) return;
  // A negative capacity gives an empty buffer, so nothing may be written.
  std::size_t written = capacity > 0 ? std::min<std::size_t>(ids.size(), static_cast<std::size_t>(total)) : 0;
  int previous = -1;
  for (std::size_t i = 0; i < written; ++i) {
    // Ids must rise strictly and be in the mask. When all `total` slots fit, that proves every
    // card appears exactly once.
    FUZZ_REQUIRE(ids[i] < 52 && static_cast<int>(ids[i]) > previous && ((mask >> ids[i]) & 1u) != 0);
    previous = ids[i];
  }
  // Slots past the last card must still hold the marker byte that Exact filled in.
  for (std::size_t i = written; i < ids.size(); ++i) FUZZ_REQUIRE(ids[i] == 0xA5);
}

void card_texts(FuzzedDataProvider& in) {
  const auto id = in.ConsumeIntegral<std::uint8_t>();
  // The text is 2 characters for a real card and 7 for any other id; the repr form adds 7 more,
  // giving 9 or 14.
  const int expected = id < 52 ? 2 : 7;
  for (int repr = 0; repr < 2; ++repr) {
    const int full = repr ? expected + 7 : expected;
    const int capacity = fuzz::capacity(in, full + 1);
    fuzz::Exact<char> buffer(capacity);
    int length = -1;
    const int status = repr ? kelbo_card_repr(id, buffer.get(), capacity, &length)
                            : kelbo_card_to_string(id, buffer.get(), capacity, &length);
    FUZZ_REQUIRE(status == KELBO_OK && length == full);
    if (capacity >= 1) {
      // The terminator follows the last copied character: a 9-character text ends at index 9 with
      // capacity 10, but at index 7 with capacity 8.
      const std::size_t copied = std::min<std::size_t>(static_cast<std::size_t>(full), buffer.size() - 1);
      FUZZ_REQUIRE(buffer[copied] == '\0');
    }
  }
  std::uint64_t mask = 0;
  const int status = kelbo_card_to_mask(id, &mask);
  FUZZ_REQUIRE(id < 52 ? (status == KELBO_OK && mask == std::uint64_t{1} << id) : status == KELBO_EINVAL);
  int rank = 0, suit = 0;
  // Both sides are booleans, so the call must succeed for real cards and fail for all other ids.
  FUZZ_REQUIRE((kelbo_card_rank(id, &rank) == KELBO_OK) == (id < 52));
  FUZZ_REQUIRE((kelbo_card_suit(id, &suit) == KELBO_OK) == (id < 52));
  std::uint8_t out = 0;
  // Unlike the calls above, this one succeeds for a bad id too and turns it into 255.
  FUZZ_REQUIRE(kelbo_card_from_id(id, &out) == KELBO_OK && out == (id < 52 ? id : 255));
}

void rank_suit(FuzzedDataProvider& in) {
  // The narrow ranges reach just past the valid ranks 2 to 14 and suits 0 to 3, so both edges are
  // hit often.
  const int rank = in.ConsumeBool() ? in.ConsumeIntegralInRange(0, 16) : in.ConsumeIntegral<int>();
  const int suit = in.ConsumeBool() ? in.ConsumeIntegralInRange(-1, 4) : in.ConsumeIntegral<int>();
  std::uint8_t id = 0xEE;
  const int status = kelbo_card_from_rank_suit(rank, suit, &id);
  const bool valid = rank >= 2 && rank <= 14 && suit >= 0 && suit <= 3;
  // Rank 14 of suit 3 gives 12 + 39 = 51, the highest id.
  FUZZ_REQUIRE(valid ? (status == KELBO_OK && id == (rank - 2) + 13 * suit) : (status == KELBO_EINVAL && id == 0xEE));
  char c = 0;
  FUZZ_REQUIRE((kelbo_rank_to_char(rank, &c) == KELBO_OK) == (rank >= 2 && rank <= 14));
  int cards = 0;
  const int game = fuzz::game(in);
  FUZZ_REQUIRE((kelbo_cards_per_hand(game, &cards) == KELBO_OK) == (game == 0 || game == 1));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  // Picking a case consumes input, so the loop ends.
  while (in.remaining_bytes() > 0) {
    switch (in.ConsumeIntegralInRange(0, 3)) {
      case 0: ids_to_mask(in); break;
      case 1: mask_to_ids(in); break;
      case 2: card_texts(in); break;
      default: rank_suit(in); break;
    }
  }
  return 0;
}
