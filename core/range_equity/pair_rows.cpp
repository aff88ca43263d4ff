#include <algorithm>

#include "parallel/runner.hpp"
#include "range_equity/board_engine.hpp"

namespace kelbo::internal {
namespace {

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
  const std::vector<std::int32_t> dead = dead_counts(cache);
  const auto boards = static_cast<std::int32_t>(cache.boards);
  auto share = [&](const CachedCombo& hc, const CachedCombo& vc, double& w) noexcept {
    const std::uint32_t* hero_row = cache.row(hc.row);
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
    if (valid == 0) return false;
    // 2 wins + ties = valid + wins - losses; halving it gives 0.5 ties + wins exactly.
    w = 0.5 * static_cast<double>(valid + lead) / static_cast<double>(valid);
    return true;
  };
  // The pair loop caps the workers at its row count.
  const std::int32_t requested = choose_workers(threads, std::uint64_t{hero.size()} * villain.size() * cache.boards,
                                                kParallelPairWork, kNoWorkerCap);
  return accumulate_pair_rows(hero, villain, requested, share);
}

}  // namespace kelbo::internal
