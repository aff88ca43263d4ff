/*
 * Builds the combo list a range holds and answers dead-card queries on it. Full ranges and parsed
 * text both go through the constructor that takes a game type, so they meet the same card-count
 * check as a list handed in by a caller. The queries test each mask against the dead cards and
 * leave the range unchanged. Parse failures surface as exceptions, except through the
 * optional-returning wrapper at the end.
 */
#include <bit>
#include <stdexcept>
#include <string>
#include <utility>

#include "cards/game.hpp"
#include "cards/mask.hpp"
#include "cards/rank_bits.hpp"
#include "dispatch/dispatch.hpp"
#include "kelbo/kelbo.hpp"
#include "range/holdem_notation.hpp"
#include "range/plo_range.hpp"

namespace kelbo {
namespace {

using internal::hole_card_count;

}  // namespace

Range::Range(std::vector<Combo> combo_list) : Range(std::move(combo_list), GameType::Holdem) {}

// Only card counts are checked. Weights, order and repeated masks pass through, which is why the
// set operations sort and look for duplicates themselves.
Range::Range(std::vector<Combo> combo_list, GameType game_type)
    : combos(std::move(combo_list)), game(game_type) {
  const int expected = hole_card_count(game);
  // The count runs on the dispatched path: a baseline build has no popcount
  // instruction, and PLO ranges hold up to 270,725 combos.
  const std::size_t bad = internal::dispatch::run([&] {
    // Yields the index of the first combo with a wrong count, or the list size when there is none,
    // so an empty list passes. The exception is built outside the dispatched code.
    std::size_t i = 0;
    while (i < combos.size() && internal::bit_count(combos[i].mask) == expected) ++i;
    return i;
  });
  if (bad < combos.size()) {
    const CardMask mask = combos[bad].mask;
    throw std::invalid_argument("Range: combo " + internal::describe_mask(mask) + " has " +
                                std::to_string(internal::bit_count(mask)) + " cards, expected " +
                                std::to_string(expected) + " for this GameType");
  }
}

Range Range::all(GameType game_type) {
  std::vector<Combo> all_combos;
  if (game_type == GameType::Plo) {
    // 52 * 51 * 50 * 49 / 24, the number of four-card hands.
    all_combos.reserve(270725);
    // a > b > c > d with a outermost: the masks come out in ascending numeric order.
    for (int a = 3; a < 52; ++a) {
      for (int b = 2; b < a; ++b) {
        for (int c = 1; c < b; ++c) {
          const CardMask high = (CardMask{1} << a) | (CardMask{1} << b) | (CardMask{1} << c);
          for (int d = 0; d < c; ++d) all_combos.push_back({high | (CardMask{1} << d), 1.0});
        }
      }
    }
    return Range(std::move(all_combos), GameType::Plo);
  }
  // 52 * 51 / 2 two-card hands. With the lower card outermost these masks are not in numeric
  // order: cards 0 and 3 (mask 9) come before cards 1 and 2 (mask 6).
  all_combos.reserve(1326);
  for (int i = 0; i < 52; ++i) {
    for (int j = i + 1; j < 52; ++j) all_combos.push_back({(CardMask{1} << i) | (CardMask{1} << j), 1.0});
  }
  return Range(std::move(all_combos), GameType::Holdem);
}

Range Range::from_string(std::string_view text) { return from_string(text, GameType::Holdem); }

Range Range::from_string(std::string_view text, GameType game_type) {
  if (game_type == GameType::Plo) return Range(internal::parse_plo_range(text), GameType::Plo);
  return Range(internal::parse_holdem_range(text), GameType::Holdem);
}

std::vector<Combo> Range::valid_combos(CardMask dead) const {
  std::vector<Combo> live;
  live.reserve(combos.size());
  for (const Combo& combo : combos) {
    // A single shared card rules a combo out. Survivors keep their weight and relative order.
    if ((combo.mask & dead) == 0) live.push_back(combo);
  }
  return live;
}

// Sums the same combos that valid_combos would return, without building the list; the result is
// 0.0 when none are live.
double Range::total_weight(CardMask dead) const {
  double total = 0.0;
  for (const Combo& combo : combos) {
    if ((combo.mask & dead) == 0) total += combo.weight;
  }
  return total;
}

// Reads Hold'em text only. The two exception types are siblings in the standard hierarchy, so each
// needs its own handler; others, such as a failed allocation, still reach the caller.
std::optional<Range> try_parse_range(std::string_view text) {
  try {
    return Range::from_string(text, GameType::Holdem);
  } catch (const std::invalid_argument&) {
    return std::nullopt;
  } catch (const std::out_of_range&) {
    return std::nullopt;
  }
}

}  // namespace kelbo
