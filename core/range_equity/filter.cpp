#include <algorithm>
#include <bit>
#include <cmath>
#include <utility>

#include "cards/rank_bits.hpp"
#include "kelbo/kelbo.hpp"
#include "range_equity/engine.hpp"

namespace kelbo::internal {
namespace {

// Drops every repeat of a mask after its first occurrence, keeping the order.
void drop_repeats(std::vector<FilteredCombo>& kept) {
  // Parsed and generated ranges come sorted by mask, and then there is nothing to do.
  const bool ascending = std::adjacent_find(kept.begin(), kept.end(), [](const auto& a, const auto& b) {
                           return a.mask >= b.mask;
                         }) == kept.end();
  if (ascending) return;

  std::vector<std::pair<CardMask, std::size_t>> order(kept.size());
  for (std::size_t i = 0; i < kept.size(); ++i) order[i] = {kept[i].mask, i};
  std::sort(order.begin(), order.end());  // equal masks end up together, first occurrence first
  std::vector<char> repeat(kept.size(), 0);
  for (std::size_t i = 1; i < order.size(); ++i) {
    if (order[i].first == order[i - 1].first) repeat[order[i].second] = 1;
  }
  std::size_t out = 0;
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (!repeat[i]) kept[out++] = kept[i];
  }
  kept.resize(out);
}

}  // namespace

std::vector<FilteredCombo> filter_combos(std::span<const Combo> combos, CardMask board, int cards_per_combo) {
  std::vector<FilteredCombo> kept;
  kept.reserve(combos.size());
  board &= kFullDeckMask;
  for (const Combo& combo : combos) {
    const CardMask mask = combo.mask & kFullDeckMask;
    if (bit_count(mask) != cards_per_combo || (mask & board) != 0) continue;
    // Rejects 0, negatives, infinities and NaN (every comparison with NaN is false).
    if (!(combo.weight > 0.0) || !std::isfinite(combo.weight)) continue;
    kept.push_back({mask, combo.weight});
  }
  drop_repeats(kept);
  return kept;
}

}  // namespace kelbo::internal
