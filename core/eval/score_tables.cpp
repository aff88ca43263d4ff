// Fills the lookup tables of eval_score7 once, when the library is loaded.
#include <algorithm>
#include <vector>

#include "eval/score_rules.hpp"
#include "eval/tables.hpp"
#include "kelbo/kelbo.hpp"

namespace kelbo::internal {
namespace {

using Tables = EvalTables;

// Rank weights of one half of the ranks. Each is the smallest number above
// the previous one that keeps the weight sums of all multisets of the ranks
// so far (at most four of a rank, at most seven cards) distinct. The low half
// (ranks 2..8) uses all seven, the high half (ranks 9..A) the first six.
constexpr std::array<std::uint32_t, 7> kWeight = {1, 5, 24, 112, 521, 2247, 9244};
constexpr int kLowRanks = 7;
constexpr int kHighRanks = 6;
constexpr int kMaxCards = 7;

struct HalfMultiset {
  std::array<std::uint8_t, kLowRanks> count{};  // cards of each rank of the half
  int size = 0;
  std::uint32_t key = 0;                        // weight sum
  std::array<std::uint32_t, 4> at_least{};      // rank sets (bit r = rank r of the half) with >= 1..4 cards
};

// Every multiset of `ranks` ranks with at most seven cards, smallest first,
// so that those of at most s cards form a prefix of the list.
std::vector<HalfMultiset> half_multisets(int ranks) {
  std::vector<HalfMultiset> all;
  HalfMultiset m;
  // Odometer over counts 0..4 of each rank.
  for (;;) {
    if (m.size <= kMaxCards) all.push_back(m);
    int r = 0;
    while (r < ranks && m.count[static_cast<std::size_t>(r)] == 4) {
      m.count[static_cast<std::size_t>(r)] = 0;
      m.size -= 4;
      m.key -= 4 * kWeight[static_cast<std::size_t>(r)];
      ++r;
    }
    if (r == ranks) break;
    ++m.count[static_cast<std::size_t>(r)];
    ++m.size;
    m.key += kWeight[static_cast<std::size_t>(r)];
  }
  for (HalfMultiset& half : all) {
    for (std::size_t r = 0; r < half.count.size(); ++r) {
      for (std::size_t n = 0; n < half.count[r]; ++n) half.at_least[n] |= std::uint32_t{1} << r;
    }
  }
  std::stable_sort(all.begin(), all.end(), [](const HalfMultiset& a, const HalfMultiset& b) { return a.size < b.size; });
  return all;
}

std::uint32_t half_key(std::uint32_t ranks_of_half) {
  std::uint32_t key = 0;
  for (std::size_t r = 0; r < kWeight.size(); ++r) {
    if ((ranks_of_half >> r & 1) != 0) key += kWeight[r];
  }
  return key;
}

// Score of the hand with these low- and high-half rank counts.
std::uint32_t score_of(const HalfMultiset& low, const HalfMultiset& high) {
  auto ranks = [&](std::size_t n) { return low.at_least[n] | high.at_least[n] << kLowRanks; };
  return multiset_score(ranks(0), ranks(1), ranks(2), ranks(3));
}

Tables build_tables() {
  Tables tables{};
  for (std::uint32_t set = 0; set < 8192; ++set) {
    tables.suit_key[set] = half_key(set & 0x7F) | half_key(set >> kLowRanks) << 16 |
                           (std::popcount(set) >= 5 ? Tables::kFlushFlag : 0);
    tables.flush_score[set] = flush_score_of(set);
  }

  const std::vector<HalfMultiset> highs = half_multisets(kHighRanks);
  std::array<std::size_t, kMaxCards + 1> highs_up_to{};  // high multisets of at most s cards
  for (std::size_t i = 0; i < highs.size(); ++i) {
    tables.high_slot[highs[i].key] = static_cast<std::uint16_t>(i);
    for (int s = highs[i].size; s <= kMaxCards; ++s) highs_up_to[static_cast<std::size_t>(s)] = i + 1;
  }

  // Each low multiset owns a run of slots, one per high multiset that fits beside it.
  std::size_t next = 0;
  for (const HalfMultiset& low : half_multisets(kLowRanks)) {
    tables.low_base[low.key] = static_cast<std::uint32_t>(next);
    const std::size_t fitting = highs_up_to[static_cast<std::size_t>(kMaxCards - low.size)];
    for (std::size_t h = 0; h < fitting; ++h) tables.score[next + h] = score_of(low, highs[h]);
    next += fitting;
  }
  return tables;
}

}  // namespace

// Built ahead of ordinary static initialisers, so that even those may evaluate hands.
#if defined(__GNUC__)
__attribute__((init_priority(101)))
#endif
const EvalTables kEvalTables = build_tables();

}  // namespace kelbo::internal
