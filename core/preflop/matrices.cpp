/*
 * Fills two matrices of preflop pot shares from the matchup table, one for single hands and one
 * averaged over the 13 by 13 grid of hand classes. Both compute each hand's key once up front,
 * pass the row hand as hero, and leave out pairs of hands that share a card.
 */
#include <limits>

#include "kelbo/kelbo.hpp"
#include "preflop/matchup_counts.hpp"

namespace kelbo {
namespace {

namespace preflop = internal::preflop;

// Grid cell of a two-card hand, row * 13 + column, ranks counted from the ace.
std::size_t grid_index(CardMask hand) noexcept {
  const int a = std::countr_zero(hand);
  const int b = 63 - std::countl_zero(hand);
  // The ace, rank 12, becomes 0, so high is the smaller number from here on. Suited ace-king gets
  // row 0, column 1, cell 1; offsuit ace-king gets row 1, column 0, cell 13.
  const int high = 12 - std::max(a % 13, b % 13);
  const int low = 12 - std::min(a % 13, b % 13);
  const bool suited = a / 13 == b / 13;
  // Pairs fall on the diagonal either way; suited above it, offsuit below.
  const int row = suited ? high : low;
  const int column = suited ? low : high;
  return static_cast<std::size_t>(row * 13 + column);
}

std::vector<preflop::HandKey> hand_keys(const Range& all) {
  std::vector<preflop::HandKey> keys(all.combos.size());
  for (std::size_t i = 0; i < keys.size(); ++i) keys[i] = preflop::hand_key(all.combos[i].mask);
  return keys;
}

}  // namespace

std::vector<double> preflop_hand_matrix() {
  const Range all = Range::all(GameType::Holdem);
  const std::vector<preflop::HandKey> keys = hand_keys(all);
  const preflop::SlotCounts& table = preflop::SlotCounts::instance();
  const std::size_t n = keys.size();
  // Hands that share a card, the diagonal included, are never written and stay NaN.
  std::vector<double> out(n * n, std::numeric_limits<double>::quiet_NaN());
  for (std::size_t i = 0; i < n; ++i) {
    double* row = out.data() + i * n;
    for (std::size_t j = 0; j < n; ++j) {
      if ((all.combos[i].mask & all.combos[j].mask) == 0) row[j] = preflop::pot_share(table.of(keys[i], keys[j]));
    }
  }
  return out;
}

std::vector<double> preflop_class_matrix() {
  const Range all = Range::all(GameType::Holdem);
  const std::vector<preflop::HandKey> keys = hand_keys(all);
  const preflop::SlotCounts& table = preflop::SlotCounts::instance();
  constexpr std::size_t k = kPreflopClassCount;
  std::vector<std::size_t> cell(keys.size());
  for (std::size_t i = 0; i < keys.size(); ++i) cell[i] = grid_index(all.combos[i].mask);
  std::vector<double> sums(k * k, 0.0);
  std::vector<std::uint32_t> pairs(k * k, 0);
  for (std::size_t i = 0; i < keys.size(); ++i) {
    for (std::size_t j = 0; j < keys.size(); ++j) {
      if ((all.combos[i].mask & all.combos[j].mask) != 0) continue;
      const std::size_t at = cell[i] * k + cell[j];
      sums[at] += preflop::pot_share(table.of(keys[i], keys[j]));
      // Each compatible pair of combos weighs the same in the average. Aces against aces count 6
      // ordered pairs, since each of the 6 combos is compatible with just one other.
      ++pairs[at];
    }
  }
  // Every two classes have card-compatible combos, so no count is 0.
  for (std::size_t c = 0; c < sums.size(); ++c) sums[c] /= static_cast<double>(pairs[c]);
  return sums;
}

}  // namespace kelbo
