// A deliberately plain hand scorer for checking the fast evaluator: every
// five-card subset is scored on its own by sorting its ranks, and the best
// subset wins. Slow, obviously correct, and independent of the tables.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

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
  // The distinct ranks ordered by how often they occur, then by rank, with
  // the size of the largest and the second largest group.
  std::array<int, 5> ranks{};
  std::size_t distinct = 0;
  for (int times = 4; times >= 1; --times) {
    for (int rank = 14; rank >= 2; --rank) {
      if (count[static_cast<std::size_t>(rank)] == times) ranks[distinct++] = rank;
    }
  }
  const int largest = count[static_cast<std::size_t>(ranks[0])];
  const int second = distinct > 1 ? count[static_cast<std::size_t>(ranks[1])] : 0;

  int straight_top = 0;
  if (distinct == 5) {
    if (ranks[0] - ranks[4] == 4) straight_top = ranks[0];
    if (ranks[0] == 14 && ranks[1] == 5) straight_top = 5;  // A 5 4 3 2
  }
  auto pack = [&](std::uint32_t category, std::size_t fields) {
    std::uint32_t score = category << 20;
    for (std::size_t i = 0; i < fields; ++i) score |= static_cast<std::uint32_t>(ranks[i]) << (16 - 4 * i);
    return score;
  };
  if (straight_top != 0) ranks = {straight_top, 0, 0, 0, 0};

  if (straight_top != 0 && flush) return pack(9, 1);
  if (largest == 4) return pack(8, distinct);
  if (largest == 3 && second == 2) return pack(7, distinct);
  if (flush) return pack(6, distinct);
  if (straight_top != 0) return pack(5, 1);
  if (largest == 3) return pack(4, distinct);
  if (largest == 2 && second == 2) return pack(3, distinct);
  if (largest == 2) return pack(2, distinct);
  return pack(1, distinct);
}

// Best score over all five-card subsets of a mask of 5 to 7 cards.
inline std::uint32_t score_best(kelbo::CardMask mask) {
  std::array<int, 7> ids{};
  std::size_t n = 0;
  for (int id = 0; id < 52; ++id) {
    if ((mask >> id & 1) != 0) ids[n++] = id;
  }
  std::uint32_t best = 0;
  for (std::size_t a = 0; a < n; ++a)
    for (std::size_t b = a + 1; b < n; ++b)
      for (std::size_t c = b + 1; c < n; ++c)
        for (std::size_t d = c + 1; d < n; ++d)
          for (std::size_t e = d + 1; e < n; ++e)
            best = std::max(best, score_five({ids[a], ids[b], ids[c], ids[d], ids[e]}));
  return best;
}

// Calls visit(mask, cards) with every hand of five, six and seven cards.
template <class Visit>
void for_each_hand_of_five_to_seven(Visit&& visit) {
  using kelbo::CardMask;
  // Nested loops carry the masks card by card.
  for (int a = 0; a < 52; ++a) {
    const CardMask ma = CardMask{1} << a;
    for (int b = a + 1; b < 52; ++b) {
      const CardMask mb = ma | CardMask{1} << b;
      for (int c = b + 1; c < 52; ++c) {
        const CardMask mc = mb | CardMask{1} << c;
        for (int d = c + 1; d < 52; ++d) {
          const CardMask md = mc | CardMask{1} << d;
          for (int e = d + 1; e < 52; ++e) {
            const CardMask me = md | CardMask{1} << e;
            visit(me, 5);
            for (int f = e + 1; f < 52; ++f) {
              const CardMask mf = me | CardMask{1} << f;
              visit(mf, 6);
              for (int g = f + 1; g < 52; ++g) visit(mf | CardMask{1} << g, 7);
            }
          }
        }
      }
    }
  }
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
