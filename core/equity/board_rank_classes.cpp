#include "equity/board_rank_classes.hpp"

#include <algorithm>
#include <bit>

namespace kelbo::internal {
namespace {

BoardRankClasses build_board_rank_classes() {
  BoardRankClasses classes;
  // One entry more than there are slots: vector kernels read the entries as
  // 32-bit words at 2-byte steps, the last one included.
  classes.of_slot.assign(EvalTables::kMultisets + 1, 0);
  classes.triples.reserve(kBoardRankClasses);
  classes.ranks.reserve(kBoardRankClasses);
  std::array<std::uint8_t, 5> r{};
  // Every a <= b <= c <= d <= e except five of a kind.
  for (r[4] = 0; r[4] < 13; ++r[4]) {
    for (r[3] = 0; r[3] <= r[4]; ++r[3]) {
      for (r[2] = 0; r[2] <= r[3]; ++r[2]) {
        for (r[1] = 0; r[1] <= r[2]; ++r[1]) {
          for (r[0] = 0; r[0] <= r[1]; ++r[0]) {
            if (r[0] == r[4]) continue;
            std::uint32_t key = 0;
            for (const std::uint8_t rank : r) key += rank_key(rank);
            classes.of_slot[rank_key_slot(key)] = static_cast<std::uint16_t>(classes.triples.size());
            classes.triples.push_back(board_triples(r));
            classes.ranks.push_back(r);
          }
        }
      }
    }
  }
  return classes;
}

// table[c * n + i]: the maximum of by_triple[t * n + i] over the triples t
// of class c; a nonzero N fixes n.
template <std::size_t N, class T>
void fill_classes(const BoardRankClasses& classes, const std::vector<T>& by_triple, std::size_t n,
                  std::vector<T>& table) {
  if constexpr (N > 0) n = N;
  for (std::size_t c = 0; c < kBoardRankClasses; ++c) {
    T* best = &table[c * n];
    for (const std::uint16_t t : classes.triples[c]) {
      const T* row = &by_triple[t * n];
      for (std::size_t i = 0; i < n; ++i) best[i] = std::max(best[i], row[i]);
    }
  }
}

// The class table of T = of(score) for every player: the maximum over a
// class's ten triples of each player's three-rank value.
template <class T, class Of>
std::vector<T> class_table(std::span<const PloHand> hands, Of&& of) {
  const BoardRankClasses& classes = board_rank_classes();
  const std::size_t n = hands.size();
  std::vector<T> by_triple(kTripleClasses * n);
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t t = 0; t < kTripleClasses; ++t) by_triple[t * n + i] = of(hands[i].triple_score(t));
  }
  std::vector<T> table(kBoardRankClasses * n);
  if (n == 2) {
    fill_classes<2>(classes, by_triple, n, table);  // heads-up: the player loop unrolls
  } else {
    fill_classes<0>(classes, by_triple, n, table);
  }
  return table;
}

}  // namespace

const BoardRankClasses& board_rank_classes() {
  static const BoardRankClasses classes = build_board_rank_classes();
  return classes;
}

std::vector<std::uint16_t> plo_class_strengths(std::span<const PloHand> hands) {
  const StrengthTables& s = strength_tables();
  return class_table<std::uint16_t>(hands, [&](std::uint32_t score) { return strength_of_score(s, score); });
}

std::vector<std::uint32_t> plo_class_scores(std::span<const PloHand> hands) {
  return class_table<std::uint32_t>(hands, [](std::uint32_t score) { return score; });
}

std::vector<std::uint16_t> holdem_class_strengths(std::span<const CardMask> holes) {
  const BoardRankClasses& classes = board_rank_classes();
  const StrengthTables& s = strength_tables();
  const std::size_t n = holes.size();
  // Each hole's rank key, its ranks and its pair's rank (if a pair).
  std::vector<std::uint32_t> hole_keys(n), hole_ranks(n), hole_pairs(n);
  for (std::size_t i = 0; i < n; ++i) {
    for (CardMask m = holes[i] & kFullDeckMask; m != 0; m &= m - 1) {
      const int rank = std::countr_zero(m) % 13;
      const std::uint32_t bit = std::uint32_t{1} << rank;
      hole_keys[i] += rank_key(rank);
      hole_pairs[i] |= hole_ranks[i] & bit;
      hole_ranks[i] |= bit;
    }
  }
  std::vector<std::uint16_t> table(kBoardRankClasses * n + 1, 0);
  for (std::size_t c = 0; c < kBoardRankClasses; ++c) {
    // The board's ranks held two, three and four times.
    std::uint32_t board_key = 0, seen = 0, twice = 0, thrice = 0, four = 0;
    for (const std::uint8_t rank : classes.ranks[c]) {
      const std::uint32_t bit = std::uint32_t{1} << rank;
      four |= thrice & bit;
      thrice |= twice & bit;
      twice |= seen & bit;
      seen |= bit;
      board_key += rank_key(rank);
    }
    for (std::size_t i = 0; i < n; ++i) {
      // Five of a rank: this board cannot meet this hole (and the key's
      // fields would not hold the count).
      if ((four & hole_ranks[i]) != 0 || (thrice & hole_pairs[i]) != 0) continue;
      table[c * n + i] = s.score[rank_key_slot(board_key + hole_keys[i])];
    }
  }
  return table;
}

const std::array<std::uint16_t, 8192>& flush_strengths() {
  static const std::array<std::uint16_t, 8192> table = [] {
    const StrengthTables& s = strength_tables();
    std::array<std::uint16_t, 8192> t{};
    for (std::uint32_t ranks = 0; ranks < 8192; ++ranks) {
      if (bit_count(ranks) >= 5) t[ranks] = s.flush_score[ranks];
    }
    return t;
  }();
  return table;
}

}  // namespace kelbo::internal
