// C ABI canonicalisation with masks, id arrays, counts, versions and text
// capacities drawn from the input. Every canonical form must be a suit
// relabelling of its input (one relabelling for hero and board together);
// the strict form must also be idempotent and the same for every relabelling
// of the input; the hand class text must match a direct reading of the two cards.
#include <algorithm>
#include <array>
#include <bit>
#include <string>

#include "fuzz_support.hpp"

namespace {

// Bits 0 to 51 stand for the 52 cards; the masks drawn here may also carry bits above them.
constexpr std::uint64_t kDeck = (std::uint64_t{1} << 52) - 1;
// One suit is a block of 13 bits, so card id = rank index + 13 * suit, with index 0 for the deuce.
constexpr std::uint64_t kSuit = (std::uint64_t{1} << 13) - 1;

// Moves the 13-bit block of suit s to block to[s]. `to` must be a permutation, or two suits would
// be merged into one block. Bits 52 to 63 are dropped. With to[0] = 2, bit 0 moves to bit 26.
std::uint64_t relabel(std::uint64_t mask, const std::array<int, 4>& to) {
  std::uint64_t out = 0;
  for (int s = 0; s < 4; ++s) out |= ((mask >> (13 * s)) & kSuit) << (13 * to[static_cast<std::size_t>(s)]);
  return out;
}

// True when one suit relabelling takes (hero, board) to (h, b).
bool is_relabelling(std::uint64_t hero, std::uint64_t board, std::uint64_t h, std::uint64_t b) {
  // The search has to start from sorted order: next_permutation returns false after the last
  // ordering, so only this start visits all 24.
  std::array<int, 4> to{0, 1, 2, 3};
  do {
    // The inputs are cut to real cards but h and b are compared whole, so a result with a bit
    // above 51 matches no relabelling.
    if (relabel(hero & kDeck, to) == h && relabel(board & kDeck, to) == b) return true;
  } while (std::next_permutation(to.begin(), to.end()));
  return false;
}

// Zero to 23 steps from the sorted order reach each of the 24 permutations.
std::array<int, 4> permutation(FuzzedDataProvider& in) {
  std::array<int, 4> to{0, 1, 2, 3};
  for (int n = in.ConsumeIntegralInRange(0, 23); n > 0; --n) std::next_permutation(to.begin(), to.end());
  return to;
}

// Puts the higher rank first and adds a suffix only when the ranks differ. Ids 12 and 11 give
// "AKs", 12 and 24 give "AKo", and 12 and 25 give "AA".
std::string hand_class(int a, int b) {
  static constexpr char kRanks[] = "23456789TJQKA";
  int r1 = a % 13, r2 = b % 13;
  if (r1 < r2) std::swap(r1, r2);
  std::string text{kRanks[r1], kRanks[r2]};
  if (r1 != r2) text += a / 13 == b / 13 ? 's' : 'o';
  return text;
}

std::pair<std::uint64_t, std::uint64_t> strict(std::uint64_t hero, std::uint64_t board) {
  std::uint64_t h = 1, b = 1;
  FUZZ_REQUIRE(kelbo_canonicalize_hero_and_board_v(hero, board, 2, &h, &b) == KELBO_OK);
  return {h, b};
}

void hero_and_board(FuzzedDataProvider& in) {
  const std::uint64_t board = fuzz::mask(in, in.ConsumeIntegralInRange(0, 5));
  // Half of the draws keep the hero off the board; the others may overlap it or hold an odd number
  // of cards, and the calls must still succeed.
  const std::uint64_t hero = in.ConsumeBool() ? fuzz::mask_of(in, 2, board) : fuzz::mask(in, 2);
  std::uint64_t h = 1, b = 1;
  FUZZ_REQUIRE(kelbo_canonicalize_hero_and_board(hero, board, &h, &b) == KELBO_OK);
  FUZZ_REQUIRE(is_relabelling(hero, board, h, b));

  const auto [sh, sb] = strict(hero, board);
  FUZZ_REQUIRE(is_relabelling(hero, board, sh, sb));
  FUZZ_REQUIRE(strict(sh, sb) == std::make_pair(sh, sb));
  const std::array<int, 4> to = permutation(in);
  // relabel also drops bits 52 to 63, so this requires that those bits have no effect on the
  // strict form.
  FUZZ_REQUIRE(strict(relabel(hero, to), relabel(board, to)) == std::make_pair(sh, sb));

  const int version = in.ConsumeBool() ? in.ConsumeIntegralInRange(-1, 4) : in.ConsumeIntegral<int>();
  // Back to 1, so that a refused version can be seen to leave both outputs alone.
  h = 1, b = 1;
  const int status = kelbo_canonicalize_hero_and_board_v(hero, board, version, &h, &b);
  FUZZ_REQUIRE(version == 2 ? status == KELBO_OK : (status == KELBO_EINVAL && h == 1 && b == 1));
}

void board_only(FuzzedDataProvider& in) {
  const std::uint64_t board = fuzz::mask(in, in.ConsumeIntegralInRange(0, 7));
  std::uint64_t b = 1;
  FUZZ_REQUIRE(kelbo_canonicalize_board(board, &b) == KELBO_OK);
  // An empty hero stays empty under any relabelling, so only the board is tested.
  FUZZ_REQUIRE(is_relabelling(0, board, 0, b));
  std::uint64_t again = 1, moved = 1;
  FUZZ_REQUIRE(kelbo_canonicalize_board(b, &again) == KELBO_OK && again == b);
  FUZZ_REQUIRE(kelbo_canonicalize_board(relabel(board, permutation(in)), &moved) == KELBO_OK && moved == b);
}

void hand_text(FuzzedDataProvider& in) {
  const bool by_mask = in.ConsumeBool();
  // The longest text is three characters plus a terminator, so 4 is an exact fit; the range also
  // covers cut-off, empty and negative capacities.
  const int capacity = in.ConsumeIntegralInRange(-2, 5);
  fuzz::Exact<char> text(capacity);
  int length = -1;
  std::string expected;  // empty: the call must fail
  int status = 0;
  if (by_mask) {
    const std::uint64_t mask = fuzz::mask(in, in.ConsumeIntegralInRange(1, 3));
    status = kelbo_canonicalize_hand_mask(mask, text.get(), capacity, &length);
    if (std::popcount(mask & kDeck) == 2) {
      const int a = std::countr_zero(mask & kDeck);
      expected = hand_class(a, 63 - std::countl_zero(mask & kDeck));
    }
  } else {
    const int n = in.ConsumeIntegralInRange(0, 7) == 0 ? fuzz::count(in) : in.ConsumeIntegralInRange(0, 3);
    const std::vector<std::uint8_t> ids = fuzz::card_ids(in, n);
    // card_ids stops when the input runs out, so the count is taken from what was drawn; a
    // negative count is passed on as it is.
    const int count = n < 0 ? n : static_cast<int>(ids.size());
    status = kelbo_canonicalize_hand_ids(ids.data(), count, text.get(), capacity, &length);
    if (count == 2) {
      // A repeated id is not refused: ids 5 and 5 are expected to give "77".
      if (ids[0] < 52 && ids[1] < 52) {
        expected = hand_class(ids[0], ids[1]);
      } else {
        // An invalid card is refused or makes some hand class text; never anything else.
        FUZZ_REQUIRE(status == KELBO_EINVAL ? length == -1 : (status == KELBO_OK && length >= 2 && length <= 3));
        return;
      }
    }
  }
  if (expected.empty()) {
    FUZZ_REQUIRE(status == KELBO_EINVAL && length == -1);
    return;
  }
  // The reported length is that of the full text, even when the buffer is too small for it.
  FUZZ_REQUIRE(status == KELBO_OK && length == static_cast<int>(expected.size()));
  if (capacity >= 1) {
    // "AKs" with capacity 3 must leave "AK" and a terminator at index 2.
    const std::size_t n = std::min(expected.size(), static_cast<std::size_t>(capacity - 1));
    FUZZ_REQUIRE(std::string(text.get(), n) == expected.substr(0, n) && text[n] == '\0');
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  // Each pass uses up input when it picks a case, so the loop ends.
  while (in.remaining_bytes() > 0) {
    switch (in.ConsumeIntegralInRange(0, 2)) {
      case 0: hero_and_board(in); break;
      case 1: board_only(in); break;
      default: hand_text(in); break;
    }
  }
  return 0;
}
