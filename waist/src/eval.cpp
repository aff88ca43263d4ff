/*
 * Evaluates hands, picks the winners among several players and puts hand values into words for C
 * callers. Cards arrive as ids or masks, the core does the evaluation inside guard, and its
 * HandValue is widened into a plain C struct. That struct can be handed back later to be
 * described, which reverses the conversion.
 */
#include <vector>

#include "game.hpp"
#include "guard.hpp"
#include "kelbo/kelbo.hpp"

using namespace kelbo::waist;
using kelbo::Card;
using kelbo::CardMask;

// Pins the struct to 28 bytes, the size of seven 32-bit integers, so that a change in its size
// stops the build.
static_assert(sizeof(kelbo_hand_value_t) == 7 * sizeof(int32_t));

namespace {

void write_value(const kelbo::HandValue& value, kelbo_hand_value_t* out) noexcept {
  out->category = static_cast<int32_t>(value.category);
  out->kicker_count = value.kicker_count;
  // The whole kicker array is copied, including slots beyond kicker_count, so readers should use
  // kicker_count to know how many entries matter.
  for (std::size_t i = 0; i < value.kickers.size(); ++i) out->kickers[i] = value.kickers[i];
}

}  // namespace

extern "C" {

int kelbo_evaluate_cards(const uint8_t* ids, int count, kelbo_hand_value_t* out_value) {
  if (out_value == nullptr) return fail_null(__func__, "out_value");
  // A null ids pointer is refused here even when count is 0, unlike in kelbo_cards_to_mask.
  if (ids == nullptr) return fail_null(__func__, "ids");
  if (count < 0) return fail_negative(__func__, "count");
  return guard([&] {
    std::vector<Card> cards;
    cards.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) cards.push_back(Card::from_id(ids[i]));
    write_value(kelbo::evaluate_cards(cards), out_value);
  });
}

int kelbo_evaluate_mask(uint64_t card_mask, kelbo_hand_value_t* out_value) {
  if (out_value == nullptr) return fail_null(__func__, "out_value");
  return guard([&] { write_value(kelbo::evaluate_mask(card_mask), out_value); });
}

int kelbo_evaluate_hand(uint64_t board_mask, uint64_t hole_mask, int game, kelbo_hand_value_t* out_value) {
  if (out_value == nullptr) return fail_null(__func__, "out_value");
  // The check comes first because game_type converts the number to the core's type inside the
  // lambda.
  if (!valid_game(game)) return fail_unknown(__func__, "game");
  return guard([&] { write_value(kelbo::evaluate_hand(board_mask, hole_mask, game_type(game)), out_value); });
}

int kelbo_judge(const uint64_t* player_hole_masks, int num_players, uint64_t board_mask, int game,
                int* out_winners, int winners_capacity, int* out_count) {
  if (out_count == nullptr) return fail_null(__func__, "out_count");
  if (num_players < 0) return fail_negative(__func__, "num_players");
  if (player_hole_masks == nullptr && num_players > 0) {
    return fail(KELBO_EINVAL, "kelbo_judge: player_hole_masks must not be NULL when num_players > 0");
  }
  if (out_winners == nullptr && num_players > 0) return fail_null(__func__, "out_winners");
  // Room is required for a tie among all the players: with 3 players a capacity of 2 is refused,
  // even if one hand would win alone.
  if (winners_capacity < num_players) return fail_capacity(__func__, "winners_capacity", "num_players");
  if (!valid_game(game)) return fail_unknown(__func__, "game");
  return guard([&] {
    const std::vector<CardMask> players(player_hole_masks, player_hole_masks + num_players);
    const std::vector<int> winners = kelbo::judge(players, board_mask, game_type(game));
    // Winners never outnumber the players, for whom the capacity check made room.
    for (std::size_t i = 0; i < winners.size(); ++i) out_winners[i] = winners[i];
    *out_count = static_cast<int>(winners.size());
  });
}

int kelbo_describe_hand(const kelbo_hand_value_t* value, char* buffer, int capacity, int* out_length) {
  if (value == nullptr) return fail_null(__func__, "value");
  if (out_length == nullptr) return fail_null(__func__, "out_length");
  // This has to precede the narrowing to a byte below, where 256 would turn into 0 and pass for a
  // hand without kickers.
  if (value->kicker_count < 0 || value->kicker_count > 5) {
    return fail(KELBO_EINVAL, "kelbo_describe_hand: kicker_count must be in [0, 5]");
  }
  return guard([&] {
    kelbo::HandValue core;
    core.category = static_cast<kelbo::HandCategory>(static_cast<std::uint8_t>(value->category));
    core.kicker_count = static_cast<std::uint8_t>(value->kicker_count);
    // All the slots are copied back, not just the first kicker_count, mirroring write_value, so
    // the caller should have the whole array initialized.
    for (std::size_t i = 0; i < core.kickers.size(); ++i) core.kickers[i] = static_cast<std::uint8_t>(value->kickers[i]);
    write_text(kelbo::describe_hand(core), buffer, capacity, out_length);
  });
}

int kelbo_hand_category_name(int category, char* buffer, int capacity, int* out_length) {
  if (out_length == nullptr) return fail_null(__func__, "out_length");
  // Only 1 to 9 reach the enum cast, so 0 and 10 are reported as an unknown category.
  if (category < 1 || category > 9) return fail_unknown(__func__, "hand category");
  return guard([&] {
    write_text(kelbo::to_string(static_cast<kelbo::HandCategory>(category)), buffer, capacity, out_length);
  });
}

}  // extern "C"
