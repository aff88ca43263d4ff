#include <algorithm>
#include <array>
#include <vector>

#include "dispatch/dispatch.hpp"
#include "parallel/runner.hpp"
#include "range_equity/board_engine.hpp"

#if KELBO_SIMD_AVX2
#include <immintrin.h>
#endif

namespace kelbo::internal {
namespace {

// Below this many pair-boards the pairs are scored on the calling thread when
// the thread count is automatic.
constexpr std::uint64_t kParallelPairWork = 10000000;

// Cache rows are compared through two sums over all entries of a row, dead
// ones (0) and the padding included:
//   lead_all = sum of sign(u - v)      both_dead = number of entries with u = v = 0.
// A board where only the hero is dead adds -1 to lead_all, one where only the
// villain is dead adds +1, so with the dead counts of the two rows
//   lead  = lead_all + dead_u - dead_v                    (wins minus losses where both play)
//   valid = boards - dead_u - dead_v + both_dead - padding.
struct RowCount {
  std::int32_t lead_all = 0;
  std::int32_t both_dead = 0;
};

// Hero rows compared with each villain row in one pass: the villain entries
// are loaded once for all of them, and the hero rows stay in the first-level
// cache while every villain row streams past.
constexpr std::size_t kHeroBlock = 4;
template <class Entry>
using HeroRowsOf = std::array<const Entry*, kHeroBlock>;  // the vector kernels name the four
using HeroRows = HeroRowsOf<std::uint16_t>;

// The vector loops add each entry's sign into 16-bit lanes, widened into
// 32-bit sums after at most kChunkSteps steps so that no lane can overflow
// (a lane moves by at most 1 a step). Strengths are below 2^15, so they
// compare as signed 16-bit numbers and u - v never wraps.
constexpr std::size_t kChunkSteps = 4096;

// The plain loop, for every processor and either kind of entry: sixteen
// 16-bit lanes a step, which the compiler turns into vectors of the
// dispatched copy's instruction set. One hero row at a time keeps the lanes
// in registers; the villain row is in the first-level cache after the first.
template <bool CountBothDead, class Entry>
void compare_block_plain(const HeroRowsOf<Entry>& hero, const Entry* const* villains, std::size_t count,
                         std::size_t stride, RowCount* out) noexcept {
  constexpr std::size_t kLanes = 16;
  for (std::size_t k = 0; k < count; ++k) {
    const Entry* __restrict v = villains[k];
    for (std::size_t t = 0; t < kHeroBlock; ++t) {
      const Entry* __restrict u = hero[t];
      RowCount total;
      for (std::size_t chunk = 0; chunk < stride; chunk += kChunkSteps * kLanes) {
        const std::size_t chunk_end = std::min(stride, chunk + kChunkSteps * kLanes);
        std::int16_t lead[kLanes] = {};
        std::int16_t both_dead[kLanes] = {};
        for (std::size_t j = chunk; j < chunk_end; j += kLanes) {
          for (std::size_t l = 0; l < kLanes; ++l) {
            const auto a = static_cast<std::int16_t>(u[j + l]);
            const auto b = static_cast<std::int16_t>(v[j + l]);
            lead[l] = static_cast<std::int16_t>(lead[l] + (a > b) - (a < b));
            if constexpr (CountBothDead) both_dead[l] = static_cast<std::int16_t>(both_dead[l] + ((a | b) == 0));
          }
        }
        for (std::size_t l = 0; l < kLanes; ++l) {
          total.lead_all += lead[l];
          total.both_dead += both_dead[l];
        }
      }
      out[k * kHeroBlock + t] = total;
    }
  }
}

#if KELBO_SIMD_AVX2
// The vector kernels keep the four lanes of sums in named registers: with
// arrays the compiler copied them between registers on every step.

KELBO_TARGET_X86_64_V3 inline std::int32_t sum_lanes(__m256i x) noexcept {
  alignas(32) std::int32_t lanes[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), x);
  std::int32_t total = 0;
  for (const std::int32_t lane : lanes) total += lane;
  return total;
}

// vpsignw(1, u - v) is sign(u - v); vpcmpeqw gives -1 where both are 0.
template <bool CountBothDead>
KELBO_TARGET_X86_64_V3 void compare_block_avx2(const HeroRows& hero, const std::uint16_t* const* villains,
                                               std::size_t count, std::size_t stride, RowCount* out) noexcept {
  constexpr std::size_t kLanes = 16;
  const __m256i one = _mm256_set1_epi16(1);
  const __m256i zero = _mm256_setzero_si256();
  const std::uint16_t* h0 = hero[0];
  const std::uint16_t* h1 = hero[1];
  const std::uint16_t* h2 = hero[2];
  const std::uint16_t* h3 = hero[3];
  for (std::size_t k = 0; k < count; ++k) {
    const std::uint16_t* v = villains[k];
    __m256i l0 = zero, l1 = zero, l2 = zero, l3 = zero;  // 32-bit sums
    __m256i d0 = zero, d1 = zero, d2 = zero, d3 = zero;
    for (std::size_t chunk = 0; chunk < stride; chunk += kChunkSteps * kLanes) {
      const std::size_t chunk_end = std::min(stride, chunk + kChunkSteps * kLanes);
      __m256i a0 = zero, a1 = zero, a2 = zero, a3 = zero;  // 16-bit sums
      __m256i b0 = zero, b1 = zero, b2 = zero, b3 = zero;
      for (std::size_t j = chunk; j < chunk_end; j += kLanes) {
        const __m256i vv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(v + j));
        const __m256i u0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(h0 + j));
        const __m256i u1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(h1 + j));
        const __m256i u2 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(h2 + j));
        const __m256i u3 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(h3 + j));
        a0 = _mm256_add_epi16(a0, _mm256_sign_epi16(one, _mm256_sub_epi16(u0, vv)));
        a1 = _mm256_add_epi16(a1, _mm256_sign_epi16(one, _mm256_sub_epi16(u1, vv)));
        a2 = _mm256_add_epi16(a2, _mm256_sign_epi16(one, _mm256_sub_epi16(u2, vv)));
        a3 = _mm256_add_epi16(a3, _mm256_sign_epi16(one, _mm256_sub_epi16(u3, vv)));
        if constexpr (CountBothDead) {
          b0 = _mm256_sub_epi16(b0, _mm256_cmpeq_epi16(_mm256_or_si256(u0, vv), zero));
          b1 = _mm256_sub_epi16(b1, _mm256_cmpeq_epi16(_mm256_or_si256(u1, vv), zero));
          b2 = _mm256_sub_epi16(b2, _mm256_cmpeq_epi16(_mm256_or_si256(u2, vv), zero));
          b3 = _mm256_sub_epi16(b3, _mm256_cmpeq_epi16(_mm256_or_si256(u3, vv), zero));
        }
      }
      // madd with ones adds neighbouring 16-bit lanes into 32-bit ones.
      l0 = _mm256_add_epi32(l0, _mm256_madd_epi16(a0, one));
      l1 = _mm256_add_epi32(l1, _mm256_madd_epi16(a1, one));
      l2 = _mm256_add_epi32(l2, _mm256_madd_epi16(a2, one));
      l3 = _mm256_add_epi32(l3, _mm256_madd_epi16(a3, one));
      if constexpr (CountBothDead) {
        d0 = _mm256_add_epi32(d0, _mm256_madd_epi16(b0, one));
        d1 = _mm256_add_epi32(d1, _mm256_madd_epi16(b1, one));
        d2 = _mm256_add_epi32(d2, _mm256_madd_epi16(b2, one));
        d3 = _mm256_add_epi32(d3, _mm256_madd_epi16(b3, one));
      }
    }
    RowCount* o = out + k * kHeroBlock;
    o[0] = {sum_lanes(l0), CountBothDead ? sum_lanes(d0) : 0};
    o[1] = {sum_lanes(l1), CountBothDead ? sum_lanes(d1) : 0};
    o[2] = {sum_lanes(l2), CountBothDead ? sum_lanes(d2) : 0};
    o[3] = {sum_lanes(l3), CountBothDead ? sum_lanes(d3) : 0};
  }
}

#endif

#if KELBO_SIMD_AVX512
// AVX-512 has no vpsignw: sign(u - v) is u - v clamped to [-1, 1].
KELBO_TARGET_AVX512 inline __m512i add_sign(__m512i acc, __m512i u, __m512i v) noexcept {
  const __m512i d = _mm512_sub_epi16(u, v);
  return _mm512_add_epi16(acc, _mm512_max_epi16(_mm512_min_epi16(d, _mm512_set1_epi16(1)), _mm512_set1_epi16(-1)));
}

// Adds 1 in each lane where both are 0.
KELBO_TARGET_AVX512 inline __m512i add_both_dead(__m512i acc, __m512i u, __m512i v) noexcept {
  const __m512i both = _mm512_or_si512(u, v);
  return _mm512_mask_add_epi16(acc, _mm512_testn_epi16_mask(both, both), acc, _mm512_set1_epi16(1));
}

// The sums of four vectors' lanes at once: neighbouring lanes of the four
// are added pairwise until each 128-bit quarter holds the four partial sums
// side by side, and the quarters are then added. About ten operations where
// four separate sums through memory take eighty.
struct LaneSums4 {
  std::int32_t s[4];
};

KELBO_TARGET_AVX512 inline LaneSums4 sum_lanes4(__m512i a, __m512i b, __m512i c, __m512i d) noexcept {
  // (The zero-masking forms with every lane selected are the plain ones;
  // GCC 12 warns about the plain intrinsics' undefined pass-through.)
  constexpr auto k16 = static_cast<__mmask16>(0xFFFF);
  constexpr auto k8 = static_cast<__mmask8>(0xFF);
  const __m512i ab = _mm512_add_epi32(_mm512_maskz_unpacklo_epi32(k16, a, b), _mm512_maskz_unpackhi_epi32(k16, a, b));
  const __m512i cd = _mm512_add_epi32(_mm512_maskz_unpacklo_epi32(k16, c, d), _mm512_maskz_unpackhi_epi32(k16, c, d));
  const __m512i abcd =
      _mm512_add_epi32(_mm512_maskz_unpacklo_epi64(k8, ab, cd), _mm512_maskz_unpackhi_epi64(k8, ab, cd));
  const __m512i halves = _mm512_add_epi32(abcd, _mm512_maskz_shuffle_i32x4(k16, abcd, abcd, 0x4E));
  const __m512i quarters = _mm512_add_epi32(halves, _mm512_maskz_shuffle_i32x4(k16, halves, halves, 0xB1));
  LaneSums4 out;
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out.s), _mm512_maskz_extracti32x4_epi32(0xF, quarters, 0));
  return out;
}

// The four hero rows one after another, with one added to every entry (the
// lifted rows below), a vector at a time: rows are whole vectors long.
template <class Entry>
KELBO_TARGET_AVX512 std::vector<Entry> lift_rows(const HeroRowsOf<Entry>& hero, std::size_t stride) {
  constexpr std::size_t kLanes = 64 / sizeof(Entry);
  std::vector<Entry> lifted(kHeroBlock * stride);
  for (std::size_t t = 0; t < kHeroBlock; ++t) {
    for (std::size_t j = 0; j < stride; j += kLanes) {
      const __m512i row = _mm512_loadu_si512(hero[t] + j);
      if constexpr (sizeof(Entry) == 1) {
        _mm512_storeu_si512(&lifted[t * stride + j], _mm512_add_epi8(row, _mm512_set1_epi8(1)));
      } else {
        _mm512_storeu_si512(&lifted[t * stride + j], _mm512_add_epi16(row, _mm512_set1_epi16(1)));
      }
    }
  }
  return lifted;
}

// Without the dead counts: the hero rows are copied with one added to every
// entry first. subs_epu16(u + 1, v) is then 0 where u < v, 1 where u = v and
// 2 or more where u > v, so its minimum with 2 is sign(u - v) + 1: two
// operations a step instead of three, since the copy serves every villain.
// Strengths are below 2^15, so u + 1 fits, and a lane adds at most 2 a step.
KELBO_TARGET_AVX512 void compare_block_avx512_lifted(const HeroRows& hero, const std::uint16_t* const* villains,
                                                     std::size_t count, std::size_t stride, RowCount* out) {
  constexpr std::size_t kLanes = 32;
  const __m512i one = _mm512_set1_epi16(1);
  const std::vector<std::uint16_t> lifted = lift_rows(hero, stride);
  const __m512i two = _mm512_set1_epi16(2);
  const __m512i zero = _mm512_setzero_si512();
  const std::uint16_t* h0 = lifted.data();
  const std::uint16_t* h1 = h0 + stride;
  const std::uint16_t* h2 = h1 + stride;
  const std::uint16_t* h3 = h2 + stride;
  const auto entries = static_cast<std::int32_t>(stride);
  for (std::size_t k = 0; k < count; ++k) {
    const std::uint16_t* v = villains[k];
    __m512i l0 = zero, l1 = zero, l2 = zero, l3 = zero;
    for (std::size_t chunk = 0; chunk < stride; chunk += kChunkSteps * kLanes) {
      const std::size_t chunk_end = std::min(stride, chunk + kChunkSteps * kLanes);
      __m512i a0 = zero, a1 = zero, a2 = zero, a3 = zero;
      for (std::size_t j = chunk; j < chunk_end; j += kLanes) {
        const __m512i vv = _mm512_loadu_si512(v + j);
        a0 = _mm512_add_epi16(a0, _mm512_min_epu16(_mm512_subs_epu16(_mm512_loadu_si512(h0 + j), vv), two));
        a1 = _mm512_add_epi16(a1, _mm512_min_epu16(_mm512_subs_epu16(_mm512_loadu_si512(h1 + j), vv), two));
        a2 = _mm512_add_epi16(a2, _mm512_min_epu16(_mm512_subs_epu16(_mm512_loadu_si512(h2 + j), vv), two));
        a3 = _mm512_add_epi16(a3, _mm512_min_epu16(_mm512_subs_epu16(_mm512_loadu_si512(h3 + j), vv), two));
      }
      l0 = _mm512_add_epi32(l0, _mm512_madd_epi16(a0, one));
      l1 = _mm512_add_epi32(l1, _mm512_madd_epi16(a1, one));
      l2 = _mm512_add_epi32(l2, _mm512_madd_epi16(a2, one));
      l3 = _mm512_add_epi32(l3, _mm512_madd_epi16(a3, one));
    }
    // Each entry added sign + 1.
    RowCount* o = out + k * kHeroBlock;
    const LaneSums4 lead = sum_lanes4(l0, l1, l2, l3);
    for (std::size_t t = 0; t < kHeroBlock; ++t) o[t] = {lead.s[t] - entries, 0};
  }
}

template <bool CountBothDead>
KELBO_TARGET_AVX512 void compare_block_avx512(const HeroRows& hero, const std::uint16_t* const* villains,
                                              std::size_t count, std::size_t stride, RowCount* out) noexcept {
  constexpr std::size_t kLanes = 32;
  const __m512i one = _mm512_set1_epi16(1);
  const __m512i zero = _mm512_setzero_si512();
  const std::uint16_t* h0 = hero[0];
  const std::uint16_t* h1 = hero[1];
  const std::uint16_t* h2 = hero[2];
  const std::uint16_t* h3 = hero[3];
  for (std::size_t k = 0; k < count; ++k) {
    const std::uint16_t* v = villains[k];
    __m512i l0 = zero, l1 = zero, l2 = zero, l3 = zero;
    __m512i d0 = zero, d1 = zero, d2 = zero, d3 = zero;
    for (std::size_t chunk = 0; chunk < stride; chunk += kChunkSteps * kLanes) {
      const std::size_t chunk_end = std::min(stride, chunk + kChunkSteps * kLanes);
      __m512i a0 = zero, a1 = zero, a2 = zero, a3 = zero;
      __m512i b0 = zero, b1 = zero, b2 = zero, b3 = zero;
      for (std::size_t j = chunk; j < chunk_end; j += kLanes) {
        const __m512i vv = _mm512_loadu_si512(v + j);
        const __m512i u0 = _mm512_loadu_si512(h0 + j);
        const __m512i u1 = _mm512_loadu_si512(h1 + j);
        const __m512i u2 = _mm512_loadu_si512(h2 + j);
        const __m512i u3 = _mm512_loadu_si512(h3 + j);
        a0 = add_sign(a0, u0, vv);
        a1 = add_sign(a1, u1, vv);
        a2 = add_sign(a2, u2, vv);
        a3 = add_sign(a3, u3, vv);
        if constexpr (CountBothDead) {
          b0 = add_both_dead(b0, u0, vv);
          b1 = add_both_dead(b1, u1, vv);
          b2 = add_both_dead(b2, u2, vv);
          b3 = add_both_dead(b3, u3, vv);
        }
      }
      l0 = _mm512_add_epi32(l0, _mm512_madd_epi16(a0, one));
      l1 = _mm512_add_epi32(l1, _mm512_madd_epi16(a1, one));
      l2 = _mm512_add_epi32(l2, _mm512_madd_epi16(a2, one));
      l3 = _mm512_add_epi32(l3, _mm512_madd_epi16(a3, one));
      if constexpr (CountBothDead) {
        d0 = _mm512_add_epi32(d0, _mm512_madd_epi16(b0, one));
        d1 = _mm512_add_epi32(d1, _mm512_madd_epi16(b1, one));
        d2 = _mm512_add_epi32(d2, _mm512_madd_epi16(b2, one));
        d3 = _mm512_add_epi32(d3, _mm512_madd_epi16(b3, one));
      }
    }
    RowCount* o = out + k * kHeroBlock;
    const LaneSums4 lead = sum_lanes4(l0, l1, l2, l3);
    const LaneSums4 dead = CountBothDead ? sum_lanes4(d0, d1, d2, d3) : LaneSums4{};
    for (std::size_t t = 0; t < kHeroBlock; ++t) o[t] = {lead.s[t], dead.s[t]};
  }
}

// Rank rows (bytes): sixty-four boards a step, on hero rows lifted by one as
// in compare_block_avx512_lifted (ranks are at most kMaxBoardRanks = 254, so
// u + 1 fits). A lane adds at most 2 a step, so the 8-bit sums are widened
// every kByteChunkSteps steps: vpsadbw against zero adds each eight bytes
// into a 64-bit lane. The 64-bit sums stay below 2^32 (two a board), so
// sum_lanes4 adds them as 32-bit lanes whose upper halves are 0.
constexpr std::size_t kByteChunkSteps = 127;

// A hero entry is dead where its lifted value is 1; both are where the
// villain's is 0 too.
template <bool CountBothDead>
KELBO_TARGET_AVX512 void compare_block_bytes(const HeroRowsOf<std::uint8_t>& hero,
                                             const std::uint8_t* const* villains, std::size_t count,
                                             std::size_t stride, RowCount* out) {
  constexpr std::size_t kLanes = 64;
  const __m512i one = _mm512_set1_epi8(1);
  const std::vector<std::uint8_t> lifted = lift_rows(hero, stride);
  const __m512i two = _mm512_set1_epi8(2);
  const __m512i zero = _mm512_setzero_si512();
  const std::uint8_t* h0 = lifted.data();
  const std::uint8_t* h1 = h0 + stride;
  const std::uint8_t* h2 = h1 + stride;
  const std::uint8_t* h3 = h2 + stride;
  const auto entries = static_cast<std::int32_t>(stride);
  for (std::size_t k = 0; k < count; ++k) {
    const std::uint8_t* v = villains[k];
    __m512i l0 = zero, l1 = zero, l2 = zero, l3 = zero;
    __m512i d0 = zero, d1 = zero, d2 = zero, d3 = zero;
    for (std::size_t chunk = 0; chunk < stride; chunk += kByteChunkSteps * kLanes) {
      const std::size_t chunk_end = std::min(stride, chunk + kByteChunkSteps * kLanes);
      __m512i a0 = zero, a1 = zero, a2 = zero, a3 = zero;
      __m512i b0 = zero, b1 = zero, b2 = zero, b3 = zero;
      for (std::size_t j = chunk; j < chunk_end; j += kLanes) {
        const __m512i vv = _mm512_loadu_si512(v + j);
        const __m512i u0 = _mm512_loadu_si512(h0 + j);
        const __m512i u1 = _mm512_loadu_si512(h1 + j);
        const __m512i u2 = _mm512_loadu_si512(h2 + j);
        const __m512i u3 = _mm512_loadu_si512(h3 + j);
        a0 = _mm512_add_epi8(a0, _mm512_min_epu8(_mm512_subs_epu8(u0, vv), two));
        a1 = _mm512_add_epi8(a1, _mm512_min_epu8(_mm512_subs_epu8(u1, vv), two));
        a2 = _mm512_add_epi8(a2, _mm512_min_epu8(_mm512_subs_epu8(u2, vv), two));
        a3 = _mm512_add_epi8(a3, _mm512_min_epu8(_mm512_subs_epu8(u3, vv), two));
        if constexpr (CountBothDead) {
          const __mmask64 villain_dead = _mm512_testn_epi8_mask(vv, vv);
          b0 = _mm512_mask_add_epi8(b0, _mm512_mask_cmpeq_epi8_mask(villain_dead, u0, one), b0, one);
          b1 = _mm512_mask_add_epi8(b1, _mm512_mask_cmpeq_epi8_mask(villain_dead, u1, one), b1, one);
          b2 = _mm512_mask_add_epi8(b2, _mm512_mask_cmpeq_epi8_mask(villain_dead, u2, one), b2, one);
          b3 = _mm512_mask_add_epi8(b3, _mm512_mask_cmpeq_epi8_mask(villain_dead, u3, one), b3, one);
        }
      }
      l0 = _mm512_add_epi64(l0, _mm512_sad_epu8(a0, zero));
      l1 = _mm512_add_epi64(l1, _mm512_sad_epu8(a1, zero));
      l2 = _mm512_add_epi64(l2, _mm512_sad_epu8(a2, zero));
      l3 = _mm512_add_epi64(l3, _mm512_sad_epu8(a3, zero));
      if constexpr (CountBothDead) {
        d0 = _mm512_add_epi64(d0, _mm512_sad_epu8(b0, zero));
        d1 = _mm512_add_epi64(d1, _mm512_sad_epu8(b1, zero));
        d2 = _mm512_add_epi64(d2, _mm512_sad_epu8(b2, zero));
        d3 = _mm512_add_epi64(d3, _mm512_sad_epu8(b3, zero));
      }
    }
    // Each entry added sign + 1.
    RowCount* o = out + k * kHeroBlock;
    const LaneSums4 lead = sum_lanes4(l0, l1, l2, l3);
    const LaneSums4 dead = CountBothDead ? sum_lanes4(d0, d1, d2, d3) : LaneSums4{};
    for (std::size_t t = 0; t < kHeroBlock; ++t) o[t] = {lead.s[t] - entries, dead.s[t]};
  }
}
#endif

template <bool CountBothDead>
void compare_block(const HeroRows& hero, const std::uint16_t* const* villains, std::size_t count,
                   std::size_t stride, RowCount* out) {
  switch (dispatch::simd_isa()) {
    case dispatch::Isa::Avx512:
#if KELBO_SIMD_AVX512
      if constexpr (CountBothDead) {
        return compare_block_avx512<CountBothDead>(hero, villains, count, stride, out);
      } else {
        return compare_block_avx512_lifted(hero, villains, count, stride, out);
      }
#endif
    case dispatch::Isa::X86_64_V3:
#if KELBO_SIMD_AVX2
      return compare_block_avx2<CountBothDead>(hero, villains, count, stride, out);
#endif
    case dispatch::Isa::Baseline: break;
  }
  compare_block_plain<CountBothDead>(hero, villains, count, stride, out);
}

// Rank caches come only from the AVX-512 fill; the plain loop stands behind
// the kernel for a caller that forces another path after the fill.
template <bool CountBothDead>
void compare_block(const HeroRowsOf<std::uint8_t>& hero, const std::uint8_t* const* villains, std::size_t count,
                   std::size_t stride, RowCount* out) {
#if KELBO_SIMD_AVX512
  if (dispatch::simd_isa() == dispatch::Isa::Avx512) {
    return compare_block_bytes<CountBothDead>(hero, villains, count, stride, out);
  }
#endif
  compare_block_plain<CountBothDead>(hero, villains, count, stride, out);
}

template <class Entry>
std::vector<std::int32_t> dead_counts(const EvalCache& cache) {
  std::vector<std::int32_t> dead(cache.rows);
  for (std::size_t r = 0; r < cache.rows; ++r) {
    const Entry* row = cache.row<Entry>(r);
    std::int32_t n = 0;
    for (std::size_t j = 0; j < cache.boards; ++j) n += row[j] == 0;
    dead[r] = n;
  }
  return dead;
}

// Rows that appear in both lists (a range against itself, or a narrow range
// against a wider one that holds it) meet twice: hero a against villain b and
// hero b against villain a. The counts of the second are those of the first
// with the lead negated, so the square of such rows is compared once, one
// triangle of it, before the pair loop reads it. Worth it from this many
// shared rows; above the upper bound the square would not fit in 16 MB.
constexpr std::size_t kMinSharedRows = 8;
constexpr std::size_t kMaxSharedRows = 1448;

template <class Entry>
struct SharedSquare {
  std::size_t size = 0;
  std::vector<RowCount> counts;             // counts[a * size + b]: row a as hero against row b as villain
  std::vector<std::int32_t> hero_index;     // per hero combo: its row's place in the square, or -1
  std::vector<std::int32_t> villain_index;  // per villain combo: the same
  // The rows of the villain combos outside the square, in list order: a
  // block of heroes in the square compares only these.
  std::vector<const Entry*> other_rows;

  const RowCount& at(std::int32_t hero_row, std::int32_t villain_row) const noexcept {
    return counts[static_cast<std::size_t>(hero_row) * size + static_cast<std::size_t>(villain_row)];
  }
};

template <bool CountBothDead, class Entry>
void fill_square(const EvalCache& cache, std::span<const Entry* const> rows, std::int32_t workers,
                 std::vector<RowCount>& counts) {
  const std::size_t n = rows.size();
  const std::size_t blocks = (n + kHeroBlock - 1) / kHeroBlock;
  // Block b compares its rows with every row from its first on, and writes
  // both (a, c) and (c, a); no two blocks write the same entry.
  auto run_block = [&](std::uint64_t b) {
    poll_stop();
    const std::size_t first = static_cast<std::size_t>(b) * kHeroBlock;
    const std::size_t last = std::min(first + kHeroBlock, n);
    HeroRowsOf<Entry> hero{};
    for (std::size_t t = 0; t < kHeroBlock; ++t) hero[t] = rows[std::min(first + t, last - 1)];
    std::vector<RowCount> block((n - first) * kHeroBlock);
    compare_block<CountBothDead>(hero, rows.data() + first, n - first, cache.stride, block.data());
    for (std::size_t a = first; a < last; ++a) {
      for (std::size_t c = first; c < n; ++c) {
        const RowCount& count = block[(c - first) * kHeroBlock + (a - first)];
        counts[a * n + c] = count;
        counts[c * n + a] = {-count.lead_all, count.both_dead};
      }
    }
  };
  const auto threads = std::min<std::size_t>(static_cast<std::size_t>(std::max(workers, 1)), blocks);
  if (threads > 1) {
    run_chunks_parallel(blocks, static_cast<std::int32_t>(threads), run_block);
  } else {
    for (std::size_t b = 0; b < blocks; ++b) run_block(b);
  }
}

// The pot shares of a block of hero combos against every villain combo
// (BlockShare in pair_accumulation.hpp), from a cache of strengths or ranks.
template <class Entry>
class BlockScorer {
 public:
  static constexpr std::size_t kBlock = kHeroBlock;

  BlockScorer(const EvalCache& cache, std::span<const CachedCombo> hero, std::span<const CachedCombo> villain,
              std::int32_t shared_valid, std::int32_t workers)
      : cache_(cache), hero_(hero), villain_(villain), dead_(dead_counts<Entry>(cache)), shared_valid_(shared_valid) {
    villain_rows_.reserve(villain.size());
    for (const CachedCombo& vc : villain) villain_rows_.push_back(cache.row<Entry>(vc.row));
    build_square(workers);
  }

  void score_block(std::size_t begin, std::size_t end, double* shares) const {
    // A short last block repeats its last hero row; those counts are unused.
    HeroRowsOf<Entry> rows{};
    bool in_square = square_.size > 0;
    for (std::size_t t = 0; t < kBlock; ++t) {
      const std::size_t i = std::min(begin + t, end - 1);
      rows[t] = cache_.row<Entry>(hero_[i].row);
      in_square = in_square && square_.hero_index[i] >= 0;
    }
    // A block of heroes all in the square compares only the villains outside it.
    const std::vector<const Entry*>& compared = in_square ? square_.other_rows : villain_rows_;
    const std::size_t v = villain_.size();
    std::vector<RowCount> counts(compared.size() * kBlock);
    if (shared_valid_ > 0) {
      compare_block<false>(rows, compared.data(), compared.size(), cache_.stride, counts.data());
    } else {
      compare_block<true>(rows, compared.data(), compared.size(), cache_.stride, counts.data());
    }
    const auto boards = static_cast<std::int32_t>(cache_.boards);
    const auto padding = static_cast<std::int32_t>(cache_.stride - cache_.boards);
    for (std::size_t t = 0; t < end - begin; ++t) {
      const std::int32_t dead_u = dead_[hero_[begin + t].row];
      std::size_t other = 0;  // place of the next villain outside the square in `compared`
      for (std::size_t k = 0; k < v; ++k) {
        const RowCount* count = nullptr;
        if (!in_square) {
          count = &counts[k * kBlock + t];
        } else if (square_.villain_index[k] >= 0) {
          count = &square_.at(square_.hero_index[begin + t], square_.villain_index[k]);
        } else {
          count = &counts[other++ * kBlock + t];
        }
        const std::int32_t dead_v = dead_[villain_[k].row];
        const std::int32_t valid =
            shared_valid_ > 0 ? shared_valid_ : boards - dead_u - dead_v + count->both_dead - padding;
        const std::int32_t lead = count->lead_all + dead_u - dead_v;
        // 2 wins + ties = valid + wins - losses; halving it gives 0.5 ties + wins exactly.
        shares[t * v + k] = valid == 0 ? -1.0 : 0.5 * static_cast<double>(valid + lead) / static_cast<double>(valid);
      }
    }
  }

 private:
  void build_square(std::int32_t workers) {
    constexpr std::int32_t kNone = -1;
    std::vector<std::int32_t> place(cache_.rows, kNone);
    std::vector<std::uint8_t> in_hero(cache_.rows, 0);
    for (const CachedCombo& hc : hero_) in_hero[hc.row] = 1;
    std::vector<const Entry*> rows;
    for (const CachedCombo& vc : villain_) {
      if (in_hero[vc.row] != 0 && place[vc.row] == kNone) {
        place[vc.row] = static_cast<std::int32_t>(rows.size());
        rows.push_back(cache_.row<Entry>(vc.row));
      }
    }
    if (rows.size() < kMinSharedRows || rows.size() > kMaxSharedRows) return;
    square_.size = rows.size();
    square_.counts.resize(rows.size() * rows.size());
    if (shared_valid_ > 0) {
      fill_square<false, Entry>(cache_, rows, workers, square_.counts);
    } else {
      fill_square<true, Entry>(cache_, rows, workers, square_.counts);
    }
    for (const CachedCombo& hc : hero_) square_.hero_index.push_back(place[hc.row]);
    for (std::size_t k = 0; k < villain_.size(); ++k) {
      square_.villain_index.push_back(place[villain_[k].row]);
      if (place[villain_[k].row] == kNone) square_.other_rows.push_back(villain_rows_[k]);
    }
  }

  const EvalCache& cache_;
  std::span<const CachedCombo> hero_;
  std::span<const CachedCombo> villain_;
  std::vector<std::int32_t> dead_;
  std::vector<const Entry*> villain_rows_;
  std::int32_t shared_valid_;
  SharedSquare<Entry> square_;
};

}  // namespace

PairTotals accumulate_pairs(const EvalCache& cache, std::span<const CachedCombo> hero,
                            std::span<const CachedCombo> villain, std::int32_t threads, std::int32_t shared_valid) {
  // The pair loop caps the workers at its row count, the square at its blocks.
  const std::int32_t requested = choose_workers(threads, std::uint64_t{hero.size()} * villain.size() * cache.boards,
                                                kParallelPairWork, kNoWorkerCap);
  if (cache.ranked()) {
    const BlockScorer<std::uint8_t> scorer(cache, hero, villain, shared_valid, requested);
    return accumulate_pair_rows(hero, villain, requested, scorer);
  }
  const BlockScorer<std::uint16_t> scorer(cache, hero, villain, shared_valid, requested);
  return accumulate_pair_rows(hero, villain, requested, scorer);
}

}  // namespace kelbo::internal
