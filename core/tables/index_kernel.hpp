// The canonical index and its inverse as straight-line code over constant
// tables: the numbers of board_classes.hpp's board_rank and hero_rank (and
// hero_unrank), without their loops over configurations and groups.
//
// What the loops work out depends on little: the board's configuration (the
// suit sizes in position order) and which neighbouring positions hold equal
// board sets (three bits, the "shape"). For each configuration and shape the
// tables hold, per pair of hero positions, where that kind of hero starts and
// how its two free-rank indices combine; per configuration and position, the
// board number's term for every value of the position's rank set. The tables
// are filled at compile time by the reference functions themselves, so the
// two can only agree; the tests check them against each other too.
#pragma once

#include <array>
#include <cstdint>

#include "tables/board_classes.hpp"

namespace kelbo::internal {

// Per 13-bit rank set: its size << 11 | its colex rank among sets of its size
// (below C(13, 6) = 1716 < 2^11), the sort key of a suit in sort_board. Its
// top bits double as a popcount table for 13-bit sets.
struct SuitKeys {
  std::array<std::uint16_t, 8192> key{};
  constexpr SuitKeys() {
    for (std::uint32_t set = 0; set < 8192; ++set) {
      key[set] = static_cast<std::uint16_t>(static_cast<std::uint32_t>(std::popcount(set)) << 11 | kColex.rank[set]);
    }
  }
};
inline constexpr SuitKeys kSuitKeys{};

// Set bits of a 13-bit set, by table.
inline std::uint32_t popcount13(std::uint32_t set) noexcept { return std::uint32_t{kSuitKeys.key[set]} >> 11; }

// A card's suit and rank as the index kernel wants them: the shift to its
// suit's ranks (13 * suit), its rank, the ranks below it as a set, and a bit
// at 16 * suit.
struct CardInfo {
  std::uint64_t mark = 0;
  std::uint32_t below = 0;
  std::uint8_t suit_shift = 0;
  std::uint8_t rank = 0;
};

struct CardInfos {
  std::array<CardInfo, 64> card{};  // 52..63 unused
  constexpr CardInfos() {
    for (std::uint32_t id = 0; id < 52; ++id) {
      CardInfo& c = card[id];
      c.rank = static_cast<std::uint8_t>(id % 13);
      c.suit_shift = static_cast<std::uint8_t>(id - c.rank);
      c.below = (1u << c.rank) - 1;
      c.mark = std::uint64_t{1} << (16 * (id / 13));
    }
  }
};
inline constexpr CardInfos kCardInfo{};

// A configuration's code from its four sizes (each at most 5): 3 bits each.
constexpr std::uint32_t size_code(std::uint32_t s0, std::uint32_t s1, std::uint32_t s2, std::uint32_t s3) noexcept {
  return s0 << 9 | s1 << 6 | s2 << 3 | s3;
}

// One kind of hero on one configuration and shape, by the positions of its
// two cards. With fa, fb the free-rank indices of the cards (the card of
// lower id first), lo and hi the smaller and larger of them, the hero's
// number is
//   base + fa * mul_a + fb * mul_b + (triangle ? lo + C(hi + shift, 2) : 0).
// Both cards in one suit: lo + C(hi, 2); in two suits of one group of
// interchangeable suits: lo + C(hi + 1, 2) (a multiset of two free ranks);
// in two groups: the earlier group's index times the later group's free
// rank count, plus the later group's index.
struct HeroKind {
  std::uint16_t base = 0;
  std::uint8_t mul_a = 0;
  std::uint8_t mul_b = 0;
  std::uint8_t triangle = 0;
  std::uint8_t shift = 0;
  std::uint8_t pos_a = 0;  // the positions, for the inverse
  std::uint8_t pos_b = 0;
  // ceil(2^16 / mul_a): (n * recip) >> 16 is n / mul_a for the n below
  // 13 * 13 that the inverse divides.
  std::uint16_t recip = 0;
};

// The kinds of one configuration and shape in number order (at most ten: four
// suits alone give four one-suit kinds and six two-group kinds), padded with
// entries whose base is out of reach.
struct ShapeKinds {
  std::array<HeroKind, 10> kind{};
  std::uint8_t count = 0;
};

struct IndexTables {
  static constexpr std::uint32_t kTermSlots = 5120;  // every configuration's term rows
  // Configuration number (kBoardConfigs order) by size code; 255 for none.
  std::array<std::uint8_t, 4096> config_of{};
  // Board card count of each configuration.
  std::array<std::uint8_t, 16> board_size{};
  // Per configuration and position: the first slot of its term row, where
  // term[first + v] = stride * C(v + r - 1, r) (board_rank's term for
  // value v), plus the configuration's first board number on position 0.
  std::array<std::array<std::uint16_t, 4>, 16> term_first{};
  std::array<std::uint32_t, kTermSlots> term{};
  // Per configuration, shape, position of the lower card and of the higher.
  std::array<HeroKind, 16 * 8 * 16> hero{};
  // Per configuration and shape, its kinds in number order.
  std::array<ShapeKinds, 16 * 8> shapes{};

  static constexpr std::size_t shape_slot(std::uint32_t config, std::uint32_t shape) noexcept {
    return static_cast<std::size_t>(config * 8 + shape);
  }
  static constexpr std::size_t hero_slot(std::uint32_t config, std::uint32_t shape, std::uint32_t pos_a,
                                         std::uint32_t pos_b) noexcept {
    return static_cast<std::size_t>(((config * 8 + shape) * 4 + pos_a) * 4 + pos_b);
  }

  constexpr IndexTables() {
    config_of.fill(255);
    std::uint32_t next_slot = 0;
    for (std::uint32_t ci = 0; ci < kBoardConfigs.end[5]; ++ci) {
      const BoardConfig& c = kBoardConfigs.config[ci];
      const auto size = [&](std::size_t p) { return static_cast<std::uint32_t>(c.sizes[p]); };
      config_of[size_code(size(0), size(1), size(2), size(3))] = static_cast<std::uint8_t>(ci);
      board_size[ci] = static_cast<std::uint8_t>(size(0) + size(1) + size(2) + size(3));
      for (std::size_t p = 0; p < 4; ++p) {
        term_first[ci][p] = static_cast<std::uint16_t>(next_slot);
        const std::uint32_t values = small_binomial(13, c.sizes[p]);
        for (std::uint32_t v = 0; v < values; ++v) {
          const std::uint64_t r = c.remaining[p];
          term[next_slot + v] = static_cast<std::uint32_t>(c.stride[p] * binomial_upto4(v + r - 1, static_cast<std::uint32_t>(r)) +
                                                           (p == 0 ? c.offset : 0));
        }
        next_slot += values;
      }
      for (std::uint32_t shape = 0; shape < 8; ++shape) fill_shape(ci, shape);
    }
  }

 private:
  // Board sets of the configuration's sizes, equal between positions p and
  // p + 1 exactly when bit p of the shape is set (or both are empty).
  constexpr void fill_shape(std::uint32_t ci, std::uint32_t shape) {
    const BoardConfig& c = kBoardConfigs.config[ci];
    std::array<std::uint32_t, 4> sets{};
    for (std::size_t p = 0; p < 4; ++p) {
      const bool same = p > 0 && (shape >> (p - 1) & 1) != 0 && c.sizes[p] == c.sizes[p - 1];
      sets[p] = same ? sets[p - 1] : ((1u << c.sizes[p]) - 1) << p;
    }
    const HeroGroups g(sets);
    ShapeKinds& kinds = shapes[shape_slot(ci, shape)];
    for (int pa = 0; pa < 4; ++pa) {
      for (int pb = 0; pb < 4; ++pb) {
        const int ga = g.group_of[static_cast<std::size_t>(pa)], gb = g.group_of[static_cast<std::size_t>(pb)];
        HeroKind k;
        k.pos_a = static_cast<std::uint8_t>(pa);
        k.pos_b = static_cast<std::uint8_t>(pb);
        // The first number of the kind: its smallest indices, (0, 1) in one
        // suit, (0, 0) otherwise.
        k.base = static_cast<std::uint16_t>(hero_rank(g, pa, 0, pb, pa == pb ? 1 : 0));
        if (ga == gb) {
          k.triangle = 1;
          k.shift = pa == pb ? 0 : 1;
        } else if (ga < gb) {
          k.mul_a = static_cast<std::uint8_t>(g.free_count[static_cast<std::size_t>(gb)]);
          k.mul_b = 1;
        } else {
          k.mul_a = 1;
          k.mul_b = static_cast<std::uint8_t>(g.free_count[static_cast<std::size_t>(ga)]);
        }
        k.recip = k.mul_a == 0 ? 0 : static_cast<std::uint16_t>((65536u + k.mul_a - 1) / k.mul_a);
        hero[hero_slot(ci, shape, static_cast<std::uint32_t>(pa), static_cast<std::uint32_t>(pb))] = k;
        // The inverse needs each kind once, with a's position no later than
        // b's: the first position of its group(s), and the next position of
        // the group for two suits of one.
        if (pb < pa) continue;
        const bool first_a = pa == g.first[static_cast<std::size_t>(ga)];
        const bool first_b = pb == g.first[static_cast<std::size_t>(gb)];
        if (first_a && (ga == gb ? (pb == pa || pb == pa + 1) : first_b)) kinds.kind[kinds.count++] = k;
      }
    }
    // Number order: insertion sort by base, then pad.
    for (std::size_t i = 1; i < kinds.count; ++i) {
      for (std::size_t j = i; j > 0 && kinds.kind[j].base < kinds.kind[j - 1].base; --j) {
        const HeroKind t = kinds.kind[j];
        kinds.kind[j] = kinds.kind[j - 1];
        kinds.kind[j - 1] = t;
      }
    }
    for (std::size_t i = kinds.count; i < kinds.kind.size(); ++i) kinds.kind[i].base = 0xFFFF;
  }
};
inline constexpr IndexTables kIndexTables{};

// A situation's number in two parts: its board class, and its hero's number
// among the board's hero classes (so the index is the class's first
// situation number plus the hero's number). The board's card count comes
// along to pick the street's table.
struct IndexParts {
  std::uint32_t board_class;
  std::uint32_t hero_number;
  std::uint32_t board_size;
};

// For a hero of two cards and a board of 3..5 cards disjoint from it; bits
// 52..63 must be clear.
inline IndexParts fast_index(CardMask hero, CardMask board) noexcept {
  // The hero's cards, a of lower id than b, and each one's index among the
  // ranks its suit has free: its rank less the board's ranks below it.
  const CardInfo& a = kCardInfo.card[static_cast<std::size_t>(std::countr_zero(hero))];
  const CardInfo& b = kCardInfo.card[static_cast<std::size_t>(63 - std::countl_zero(hero))];
  const std::uint32_t free_a = a.rank - popcount13(static_cast<std::uint32_t>(board >> a.suit_shift) & a.below);
  const std::uint32_t free_b = b.rank - popcount13(static_cast<std::uint32_t>(board >> b.suit_shift) & b.below);

  // One sort value per suit: its key (size, colex rank) above two marks, bit
  // 1 set in a's suit and bit 0 in b's. Sorting descending orders the suits
  // by key as sort_board does, up to the order of suits with equal keys,
  // whose board sets are then equal too and which are interchangeable for
  // the hero; the marks then tell the positions the cards went to.
  const std::uint64_t marks = std::uint64_t{a.mark} << 1 | b.mark;  // at bit 16 s of suit s
  auto value = [&](int s) {
    return std::uint64_t{kSuitKeys.key[suit_ranks(board, s)]} << 2 | (marks >> (16 * s) & 3);
  };
  std::uint64_t v0 = value(0), v1 = value(1), v2 = value(2), v3 = value(3);
  sort4_descending(v0, v1, v2, v3);
  const auto size = [](std::uint64_t v) { return static_cast<std::uint32_t>(v >> 13); };
  const auto colex = [](std::uint64_t v) { return static_cast<std::uint32_t>(v >> 2) & 0x7FF; };
  // Equal keys: the values differ in the marks at most.
  const auto same = [](std::uint64_t x, std::uint64_t y) { return static_cast<std::uint32_t>((x ^ y) < 4); };

  const std::uint32_t ci = kIndexTables.config_of[size_code(size(v0), size(v1), size(v2), size(v3))];
  const auto& first = kIndexTables.term_first[ci];
  const std::uint32_t board_class = kIndexTables.term[first[0] + colex(v0)] + kIndexTables.term[first[1] + colex(v1)] +
                                    kIndexTables.term[first[2] + colex(v2)] + kIndexTables.term[first[3] + colex(v3)];
  const std::uint32_t shape = same(v0, v1) | same(v1, v2) << 1 | same(v2, v3) << 2;

  // The marks in position order, two bits per position.
  const auto position_marks =
      static_cast<std::uint32_t>((v0 & 3) | (v1 & 3) << 2 | (v2 & 3) << 4 | (v3 & 3) << 6);
  const auto pos_a = static_cast<std::uint32_t>(std::countr_zero(position_marks & 0xAA)) / 2;
  const auto pos_b = static_cast<std::uint32_t>(std::countr_zero(position_marks & 0x55)) / 2;
  const HeroKind& k = kIndexTables.hero[IndexTables::hero_slot(ci, shape, pos_a, pos_b)];
  const std::uint32_t lo = free_a < free_b ? free_a : free_b;
  const std::uint32_t hi = free_a < free_b ? free_b : free_a;
  const std::uint32_t t = hi + k.shift;
  // All-ones for the kinds within one group, zero otherwise.
  const std::uint32_t triangle = 0u - k.triangle;
  const std::uint32_t hero_number = k.base + free_a * k.mul_a + free_b * k.mul_b + ((lo + t * (t - 1) / 2) & triangle);
  return {board_class, hero_number, kIndexTables.board_size[ci]};
}

// Position of the x-th set bit of an 8-bit set, for x below its popcount.
struct Select8 {
  std::array<std::array<std::uint8_t, 8>, 256> at{};
  constexpr Select8() {
    for (std::uint32_t set = 0; set < 256; ++set) {
      std::uint32_t x = 0;
      for (std::uint8_t bit = 0; bit < 8; ++bit) {
        if (set >> bit & 1) at[set][x++] = bit;
      }
    }
  }
};
inline constexpr Select8 kSelect8{};

// Index of the x-th set bit of a 13-bit set (x below its popcount): in its
// low byte when that holds more than x set bits, else in the high part. The
// choice is made with a mask, not a branch: which half holds the bit varies
// from call to call without a pattern.
inline std::uint32_t select13(std::uint32_t set, std::uint32_t x) noexcept {
  const std::uint32_t low = set & 0xFF;
  const std::uint32_t in_low = popcount13(low);
  const std::uint32_t high = 0u - static_cast<std::uint32_t>(x >= in_low);  // all ones: the high part
  const std::uint32_t part = (low & ~high) | (set >> 8 & high);
  return kSelect8.at[part][(x - (in_low & high)) & 7] + (8 & high);
}

// The largest t with C(t, 2) <= n.
struct TriangleRoots {
  std::array<std::uint8_t, 256> root{};
  constexpr TriangleRoots() {
    for (std::uint32_t n = 0; n < root.size(); ++n) {
      std::uint32_t t = 1;
      while ((t + 1) * t / 2 <= n) ++t;
      root[n] = static_cast<std::uint8_t>(t);
    }
  }
};
inline constexpr TriangleRoots kTriangleRoots{};

// The hero with number `number` on a position-ordered board (below the
// board's hero count), in the board's position labels.
inline CardMask fast_hero(CardMask board, std::uint32_t number) noexcept {
  const std::uint32_t s0 = suit_ranks(board, 0), s1 = suit_ranks(board, 1), s2 = suit_ranks(board, 2),
                      s3 = suit_ranks(board, 3);
  const std::uint32_t ci = kIndexTables.config_of[size_code(popcount13(s0), popcount13(s1), popcount13(s2), popcount13(s3))];
  const std::uint32_t shape = static_cast<std::uint32_t>(s0 == s1) | static_cast<std::uint32_t>(s1 == s2) << 1 |
                              static_cast<std::uint32_t>(s2 == s3) << 2;
  const ShapeKinds& kinds = kIndexTables.shapes[IndexTables::shape_slot(ci, shape)];
  // The kind holding the number: the last whose base is not past it (the
  // padding's bases are past every number).
  std::uint32_t i = 0;
  for (std::size_t j = 1; j < kinds.kind.size(); ++j) i += static_cast<std::uint32_t>(kinds.kind[j].base <= number);
  const HeroKind& k = kinds.kind[i];
  const std::uint32_t local = number - k.base;  // below 13 * 13
  // One group: local = x + C(y + shift, 2) with x below y + shift; two
  // groups: local = x * mul_a + y with y below mul_a (a's position comes
  // first in the listed kinds). Both are worked out and one is kept by mask.
  const std::uint32_t t = kTriangleRoots.root[local & 0xFF];
  const std::uint32_t quotient = local * k.recip >> 16;
  const std::uint32_t triangle = 0u - k.triangle;  // all ones within one group
  const std::uint32_t x = ((local - t * (t - 1) / 2) & triangle) | (quotient & ~triangle);
  const std::uint32_t y = ((t - k.shift) & triangle) | ((local - quotient * k.mul_a) & ~triangle);
  const std::uint32_t free_a = ~suit_ranks(board, k.pos_a) & 0x1FFF, free_b = ~suit_ranks(board, k.pos_b) & 0x1FFF;
  return CardMask{1} << (13 * k.pos_a + select13(free_a, x)) | CardMask{1} << (13 * k.pos_b + select13(free_b, y));
}

}  // namespace kelbo::internal
