// A deliberately plain hand scorer for checking the fast evaluator: every
// five-card subset is scored on its own by sorting its ranks, and the best
// subset wins. Slow, obviously correct, and independent of the tables.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kelbo/kelbo.hpp"

namespace eval_reference {

// Score of exactly five cards given as ids, in the evaluator's layout.
inline std::uint32_t score_five(const std::array<int, 5>& ids) {
  std::array<int, 15> count{};
  bool flush = true;
  for (const int id : ids) {
    ++count[static_cast<std::size_t>(id % 13 + 2)];
    flush = flush && id / 13 == ids[0] / 13;
  }
  // (count, rank) groups, largest count first, then highest rank.
  std::vector<std::pair<int, int>> groups;
  for (int rank = 14; rank >= 2; --rank) {
    if (count[static_cast<std::size_t>(rank)] > 0) groups.emplace_back(count[static_cast<std::size_t>(rank)], rank);
  }
  std::stable_sort(groups.begin(), groups.end(), [](auto a, auto b) { return a.first > b.first; });

  int straight_top = 0;
  if (groups.size() == 5) {
    if (groups[0].second - groups[4].second == 4) straight_top = groups[0].second;
    if (groups[0].second == 14 && groups[1].second == 5) straight_top = 5;  // A 5 4 3 2
  }
  auto pack = [](std::uint32_t category, const std::vector<int>& ranks) {
    std::uint32_t score = category << 20;
    for (std::size_t i = 0; i < ranks.size(); ++i) score |= static_cast<std::uint32_t>(ranks[i]) << (16 - 4 * i);
    return score;
  };
  std::vector<int> ranks;
  for (const auto& g : groups) ranks.push_back(g.second);

  if (straight_top != 0 && flush) return pack(9, {straight_top});
  if (groups[0].first == 4) return pack(8, ranks);
  if (groups[0].first == 3 && groups[1].first == 2) return pack(7, ranks);
  if (flush) return pack(6, ranks);
  if (straight_top != 0) return pack(5, {straight_top});
  if (groups[0].first == 3) return pack(4, ranks);
  if (groups[0].first == 2 && groups[1].first == 2) return pack(3, ranks);
  if (groups[0].first == 2) return pack(2, ranks);
  return pack(1, ranks);
}

// Best score over all five-card subsets of a mask of 5 to 7 cards.
inline std::uint32_t score_best(kelbo::CardMask mask) {
  std::vector<int> ids = kelbo::mask_to_ids(mask);
  std::vector<int> pick = {0, 1, 2, 3, 4};
  std::uint32_t best = 0;
  do {
    std::array<int, 5> five{};
    for (std::size_t i = 0; i < 5; ++i) five[i] = ids[static_cast<std::size_t>(pick[i])];
    best = std::max(best, score_five(five));
  } while (kelbo::next_combination(pick, static_cast<int>(ids.size())));
  return best;
}

// Mask of card texts such as "Ah Kh Qh Jh Th" (spaces optional).
inline kelbo::CardMask cards(std::string_view text) {
  std::string compact;
  for (const char c : text) {
    if (c != ' ') compact += c;
  }
  kelbo::CardMask mask = 0;
  for (std::size_t i = 0; i + 1 < compact.size(); i += 2) {
    mask |= kelbo::card_to_mask(kelbo::Card::from_string(std::string_view(compact).substr(i, 2)));
  }
  return mask;
}

}  // namespace eval_reference
