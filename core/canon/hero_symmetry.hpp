// Work the situation generator may skip without changing its result.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>

#include "canon/suit_sort.hpp"

namespace kelbo::internal {

// Work a worker may skip. A skipped hero or board is one whose every key is
// already in the worker's set when its turn comes, so each insert it would make
// leaves the set unchanged: the sets, and so the result and its order, come
// out exactly as if every hero and board were run, for a fraction of the work
// and of the random memory traffic.
//  - A hero that is a relabelling of a hero met earlier in the same range: the
//    same relabelling maps its boards onto that hero's boards, with the same
//    canonical keys. Only 169 of the 1326 heroes are first of their class.
//  - A board that a relabelling fixing the hero maps onto a board met earlier
//    for the same hero: both give the same key.

// True the first time a hero of this class (its canonical form) comes by.
inline bool first_of_class(CardMask hero, std::array<bool, 52 * 52>& seen) noexcept {
  const CardMask canonical = strict_hero_and_board(hero, 0).hero;
  const auto low = static_cast<std::size_t>(std::countr_zero(canonical));
  const auto high = static_cast<std::size_t>(63 - std::countl_zero(canonical));
  bool& flag = seen[low * 52 + high];
  if (flag) return false;
  flag = true;
  return true;
}

// The relabellings other than the identity that leave a two-card hero
// unchanged: five for a suited hand, three for a pair, one for an offsuit hand.
class HeroSymmetries {
 public:
  explicit HeroSymmetries(CardMask hero) noexcept {
    std::array<int, 4> order{0, 1, 2, 3};
    while (std::next_permutation(order.begin(), order.end())) {  // skips the identity
      if (relabel(hero, order) == hero) orders_[count_++] = order;
    }
  }

  // True when one of the relabellings maps `board` to a board enumerated
  // before it. Boards come as ascending id tuples in lexicographic order, so
  // of two boards the earlier one holds the lowest card in which they differ.
  bool met_earlier(CardMask board) const noexcept {
    for (std::size_t i = 0; i < count_; ++i) {
      const CardMask image = relabel(board, orders_[i]);
      const CardMask diff = image ^ board;
      if ((diff & (0 - diff) & image) != 0) return true;  // diff & -diff isolates the lowest differing card
    }
    return false;
  }

 private:
  std::array<std::array<int, 4>, 23> orders_{};
  std::size_t count_ = 0;
};

}  // namespace kelbo::internal
