#include <algorithm>
#include <climits>
#include <cmath>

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

// Weights enter the sums as m * 2^e. Aggregates are ratios of sums of
// weight products, and any finite positive weights must give the right ratio:
// raw products of weights such as 1e308 overflow to inf, and products of
// weights such as 1e-200 vanish to 0.
//
// Scaled: every weight of a list is multiplied by one power of two that
// brings the list's largest weight into [1, 2), and e is 0. Scaling by a
// power of two is exact, and so is every sum and product of scaled values as
// long as they stay normal, so the ratios are bit for bit those of the raw
// weights whenever the raw sums were normal too. They stay normal when no
// scaled weight is below 2^-kScaledSpread: products of two are then at least
// 2^-896, times a pair share (at least 2^-23, or 0) still far above the
// smallest normal 2^-1022, and sums stay below 4 * pairs.
//
// Wide: for lists whose weights lie further apart, each weight keeps its own
// exponent (m in [1, 2)) and the sums carry a running exponent (WideSum).
constexpr int kScaledSpread = 448;

struct Weight {
  double m = 0.0;
  int e = 0;
};

Weight product(const Weight& a, const Weight& b) noexcept { return {a.m * b.m, a.e + b.e}; }

// The largest weight's exponent: multiplying by 2^-that puts it into [1, 2).
int top_exponent(std::span<const CachedCombo> list) noexcept {
  double top = 0.0;
  for (const CachedCombo& c : list) top = std::max(top, c.weight);
  return std::ilogb(top);
}

bool fits_scaled(std::span<const CachedCombo> list, int top) noexcept {
  for (const CachedCombo& c : list) {
    if (std::ilogb(c.weight) - top < -kScaledSpread) return false;
  }
  return true;
}

std::vector<Weight> weights_of(std::span<const CachedCombo> list, bool wide, int top) {
  std::vector<Weight> out(list.size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    const double w = list[i].weight;
    const int e = wide ? std::ilogb(w) : top;  // ilogb is exact for subnormal weights too
    out[i] = {std::scalbn(w, -e), wide ? e : 0};
  }
  return out;
}

// Sums of scaled weights: plain doubles; the exponent is always 0.
struct ScaledSum {
  double total = 0.0;
  double weight = 0.0;

  void add(double share, const Weight& w) noexcept {
    total += w.m * share;
    weight += w.m;
  }
  void merge(const ScaledSum& other) noexcept {
    total += other.total;
    weight += other.weight;
  }
};

// Sums of (total, weight) * 2^exp, where exp is the largest exponent added so
// far: a new larger term shifts the sums down (dropping only parts below 2^-1074
// of it), a smaller term is shifted down to them. The ratio total / weight is
// unaffected by exp, so EquitySum keeps the two sums without it.
struct WideSum {
  double total = 0.0;
  double weight = 0.0;
  int exp = INT_MIN / 2;  // no term yet

  void add_scaled(double t, double w, int e) noexcept {
    if (e > exp) {
      total = std::scalbn(total, exp - e);
      weight = std::scalbn(weight, exp - e);
      exp = e;
    } else if (e < exp) {
      t = std::scalbn(t, e - exp);
      w = std::scalbn(w, e - exp);
    }
    total += t;
    weight += w;
  }
  void add(double share, const Weight& w) noexcept { add_scaled(w.m * share, w.m, w.e); }
  void merge(const WideSum& other) noexcept {
    if (other.weight > 0.0) add_scaled(other.total, other.weight, other.exp);
  }
};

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

template <class Sum>
PairTotals accumulate(const EvalCache& cache, std::span<const CachedCombo> hero, std::span<const CachedCombo> villain,
                      std::span<const Weight> hero_weight, std::span<const Weight> villain_weight,
                      std::int32_t threads, std::int32_t shared_valid) {
  const std::size_t h = hero.size();
  const std::size_t v = villain.size();
  const std::size_t rows = std::min(h, kMaxRows);
  const std::size_t row_length = rows == 0 ? 0 : (h + rows - 1) / rows;

  std::vector<Sum> hero_sums(h);
  // Each row sums its own villain totals and aggregate parts; no two rows
  // write the same memory.
  std::vector<Sum> row_villain(rows * v);
  std::vector<Sum> row_aggregate(rows);

  const std::vector<std::int32_t> dead = dead_counts(cache);
  const auto boards = static_cast<std::int32_t>(cache.boards);

  auto run_row = [&](std::uint64_t r) {
    const std::size_t begin = static_cast<std::size_t>(r) * row_length;
    const std::size_t end = std::min(begin + row_length, h);
    Sum* villain_sums = row_villain.data() + static_cast<std::size_t>(r) * v;
    // Sums live in locals while the row runs, so threads on neighbouring rows
    // do not fight over the cache lines of adjacent slots.
    Sum aggregate;
    for (std::size_t i = begin; i < end; ++i) {
      const CachedCombo& hc = hero[i];
      const Weight& hw = hero_weight[i];
      const std::uint32_t* hero_row = cache.row(hc.row);
      Sum hero_sum;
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
        hero_sum.add(w, villain_weight[k]);
        villain_sums[k].add(1.0 - w, hw);
        aggregate.add(w, product(villain_weight[k], hw));
      }
      hero_sums[i] = hero_sum;
    }
    row_aggregate[static_cast<std::size_t>(r)] = aggregate;
  };

  const std::int32_t workers = choose_workers(threads, std::uint64_t{h} * v * cache.boards, kParallelPairWork, rows);
  if (workers > 1) {
    run_chunks_parallel(rows, workers, run_row);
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

}  // namespace

PairTotals accumulate_pairs(const EvalCache& cache, std::span<const CachedCombo> hero,
                            std::span<const CachedCombo> villain, std::int32_t threads, std::int32_t shared_valid) {
  if (hero.empty() || villain.empty()) {
    return {std::vector<EquitySum>(hero.size()), std::vector<EquitySum>(villain.size()), 0.0, 0.0};
  }
  const int hero_top = top_exponent(hero);
  const int villain_top = top_exponent(villain);
  const bool wide = !fits_scaled(hero, hero_top) || !fits_scaled(villain, villain_top);
  const std::vector<Weight> hero_weight = weights_of(hero, wide, hero_top);
  const std::vector<Weight> villain_weight = weights_of(villain, wide, villain_top);
  return wide ? accumulate<WideSum>(cache, hero, villain, hero_weight, villain_weight, threads, shared_valid)
              : accumulate<ScaledSum>(cache, hero, villain, hero_weight, villain_weight, threads, shared_valid);
}

}  // namespace kelbo::internal
