#include <algorithm>

#include "dispatch/dispatch.hpp"
#include "parallel/runner.hpp"
#include "range_equity/board_engine.hpp"

namespace kelbo::internal {
namespace {

// The hero list is cut into this many rows at most; the cut depends only on
// the number of hero combos, never on the thread count.
constexpr std::size_t kMaxRows = 64;
// Below this many pair-boards the pairs are scored on the calling thread when
// the thread count is automatic.
constexpr std::uint64_t kParallelPairWork = 10000000;

// Cache rows are compared through two sums over all boards, dead entries
// (0) included:
//   lead_all = sum of sign(u - v)      both_dead = number of boards with u = v = 0.
// A board where only the hero is dead adds -1 to lead_all, one where only the
// villain is dead adds +1, so with the dead counts of the two rows
//   lead  = lead_all + dead_u - dead_v        (wins minus losses where both play)
//   valid = boards - dead_u - dead_v + both_dead.
// Scores stay below 2^24, so signed 32-bit lanes compare them exactly; the
// loops are branch-free and the compiler turns them into wide vector compares.
struct RowCount {
  std::int32_t lead_all = 0;
  std::int32_t both_dead = 0;
};

template <bool CountBothDead>
RowCount compare_rows(const std::uint32_t* __restrict hero, const std::uint32_t* __restrict villain,
                      std::size_t boards) noexcept {
  std::int32_t lead = 0;
  std::int32_t both_dead = 0;
  for (std::size_t j = 0; j < boards; ++j) {
    const auto u = static_cast<std::int32_t>(hero[j]);
    const auto v = static_cast<std::int32_t>(villain[j]);
    lead += (u > v) - (u < v);
    if constexpr (CountBothDead) both_dead += (u | v) == 0;
  }
  return {lead, both_dead};
}

std::vector<std::int32_t> dead_counts(const EvalCache& cache) {
  std::vector<std::int32_t> dead(cache.rows);
  for (std::size_t r = 0; r < cache.rows; ++r) {
    const std::uint32_t* row = cache.row(r);
    std::int32_t n = 0;
    for (std::size_t j = 0; j < cache.boards; ++j) n += row[j] == 0;
    dead[r] = n;
  }
  return dead;
}

}  // namespace

PairTotals accumulate_pairs(const EvalCache& cache, std::span<const CachedCombo> hero,
                            std::span<const CachedCombo> villain, std::int32_t threads, std::int32_t shared_valid) {
  const std::size_t h = hero.size();
  const std::size_t v = villain.size();
  const std::size_t rows = std::min(h, kMaxRows);
  const std::size_t row_length = rows == 0 ? 0 : (h + rows - 1) / rows;

  PairTotals totals;
  totals.hero.assign(h, EquitySum{});
  totals.villain.assign(v, EquitySum{});
  // Each row sums its own villain totals and aggregate parts; no two rows
  // write the same memory.
  std::vector<EquitySum> row_villain(rows * v);
  std::vector<EquitySum> row_aggregate(rows);

  const std::vector<std::int32_t> dead = dead_counts(cache);
  const auto boards = static_cast<std::int32_t>(cache.boards);

  auto run_row = [&](std::uint64_t r) {
    dispatch::run([&] {
      const std::size_t begin = static_cast<std::size_t>(r) * row_length;
      const std::size_t end = std::min(begin + row_length, h);
      EquitySum* villain_sums = row_villain.data() + static_cast<std::size_t>(r) * v;
      // Sums live in locals while the row runs, so threads on neighbouring rows
      // do not fight over the cache lines of adjacent slots.
      EquitySum aggregate;
      for (std::size_t i = begin; i < end; ++i) {
        const CachedCombo& hc = hero[i];
        const std::uint32_t* hero_row = cache.row(hc.row);
        EquitySum hero_sum;
        for (std::size_t k = 0; k < v; ++k) {
          const CachedCombo& vc = villain[k];
          if ((hc.mask & vc.mask) != 0) continue;
          const std::uint32_t* villain_row = cache.row(vc.row);
          const std::int32_t dead_u = dead[hc.row];
          const std::int32_t dead_v = dead[vc.row];
          std::int32_t valid = shared_valid;
          std::int32_t lead = 0;
          if (shared_valid > 0) {
            lead = compare_rows<false>(hero_row, villain_row, cache.boards).lead_all + dead_u - dead_v;
          } else {
            const RowCount count = compare_rows<true>(hero_row, villain_row, cache.boards);
            valid = boards - dead_u - dead_v + count.both_dead;
            lead = count.lead_all + dead_u - dead_v;
          }
          if (valid == 0) continue;
          // 2 wins + ties = valid + wins - losses; halving it gives 0.5 ties + wins exactly.
          const double w = 0.5 * static_cast<double>(valid + lead) / static_cast<double>(valid);
          hero_sum.total += vc.weight * w;
          hero_sum.weight += vc.weight;
          villain_sums[k].total += (1.0 - w) * hc.weight;
          villain_sums[k].weight += hc.weight;
          const double pair_weight = vc.weight * hc.weight;
          aggregate.total += w * pair_weight;
          aggregate.weight += pair_weight;
        }
        totals.hero[i] = hero_sum;
      }
      row_aggregate[static_cast<std::size_t>(r)] = aggregate;
    });
  };

  const std::int32_t workers = choose_workers(threads, std::uint64_t{h} * v * cache.boards, kParallelPairWork, rows);
  if (workers > 1) {
    run_chunks_parallel(rows, workers, run_row);
  } else {
    for (std::size_t r = 0; r < rows; ++r) run_row(r);
  }

  for (std::size_t r = 0; r < rows; ++r) {
    const EquitySum* villain_sums = row_villain.data() + r * v;
    for (std::size_t k = 0; k < v; ++k) {
      totals.villain[k].total += villain_sums[k].total;
      totals.villain[k].weight += villain_sums[k].weight;
    }
    totals.numerator += row_aggregate[r].total;
    totals.denominator += row_aggregate[r].weight;
  }
  return totals;
}

}  // namespace kelbo::internal
