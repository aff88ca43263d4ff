// A deck handle driven through a sequence of C ABI calls drawn from the input,
// checked after every call against a plain model of the deck (bottom to top).
// Shuffles are not modelled: the model adopts the deck's new order after
// checking that it holds the same cards.
#include <algorithm>
#include <numeric>

#include "fuzz_support.hpp"

namespace {

using Model = std::vector<int>;

// The back of the vector is the top of the deck, so a fresh deck deals 51 first and 0 last.
Model fresh() {
  Model m(52);
  std::iota(m.begin(), m.end(), 0);
  return m;
}

// The order set_cards accepts: real, distinct cards; anything else is refused.
bool acceptable(const std::vector<std::uint8_t>& ids) {
  std::uint64_t seen = 0;
  for (const std::uint8_t id : ids) {
    // The range test comes first because shifting a 64-bit value by 64 or more is undefined. An
    // empty list passes, so an empty deck can be set.
    if (id > 51 || ((seen >> id) & 1u) != 0) return false;
    seen |= std::uint64_t{1} << id;
  }
  return true;
}

// Asks for the size with a null array first, then reads into a buffer of exactly that size, so a
// write past the reported total is caught.
Model read_cards(kelbo_deck* deck) {
  int total = -1;
  FUZZ_REQUIRE(kelbo_deck_get_cards(deck, nullptr, 0, &total) == KELBO_OK && total >= 0 && total <= 52);
  fuzz::Exact<std::uint8_t> ids(total);
  int again = -1;
  FUZZ_REQUIRE(kelbo_deck_get_cards(deck, ids.get(), total, &again) == KELBO_OK && again == total);
  return Model(ids.get(), ids.get() + total);
}

// Compares order, size and emptiness with the model. Every step ends here, so a call that was
// refused but still changed the deck is found.
void expect_same(kelbo_deck* deck, const Model& model) {
  FUZZ_REQUIRE(read_cards(deck) == model);
  int size = -1, empty = -1;
  FUZZ_REQUIRE(kelbo_deck_size(deck, &size) == KELBO_OK && size == static_cast<int>(model.size()));
  FUZZ_REQUIRE(kelbo_deck_empty(deck, &empty) == KELBO_OK && empty == (model.empty() ? 1 : 0));
}

// Tries any n against a capacity near it. The model must lose exactly the cards that the call
// reports, and none when the call is refused.
void deal(FuzzedDataProvider& in, kelbo_deck* deck, Model& model) {
  const int n = in.ConsumeBool() ? in.ConsumeIntegralInRange(-3, 60) : in.ConsumeIntegral<int>();
  const int capacity = fuzz::capacity(in, n);
  // The deck never holds more than 52 cards, so a larger stated capacity needs no more room.
  fuzz::Exact<std::uint8_t> out(std::min(capacity, 64));
  // A value no successful deal can return, used to show that a refusal leaves the count alone.
  int count = -7;
  const int status = kelbo_deck_deal(deck, n, out.get(), capacity, &count);
  // The capacity is held against the requested n, not against what the deck can supply: n = 60
  // with capacity 57 is refused even if only 10 cards remain.
  if (capacity < n) {
    FUZZ_REQUIRE(status == KELBO_EINVAL && count == -7);
    return;
  }
  FUZZ_REQUIRE(status == KELBO_OK);
  // A short deck deals what it has and a negative n deals nothing: 60 from a full deck gives 52,
  // and -3 gives 0.
  const int expected = std::max(0, std::min<int>(n, static_cast<int>(model.size())));
  FUZZ_REQUIRE(count == expected && static_cast<std::size_t>(count) <= out.size());
  for (int i = 0; i < count; ++i) {
    // Cards come out from the top down, so each output slot must match the model's current back.
    FUZZ_REQUIRE(out[static_cast<std::size_t>(i)] == model.back());
    model.pop_back();
  }
}

void step(FuzzedDataProvider& in, kelbo_deck* deck, Model& model) {
  switch (in.ConsumeIntegralInRange(0, 10)) {
    case 0: deal(in, deck, model); break;
    case 1: {
      const int n = in.ConsumeIntegralInRange(-3, 60);
      std::uint64_t mask = 0, expected = 0;
      // The model is dealt before the call, to build the expected mask. The loop stops at an empty
      // deck, and n <= 0 leaves the mask 0.
      for (int i = 0; i < n && !model.empty(); ++i) {
        expected |= std::uint64_t{1} << model.back();
        model.pop_back();
      }
      FUZZ_REQUIRE(kelbo_deck_deal_mask(deck, n, &mask) == KELBO_OK && mask == expected);
      break;
    }
    case 2: {
      const int n = in.ConsumeBool() ? in.ConsumeIntegralInRange(-3, 60) : in.ConsumeIntegral<int>();
      // Any n must be accepted. The model loop below stops once no cards are left, so even a huge
      // n costs at most 52 rounds.
      FUZZ_REQUIRE(kelbo_deck_burn(deck, n) == KELBO_OK);
      for (int i = 0; i < n && !model.empty(); ++i) model.pop_back();
      break;
    }
    case 3: {
      const int n = fuzz::count(in);
      const std::vector<std::uint8_t> ids = fuzz::card_ids(in, n);
      const int count = n < 0 ? n : static_cast<int>(ids.size());
      const int status = kelbo_deck_remove_cards(deck, ids.data(), count);
      if (count < 0) {
        FUZZ_REQUIRE(status == KELBO_EINVAL);
        break;
      }
      FUZZ_REQUIRE(status == KELBO_OK);
      // Ids that are not in the deck are skipped without error, whether above 51, already dealt or
      // repeated in the list; the second of two equal ids finds nothing.
      for (const std::uint8_t id : ids) {
        const auto it = std::find(model.begin(), model.end(), static_cast<int>(id));
        if (it != model.end()) model.erase(it);
      }
      break;
    }
    case 4: {
      const int n = fuzz::count(in);
      const std::vector<std::uint8_t> ids = fuzz::card_ids(in, n);
      const int count = n < 0 ? n : static_cast<int>(ids.size());
      const int status = kelbo_deck_set_cards(deck, ids.data(), count);
      // The count is tested as well because a negative one comes with an empty id list, which
      // would pass as acceptable.
      if (count >= 0 && acceptable(ids)) {
        FUZZ_REQUIRE(status == KELBO_OK);
        model.assign(ids.begin(), ids.end());
      } else {
        FUZZ_REQUIRE(status == KELBO_EINVAL);  // and the deck is unchanged, checked below
      }
      break;
    }
    case 5: {
      // The order before the shuffle is kept so that both orders can be sorted and compared as
      // sets of cards.
      const Model before = read_cards(deck);
      FUZZ_REQUIRE(kelbo_deck_shuffle_seeded(deck, in.ConsumeIntegral<std::uint64_t>()) == KELBO_OK);
      // The model must take the new order, or the closing comparison and all later deals would
      // fail.
      model = read_cards(deck);
      Model a = before, b = model;
      std::sort(a.begin(), a.end());
      std::sort(b.begin(), b.end());
      FUZZ_REQUIRE(a == b);
      break;
    }
    case 6:
      FUZZ_REQUIRE(kelbo_deck_reset(deck, 0) == KELBO_OK);
      model = fresh();
      break;
    case 7: {
      const int n = in.ConsumeIntegral<int>();
      int has = -1;
      FUZZ_REQUIRE(kelbo_deck_has_cards(deck, n, &has) == KELBO_OK);
      // Having at least n cards is trivially true for zero or a negative n, even with an empty
      // deck.
      FUZZ_REQUIRE(has == (n <= static_cast<int>(model.size()) ? 1 : 0));
      break;
    }
    case 8: {
      // Two characters per card with no separators, so a full deck takes 104, plus one for the
      // terminator in the capacity.
      const int full = 2 * static_cast<int>(model.size());
      const int capacity = fuzz::capacity(in, full + 1);
      fuzz::Exact<char> text(capacity);
      int length = -1;
      FUZZ_REQUIRE(kelbo_deck_repr(deck, text.get(), capacity, &length) == KELBO_OK && length == full);
      break;
    }
    case 9: {
      const int capacity = fuzz::capacity(in, static_cast<int>(model.size()));
      fuzz::Exact<std::uint8_t> ids(capacity);
      int total = -1;
      FUZZ_REQUIRE(kelbo_deck_get_cards(deck, ids.get(), capacity, &total) == KELBO_OK);
      FUZZ_REQUIRE(total == static_cast<int>(model.size()));
      for (std::size_t i = 0; i < ids.size(); ++i) {
        // Covers both directions: a short buffer gets the bottom cards of the deck, and a long one
        // keeps its marker bytes past the last card.
        FUZZ_REQUIRE(i < model.size() ? ids[i] == model[i] : ids[i] == 0xA5);
      }
      break;
    }
    default: {
      // Argument checks come before any card leaves the deck.
      int count = 0;
      std::uint8_t one = 0;
      // Each of these calls has one null pointer with a size of 1. The comparison after the switch
      // shows that none of them moved a card.
      FUZZ_REQUIRE(kelbo_deck_deal(deck, 1, nullptr, 1, &count) == KELBO_EINVAL);
      FUZZ_REQUIRE(kelbo_deck_deal(deck, 1, &one, 1, nullptr) == KELBO_EINVAL);
      FUZZ_REQUIRE(kelbo_deck_set_cards(deck, nullptr, 1) == KELBO_EINVAL);
      FUZZ_REQUIRE(kelbo_deck_remove_cards(deck, nullptr, 1) == KELBO_EINVAL);
      break;
    }
  }
  // Reached by every case, including those that leave the switch early after a refusal.
  expect_same(deck, model);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  kelbo_deck* deck = nullptr;
  Model model;
  if (in.ConsumeBool()) {
    FUZZ_REQUIRE(kelbo_deck_create(&deck) == KELBO_OK && deck != nullptr);
    model = fresh();
  } else {
    const int n = fuzz::count(in);
    const std::vector<std::uint8_t> ids = fuzz::card_ids(in, n);
    const int count = n < 0 ? n : static_cast<int>(ids.size());
    deck = reinterpret_cast<kelbo_deck*>(std::uintptr_t{1});  // must be overwritten with NULL on failure
    const int status = kelbo_deck_create_from_cards(ids.data(), count, &deck);
    // A refused creation leaves no handle, so returning here without a destroy leaks nothing.
    if (count < 0 || !acceptable(ids)) {
      FUZZ_REQUIRE(status == KELBO_EINVAL && deck == nullptr);
      return 0;
    }
    FUZZ_REQUIRE(status == KELBO_OK && deck != nullptr);
    model.assign(ids.begin(), ids.end());
  }
  expect_same(deck, model);
  // The cap bounds the time one input can take, as each step reads the whole deck back at least
  // once.
  for (int steps = 0; steps < 64 && in.remaining_bytes() > 0; ++steps) step(in, deck, model);
  kelbo_deck_destroy(deck);
  return 0;
}
