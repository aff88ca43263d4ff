// C ABI evaluation and judging with id arrays, masks, player lists and
// capacities drawn from the input. Results are cross-checked: a card list
// scores as its mask, a PLO hand as the best two-plus-three selection, and the
// judge's winners are exactly the players with the best evaluated hand.
#include <algorithm>
#include <bit>
#include <tuple>

#include "fuzz_support.hpp"

namespace {

// Masks off bits 52 to 63, which are not cards.
constexpr std::uint64_t kDeck = (std::uint64_t{1} << 52) - 1;

// Orders hands: tuples compare from the left, so the category decides first and then the kickers
// in turn. Unused kickers are zero in a well-formed value, so they do not disturb a tie.
auto key(const kelbo_hand_value_t& v) {
  return std::make_tuple(v.category, v.kickers[0], v.kickers[1], v.kickers[2], v.kickers[3], v.kickers[4]);
}

// The kicker count is not part of the ordering but has to agree as well.
bool same(const kelbo_hand_value_t& a, const kelbo_hand_value_t& b) {
  return key(a) == key(b) && a.kicker_count == b.kicker_count;
}

// Used kickers are ranks 2 to 14 and the rest must be 0; key relies on those zeros.
void expect_well_formed(const kelbo_hand_value_t& v) {
  FUZZ_REQUIRE(v.category >= 1 && v.category <= 9 && v.kicker_count >= 1 && v.kicker_count <= 5);
  for (int i = 0; i < 5; ++i) {
    FUZZ_REQUIRE(i < v.kicker_count ? (v.kickers[i] >= 2 && v.kickers[i] <= 14) : v.kickers[i] == 0);
  }
}

// evaluate_mask of a mask known to hold 5 to 7 real cards.
kelbo_hand_value_t value_of(std::uint64_t mask) {
  kelbo_hand_value_t v{};
  FUZZ_REQUIRE(kelbo_evaluate_mask(mask, &v) == KELBO_OK);
  return v;
}

// Lists the card ids in rising order. mask & (mask - 1) clears the lowest set bit, so binary 10100
// gives 2 and then 4.
std::vector<int> ids_of(std::uint64_t mask) {
  std::vector<int> ids;
  for (; mask != 0; mask &= mask - 1) ids.push_back(std::countr_zero(mask));
  return ids;
}

// Best hand using exactly two hole cards and three board cards.
kelbo_hand_value_t plo_reference(std::uint64_t hole, std::uint64_t board) {
  const std::vector<int> h = ids_of(hole & kDeck), b = ids_of(board & kDeck);
  // All zero, and so below any real hand, whose category is at least 1; the first selection always
  // replaces it.
  kelbo_hand_value_t best{};
  // The rising indexes visit each selection once: four hole cards and five board cards give 6 * 10
  // = 60 hands, and a flop gives 6.
  for (std::size_t i = 0; i < h.size(); ++i)
    for (std::size_t j = i + 1; j < h.size(); ++j)
      for (std::size_t x = 0; x < b.size(); ++x)
        for (std::size_t y = x + 1; y < b.size(); ++y)
          for (std::size_t z = y + 1; z < b.size(); ++z) {
            // This has five bits only if hole and board share no card, so callers must rule out
            // overlaps first, or value_of would stop the run.
            const std::uint64_t five = (std::uint64_t{1} << h[i]) | (std::uint64_t{1} << h[j]) |
                                       (std::uint64_t{1} << b[x]) | (std::uint64_t{1} << b[y]) |
                                       (std::uint64_t{1} << b[z]);
            const kelbo_hand_value_t v = value_of(five);
            if (key(v) > key(best)) best = v;
          }
  return best;
}

void evaluate_cards(FuzzedDataProvider& in) {
  // Mostly 4 to 8 cards, one past each end of the valid 5 to 7.
  const int n = in.ConsumeIntegralInRange(0, 9) == 0 ? fuzz::count(in) : in.ConsumeIntegralInRange(4, 8);
  const std::vector<std::uint8_t> ids = fuzz::card_ids(in, n);
  const int count = n < 0 ? n : static_cast<int>(ids.size());
  const std::uint8_t any = 0;
  kelbo_hand_value_t v{};
  // No evaluation gives this category, so finding it afterwards shows the record was not written.
  v.category = -9;
  // An empty vector may have a null data pointer, so a real address is passed instead.
  const int status = kelbo_evaluate_cards(ids.empty() ? &any : ids.data(), count, &v);
  if (count < 0) {
    FUZZ_REQUIRE(status == KELBO_EINVAL && v.category == -9);
    return;
  }
  std::uint64_t mask = 0;
  bool real = true;
  for (const std::uint8_t id : ids) {
    real = real && id < 52;
    if (id < 52) mask |= std::uint64_t{1} << id;
  }
  // The popcount exposes repeats: five ids with one pair of equals set only four bits.
  const bool ok = count >= 5 && count <= 7 && real && std::popcount(mask) == count;
  if (!ok) {
    // Either error code will do here, but the record must stay as it was.
    FUZZ_REQUIRE(fuzz::one_of(status, {KELBO_EINVAL, KELBO_EFAILED}) && v.category == -9);
    return;
  }
  FUZZ_REQUIRE(status == KELBO_OK);
  expect_well_formed(v);
  FUZZ_REQUIRE(same(v, value_of(mask)));
}

void evaluate_mask(FuzzedDataProvider& in) {
  const std::uint64_t mask = fuzz::mask(in, in.ConsumeIntegralInRange(4, 8));
  const int cards = std::popcount(mask & kDeck);
  kelbo_hand_value_t v{};
  const int status = kelbo_evaluate_mask(mask, &v);
  // Only real cards count: five cards plus some bits above 51 is still a valid hand.
  if (cards < 5 || cards > 7) {
    FUZZ_REQUIRE(status == KELBO_EFAILED);
    return;
  }
  FUZZ_REQUIRE(status == KELBO_OK);
  expect_well_formed(v);
  FUZZ_REQUIRE(same(v, value_of(mask & kDeck)));  // bits 52..63 carry no card

  // The description of a value read back from the C record, into a buffer of any size.
  int length = -1;
  // A null buffer with capacity 0 is the way to ask for the length alone.
  FUZZ_REQUIRE(kelbo_describe_hand(&v, nullptr, 0, &length) == KELBO_OK && length > 0);
  const int capacity = fuzz::capacity(in, length + 1);
  fuzz::Exact<char> text(capacity);
  int again = -1;
  // The full length must be reported again even if the text was cut short.
  FUZZ_REQUIRE(kelbo_describe_hand(&v, text.get(), capacity, &again) == KELBO_OK && again == length);
}

void evaluate_hand(FuzzedDataProvider& in) {
  const int game = fuzz::game(in);
  const bool plo = game == KELBO_GAME_PLO;
  const std::uint64_t board = fuzz::mask(in, in.ConsumeIntegralInRange(2, 6));
  const std::uint64_t hole =
      in.ConsumeBool() ? fuzz::mask_of(in, plo ? 4 : 2, board) : fuzz::mask(in, plo ? 4 : 2);
  kelbo_hand_value_t v{};
  v.category = -9;
  const int status = kelbo_evaluate_hand(board, hole, game, &v);
  // An unknown game is an argument error and gives KELBO_EINVAL, while bad cards in a known game
  // give KELBO_EFAILED below.
  if (game != KELBO_GAME_HOLDEM && !plo) {
    FUZZ_REQUIRE(status == KELBO_EINVAL && v.category == -9);
    return;
  }
  const int b = std::popcount(board & kDeck), h = std::popcount(hole & kDeck);
  const bool ok = b >= 3 && b <= 5 && h == (plo ? 4 : 2) && (board & hole) == 0;
  if (!ok) {
    FUZZ_REQUIRE(status == KELBO_EFAILED && v.category == -9);
    return;
  }
  FUZZ_REQUIRE(status == KELBO_OK);
  expect_well_formed(v);
  // Hold'em may use any five of the cards, so evaluating the union is enough; PLO needs the search
  // over two hole and three board cards.
  FUZZ_REQUIRE(same(v, plo ? plo_reference(hole, board) : value_of((board | hole) & kDeck)));
}

// Builds a table of players, then works out for itself whether the call should be refused, fail or
// succeed, and who should win.
void judge(FuzzedDataProvider& in) {
  const int game = fuzz::game(in);
  const bool plo = game == KELBO_GAME_PLO;
  const std::uint64_t board = in.ConsumeBool() ? fuzz::mask_of(in, in.ConsumeIntegralInRange(3, 5))
                                               : fuzz::mask(in, 5);
  int n = in.ConsumeIntegralInRange(0, 7) == 0 ? fuzz::count(in) : in.ConsumeIntegralInRange(0, 12);
  std::vector<std::uint64_t> players;
  std::uint64_t used = board;
  for (int i = 0; i < n && i < 64 && in.remaining_bytes() > 0; ++i) {
    // Mostly disjoint holes, so that many inputs reach a real showdown; one in ten is free to
    // collide or have a wrong size.
    const std::uint64_t hole = in.ConsumeIntegralInRange(0, 9) == 0 ? fuzz::mask(in, plo ? 4 : 2)
                                                                   : fuzz::mask_of(in, plo ? 4 : 2, used);
    used |= hole;
    players.push_back(hole);
  }
  if (n >= 0) n = static_cast<int>(players.size());
  const int capacity = fuzz::capacity(in, n);
  // There are at most 64 players, so 64 slots hold every winner even when the stated capacity is
  // up to 67.
  fuzz::Exact<int> winners(std::min(capacity, 64));
  int count = -7;
  const std::uint64_t none = 0;
  const int status =
      kelbo_judge(players.empty() ? &none : players.data(), n, board, game, winners.get(), capacity, &count);
  // These checks come before the cards: a bad count, capacity or game gives KELBO_EINVAL even if
  // the holes are invalid too.
  if (n < 0 || capacity < n || (game != KELBO_GAME_HOLDEM && !plo)) {
    FUZZ_REQUIRE(status == KELBO_EINVAL && count == -7);
    return;
  }
  // Valid exactly when the board has 3 to 5 cards, every hole has the game's count and no card repeats.
  const int b = std::popcount(board & kDeck);
  // The player limits are part of the contract. For PLO the cards run out well before 32: a flop
  // leaves 49, enough for 12 hands of four.
  bool ok = b >= 3 && b <= 5 && n >= 1 && n <= (plo ? 32 : 10);
  std::uint64_t seen = board & kDeck;
  for (const std::uint64_t hole : players) {
    const std::uint64_t h = hole & kDeck;
    // Each hole is held against the board and all earlier holes together, so any repeated card is
    // found whichever players share it.
    ok = ok && std::popcount(h) == (plo ? 4 : 2) && (h & seen) == 0;
    seen |= h;
  }
  if (!ok) {
    FUZZ_REQUIRE(status == KELBO_EFAILED && count == -7);
    return;
  }
  FUZZ_REQUIRE(status == KELBO_OK && count >= 1 && count <= n);
  std::vector<kelbo_hand_value_t> values;
  for (const std::uint64_t hole : players) {
    values.push_back(plo ? plo_reference(hole, board) : value_of((hole | board) & kDeck));
  }
  // values[0] exists because a valid table has at least one player.
  auto best = key(values[0]);
  for (const auto& v : values) best = std::max(best, key(v));
  std::size_t w = 0;
  for (int i = 0; i < n; ++i) {
    // Walks the players in order, so winners must be listed by rising index. If players 0 and 2
    // tie for best, the list is 0, 2.
    if (key(values[static_cast<std::size_t>(i)]) != best) continue;
    // w is tested against the count first, so no slot past the reported winners is read.
    FUZZ_REQUIRE(w < static_cast<std::size_t>(count) && winners[w] == i);
    ++w;
  }
  // The loop shows that no winner is missing; this shows that the call reported no extra ones.
  FUZZ_REQUIRE(w == static_cast<std::size_t>(count));
}

// Feeds records that no evaluation would produce, so the text functions cannot count on a
// well-formed value.
void describe(FuzzedDataProvider& in) {
  kelbo_hand_value_t v{};
  v.category = in.ConsumeBool() ? in.ConsumeIntegralInRange(0, 10) : in.ConsumeIntegral<int>();
  v.kicker_count = in.ConsumeBool() ? in.ConsumeIntegralInRange(-1, 6) : in.ConsumeIntegral<int>();
  for (int& k : v.kickers) k = in.ConsumeIntegral<int>();
  const int capacity = in.ConsumeIntegralInRange(-2, 80);
  fuzz::Exact<char> text(capacity);
  int length = -1;
  const int status = kelbo_describe_hand(&v, text.get(), capacity, &length);
  // Only the kicker count, which bounds reads of the five-element array, may cause a refusal; any
  // category or kicker value must still yield some text.
  if (v.kicker_count < 0 || v.kicker_count > 5) {
    FUZZ_REQUIRE(status == KELBO_EINVAL && length == -1);
  } else {
    FUZZ_REQUIRE(status == KELBO_OK && length > 0);
  }
  const int category = v.category;
  // Reset so that the length seen below comes from the name call and not from the description.
  length = -1;
  const int named = kelbo_hand_category_name(category, text.get(), capacity, &length);
  // The name lookup is stricter than the description: a category outside 1 to 9 is refused here.
  FUZZ_REQUIRE(category >= 1 && category <= 9 ? (named == KELBO_OK && length > 0) : named == KELBO_EINVAL);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  // One input can hold many cases; each pass consumes some of it, so the loop ends.
  while (in.remaining_bytes() > 0) {
    switch (in.ConsumeIntegralInRange(0, 4)) {
      case 0: evaluate_cards(in); break;
      case 1: evaluate_mask(in); break;
      case 2: evaluate_hand(in); break;
      case 3: judge(in); break;
      default: describe(in); break;
    }
  }
  return 0;
}
