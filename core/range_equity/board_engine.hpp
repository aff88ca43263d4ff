// The two stages of the board-list engine: filling the evaluation cache and
// scoring every hero/villain pair from it.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <type_traits>
#include <vector>

#include "kelbo/kelbo.hpp"
#include "range_equity/pair_accumulation.hpp"

namespace kelbo::internal {

// Strengths (eval/strength.hpp) of every distinct combo on every board, one
// row per combo: the combo's strength, or 0 when it shares a card with the
// board. Real strengths are never 0, so 0 marks a combo that cannot play that
// board. Hold'em caches filled by the AVX-512 path hold per-board ranks in
// bytes instead (cache_ranks.hpp), which compare as the strengths do. A row
// holds `stride` entries, the boards rounded up to whole 512-bit vectors; the
// entries past `boards` are 0.
inline constexpr std::size_t kCacheLanes = 32;
inline constexpr std::size_t kRankCacheLanes = 64;

struct EvalCache {
  std::unique_ptr<std::uint16_t[]> entries;  // strengths, unless ranked
  std::unique_ptr<std::uint8_t[]> ranks;     // ranks, when ranked
  std::size_t rows = 0;
  std::size_t boards = 0;
  std::size_t stride = 0;

  bool ranked() const noexcept { return ranks != nullptr; }
  // Row r as strengths (Entry = std::uint16_t) or ranks (std::uint8_t).
  template <class Entry = std::uint16_t>
  const Entry* row(std::size_t r) const noexcept {
    if constexpr (std::is_same_v<Entry, std::uint8_t>) {
      return ranks.get() + r * stride;
    } else {
      return entries.get() + r * stride;
    }
  }
};

// Fills a cache for the ascending distinct masks on the boards, on worker
// threads for large caches.
EvalCache fill_eval_cache(std::span<const CardMask> distinct, std::span<const CardMask> boards, GameType game,
                          std::int32_t threads);

// A filtered combo with its cache row.
struct CachedCombo {
  CardMask mask = 0;
  double weight = 0.0;
  std::size_t row = 0;
};

// Visits every hero/villain pair that shares no card and has at least one
// board where both play. The hero list is cut into at most 64 rows that run
// on worker threads; sums are merged in row order, so the totals are the same
// for every thread count. `shared_valid`, when positive, is the number of
// boards where both combos of any such pair play (known for an exact list,
// where it depends only on the card counts); 0 counts them pair by pair.
PairTotals accumulate_pairs(const EvalCache& cache, std::span<const CachedCombo> hero,
                            std::span<const CachedCombo> villain, std::int32_t threads, std::int32_t shared_valid);

}  // namespace kelbo::internal
