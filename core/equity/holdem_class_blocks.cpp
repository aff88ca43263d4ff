#include "equity/holdem_class_blocks.hpp"

#include "cards/rank_bits.hpp"
#include "dispatch/dispatch.hpp"
#include "equity/board_rank_classes.hpp"
#include "equity/hand_sums.hpp"
#include "eval/slot_gather.hpp"

namespace kelbo::internal {
namespace {

#if KELBO_SIMD_AVX512
constexpr __mmask16 kAll = 0xFFFF;

KELBO_TARGET_AVX512 void blocks_avx512(const HoldemClassBlockTables& tables, const std::uint64_t* sums,
                                       const CardMask* masks, std::size_t count, std::uint32_t* best_of) noexcept {
  const std::size_t n = tables.players;
  const std::uint16_t* of_slot = board_rank_classes().of_slot.data();
  const std::uint16_t* flushes = flush_strengths().data();
  const __m512i zero = _mm512_setzero_si512();
  const __m512i low16 = _mm512_set1_epi32(0xFFFF);
  const __m512i board_sum = _mm512_set1_epi64(static_cast<long long>(tables.board_sum));
  const __m512i board = _mm512_set1_epi64(static_cast<long long>(tables.board));
  const __m512i row_width = _mm512_set1_epi32(static_cast<int>(n));
  // The 32-bit halves of sixteen 64-bit lanes held in two vectors.
  const __m512i low_halves = _mm512_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30);
  const __m512i high_halves = _mm512_setr_epi32(1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 31);
  // Player i's ranks in suit s in lane s of holes[i], for a permute by suit.
  __m512i holes[kMaxHoldemEquityPlayers];
  for (std::size_t i = 0; i < n; ++i) {
    const auto& r = tables.hole_ranks[i];
    holes[i] = _mm512_setr_epi32(r[0], r[1], r[2], r[3], 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  }

  for (std::size_t b = 0; b * 16 < count; ++b) {
    const std::size_t left = count - b * 16;
    const auto live = static_cast<__mmask16>(left >= 16 ? kAll : (1u << left) - 1);
    const std::uint64_t* s = sums + b * 16;
    const CardMask* m = masks + b * 16;
    const __m512i sum_lo = _mm512_add_epi64(board_sum, _mm512_maskz_loadu_epi64(static_cast<__mmask8>(live), s));
    const __m512i sum_hi = _mm512_add_epi64(board_sum, _mm512_maskz_loadu_epi64(static_cast<__mmask8>(live >> 8), s + 8));
    // The low half of a hand sum is the rank key; the high half holds the
    // four-bit suit counters.
    const __m512i key = _mm512_permutex2var_epi32(sum_lo, low_halves, sum_hi);
    const __m512i suits = _mm512_permutex2var_epi32(sum_lo, high_halves, sum_hi);

    // The class row: slot, class, then the row's first entry.
    const __m512i slot = rank_key_slots(live, key);
    const __m512i cls = _mm512_and_si512(_mm512_mask_i32gather_epi32(zero, live, slot, of_slot, 2), low16);
    const __m512i row = _mm512_mullo_epi32(cls, row_width);

    // A board of five cards holds three of at most one suit: adding 5 to
    // every counter sets the top bit of that suit's counter only, and its
    // position gives the suit.
    const __m512i three = _mm512_and_si512(_mm512_add_epi32(suits, _mm512_set1_epi32(0x5555)),
                                           _mm512_set1_epi32(0x8888));
    const __mmask16 flush_lanes = _mm512_mask_test_epi32_mask(live, three, three);
    // 31 - lzcnt is the top bit's position, 4 * suit + 3.
    const __m512i suit =
        _mm512_maskz_srli_epi32(kAll, _mm512_sub_epi32(_mm512_set1_epi32(28), _mm512_maskz_lzcnt_epi32(kAll, three)), 2);
    // The board's ranks in that suit: its cards shifted by 13 * suit, as
    // 64-bit lanes, then narrowed.
    __m512i board_ranks = zero;
    if (flush_lanes != 0) {
      const __m512i shift = _mm512_mullo_epi32(suit, _mm512_set1_epi32(13));
      const __m512i cards_lo = _mm512_or_si512(board, _mm512_maskz_loadu_epi64(static_cast<__mmask8>(live), m));
      const __m512i cards_hi =
          _mm512_or_si512(board, _mm512_maskz_loadu_epi64(static_cast<__mmask8>(live >> 8), m + 8));
      // (The zero-masking forms with every lane selected are the plain ones;
      // GCC 12 warns about the plain intrinsics' undefined pass-through.)
      const __m512i shift_lo = _mm512_maskz_cvtepu32_epi64(0xFF, _mm512_maskz_extracti64x4_epi64(0xFF, shift, 0));
      const __m512i shift_hi = _mm512_maskz_cvtepu32_epi64(0xFF, _mm512_maskz_extracti64x4_epi64(0xFF, shift, 1));
      const __m512i ranks_lo = _mm512_maskz_srlv_epi64(0xFF, cards_lo, shift_lo);
      const __m512i ranks_hi = _mm512_maskz_srlv_epi64(0xFF, cards_hi, shift_hi);
      board_ranks = _mm512_and_si512(_mm512_permutex2var_epi32(ranks_lo, low_halves, ranks_hi),
                                     _mm512_set1_epi32(0x1FFF));
    }

    // Each player's strength: two row entries per gather, then the larger
    // of it and the player's flush.
    __m512i strength[kMaxHoldemEquityPlayers];
    for (std::size_t i = 0; i < n; i += 2) {
      const __m512i pair = _mm512_mask_i32gather_epi32(zero, live, _mm512_add_epi32(row, _mm512_set1_epi32(static_cast<int>(i))),
                                                       tables.strengths, 2);
      strength[i] = _mm512_and_si512(pair, low16);
      if (i + 1 < n) strength[i + 1] = _mm512_maskz_srli_epi32(kAll, pair, 16);
    }
    __m512i best = zero;
    for (std::size_t i = 0; i < n; ++i) {
      if (flush_lanes != 0) {
        const __m512i index = _mm512_or_si512(_mm512_maskz_permutexvar_epi32(kAll, suit, holes[i]), board_ranks);
        const __m512i flush =
            _mm512_and_si512(_mm512_mask_i32gather_epi32(zero, flush_lanes, index, flushes, 2), low16);
        strength[i] = _mm512_maskz_max_epu32(kAll, strength[i], flush);
      }
      best = _mm512_maskz_max_epu32(kAll, best, strength[i]);
    }
    // A board where no one scores is no trial (as ChunkCounters::count has it).
    const __mmask16 scored = _mm512_mask_test_epi32_mask(live, best, best);
    for (std::size_t i = 0; i < n; ++i) {
      best_of[b * n + i] = _mm512_mask_cmpeq_epi32_mask(scored, strength[i], best);
    }
  }
}
#endif

}  // namespace

HoldemClassBlockTables holdem_class_block_tables(std::span<const CardMask> holes, CardMask board,
                                                 const std::uint16_t* strengths) noexcept {
  HoldemClassBlockTables t;
  t.strengths = strengths;
  t.players = holes.size();
  t.board_sum = CardSums().of(board);
  t.board = board & kFullDeckMask;
  for (std::size_t i = 0; i < holes.size(); ++i) {
    for (int suit = 0; suit < 4; ++suit) {
      t.hole_ranks[i][static_cast<std::size_t>(suit)] = static_cast<std::uint16_t>(suit_ranks(holes[i], suit));
    }
  }
  return t;
}

bool holdem_class_blocks_available() noexcept {
#if KELBO_SIMD_AVX512
  return dispatch::simd_isa() == dispatch::Isa::Avx512;
#else
  return false;
#endif
}

void holdem_class_blocks(const HoldemClassBlockTables& tables, const std::uint64_t* sums, const CardMask* masks,
                         std::size_t count, std::uint32_t* best_of) noexcept {
#if KELBO_SIMD_AVX512
  blocks_avx512(tables, sums, masks, count, best_of);
#else
  (void)tables, (void)sums, (void)masks, (void)count, (void)best_of;
#endif
}

}  // namespace kelbo::internal
