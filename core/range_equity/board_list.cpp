/*
 * Lists the five-card boards that an equity calculation runs over. It takes every completion of
 * the given board when iterations is zero or less or reaches their number, and otherwise draws
 * that many at random; `exact` records which it did.
 */
#include <bit>
#include <span>

#include "cards/rank_bits.hpp"
#include "equity/board_draw.hpp"
#include "kelbo/kelbo.hpp"
#include "range_equity/deck_view.hpp"
#include "range_equity/engine.hpp"

namespace kelbo::internal {

BoardList build_board_list(CardMask board, std::int32_t iterations, FastRng& rng, CardMask dead) {
  board &= kFullDeckMask;
  RemainingDeck deck(board, dead);
  const int d = deck.size;
  const int m = 5 - bit_count(board);
  BoardList list;
  if (m <= 0) {
    list.boards.push_back(board);
    list.exact = true;
    return list;
  }

  const std::uint64_t total = count_completions(d, m);
  // A three-card board with no dead cards leaves d = 49 and m = 2, so total is 1176: 1176
  // iterations enumerate, 1175 sample.
  if (iterations <= 0 || static_cast<std::uint64_t>(iterations) >= total) {
    list.boards.reserve(static_cast<std::size_t>(total));
    std::vector<int> pick(static_cast<std::size_t>(m));
    for (int j = 0; j < m; ++j) pick[static_cast<std::size_t>(j)] = j;
    do {
      CardMask full = board;
      // `pick` holds positions in the remaining deck, so each goes through `ids` to become a
      // card's bit.
      for (const int index : pick) full |= CardMask{1} << deck.ids[static_cast<std::size_t>(index)];
      list.boards.push_back(full);
    } while (next_combination(pick, d));
    list.exact = true;
    return list;
  }

  // The equity engines' partial Fisher-Yates shuffle of one working deck that is never restored.
  list.boards.reserve(static_cast<std::size_t>(iterations));
  WorkingDeck work(std::span<const std::uint8_t>(deck.ids.data(), static_cast<std::size_t>(d)));
  for (std::int32_t t = 0; t < iterations; ++t) list.boards.push_back(board | work.draw_mask(rng, m));
  list.exact = false;
  return list;
}

}  // namespace kelbo::internal
