// The lookup tables of the seven-card evaluator, eval_score7 and the rank
// keys it is built on. A card's key depends on its rank only, keys add up over
// disjoint cards (for up to seven cards), and a sum of keys without a flush
// names the slot of its score; a flush is scored from the 13-bit rank set of
// its suit. Every engine that scores hands from keys uses these.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "cards/rank_bits.hpp"
#include "kelbo/kelbo.hpp"

namespace kelbo::internal {

// Top rank of the best five-rank run in a 13-bit rank set (the ace also
// plays low, so A-2-3-4-5 gives 5); 0 when there is none.
extern const std::array<std::uint8_t, 8192> kStraightHigh;

// Lookup tables of eval_score7, filled once when the library is loaded and
// read-only afterwards. Every rank multiset of at most seven cards has its
// own slot in `score`; the slot of a hand is found from two per-half keys:
//   suit_key[ranks of one suit] = low-half weight sum       (bits 0..15)
//                               + high-half weight sum << 16 (bits 16..29)
//                               + (suit holds >= 5 cards) << 31
// The weights make every multiset sum of a half unique and the fields never
// carry into each other for seven cards or fewer, so the four suit keys add
// up to the key of the whole hand, bit 31 flagging a flush.
struct EvalTables {
  static constexpr std::size_t kLowKeys = 43718;    // weight sums of ranks 2..8
  static constexpr std::size_t kHighKeys = 10552;   // weight sums of ranks 9..A
  static constexpr std::size_t kMultisets = 76155;  // rank multisets of 0..7 cards
  static constexpr std::uint32_t kFlushFlag = std::uint32_t{1} << 31;

  std::array<std::uint32_t, 8192> suit_key;
  std::array<std::uint32_t, 8192> flush_score;     // score of a flush in these ranks
  std::array<std::uint32_t, kLowKeys> low_base;    // first slot of the low multiset
  std::array<std::uint16_t, kHighKeys> high_slot;  // offset of the high multiset
  std::array<std::uint32_t, kMultisets> score;     // score of a non-flush hand
};
extern const EvalTables kEvalTables;

// Rank key of one card of rank index r (0 = deuce .. 12 = ace).
inline std::uint32_t rank_key(int r) noexcept { return kEvalTables.suit_key[std::uint32_t{1} << r]; }

// Slot in kEvalTables.score of the rank multiset with this rank key (at
// most seven cards, no flush flag).
inline std::uint32_t rank_key_slot(std::uint32_t key) noexcept {
  const EvalTables& t = kEvalTables;
  return t.low_base[key & 0xFFFF] + t.high_slot[key >> 16];
}

// Score of a hand of at most seven cards without a flush, from its rank key.
inline std::uint32_t rank_key_score(std::uint32_t key) noexcept { return kEvalTables.score[rank_key_slot(key)]; }

// The score of any card mask by plain set algebra; eval_score7 defers to it
// for masks of more than seven cards.
std::uint32_t eval_score_general(CardMask mask) noexcept;

// The table lookup of eval_score7 for a mask of at most seven cards, from
// any two tables indexed like flush_score and score (eval/strength.hpp reads
// hand strengths this way).
template <class FlushTable, class ScoreTable>
inline auto eval7_lookup(CardMask mask, const FlushTable& flush, const ScoreTable& plain) noexcept {
  const std::uint32_t s0 = suit_ranks(mask, 0);
  const std::uint32_t s1 = suit_ranks(mask, 1);
  const std::uint32_t s2 = suit_ranks(mask, 2);
  const std::uint32_t s3 = suit_ranks(mask, 3);
  const EvalTables& t = kEvalTables;
  const std::uint32_t key = t.suit_key[s0] + t.suit_key[s1] + t.suit_key[s2] + t.suit_key[s3];
  if (key & EvalTables::kFlushFlag) [[unlikely]] {
    // One suit holds five or more of at most seven cards; no other hand can
    // beat its flush or straight flush.
    const std::uint32_t f = bit_count(s0) >= 5 ? s0
                          : bit_count(s1) >= 5 ? s1
                          : bit_count(s2) >= 5 ? s2
                                                   : s3;
    return flush[f];
  }
  return plain[t.low_base[key & 0xFFFF] + t.high_slot[key >> 16]];
}

// The score of the best five-card hand in a mask of 5 to 7 cards: category
// in bits 23..20, five 4-bit rank fields below. Larger is better, equal splits.
inline std::uint32_t eval_score7(CardMask mask) noexcept {
  // The key fields are only carry-free for seven cards or fewer.
  if (card_count(mask) > 7) [[unlikely]] return eval_score_general(mask);
  return eval7_lookup(mask, kEvalTables.flush_score, kEvalTables.score);
}

// Best flush of two of `hole_ranks` and three of `board_ranks` (both of one
// suit); 0 when either has too few cards. `flush` is a table indexed like
// flush_score (the strength tables hold one too).
template <class FlushTable = decltype(EvalTables::flush_score)>
inline std::uint32_t plo_flush_score(std::uint32_t hole_ranks, std::uint32_t board_ranks,
                                     const FlushTable& flush = kEvalTables.flush_score) noexcept {
  std::uint32_t best = 0;
  for (std::uint32_t a = hole_ranks; a != 0; a &= a - 1) {
    for (std::uint32_t b = a & (a - 1); b != 0; b &= b - 1) {
      const std::uint32_t pair = (a & (0u - a)) | (b & (0u - b));  // x & -x isolates the lowest rank
      for (std::uint32_t x = board_ranks; x != 0; x &= x - 1) {
        for (std::uint32_t y = x & (x - 1); y != 0; y &= y - 1) {
          for (std::uint32_t z = y & (y - 1); z != 0; z &= z - 1) {
            const std::uint32_t five = pair | (x & (0u - x)) | (y & (0u - y)) | (z & (0u - z));
            best = std::max<std::uint32_t>(best, flush[five]);
          }
        }
      }
    }
  }
  return best;
}

}  // namespace kelbo::internal
