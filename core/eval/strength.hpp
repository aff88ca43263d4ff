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
  if (card_count(mask) > 7) [[unlikely]] return strength_of_score(s, eval_score_general(mask));
  return eval7_lookup(mask, s.flush_score, s.score);
}

}  // namespace kelbo::internal
