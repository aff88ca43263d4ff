#include "range/plo_hand_groups.hpp"

#include <algorithm>
#include <bit>

#include "range/four_card_hands.hpp"

namespace kelbo::internal::plo {
namespace {

// binomial[n][k] = C(n, k) for n < 16, k <= 4.
constexpr auto kSmallBinomial = [] {
  std::array<std::array<std::uint32_t, 5>, 16> table{};
  for (std::size_t n = 0; n < 16; ++n) {
    table[n][0] = 1;
    for (std::size_t k = 1; k < 5; ++k) table[n][k] = n == 0 ? 0 : table[n - 1][k - 1] + table[n - 1][k];
  }
  return table;
}();

struct HandKey {
  std::size_t multiset = 0;
  std::size_t shape = 0;
  std::uint64_t counts = 0;
};

HandKey key_of(CardMask hand) {
  // Rank indices 0..12 of the four cards, ascending.
  std::array<int, 4> ranks{};
  std::array<int, 4> suits{};
  std::size_t n = 0;
  for (CardMask rest = hand; rest != 0; rest &= rest - 1, ++n) {
    const int id = std::countr_zero(rest);
    ranks[n] = id % 13;
    ++suits[static_cast<std::size_t>(id / 13)];
  }
  std::sort(ranks.begin(), ranks.end());
  HandKey key;
  // Multisets r0 <= r1 <= r2 <= r3 map one to one onto the strictly rising
  // r0 < r1+1 < r2+2 < r3+3 below 16, whose colexicographic rank is the id.
  for (std::size_t i = 0; i < 4; ++i) {
    key.multiset += kSmallBinomial[static_cast<std::size_t>(ranks[i]) + i][i + 1];
    key.counts += std::uint64_t{1} << (4 * ranks[i]);
  }
  // The sum of squared suit counts names the shape: 16, 10, 8, 6, 4.
  int squares = 0;
  for (const int s : suits) squares += s * s;
  constexpr std::array<std::size_t, 17> kSlot = {0, 0, 0, 0, 4, 0, 3, 0, 2, 0, 1, 0, 0, 0, 0, 0, 0};
  key.shape = kSlot[static_cast<std::size_t>(squares)];
  return key;
}

}  // namespace

HandGroups::HandGroups()
    : hands_(kFourCardHands), start_(kMultisets * kShapes + 1, 0), counts_(kMultisets, 0) {
  // Counting sort by (multiset, shape): count, turn counts into starts, place.
  for_each_four_card_hand([&](std::size_t, CardMask hand) {
    const HandKey key = key_of(hand);
    ++start_[key.multiset * kShapes + key.shape + 1];
    counts_[key.multiset] = key.counts;
  });
  for (std::size_t g = 1; g < start_.size(); ++g) start_[g] += start_[g - 1];
  std::vector<std::uint32_t> next(start_.begin(), start_.end() - 1);
  for_each_four_card_hand([&](std::size_t, CardMask hand) {
    const HandKey key = key_of(hand);
    hands_[next[key.multiset * kShapes + key.shape]++] = hand;
  });
}

const HandGroups& HandGroups::get() {
  static const HandGroups groups;
  return groups;
}

}  // namespace kelbo::internal::plo
