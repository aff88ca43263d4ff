// The pair loop behind every exact range-equity engine: each hero/villain pair
// that shares no card and has a pot share is credited to the hero combo, the
// villain combo and the aggregate. The cut into rows, the order of every sum
// and the merge depend only on the list sizes, so the totals are bit-for-bit
// the same for every thread count and for every engine that feeds the same
// shares (the board-list cache and the preflop table do).
#pragma once

#include <algorithm>
#include <concepts>
#include <cstdint>
#include <span>
#include <vector>

#include "dispatch/dispatch.hpp"
#include "kelbo/kelbo.hpp"
#include "parallel/control.hpp"
#include "parallel/runner.hpp"
#include "range_equity/pair_weights.hpp"

namespace kelbo::internal {

// Weighted equity total and weight total of one combo.
struct EquitySum {
  double total = 0.0;
  double weight = 0.0;
};

// The sums are of scaled weights: each ratio (entry total / weight,
// numerator / denominator) is that of the raw weights.
struct PairTotals {
  std::vector<EquitySum> hero;     // per hero combo, list order
  std::vector<EquitySum> villain;  // per villain combo, list order
  double numerator = 0.0;          // sum of w * hero weight * villain weight over compatible pairs
  double denominator = 0.0;        // sum of hero weight * villain weight over the same pairs
};

// The hero list is cut into this many rows at most; the cut depends only on
// the number of hero combos, never on the thread count.
inline constexpr std::size_t kMaxPairRows = 64;

// A share source that scores a block of hero combos against every villain
// combo at once, so that it can reuse what it loads for each villain across
// the block: score_block(begin, end, shares) fills shares[(i - begin) * v + k]
// (v villain combos) for the hero combos begin <= i < end, at most kBlock of
// them, with the hero's pot share of pair (i, k), or a negative number when
// the pair has none. Pairs that share a card are skipped whatever it writes.
template <class S>
concept BlockShare = requires(S& s, std::size_t i, double* shares) {
  { S::kBlock } -> std::convertible_to<std::size_t>;
  s.score_block(i, i, shares);
};

namespace detail {

template <class Sum, class HeroCombo, class VillainCombo, class Share>
PairTotals accumulate_weighted(std::span<const HeroCombo> hero, std::span<const VillainCombo> villain,
                               std::span<const Weight> hero_weight, std::span<const Weight> villain_weight,
                               std::int32_t requested_workers, Share& share) {
  const std::size_t h = hero.size();
  const std::size_t v = villain.size();
  const std::size_t rows = std::min(h, kMaxPairRows);
  const std::size_t row_length = rows == 0 ? 0 : (h + rows - 1) / rows;

  std::vector<Sum> hero_sums(h);
  // Each row sums its own villain totals and aggregate parts; no two rows
  // write the same memory.
  std::vector<Sum> row_villain(rows * v);
  std::vector<Sum> row_aggregate(rows);

  auto run_row = [&](std::uint64_t r) {
    // The row is the dispatched kernel: it runs in the worker's callback.
    dispatch::run([&] {
      const std::size_t begin = static_cast<std::size_t>(r) * row_length;
      const std::size_t end = std::min(begin + row_length, h);
      Sum* villain_sums = row_villain.data() + static_cast<std::size_t>(r) * v;
      // Sums live in locals while the row runs, so threads on neighbouring rows
      // do not fight over the cache lines of adjacent slots.
      Sum aggregate;
      std::vector<double> block_shares;
      if constexpr (BlockShare<Share>) block_shares.resize(Share::kBlock * v);
      for (std::size_t i = begin; i < end; ++i) {
        poll_stop();
        const HeroCombo& hc = hero[i];
        const Weight& hw = hero_weight[i];
        const double* shares = nullptr;
        if constexpr (BlockShare<Share>) {
          const std::size_t in_block = (i - begin) % Share::kBlock;
          if (in_block == 0) share.score_block(i, std::min(i + Share::kBlock, end), block_shares.data());
          shares = block_shares.data() + in_block * v;
        }
        Sum hero_sum;
        for (std::size_t k = 0; k < v; ++k) {
          const VillainCombo& vc = villain[k];
          if ((hc.mask & vc.mask) != 0) continue;
          double w = 0.0;
          if constexpr (BlockShare<Share>) {
            w = shares[k];
            if (w < 0.0) continue;
          } else if (!share(hc, vc, w)) {
            continue;
          }
          hero_sum.add(w, villain_weight[k]);
          villain_sums[k].add(1.0 - w, hw);
          aggregate.add(w, product(villain_weight[k], hw));
        }
        hero_sums[i] = hero_sum;
      }
      row_aggregate[static_cast<std::size_t>(r)] = aggregate;
    });
  };

  const auto workers = std::min<std::size_t>(static_cast<std::size_t>(std::max(requested_workers, 1)), rows);
  if (workers > 1) {
    run_chunks_parallel(rows, static_cast<std::int32_t>(workers), run_row);
  } else {
    for (std::size_t r = 0; r < rows; ++r) run_row(r);
  }

  std::vector<Sum> villain_sums(v);
  Sum aggregate;
  for (std::size_t r = 0; r < rows; ++r) {
    const Sum* row = row_villain.data() + r * v;
    for (std::size_t k = 0; k < v; ++k) villain_sums[k].merge(row[k]);
    aggregate.merge(row_aggregate[r]);
  }

  PairTotals totals;
  totals.hero.resize(h);
  totals.villain.resize(v);
  for (std::size_t i = 0; i < h; ++i) totals.hero[i] = {hero_sums[i].total, hero_sums[i].weight};
  for (std::size_t k = 0; k < v; ++k) totals.villain[k] = {villain_sums[k].total, villain_sums[k].weight};
  totals.numerator = aggregate.total;
  totals.denominator = aggregate.weight;
  return totals;
}

}  // namespace detail

// Visits every pair of `hero` x `villain` (types with .mask and .weight, the
// weights finite and positive) whose masks share no card.
// share(hero_combo, villain_combo, w) returns false to skip the pair, or true
// with the hero's pot share w in [0, 1]; a BlockShare gives the same shares
// a block of hero combos at a time. Rows run on min(requested_workers,
// rows) threads. The sums are of scaled weights (pair_weights.hpp), so only
// their ratios are meaningful.
template <class HeroCombo, class VillainCombo, class Share>
PairTotals accumulate_pair_rows(std::span<const HeroCombo> hero, std::span<const VillainCombo> villain,
                                std::int32_t requested_workers, Share&& share) {
  if (hero.empty() || villain.empty()) {
    PairTotals empty;
    empty.hero.resize(hero.size());
    empty.villain.resize(villain.size());
    return empty;
  }
  const int hero_top = top_exponent(hero);
  const int villain_top = top_exponent(villain);
  const bool wide = !fits_scaled(hero, hero_top) || !fits_scaled(villain, villain_top);
  const std::vector<Weight> hero_weight = weights_of(hero, wide, hero_top);
  const std::vector<Weight> villain_weight = weights_of(villain, wide, villain_top);
  return wide ? detail::accumulate_weighted<WideSum>(hero, villain, std::span<const Weight>(hero_weight),
                                                     std::span<const Weight>(villain_weight), requested_workers, share)
              : detail::accumulate_weighted<ScaledSum>(hero, villain, std::span<const Weight>(hero_weight),
                                                       std::span<const Weight>(villain_weight), requested_workers,
                                                       share);
}

// One entry per combo whose weight total is positive: its mask, its weighted
// equity and its own weight, in list order.
template <class Combo>
std::vector<RangeEquityEntry> entries_of(std::span<const Combo> list, const std::vector<EquitySum>& sums) {
  std::vector<RangeEquityEntry> entries;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (sums[i].weight > 0.0) entries.push_back({list[i].mask, sums[i].total / sums[i].weight, list[i].weight});
  }
  return entries;
}

// Moves the totals into `result`: entries, and the aggregates when any pair counted.
template <class HeroCombo, class VillainCombo>
void store_pair_totals(std::span<const HeroCombo> hero, std::span<const VillainCombo> villain,
                       const PairTotals& totals, RangeEquityResult& result) {
  result.hero = entries_of(hero, totals.hero);
  result.villain = entries_of(villain, totals.villain);
  if (totals.denominator > 0.0) {
    result.hero_aggregate_equity = totals.numerator / totals.denominator;
    result.villain_aggregate_equity = 1.0 - result.hero_aggregate_equity;
  }
}

}  // namespace kelbo::internal
