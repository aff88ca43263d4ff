/*
 * Turns cards into public hand values. Each entry point brings its input to a mask, throws if the
 * card counts are wrong, has the score tables or the PLO kernel score the mask, and unpacks the
 * score with hand_value_of.
 */
#include <bit>
#include <stdexcept>

#include "cards/rank_bits.hpp"
#include "eval/hand_value_of.hpp"
#include "eval/plo_kernel.hpp"
#include "eval/tables.hpp"
#include "kelbo/kelbo.hpp"

namespace kelbo {
namespace {

using internal::card_count;

bool holds_5_to_7(int count) noexcept { return count >= 5 && count <= 7; }

}  // namespace

HandValue evaluate_cards(const std::vector<Card>& cards) {
  if (cards.size() < 5 || cards.size() > 7) throw std::runtime_error("evaluate_cards requires 5 to 7 cards");
  const CardMask mask = cards_to_mask(cards);
  // A repeated card sets the same bit twice, so six cards with one repeated leave five bits, and 5
  // < 6 gives the repeat away.
  if (static_cast<std::size_t>(internal::bit_count(mask)) < cards.size()) {
    throw std::invalid_argument("evaluate_cards: duplicate cards in input");
  }
  return internal::hand_value_of(internal::eval_score7(mask));
}

HandValue evaluate_mask(CardMask mask) {
  // Masking comes before the count, so bits outside the deck neither count as cards nor reach the
  // scorer.
  mask &= kFullDeckMask;
  if (!holds_5_to_7(card_count(mask))) throw std::runtime_error("evaluate_mask requires 5 to 7 cards");
  return internal::hand_value_of(internal::eval_score7(mask));
}

HandValue evaluate_hand(CardMask board, CardMask hole, GameType game) {
  const CardMask b = board & kFullDeckMask;
  const CardMask h = hole & kFullDeckMask;
  const bool plo = game == GameType::Plo;
  const int board_cards = card_count(b);
  if (board_cards < 3 || board_cards > 5) throw std::runtime_error("evaluate_hand requires 3 to 5 board cards");
  if (plo && card_count(h) != 4) throw std::runtime_error("evaluate_hand: PLO requires exactly 4 hole cards");
  if (!plo && card_count(h) != 2) throw std::runtime_error("evaluate_hand: Hold'em requires exactly 2 hole cards");
  if (masks_overlap(board, hole)) throw std::runtime_error("evaluate_hand: board and hole overlap");
  // Two hole cards and 3 to 5 disjoint board cards make the 5 to 7 that eval_score7 takes.
  if (!plo) return internal::hand_value_of(internal::eval_score7(h | b));
  const std::uint32_t score = internal::plo_score(h, b);
  // The kernel returns 0 when no hand can be formed; unpacked, that would give category 0, outside
  // the valid codes 1 to 9.
  if (score == 0) throw std::runtime_error("evaluate_hand: no hand evaluated");
  return internal::hand_value_of(score);
}

}  // namespace kelbo
