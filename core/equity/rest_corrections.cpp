#include "equity/rest_corrections.hpp"

#include <algorithm>
#include <cstddef>

#include "dispatch/dispatch.hpp"
#include "eval/slot_gather.hpp"
#include "eval/tables.hpp"

namespace kelbo::internal {
namespace {

#if KELBO_SIMD_AVX512
// The evaluator's rank-only score of each lane's key, in the lanes of `live`
// (the others hold 0).
KELBO_TARGET_AVX512 inline __m512i rank_scores(__mmask16 live, __m512i key) {
  return _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), live, rank_key_slots(live, key),
                                     kEvalTables.score.data(), 4);
}

// The unsigned maximum of each lane. (The zero-masking form with every lane
// selected is the plain one; GCC 12 warns about the plain intrinsic's
// undefined pass-through operand, and about the reduction's below.)
KELBO_TARGET_AVX512 inline __m512i max32(__m512i a, __m512i b) {
  return _mm512_maskz_max_epu32(static_cast<__mmask16>(0xFFFF), a, b);
}

KELBO_TARGET_AVX512 inline std::int32_t lane_sum(__m512i v) {
  alignas(64) std::array<std::int32_t, 16> lanes;
  _mm512_store_si512(lanes.data(), v);
  std::int32_t sum = 0;
  for (const std::int32_t x : lanes) sum += x;
  return sum;
}

// The changes of the boards keys[0, 16) in the lanes of `live`, scored from
// the bases plus their keys and corrected by the flush scores: each
// outcome's weight is added where it holds now (scores with flushes) and
// taken off where it held by ranks alone.
KELBO_TARGET_AVX512 inline void add_changes(__mmask16 live, __m512i hero_base, __m512i villain_base,
                                            const std::uint32_t* keys, const std::uint32_t* weights,
                                            __m512i hero_flush, __m512i villain_flush, __m512i& win_change,
                                            __m512i& tie_change) {
  const __m512i board = _mm512_maskz_loadu_epi32(live, keys);
  const __m512i weight = _mm512_maskz_loadu_epi32(live, weights);  // 0 in dead lanes
  const __m512i hero = rank_scores(live, _mm512_add_epi32(hero_base, board));
  const __m512i villain = rank_scores(live, _mm512_add_epi32(villain_base, board));
  const __m512i hero_now = max32(hero, hero_flush);
  const __m512i villain_now = max32(villain, villain_flush);
  win_change = _mm512_mask_add_epi32(win_change, _mm512_cmpgt_epu32_mask(hero_now, villain_now), win_change, weight);
  win_change = _mm512_mask_sub_epi32(win_change, _mm512_cmpgt_epu32_mask(hero, villain), win_change, weight);
  tie_change = _mm512_mask_add_epi32(tie_change, _mm512_cmpeq_epu32_mask(hero_now, villain_now), tie_change, weight);
  tie_change = _mm512_mask_sub_epi32(tie_change, _mm512_cmpeq_epu32_mask(hero, villain), tie_change, weight);
}

// Returns the changes of wins and ties. Their sums are signed 32-bit: a batch
// holds 256 corrections of at most 16 boards each.
KELBO_TARGET_AVX512 std::array<std::int32_t, 2> corrections_avx512(std::uint32_t hero_key, std::uint32_t villain_key,
                                                                 const std::uint32_t* keys,
                                                                 const std::uint32_t* weights,
                                                                 const std::uint32_t* hero_flush,
                                                                 const std::uint32_t* villain_flush,
                                                                 std::size_t count) noexcept {
  const __m512i hero_base = _mm512_set1_epi32(static_cast<int>(hero_key));
  const __m512i villain_base = _mm512_set1_epi32(static_cast<int>(villain_key));
  __m512i win_change = _mm512_setzero_si512();
  __m512i tie_change = _mm512_setzero_si512();
  for (std::size_t k = 0; k < count; k += 16) {
    const std::size_t left = count - k;
    const auto live = static_cast<__mmask16>(left >= 16 ? 0xFFFF : (1u << left) - 1);
    add_changes(live, hero_base, villain_base, keys + k, weights + k, _mm512_maskz_loadu_epi32(live, hero_flush + k),
                _mm512_maskz_loadu_epi32(live, villain_flush + k), win_change, tie_change);
  }
  return {lane_sum(win_change), lane_sum(tie_change)};
}

// The same for boards base_key + keys[k] that share their flush scores; the
// changes are added to the lanes of wins and ties.
KELBO_TARGET_AVX512 void list_corrections_avx512(std::uint32_t hero_key, std::uint32_t villain_key,
                                                 std::uint32_t base_key, const std::uint32_t* flush,
                                                 const std::uint32_t* keys, const std::uint32_t* weights,
                                                 std::size_t count, std::int32_t* wins, std::int32_t* ties) noexcept {
  const __m512i hero_base = _mm512_set1_epi32(static_cast<int>(hero_key + base_key));
  const __m512i villain_base = _mm512_set1_epi32(static_cast<int>(villain_key + base_key));
  const __m512i hero_flush = _mm512_set1_epi32(static_cast<int>(flush[0]));
  const __m512i villain_flush = _mm512_set1_epi32(static_cast<int>(flush[1]));
  __m512i win_change = _mm512_load_si512(wins);
  __m512i tie_change = _mm512_load_si512(ties);
  for (std::size_t k = 0; k < count; k += 16) {
    const std::size_t left = count - k;
    const auto live = static_cast<__mmask16>(left >= 16 ? 0xFFFF : (1u << left) - 1);
    add_changes(live, hero_base, villain_base, keys + k, weights + k, hero_flush, villain_flush, win_change,
                tie_change);
  }
  _mm512_store_si512(wins, win_change);
  _mm512_store_si512(ties, tie_change);
}
#endif

}  // namespace

bool HeadsUpCorrections::available() noexcept {
#if KELBO_SIMD_AVX512
  return dispatch::simd_isa() == dispatch::Isa::Avx512;
#else
  return false;
#endif
}

void HeadsUpCorrections::add_list(std::uint32_t base_key, const std::uint32_t* flush, const std::uint32_t* keys,
                                  const std::uint32_t* weights, std::size_t count) noexcept {
#if KELBO_SIMD_AVX512
  if (available()) {
    list_corrections_avx512(hero_key_, villain_key_, base_key, flush, keys, weights, count, list_wins_.data(),
                            list_ties_.data());
    return;
  }
#endif
  for (std::size_t k = 0; k < count; ++k) add(base_key + keys[k], weights[k], flush);
}

void HeadsUpCorrections::flush_lists() noexcept {
  // Each lane's change is small (a few boards' weights per correction,
  // corrections spread over sixteen lanes) and their sum is the change of
  // the count, which may be negative: modular arithmetic carries it.
  std::int64_t wins = 0;
  std::int64_t ties = 0;
  for (std::size_t lane = 0; lane < 16; ++lane) {
    wins += list_wins_[lane];
    ties += list_ties_[lane];
  }
  tally_.wins += static_cast<std::uint64_t>(wins);
  tally_.ties += static_cast<std::uint64_t>(ties);
  list_wins_.fill(0);
  list_ties_.fill(0);
}

void HeadsUpCorrections::run() noexcept {
#if KELBO_SIMD_AVX512
  if (available()) {
    const std::array<std::int32_t, 2> change = corrections_avx512(
        hero_key_, villain_key_, keys_.data(), weights_.data(), hero_flush_.data(), villain_flush_.data(), size_);
    tally_.wins += static_cast<std::uint64_t>(static_cast<std::int64_t>(change[0]));
    tally_.ties += static_cast<std::uint64_t>(static_cast<std::int64_t>(change[1]));
    size_ = 0;
    return;
  }
#endif
  // The same, one correction at a time.
  for (std::size_t k = 0; k < size_; ++k) {
    const std::array<std::uint32_t, 2> ranks = {rank_key_score(hero_key_ + keys_[k]),
                                                rank_key_score(villain_key_ + keys_[k])};
    const std::array<std::uint32_t, 2> now = {std::max(ranks[0], hero_flush_[k]), std::max(ranks[1], villain_flush_[k])};
    tally_.replace(ranks.data(), now.data(), weights_[k]);
  }
  size_ = 0;
}

}  // namespace kelbo::internal
