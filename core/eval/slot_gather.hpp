// rank_key_slot (tables.hpp) for sixteen rank keys at once, as two AVX-512
// gathers, for the vector kernels that score many hands from their keys.
#pragma once

#include <cstddef>

#include "dispatch/dispatch.hpp"
#include "eval/tables.hpp"

#if KELBO_SIMD_AVX512
#include <immintrin.h>

namespace kelbo::internal {

// The 16-bit high_slot is gathered as 32-bit words at 2-byte steps and the
// upper half dropped; the word of its last entry ends inside `score`, the
// next member of the same struct.
static_assert(offsetof(EvalTables, high_slot) < offsetof(EvalTables, score));

// low_base[key & 0xFFFF] + high_slot[key >> 16] in each lane of `live`; the
// other lanes read nothing and hold 0.
KELBO_TARGET_AVX512 inline __m512i rank_key_slots(__mmask16 live, __m512i key) {
  const EvalTables& t = kEvalTables;
  const __m512i zero = _mm512_setzero_si512();
  const __m512i low_half = _mm512_set1_epi32(0xFFFF);
  const __m512i base = _mm512_mask_i32gather_epi32(zero, live, _mm512_and_si512(key, low_half), t.low_base.data(), 4);
  const __m512i high =
      _mm512_mask_i32gather_epi32(zero, live, _mm512_maskz_srli_epi32(live, key, 16), t.high_slot.data(), 2);
  return _mm512_add_epi32(base, _mm512_and_si512(high, low_half));
}

}  // namespace kelbo::internal

#endif
