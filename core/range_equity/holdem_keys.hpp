// The keys the Hold'em cache fills score hands by: a hand's rank key and its
// suit counts, which both add up over disjoint cards.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "cards/rank_bits.hpp"
#include "eval/tables.hpp"

namespace kelbo::internal {

// A hand's rank key without the flush flag (the sum of its cards' rank keys,
// tables.hpp) and its card count of each suit in four 4-bit fields. Both add
// up over disjoint cards, so a combo's key plus a board's is the key of the
// seven cards.
struct HandKey {
  std::uint32_t ranks = 0;
  std::uint32_t suits = 0;
};

inline HandKey hand_key(CardMask mask) noexcept {
  HandKey key;
  for (int suit = 0; suit < 4; ++suit) {
    const std::uint32_t set = suit_ranks(mask, suit);
    key.suits |= static_cast<std::uint32_t>(bit_count(set)) << (4 * suit);
    key.ranks += kEvalTables.suit_key[set] & ~EvalTables::kFlushFlag;  // the sum of its ranks' keys
  }
  return key;
}

// Fields of at most 7 cards: adding 3 carries into a field's top bit exactly
// when it holds 5 or more, a flush.
constexpr std::uint32_t kFlushCarry = 0x3333;
constexpr std::uint32_t kFieldTops = 0x8888;

// Keys of the boards of a slice, one array per field.
struct BoardKeys {
  std::vector<std::uint32_t> ranks;
  std::vector<std::uint32_t> suits;
};

}  // namespace kelbo::internal
