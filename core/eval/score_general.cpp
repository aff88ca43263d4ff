#include "cards/rank_bits.hpp"
#include "eval/score_rules.hpp"
#include "eval/tables.hpp"
#include "kelbo/kelbo.hpp"

namespace kelbo::internal {

std::uint32_t eval_score_general(CardMask mask) noexcept {
  const auto s0 = suit_ranks(mask, 0);
  const auto s1 = suit_ranks(mask, 1);
  const auto s2 = suit_ranks(mask, 2);
  const auto s3 = suit_ranks(mask, 3);

  // The first suit with five or more cards decides; with more than seven
  // cards several may qualify.
  for (const std::uint32_t suit : {s0, s1, s2, s3}) {
    if (bit_count(suit) >= 5) return flush_score_of(suit);
  }
  const std::uint32_t u = s0 | s1 | s2 | s3;
  const std::uint32_t q = s0 & s1 & s2 & s3;
  const std::uint32_t p = ((s0 | s1) & s2) | (s0 & s1) | ((s0 | s1 | s2) & s3);
  const std::uint32_t t = (s0 & s1 & s2) | (s3 & (((s0 | s1) & s2) | (s0 & s1)));
  return multiset_score(u, p, t, q);
}

}  // namespace kelbo::internal
