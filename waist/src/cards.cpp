/*
 * Converts cards and card lists between ids, ranks, suits, text and 64-bit masks for C callers.
 * The wrappers check their parameters, hand the work to Card or the core's free functions, and
 * write answers through output pointers while the int return carries the status. Text results go
 * through write_text and the id list through write_array, both inside guard. A character lookup
 * that finds nothing is a normal answer, reported through a flag and not through the status.
 */
#include <vector>

#include "guard.hpp"
#include "kelbo/kelbo.hpp"

using namespace kelbo::waist;
using kelbo::Card;

extern "C" {

int kelbo_card_from_rank_suit(int rank, int suit, uint8_t* out_id) {
  if (out_id == nullptr) return fail_null(__func__, "out_id");
  return guard([&] { *out_id = Card(rank, suit).id; });
}

int kelbo_card_from_string(const char* text, uint8_t* out_id) {
  if (text == nullptr) return fail_null(__func__, "text");
  if (out_id == nullptr) return fail_null(__func__, "out_id");
  return guard([&] { *out_id = Card::from_string(text).id; });
}

int kelbo_card_from_id(uint8_t id, uint8_t* out_id) {
  if (out_id == nullptr) return fail_null(__func__, "out_id");
  *out_id = Card::from_id(id).id;
  return KELBO_OK;
}

int kelbo_card_rank(uint8_t id, int* out_rank) {
  if (out_rank == nullptr) return fail_null(__func__, "out_rank");
  // The id is unsigned, so one upper bound covers the whole range: 51 passes and 52 is refused
  // before rank() is called.
  if (id > 51) return fail(KELBO_EINVAL, "kelbo_card_rank: id must be in [0, 51]");
  *out_rank = Card::from_id(id).rank();
  return KELBO_OK;
}

int kelbo_card_suit(uint8_t id, int* out_suit) {
  if (out_suit == nullptr) return fail_null(__func__, "out_suit");
  if (id > 51) return fail(KELBO_EINVAL, "kelbo_card_suit: id must be in [0, 51]");
  *out_suit = Card::from_id(id).suit();
  return KELBO_OK;
}

int kelbo_card_to_string(uint8_t id, char* buffer, int capacity, int* out_length) {
  if (out_length == nullptr) return fail_null(__func__, "out_length");
  return guard([&] { write_text(Card::from_id(id).to_string(), buffer, capacity, out_length); });
}

int kelbo_card_repr(uint8_t id, char* buffer, int capacity, int* out_length) {
  if (out_length == nullptr) return fail_null(__func__, "out_length");
  return guard([&] { write_text(Card::from_id(id).repr(), buffer, capacity, out_length); });
}

// An unknown character still returns KELBO_OK, with both outputs set to 0. Read out_rank only when
// out_found is 1.
int kelbo_try_rank_from_char(char c, int* out_rank, int* out_found) {
  if (out_rank == nullptr) return fail_null(__func__, "out_rank");
  if (out_found == nullptr) return fail_null(__func__, "out_found");
  const auto rank = kelbo::try_rank_from_char(c);
  *out_rank = rank.value_or(0);
  *out_found = rank.has_value() ? 1 : 0;
  return KELBO_OK;
}

int kelbo_try_suit_from_char(char c, int* out_suit, int* out_found) {
  if (out_suit == nullptr) return fail_null(__func__, "out_suit");
  if (out_found == nullptr) return fail_null(__func__, "out_found");
  // The optional is split into a value and a flag, because C has no counterpart; the 0 stored for
  // a missing suit carries no meaning by itself.
  const auto suit = kelbo::try_suit_from_char(c);
  *out_suit = suit.value_or(0);
  *out_found = suit.has_value() ? 1 : 0;
  return KELBO_OK;
}

int kelbo_rank_to_char(int rank, char* out_char) {
  if (out_char == nullptr) return fail_null(__func__, "out_char");
  // Both ends are accepted, so 2 and 14 work while 1 and 15 are refused.
  if (rank < 2 || rank > 14) return fail(KELBO_EINVAL, "kelbo_rank_to_char: rank must be in [2, 14]");
  *out_char = kelbo::rank_to_char(rank);
  return KELBO_OK;
}

int kelbo_cards_per_hand(int game, int* out_count) {
  if (out_count == nullptr) return fail_null(__func__, "out_count");
  // The game has to be validated before the choice below, which would answer 2 for any value other
  // than KELBO_GAME_PLO.
  if (!valid_game(game)) return fail_unknown(__func__, "game");
  *out_count = game == KELBO_GAME_PLO ? 4 : 2;
  return KELBO_OK;
}

int kelbo_card_to_mask(uint8_t id, uint64_t* out_mask) {
  if (out_mask == nullptr) return fail_null(__func__, "out_mask");
  return guard([&] { *out_mask = kelbo::card_to_mask(Card::from_id(id)); });
}

int kelbo_cards_to_mask(const uint8_t* ids, int count, uint64_t* out_mask) {
  if (out_mask == nullptr) return fail_null(__func__, "out_mask");
  if (count < 0) return fail_negative(__func__, "count");
  // An empty list may come with a null pointer: the loop reads nothing and the core receives an
  // empty vector.
  if (ids == nullptr && count > 0) return fail_null_array(__func__, "ids");
  return guard([&] {
    std::vector<Card> cards;
    cards.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) cards.push_back(Card::from_id(ids[i]));
    *out_mask = kelbo::cards_to_mask(cards);
  });
}

int kelbo_mask_to_ids(uint64_t mask, uint8_t* ids, int capacity, int* out_total) {
  if (out_total == nullptr) return fail_null(__func__, "out_total");
  return guard([&] {
    const std::vector<int> all = kelbo::mask_to_ids(mask);
    // The full length is passed beside the caller's capacity, as the two can differ.
    write_array(all.data(), all.size(), ids, capacity, out_total);
  });
}

}  // extern "C"
