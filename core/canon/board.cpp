/*
 * Picks one representative for all boards that differ only by a relabelling of suits. The core
 * sorts the suits by rank set, largest integer first, ties in suit order, then moves the rank
 * sets; the other functions wrap it.
 */
#include "canon/suit_sort.hpp"

namespace kelbo {

CardMask canonicalize_board_core(CardMask board, std::int32_t* suit_map) noexcept {
  std::array<std::uint64_t, 4> keys{};
  for (int s = 0; s < 4; ++s) keys[static_cast<std::size_t>(s)] = internal::suit_ranks(board, s);
  const std::array<int, 4> order = internal::suit_order(keys);
  if (suit_map != nullptr) {
    // Inverts order, giving new suit by old suit: {2, 0, 1, 3} yields {1, 2, 0, 3}.
    for (int k = 0; k < 4; ++k) suit_map[order[static_cast<std::size_t>(k)]] = k;
  }
  return internal::relabel(board, order);
}

CardMask canonicalize_board(CardMask board) noexcept { return canonicalize_board_core(board, nullptr); }

CardMask canonicalize_board_with_suit_map(CardMask board, std::int32_t* suit_map) noexcept {
  return canonicalize_board_core(board, suit_map);
}

std::vector<Card> canonicalize_board_cards(const std::vector<Card>& board) {
  return mask_to_cards(canonicalize_board_core(cards_to_mask(board), nullptr));
}

}  // namespace kelbo
