// The engines behind calculate_range_equity: combo filtering, the board list
// with its evaluation cache, and the pair sampler.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "kelbo/kelbo.hpp"

namespace kelbo::internal {

// Upper bound of the evaluation cache, in bytes, and the size of one entry as
// the limit counts it: a full score. The cache itself holds 16-bit strengths
// (board_engine.hpp), half that.
inline constexpr std::uint64_t kRangeEquityCacheLimit = std::uint64_t{1} << 29;  // 512 MiB
inline constexpr std::uint64_t kRangeEquityCacheEntryBytes = 4;

// A playable combo: bits 0..51 only, weight positive and finite.
struct FilteredCombo {
  CardMask mask = 0;
  double weight = 0.0;
};

// The combos of `combos` that hold exactly `cards_per_combo` cards, miss the
// board and carry a positive finite weight, in their order; a repeated mask
// keeps its first occurrence.
std::vector<FilteredCombo> filter_combos(std::span<const Combo> combos, CardMask board, int cards_per_combo);

// The boards both engines of the board list work on: every completion of the
// board when iterations is 0 or covers them all (exact), otherwise
// `iterations` completions drawn from `rng` (boards may repeat).
struct BoardList {
  std::vector<CardMask> boards;
  bool exact = false;
};
// Cards of `dead` are never drawn.
BoardList build_board_list(CardMask board, std::int32_t iterations, FastRng& rng, CardMask dead = 0);

// The board-list engine over non-empty filtered lists: fills the per-combo
// entries, the aggregates, trials and exact of `result`. Throws the cache
// message when the cache would exceed kRangeEquityCacheLimit.
void enumerate_range_equity(std::span<const FilteredCombo> hero, std::span<const FilteredCombo> villain,
                            CardMask board, std::int32_t iterations, FastRng& rng, std::int32_t threads,
                            GameType game, RangeEquityResult& result, CardMask dead = 0);

// Mean outcome of the hero (1 win, 0.5 split, 0 loss) and its standard error
// over `iterations` deals of a weighted hero combo, a weighted villain combo
// that shares no card with it and a random completion of the board.
struct SampledEquity {
  double mean = 0.0;
  double std_error = 0.0;
};
template <bool Plo>
SampledEquity sample_range_equity(std::span<const FilteredCombo> hero, std::span<const FilteredCombo> villain,
                                  CardMask board, std::uint64_t iterations, std::uint64_t master_seed,
                                  std::int32_t threads, CardMask dead = 0);
extern template SampledEquity sample_range_equity<true>(std::span<const FilteredCombo>,
                                                        std::span<const FilteredCombo>, CardMask, std::uint64_t,
                                                        std::uint64_t, std::int32_t, CardMask);
extern template SampledEquity sample_range_equity<false>(std::span<const FilteredCombo>,
                                                         std::span<const FilteredCombo>, CardMask, std::uint64_t,
                                                         std::uint64_t, std::int32_t, CardMask);

}  // namespace kelbo::internal
