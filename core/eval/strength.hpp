// Hand strengths: the scores of the seven-card evaluator numbered in order,
// 1 for the weakest, so that two strengths compare exactly as their scores
// do. They fit in 15 bits (a score needs 24), so loops that only compare
// hands can hold them in 16-bit lanes: twice as many per vector, half the
// memory. Range equity stores its evaluation cache this way.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "eval/tables.hpp"
#include "kelbo/kelbo.hpp"

namespace kelbo::internal {

struct StrengthTables {
  // Strength of the score in the same slot of kEvalTables.
  std::array<std::uint16_t, EvalTables::kMultisets> score;
  std::array<std::uint16_t, 8192> flush_score;
  // Every non-zero score of kEvalTables, ascending: strength s is scores[s - 1].
  std::vector<std::uint32_t> scores;
};

// Built from kEvalTables on first use, read-only afterwards.
const StrengthTables& strength_tables();

// Strength of a score the evaluator can return (every such score is a table
// entry); 0 for 0.
std::uint16_t strength_of_score(const StrengthTables& s, std::uint32_t score) noexcept;

// eval_score7(mask) as a strength: the same slot lookups, read from the
// strength tables.
inline std::uint16_t eval_strength7(const StrengthTables& s, CardMask mask) noexcept {
  const std::uint32_t s0 = suit_ranks(mask, 0);
  const std::uint32_t s1 = suit_ranks(mask, 1);
  const std::uint32_t s2 = suit_ranks(mask, 2);
  const std::uint32_t s3 = suit_ranks(mask, 3);
  if (card_count(mask) > 7) [[unlikely]] return strength_of_score(s, eval_score_general(mask));
  const EvalTables& t = kEvalTables;
  const std::uint32_t key = t.suit_key[s0] + t.suit_key[s1] + t.suit_key[s2] + t.suit_key[s3];
  if (key & EvalTables::kFlushFlag) [[unlikely]] {
    const std::uint32_t f = bit_count(s0) >= 5 ? s0
                          : bit_count(s1) >= 5 ? s1
                          : bit_count(s2) >= 5 ? s2
                                                   : s3;
    return s.flush_score[f];
  }
  return s.score[t.low_base[key & 0xFFFF] + t.high_slot[key >> 16]];
}

}  // namespace kelbo::internal
