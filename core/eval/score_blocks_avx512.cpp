// The AVX-512 kernel of evaluate_masks: sixteen hands a step.
//
// A hand's rank key is the sum of its suits' keys (tables.hpp), and a suit's
// key is the sum of the keys of its ranks, so it can be summed over any split
// of the 13 rank bits. Here each suit is split into three windows of five
// bits (ranks 0..4, 5..9 and 8..12, the last counting only its top three) and
// each window is looked up in a 32-entry table held in two registers
// (vpermi2d reads only the low five bits of each index, so a shifted mask
// needs no masking). The entries carry the window's card count in bits
// 28..31, above the widest key of one suit, so the same lookups count each
// suit's cards, which flags flushes and bad card counts. Only the slot and
// score lookups go to memory, as gathers (on the processors measured, three
// gathers of sixteen cost less than the 48 scalar loads they stand for).
#include <bit>
#include <cstddef>
#include <cstdint>

#include "eval/score_blocks.hpp"
#include "eval/tables.hpp"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define KELBO_AVX512_KERNEL 1
#include <immintrin.h>
#endif

namespace kelbo::internal {

#if defined(KELBO_AVX512_KERNEL)
namespace {

// prefetchw is on every processor with AVX-512.
#define KELBO_TARGET_AVX512 __attribute__((target("avx512f,prfchw")))

// Window tables: rank key (flush flag cleared) plus card count << 28 of the
// three windows of a suit, indexed by the window's five bits.
constexpr int kCountShift = 28;

struct WindowTables {
  alignas(64) std::uint32_t entry[3][32];
};

const WindowTables& window_tables() {
  static const WindowTables tables = [] {
    WindowTables w{};
    const auto entry = [](std::uint32_t ranks) {
      // The key of a whole suit stays below bit 28 (its high field below 2^12).
      return (kEvalTables.suit_key[ranks] & ~EvalTables::kFlushFlag) |
             static_cast<std::uint32_t>(std::popcount(ranks)) << kCountShift;
    };
    for (std::uint32_t i = 0; i < 32; ++i) {
      w.entry[0][i] = entry(i);
      w.entry[1][i] = entry(i << 5);
      w.entry[2][i] = entry((i >> 2) << 10);  // bits 0..1 are ranks 8 and 9, counted by window 1
    }
    return w;
  }();
  return tables;
}

// Logical shifts of the 32- and 64-bit lanes. (The zero-masking forms
// with every lane selected are the plain shifts; GCC 12 warns about the plain
// intrinsics' undefined pass-through operand.)
template <unsigned Bits>
KELBO_TARGET_AVX512 inline __m512i shift32(__m512i v) {
  return _mm512_maskz_srli_epi32(static_cast<__mmask16>(0xFFFF), v, Bits);
}
template <unsigned Bits>
KELBO_TARGET_AVX512 inline __m512i shift_left32(__m512i v) {
  return _mm512_maskz_slli_epi32(static_cast<__mmask16>(0xFFFF), v, Bits);
}
template <unsigned Bits>
KELBO_TARGET_AVX512 inline __m512i shift64(__m512i v) {
  return _mm512_maskz_srli_epi64(static_cast<__mmask8>(0xFF), v, Bits);
}

// base[index] in every lane (Scale: bytes per index step). The merging form
// with every lane selected is the plain gather, as with the shifts above.
template <int Scale>
KELBO_TARGET_AVX512 inline __m512i gather32(__m512i index, const void* base) {
  return _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), static_cast<__mmask16>(0xFFFF), index, base, Scale);
}

static_assert(offsetof(EvalTables, high_slot) < offsetof(EvalTables, score));
static_assert(offsetof(EvalTables, flush_score) < offsetof(EvalTables, score));

struct Table32 {
  __m512i low, high;  // entries 0..15 and 16..31
};

KELBO_TARGET_AVX512 inline Table32 load_table(const std::uint32_t* entries) {
  return {_mm512_load_si512(entries), _mm512_load_si512(entries + 16)};
}

// entries[index & 31] in every lane.
KELBO_TARGET_AVX512 inline __m512i lookup(const Table32& t, __m512i index) {
  return _mm512_permutex2var_epi32(t.low, index, t.high);
}

// The window sum of the suit in bits 0..12 of each lane: its rank key, plus
// its card count << 28.
KELBO_TARGET_AVX512 inline __m512i suit_sum(const Table32 (&w)[3], __m512i suit) {
  return _mm512_add_epi32(lookup(w[0], suit), _mm512_add_epi32(lookup(w[1], shift32<5>(suit)), lookup(w[2], shift32<8>(suit))));
}

// Hands ahead of the one being scored whose masks and output are prefetched.
constexpr std::size_t kPrefetchAhead = 256;

KELBO_TARGET_AVX512 unsigned score_blocks_wide(const CardMask* masks, std::uint32_t* out, std::size_t n) noexcept {
  const WindowTables& tables = window_tables();
  const Table32 w[3] = {load_table(tables.entry[0]), load_table(tables.entry[1]), load_table(tables.entry[2])};
  const EvalTables& t = kEvalTables;
  // Dword indices of the low halves of two vectors of eight masks.
  const __m512i evens = _mm512_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30);
  const __m512i rank_set = _mm512_set1_epi32(0x1FFF);
  const __m512i low_half = _mm512_set1_epi32(0xFFFF);
  const __m512i four_cards = _mm512_set1_epi32((5 << kCountShift) - 1);
  const __m512i five = _mm512_set1_epi32(5);
  const __m512i two = _mm512_set1_epi32(2);
  // The last lookup reads `score` or, in a flush lane, `flush_score`, which
  // lies below it: gather indices are signed, so a flush lane's index is its
  // rank set plus this (negative) distance in dwords.
  const __m512i flush_at = _mm512_set1_epi32(
      static_cast<int>((static_cast<std::ptrdiff_t>(offsetof(EvalTables, flush_score)) -
                        static_cast<std::ptrdiff_t>(offsetof(EvalTables, score))) / 4));
  unsigned bad = 0;
  std::size_t i = 0;
  // The score gather of a block waits on its first two gathers. Issued two
  // blocks later, when they are long done, it overlaps the next blocks' work
  // instead of holding up the loop behind it: about 15 % more hands a second,
  // from cache and from memory alike. These are the score indices of the
  // last two blocks, the newer first.
  __m512i lagged0 = _mm512_setzero_si512();
  __m512i lagged1 = _mm512_setzero_si512();
  for (; i + 16 <= n; i += 16) {
    // Long runs come from memory: ask for the masks and the output lines a
    // few kilobytes ahead, so that their transfers overlap the gathers
    // instead of following them. (Prefetches never fault, past the end included.)
    _mm_prefetch(reinterpret_cast<const char*>(masks + i + kPrefetchAhead), _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char*>(masks + i + kPrefetchAhead + 8), _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char*>(out + i + kPrefetchAhead), _MM_HINT_ET0);
    const __m512i a = _mm512_loadu_si512(masks + i);
    const __m512i b = _mm512_loadu_si512(masks + i + 8);
    // Lane j holds bits 0..31 of mask j (suits 0 and 1 at bits 0 and 13) in
    // `suits01` and bits 26..57 (suits 2 and 3) in `suits23`; bits 52 and up
    // never reach a window.
    const __m512i suits01 = _mm512_permutex2var_epi32(a, evens, b);
    const __m512i suits23 = _mm512_permutex2var_epi32(shift64<26>(a), evens, shift64<26>(b));
    const __m512i s1 = shift32<13>(suits01);
    const __m512i s3 = shift32<13>(suits23);
    const __m512i sum0 = suit_sum(w, suits01);
    const __m512i sum1 = suit_sum(w, s1);
    const __m512i sum2 = suit_sum(w, suits23);
    const __m512i sum3 = suit_sum(w, s3);
    const __m512i cards = _mm512_add_epi32(_mm512_add_epi32(shift32<kCountShift>(sum0), shift32<kCountShift>(sum1)),
                                           _mm512_add_epi32(shift32<kCountShift>(sum2), shift32<kCountShift>(sum3)));
    // cards - 5 wraps around below 5, so one unsigned compare covers 5..7.
    // A bad lane is only noted here (the plain kernel redoes the whole run
    // afterwards, which keeps calls, and the register spills they force, out
    // of the loop) and scores key 0 so that its lookups stay in the tables.
    const __mmask16 bad_lanes = _mm512_cmpgt_epu32_mask(_mm512_sub_epi32(cards, five), two);
    bad |= bad_lanes;
    // The four suit sums minus their counts: the hand's rank key (at most
    // seven cards, so its fields do not carry).
    const __m512i all = _mm512_add_epi32(_mm512_add_epi32(sum0, sum1), _mm512_add_epi32(sum2, sum3));
    const __m512i key =
        _mm512_maskz_sub_epi32(static_cast<__mmask16>(~bad_lanes), all, shift_left32<kCountShift>(cards));
    const __mmask16 f0 = _mm512_cmpgt_epu32_mask(sum0, four_cards);
    const __mmask16 f1 = _mm512_cmpgt_epu32_mask(sum1, four_cards);
    const __mmask16 f2 = _mm512_cmpgt_epu32_mask(sum2, four_cards);
    const __mmask16 f3 = _mm512_cmpgt_epu32_mask(sum3, four_cards);
    const __mmask16 flush = static_cast<__mmask16>(f0 | f1 | f2 | f3);
    // Gathers: slot = low_base[key & 0xFFFF] + high_slot[key >> 16] (a
    // 16-bit table, read as dwords two bytes apart and masked; the word of
    // its last entry ends inside `score`, the next member), then, two
    // blocks on, one gather of the score. A flush lane (at most one suit of seven cards
    // holds five) instead reads flush_score at its suit's ranks, selected
    // without a branch: some lane of a block of sixteen has a flush in about
    // two blocks out of five.
    const __m512i base = gather32<4>(_mm512_and_si512(key, low_half), t.low_base.data());
    const __m512i offset = _mm512_and_si512(gather32<2>(shift32<16>(key), t.high_slot.data()), low_half);
    __m512i ranks = _mm512_maskz_mov_epi32(f0, suits01);
    ranks = _mm512_mask_mov_epi32(ranks, f1, s1);
    ranks = _mm512_mask_mov_epi32(ranks, f2, suits23);
    ranks = _mm512_mask_mov_epi32(ranks, f3, s3);
    const __m512i index = _mm512_mask_blend_epi32(flush, _mm512_add_epi32(base, offset),
                                                  _mm512_add_epi32(_mm512_and_si512(ranks, rank_set), flush_at));
    if (i >= 32) _mm512_storeu_si512(out + i - 32, gather32<4>(lagged1, t.score.data()));
    lagged1 = lagged0;
    lagged0 = index;
  }
  if (i >= 32) _mm512_storeu_si512(out + i - 32, gather32<4>(lagged1, t.score.data()));
  if (i >= 16) _mm512_storeu_si512(out + i - 16, gather32<4>(lagged0, t.score.data()));
  if (bad != 0) return score_blocks_plain(masks, out, n);
  return score_blocks_plain(masks + i, out + i, n - i);
}

}  // namespace

ScoreBlocks score_blocks_avx512() noexcept {
  return __builtin_cpu_supports("avx512f") ? &score_blocks_wide : nullptr;
}

#else

ScoreBlocks score_blocks_avx512() noexcept { return nullptr; }

#endif

}  // namespace kelbo::internal
