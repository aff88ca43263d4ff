// The AVX-512 lanes of rng_lanes.hpp: word w of the eight states in one
// register, one xoshiro256++ step for all eight, and Lemire's bounded draw as
// one 32 x 32 -> 64-bit multiply per lane (vpmuludq reads the low halves).
#include <bit>
#include <cstddef>
#include <cstdint>

#include "equity/rng_lanes.hpp"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define KELBO_LANES_KERNEL 1
#include <immintrin.h>
#endif

namespace kelbo::internal {

#if defined(KELBO_LANES_KERNEL)
namespace {

#define KELBO_LANES_TARGET __attribute__((target("avx512f")))

// The zero-masking forms with every lane selected are the plain operations;
// GCC 12 warns about the plain intrinsics' undefined pass-through operand.
constexpr auto kAll = static_cast<__mmask8>(0xFF);

template <int Bits>
KELBO_LANES_TARGET inline __m512i rotl64(__m512i v) {
  return _mm512_maskz_rol_epi64(kAll, v, Bits);
}
template <unsigned Bits>
KELBO_LANES_TARGET inline __m512i shl64(__m512i v) {
  return _mm512_maskz_slli_epi64(kAll, v, Bits);
}
template <unsigned Bits>
KELBO_LANES_TARGET inline __m512i shr64(__m512i v) {
  return _mm512_maskz_srli_epi64(kAll, v, Bits);
}

KELBO_LANES_TARGET void draw_lanes_wide(RngLanes& lanes, std::uint32_t bound, int draws, std::size_t trials,
                                        std::uint32_t* out) noexcept {
  __m512i s0 = _mm512_load_si512(lanes.s[0].data());
  __m512i s1 = _mm512_load_si512(lanes.s[1].data());
  __m512i s2 = _mm512_load_si512(lanes.s[2].data());
  __m512i s3 = _mm512_load_si512(lanes.s[3].data());
  const __m512i low32 = _mm512_set1_epi64(0xFFFFFFFF);
  for (std::size_t t = 0; t < trials; ++t) {
    for (int j = 0; j < draws; ++j) {
      const std::uint32_t n = bound - static_cast<std::uint32_t>(j);
      // xoshiro256++, as FastRng::next.
      const __m512i result = _mm512_add_epi64(rotl64<23>(_mm512_add_epi64(s0, s3)), s0);
      const __m512i t17 = shl64<17>(s1);
      s2 = _mm512_xor_si512(s2, s0);
      s3 = _mm512_xor_si512(s3, s1);
      s1 = _mm512_xor_si512(s1, s2);
      s0 = _mm512_xor_si512(s0, s3);
      s2 = _mm512_xor_si512(s2, t17);
      s3 = rotl64<45>(s3);
      // m = low 32 bits of the output times n; the draw is m >> 32.
      const __m512i m = _mm512_maskz_mul_epu32(kAll, result, _mm512_set1_epi64(n));
      __m256i drawn = _mm512_maskz_cvtepi64_epi32(kAll, shr64<32>(m));
      // The low half below n marks a lane that may have to draw again; that
      // happens about once in 2^32 / n draws, so it is settled lane by lane.
      const __mmask8 retry = _mm512_cmplt_epu64_mask(_mm512_and_si512(m, low32), _mm512_set1_epi64(n));
      if (retry != 0) [[unlikely]] {
        alignas(64) std::uint64_t w[4][kRngLanes];
        alignas(64) std::uint64_t low[kRngLanes];
        alignas(32) std::uint32_t values[kRngLanes];
        _mm512_store_si512(w[0], s0);
        _mm512_store_si512(w[1], s1);
        _mm512_store_si512(w[2], s2);
        _mm512_store_si512(w[3], s3);
        _mm512_store_si512(low, _mm512_and_si512(m, low32));
        _mm256_store_si256(reinterpret_cast<__m256i*>(values), drawn);
        for (unsigned lanes_left = retry; lanes_left != 0; lanes_left &= lanes_left - 1) {
          const int lane = std::countr_zero(lanes_left);
          FastRng rng = FastRng::from_state({w[0][lane], w[1][lane], w[2][lane], w[3][lane]});
          // The rest of FastRng::bounded after its first output.
          const std::uint32_t threshold = (0U - n) % n;
          std::uint64_t redrawn = low[lane] | std::uint64_t{values[lane]} << 32;
          while (static_cast<std::uint32_t>(redrawn) < threshold) {
            redrawn = std::uint64_t{static_cast<std::uint32_t>(rng.next())} * n;
          }
          values[lane] = static_cast<std::uint32_t>(redrawn >> 32);
          for (std::size_t k = 0; k < 4; ++k) w[k][lane] = rng.state()[k];
        }
        s0 = _mm512_load_si512(w[0]);
        s1 = _mm512_load_si512(w[1]);
        s2 = _mm512_load_si512(w[2]);
        s3 = _mm512_load_si512(w[3]);
        drawn = _mm256_load_si256(reinterpret_cast<const __m256i*>(values));
      }
      _mm256_storeu_si256(
          reinterpret_cast<__m256i*>(out + (t * static_cast<std::size_t>(draws) + static_cast<std::size_t>(j)) * kRngLanes),
          drawn);
    }
  }
  _mm512_store_si512(lanes.s[0].data(), s0);
  _mm512_store_si512(lanes.s[1].data(), s1);
  _mm512_store_si512(lanes.s[2].data(), s2);
  _mm512_store_si512(lanes.s[3].data(), s3);
}

}  // namespace

DrawLanes draw_lanes_avx512() noexcept {
  return __builtin_cpu_supports("avx512f") ? &draw_lanes_wide : nullptr;
}

#else

DrawLanes draw_lanes_avx512() noexcept { return nullptr; }

#endif

}  // namespace kelbo::internal
