#include "eval/strength.hpp"

#include <algorithm>
#include <bit>
#include <stdexcept>

#include "cards/rank_bits.hpp"

namespace kelbo::internal {
namespace {

// Strengths are compared as signed 16-bit lanes.
constexpr std::size_t kMaxStrength = 32767;

std::uint16_t strength_in(const std::vector<std::uint32_t>& scores, std::uint32_t score) noexcept {
  if (score == 0) return 0;
  const auto at = std::lower_bound(scores.begin(), scores.end(), score);
  return static_cast<std::uint16_t>(at - scores.begin() + 1);
}

// One bit for each score marks the scores in use (they are below 2^24, the
// category in bits 20..23); a score's strength is the number of bits set up
// to its own.

StrengthTables build_strength_tables() {
  const EvalTables& t = kEvalTables;
  const std::uint32_t top = std::max(*std::max_element(t.score.begin(), t.score.end()),
                                     *std::max_element(t.flush_score.begin(), t.flush_score.end()));
  std::vector<std::uint64_t> used(top / 64 + 1);
  for (const std::uint32_t v : t.score) used[v >> 6] |= std::uint64_t{1} << (v & 63);
  for (const std::uint32_t v : t.flush_score) used[v >> 6] |= std::uint64_t{1} << (v & 63);
  used[0] &= ~std::uint64_t{1};  // 0 is no score
  // below[w]: strength of the last score before word w.
  std::vector<std::uint16_t> below(used.size());
  StrengthTables s;
  std::size_t count = 0;
  for (std::size_t w = 0; w < used.size(); ++w) {
    below[w] = static_cast<std::uint16_t>(std::min(count, kMaxStrength));
    if (used[w] == 0) continue;  // most words: the scores are sparse
    for (std::uint64_t bits = used[w]; bits != 0; bits &= bits - 1) {
      s.scores.push_back(static_cast<std::uint32_t>(w * 64 + static_cast<std::size_t>(std::countr_zero(bits))));
    }
    count += static_cast<std::size_t>(bit_count(used[w]));
  }
  if (count > kMaxStrength) throw std::logic_error("strength tables: too many distinct scores");
  const auto strength = [&](std::uint32_t v) {
    if (v == 0) return std::uint16_t{0};
    const std::uint64_t at_or_below = used[v >> 6] & (~std::uint64_t{0} >> (63 - (v & 63)));
    return static_cast<std::uint16_t>(below[v >> 6] + bit_count(at_or_below));
  };
  for (std::size_t i = 0; i < t.score.size(); ++i) s.score[i] = strength(t.score[i]);
  for (std::size_t i = 0; i < t.flush_score.size(); ++i) s.flush_score[i] = strength(t.flush_score[i]);
  return s;
}

}  // namespace

const StrengthTables& strength_tables() {
  static const StrengthTables tables = build_strength_tables();
  return tables;
}

std::uint16_t strength_of_score(const StrengthTables& s, std::uint32_t score) noexcept {
  return strength_in(s.scores, score);
}

}  // namespace kelbo::internal
