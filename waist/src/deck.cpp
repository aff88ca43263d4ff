/*
 * Wraps a core Deck in an opaque handle that C callers create, use and destroy. The deck is the
 * state the calls share: dealing, burning, shuffling, resetting and editing act on the same
 * object, so their order matters. Card lists enter as id arrays and are turned into Card vectors
 * by one helper, while results leave through output pointers. The handle must not be used after it
 * is destroyed.
 */
#include <vector>

#include "guard.hpp"
#include "kelbo/kelbo.hpp"

using namespace kelbo::waist;
using kelbo::Card;
using kelbo::Deck;

// The object behind a kelbo_deck handle.
struct kelbo_deck {
  Deck deck;
};

namespace {

// Returns a pointer into the handle, valid as long as the handle lives. The callers check the
// handle for null first, as this does not.
Deck* core(kelbo_deck* deck) noexcept { return &deck->deck; }

// Keeps the order and any duplicates of the input. Callers must have refused a negative count,
// which would become a huge reservation, and a null array with a positive count; a count of 0
// gives an empty vector.
std::vector<Card> cards_of(const uint8_t* ids, int count) {
  std::vector<Card> cards;
  cards.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) cards.push_back(Card::from_id(ids[i]));
  return cards;
}

}  // namespace

extern "C" {

int kelbo_deck_create(kelbo_deck** out_deck) {
  if (out_deck == nullptr) return fail_null(__func__, "out_deck");
  *out_deck = nullptr;
  return guard([&] { *out_deck = new kelbo_deck{Deck()}; });
}

// The output is nulled before the count and array checks, so a refused argument also leaves null
// there. On success the caller owns the handle and releases it with kelbo_deck_destroy.
int kelbo_deck_create_from_cards(const uint8_t* ids, int count, kelbo_deck** out_deck) {
  if (out_deck == nullptr) return fail_null(__func__, "out_deck");
  *out_deck = nullptr;
  if (count < 0) return fail_negative(__func__, "count");
  if (ids == nullptr && count > 0) return fail_null_array(__func__, "ids");
  return guard([&] { *out_deck = new kelbo_deck{Deck(cards_of(ids, count))}; });
}

void kelbo_deck_destroy(kelbo_deck* deck) { delete deck; }

int kelbo_deck_shuffle(kelbo_deck* deck) {
  if (deck == nullptr) return fail_null(__func__, "deck");
  return guard([&] { core(deck)->shuffle(); });
}

// The caller chooses the seed here, whereas kelbo_deck_shuffle passes none to the core.
int kelbo_deck_shuffle_seeded(kelbo_deck* deck, uint64_t seed) {
  if (deck == nullptr) return fail_null(__func__, "deck");
  core(deck)->shuffle(seed);
  return KELBO_OK;
}

int kelbo_deck_deal(kelbo_deck* deck, int n, uint8_t* out_ids, int ids_capacity, int* out_count) {
  if (deck == nullptr) return fail_null(__func__, "deck");
  if (out_count == nullptr) return fail_null(__func__, "out_count");
  if (out_ids == nullptr) return fail_null(__func__, "out_ids");
  // Capacity is checked before any card is dealt, so a refused call leaves the deck unchanged.
  // Asking for 5 cards with room for 3 fails here.
  if (ids_capacity < n) return fail_capacity(__func__, "ids_capacity", "n");
  return guard([&] {
    const std::vector<int> dealt = core(deck)->deal_ids(n);
    // The core returns ids as ints, so each is narrowed to the byte used at the C boundary. The
    // number stored in out_count comes from the returned list, not from n, and tells the caller
    // how many entries were written.
    for (std::size_t i = 0; i < dealt.size(); ++i) out_ids[i] = static_cast<uint8_t>(dealt[i]);
    *out_count = static_cast<int>(dealt.size());
  });
}

int kelbo_deck_deal_mask(kelbo_deck* deck, int n, uint64_t* out_mask) {
  if (deck == nullptr) return fail_null(__func__, "deck");
  if (out_mask == nullptr) return fail_null(__func__, "out_mask");
  *out_mask = core(deck)->deal_mask(n);
  return KELBO_OK;
}

int kelbo_deck_burn(kelbo_deck* deck, int n) {
  if (deck == nullptr) return fail_null(__func__, "deck");
  core(deck)->burn(n);
  return KELBO_OK;
}

int kelbo_deck_reset(kelbo_deck* deck, int shuffle) {
  if (deck == nullptr) return fail_null(__func__, "deck");
  // Any nonzero value asks for a shuffle, not just 1.
  return guard([&] { core(deck)->reset(shuffle != 0); });
}

int kelbo_deck_remove_cards(kelbo_deck* deck, const uint8_t* ids, int count) {
  if (deck == nullptr) return fail_null(__func__, "deck");
  if (count < 0) return fail_negative(__func__, "count");
  if (ids == nullptr && count > 0) return fail_null_array(__func__, "ids");
  // The vector is built in full before the deck is touched, so a failed allocation in cards_of
  // leaves the deck as it was.
  return guard([&] { core(deck)->remove_cards(cards_of(ids, count)); });
}

int kelbo_deck_set_cards(kelbo_deck* deck, const uint8_t* ids, int count) {
  if (deck == nullptr) return fail_null(__func__, "deck");
  if (count < 0) return fail_negative(__func__, "count");
  if (ids == nullptr && count > 0) return fail_null_array(__func__, "ids");
  return guard([&] { core(deck)->set_cards(cards_of(ids, count)); });
}

int kelbo_deck_get_cards(kelbo_deck* deck, uint8_t* ids, int capacity, int* out_total) {
  if (deck == nullptr) return fail_null(__func__, "deck");
  if (out_total == nullptr) return fail_null(__func__, "out_total");
  return guard([&] {
    // This reads the ids without a request to deal, and the full length goes to write_array
    // together with the caller's capacity.
    const std::vector<int> all = core(deck)->get_card_ids();
    write_array(all.data(), all.size(), ids, capacity, out_total);
  });
}

int kelbo_deck_size(kelbo_deck* deck, int* out_size) {
  if (deck == nullptr) return fail_null(__func__, "deck");
  if (out_size == nullptr) return fail_null(__func__, "out_size");
  *out_size = static_cast<int>(core(deck)->size());
  return KELBO_OK;
}

int kelbo_deck_empty(kelbo_deck* deck, int* out_empty) {
  if (deck == nullptr) return fail_null(__func__, "deck");
  if (out_empty == nullptr) return fail_null(__func__, "out_empty");
  *out_empty = core(deck)->empty() ? 1 : 0;
  return KELBO_OK;
}

int kelbo_deck_has_cards(kelbo_deck* deck, int n, int* out_has) {
  if (deck == nullptr) return fail_null(__func__, "deck");
  if (out_has == nullptr) return fail_null(__func__, "out_has");
  *out_has = core(deck)->has_cards(n) ? 1 : 0;
  return KELBO_OK;
}

int kelbo_deck_repr(kelbo_deck* deck, char* buffer, int capacity, int* out_length) {
  if (deck == nullptr) return fail_null(__func__, "deck");
  if (out_length == nullptr) return fail_null(__func__, "out_length");
  return guard([&] { write_text(core(deck)->repr(), buffer, capacity, out_length); });
}

}  // extern "C"
