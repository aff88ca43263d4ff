#include <bit>
#include <utility>

#include "kelbo/kelbo.hpp"
#include "range_equity/deck_view.hpp"

namespace kelbo::internal {

BoardList build_board_list(CardMask board, std::int32_t iterations, FastRng& rng, CardMask dead) {
  board &= kFullDeckMask;
  RemainingDeck deck(board, dead);
  const int d = deck.size;
  const int m = 5 - std::popcount(board);
  BoardList list;
  if (m <= 0) {
    list.boards.push_back(board);
    list.exact = true;
    return list;
  }

  const std::uint64_t total = count_completions(d, m);
  if (iterations <= 0 || static_cast<std::uint64_t>(iterations) >= total) {
    list.boards.reserve(static_cast<std::size_t>(total));
    std::vector<int> pick(static_cast<std::size_t>(m));
    for (int j = 0; j < m; ++j) pick[static_cast<std::size_t>(j)] = j;
    do {
      CardMask full = board;
      for (const int index : pick) full |= CardMask{1} << deck.ids[static_cast<std::size_t>(index)];
      list.boards.push_back(full);
    } while (next_combination(pick, d));
    list.exact = true;
    return list;
  }

  // A partial Fisher-Yates shuffle of one working deck that is never restored.
  list.boards.reserve(static_cast<std::size_t>(iterations));
  std::array<std::uint8_t, 52>& work = deck.ids;
  for (std::int32_t t = 0; t < iterations; ++t) {
    CardMask full = board;
    for (int j = 0; j < m; ++j) {
      const auto r = rng.bounded(static_cast<std::uint32_t>(d - j));
      std::swap(work[static_cast<std::size_t>(j)], work[static_cast<std::size_t>(j) + r]);
      full |= CardMask{1} << work[static_cast<std::size_t>(j)];
    }
    list.boards.push_back(full);
  }
  list.exact = false;
  return list;
}

}  // namespace kelbo::internal
