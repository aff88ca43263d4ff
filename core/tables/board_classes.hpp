// Ranking of boards and of hero hands on a board, up to suit relabelling.
//
// A board is four per-suit rank sets; relabelling suits permutes them, so a
// board class is the multiset of the four sets. Sorting the suits by (set
// size, colex rank of the set), descending, puts them in a fixed "position"
// order: the sizes form a partition of the board size (the configuration),
// and suits of equal size form groups whose sets are a multiset of colex
// ranks, numbered by the combinatorial number system with repetition.
//
// Suits whose board sets are equal can still be swapped by a relabelling once
// the board is fixed; they form a hero group. A hero hand is then numbered by
// where its two cards sit: both in one suit of a group, in two suits of one
// group, or in two groups, each card by its rank among the ranks its suit
// has free (not on the board).
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <utility>
#include <vector>

#include "canon/suit_sort.hpp"
#include "kelbo/tables.hpp"

namespace kelbo::internal {

// C(n, k) for n < 16.
constexpr std::uint32_t small_binomial(int n, int k) noexcept {
  if (k < 0 || k > n) return 0;
  std::uint32_t r = 1;
  for (int i = 1; i <= k; ++i) r = r * static_cast<std::uint32_t>(n - k + i) / static_cast<std::uint32_t>(i);
  return r;
}

// C(n, k) for 0 <= k <= 4 and n < 2^16, without branches: every C(n, i) up to
// 4 from the last by a division by a constant (a multiplication once compiled),
// then a pick. C(n, i) comes out 0 for n < i, since the product then holds the
// factor n - n.
constexpr std::uint64_t binomial_upto4(std::uint64_t n, std::uint32_t k) noexcept {
  const std::uint64_t c2 = n * (n - 1) / 2;
  const std::uint64_t c3 = c2 * (n - 2) / 3;
  const std::uint64_t c4 = c3 * (n - 3) / 4;
  const std::uint64_t all[5] = {1, n, c2, c3, c4};
  return all[k];
}

// Colex rank of every 13-bit set among the sets of its size:
// sum over its members p_1 < p_2 < ... of C(p_i, i).
struct ColexRanks {
  std::array<std::uint16_t, 8192> rank{};
  constexpr ColexRanks() {
    for (std::uint32_t set = 0; set < 8192; ++set) {
      std::uint32_t r = 0;
      int i = 1;
      for (int p = 0; p < 13; ++p) {
        if (set >> p & 1) r += small_binomial(p, i++);
      }
      rank[set] = static_cast<std::uint16_t>(r);
    }
  }
};
inline constexpr ColexRanks kColex{};

// The 13-bit sets of each size in colex order, which is ascending numeric
// order: of two sets of one size, the one holding the largest element where
// they differ is both the larger number and the later in colex order.
struct ColexSets {
  std::array<std::uint16_t, 8192> set{};
  std::array<std::uint16_t, 14> first{};  // position of the first set of each size
  // Two passes over the 8192 sets (count each size, then place each set
  // after the smaller ones of its size) keep the constant evaluation within
  // every compiler's step limit.
  constexpr ColexSets() {
    std::array<std::uint16_t, 14> count{};
    for (std::uint32_t s = 0; s < 8192; ++s) ++count[static_cast<std::size_t>(std::popcount(s))];
    std::uint16_t at = 0;
    for (std::size_t size = 0; size <= 13; ++size) {
      first[size] = at;
      at = static_cast<std::uint16_t>(at + count[size]);
    }
    std::array<std::uint16_t, 14> next = first;
    for (std::uint32_t s = 0; s < 8192; ++s) {
      set[next[static_cast<std::size_t>(std::popcount(s))]++] = static_cast<std::uint16_t>(s);
    }
  }
  constexpr std::uint32_t of(int size, std::uint32_t rank) const noexcept {
    return set[first[static_cast<std::size_t>(size)] + rank];
  }
};
inline constexpr ColexSets kColexSets{};

// Board configurations: the suit sizes, descending, of boards of 3 to 5 cards.
// Every configuration numbers its boards by mixed radix over its groups of
// equal-size suits; each position carries the group's stride and its term
// C(v + r - 1, r), where r counts the group's positions from it to the end.
struct BoardConfig {
  std::uint32_t offset = 0;  // first board number of the configuration
  std::array<int, 4> sizes{};
  std::array<std::uint32_t, 4> remaining{};
  std::array<std::uint32_t, 4> stride{};
};

struct BoardConfigs {
  static constexpr int kCodes = 6 * 6 * 6 * 6;
  std::array<std::uint8_t, kCodes> id{};  // by size code, 255 for no configuration
  std::array<BoardConfig, 16> config{};
  std::array<std::uint32_t, 6> boards{};  // number of board classes by board size
  std::array<std::uint8_t, 6> first{};    // first configuration of each board size
  std::array<std::uint8_t, 6> end{};      // one past its last

  static constexpr int code(int j0, int j1, int j2, int j3) noexcept { return ((j0 * 6 + j1) * 6 + j2) * 6 + j3; }

  constexpr BoardConfigs() {
    id.fill(255);
    std::uint8_t next = 0;
    for (int k = 3; k <= 5; ++k) {
      std::uint32_t offset = 0;
      first[static_cast<std::size_t>(k)] = next;
      // Configurations in descending lexicographic order of their size tuples.
      for (int j0 = k; j0 >= 0; --j0) {
        for (int j1 = j0; j1 >= 0; --j1) {
          for (int j2 = j1; j2 >= 0; --j2) {
            const int j3 = k - j0 - j1 - j2;
            if (j3 < 0 || j3 > j2) continue;
            const std::array<int, 4> j = {j0, j1, j2, j3};
            BoardConfig c;
            c.offset = offset;
            c.sizes = j;
            // Group sizes, then strides from the last group backwards.
            std::uint32_t stride = 1;
            for (int stop = 4; stop > 0;) {
              int begin = stop - 1;
              while (begin > 0 && j[static_cast<std::size_t>(begin - 1)] == j[static_cast<std::size_t>(stop - 1)]) --begin;
              const auto m = static_cast<std::uint32_t>(stop - begin);
              const std::uint32_t values = small_binomial(13, j[static_cast<std::size_t>(begin)]);
              for (int p = begin; p < stop; ++p) {
                c.remaining[static_cast<std::size_t>(p)] = static_cast<std::uint32_t>(stop - p);
                c.stride[static_cast<std::size_t>(p)] = stride;
              }
              stride *= static_cast<std::uint32_t>(binomial_upto4(values + m - 1, m));
              stop = begin;
            }
            offset += stride;
            id[static_cast<std::size_t>(code(j0, j1, j2, j3))] = next;
            config[next++] = c;
          }
        }
      }
      boards[static_cast<std::size_t>(k)] = offset;
      end[static_cast<std::size_t>(k)] = next;
    }
  }
};
inline constexpr BoardConfigs kBoardConfigs{};

// A board's suits in position order: position p holds the suit of the p-th
// largest key (size, colex rank), ties in ascending suit order.
struct SortedBoard {
  std::array<std::uint32_t, 4> set{};    // board rank set at position p
  std::array<std::uint32_t, 4> key{};    // size << 11 | colex rank
  std::array<int, 4> suit{};             // input suit at position p
};

inline SortedBoard sort_board(CardMask board) noexcept {
  auto key = [board](int s) {
    const auto set = suit_ranks(board, s);
    return widen(static_cast<std::uint64_t>(std::popcount(set)) << 11 | kColex.rank[set], s);
  };
  std::uint64_t v0 = key(0), v1 = key(1), v2 = key(2), v3 = key(3);
  sort4_descending(v0, v1, v2, v3);
  SortedBoard out;
  const std::array<std::uint64_t, 4> v = {v0, v1, v2, v3};
  for (std::size_t p = 0; p < 4; ++p) {
    out.suit[p] = 3 - static_cast<int>(v[p] & 3);
    out.key[p] = static_cast<std::uint32_t>(v[p] >> 2);
    out.set[p] = suit_ranks(board, out.suit[p]);
  }
  return out;
}

// The board class number of a sorted board.
inline std::uint32_t board_rank(const SortedBoard& b) noexcept {
  auto size = [&](std::size_t p) { return static_cast<int>(b.key[p] >> 11); };
  const BoardConfig& c =
      kBoardConfigs.config[kBoardConfigs.id[static_cast<std::size_t>(BoardConfigs::code(size(0), size(1), size(2), size(3)))]];
  std::uint64_t r = c.offset;
  for (std::size_t p = 0; p < 4; ++p) {
    const std::uint64_t v = b.key[p] & 0x7FF;
    r += c.stride[p] * binomial_upto4(v + c.remaining[p] - 1, c.remaining[p]);
  }
  return static_cast<std::uint32_t>(r);
}

// The position-ordered board with class number `rank` among boards of k
// cards (rank below kBoardConfigs.boards[k]).
inline CardMask board_unrank(int k, std::uint32_t rank) noexcept {
  const auto sk = static_cast<std::size_t>(k);
  std::size_t ci = kBoardConfigs.first[sk];
  while (ci + 1 < kBoardConfigs.end[sk] && kBoardConfigs.config[ci + 1].offset <= rank) ++ci;
  const BoardConfig& c = kBoardConfigs.config[ci];
  std::uint32_t rest = rank - c.offset;
  CardMask board = 0;
  std::uint32_t digit = 0;
  for (std::size_t p = 0; p < 4; ++p) {
    const std::uint32_t r = c.remaining[p];
    if (p == 0 || c.sizes[p] != c.sizes[p - 1]) {  // a group starts: its mixed-radix digit
      digit = rest / c.stride[p];
      rest %= c.stride[p];
    }
    // The largest w with C(w, r) <= digit; the value is w - (r - 1).
    std::uint64_t lo = r - 1, hi = small_binomial(13, c.sizes[p]) + r - 1;  // C(lo, r) = 0 <= digit < C(hi, r)
    while (hi - lo > 1) {
      const std::uint64_t mid = (lo + hi) / 2;
      (binomial_upto4(mid, r) <= digit ? lo : hi) = mid;
    }
    digit -= static_cast<std::uint32_t>(binomial_upto4(lo, r));
    const auto value = static_cast<std::uint32_t>(lo - (r - 1));
    board |= CardMask{kColexSets.of(c.sizes[p], value)} << (13 * p);
  }
  return board;
}

// The board with position p's set moved to suit p.
inline CardMask position_board(const SortedBoard& b) noexcept {
  return CardMask{b.set[0]} | CardMask{b.set[1]} << 13 | CardMask{b.set[2]} << 26 | CardMask{b.set[3]} << 39;
}

// Interchangeable suits of a board in position order: runs of positions with
// equal board sets.
struct HeroGroups {
  int count = 0;
  std::array<int, 4> first{};          // first position of the group
  std::array<int, 4> size{};           // positions in the group
  std::array<std::uint32_t, 4> free{};  // ranks not on the board, as a set
  std::array<int, 4> free_count{};
  std::array<int, 4> group_of{};       // by position

  constexpr explicit HeroGroups(const std::array<std::uint32_t, 4>& sets) noexcept {
    for (int p = 0; p < 4; ++p) {
      const auto sp = static_cast<std::size_t>(p);
      if (p == 0 || sets[sp] != sets[sp - 1]) {
        const auto g = static_cast<std::size_t>(count++);
        first[g] = p;
        size[g] = 0;
        free[g] = ~sets[sp] & 0x1FFF;
        free_count[g] = std::popcount(free[g]);
      }
      group_of[sp] = count - 1;
      ++size[static_cast<std::size_t>(count - 1)];
    }
  }

  // Hero classes of the kinds in numbering order: for each group g, both
  // cards in one suit of g, then in two suits of g; then one card in g and one
  // in each later group.
  constexpr std::uint32_t suited(int g) const noexcept {
    const auto f = static_cast<std::uint32_t>(free_count[static_cast<std::size_t>(g)]);
    return f * (f - 1) / 2;  // C(f, 2); f >= 8 on boards of at most five cards
  }
  constexpr std::uint32_t paired(int g) const noexcept {
    const auto sg = static_cast<std::size_t>(g);
    const auto f = static_cast<std::uint32_t>(free_count[sg]);
    return size[sg] >= 2 ? (f + 1) * f / 2 : 0;  // C(f + 1, 2): multisets of two free ranks
  }
  constexpr std::uint32_t crossed(int g, int h) const noexcept {
    return static_cast<std::uint32_t>(free_count[static_cast<std::size_t>(g)] * free_count[static_cast<std::size_t>(h)]);
  }

  constexpr std::uint32_t hero_count() const noexcept {
    std::uint32_t total = 0;
    for (int g = 0; g < count; ++g) {
      total += suited(g) + paired(g);
      for (int h = g + 1; h < count; ++h) total += crossed(g, h);
    }
    return total;
  }
};

// Index of the x-th set bit of a 13-bit set (x below its popcount).
inline int select_bit(std::uint32_t set, int x) noexcept {
  for (; x > 0; --x) set &= set - 1;  // clears the lowest set bit x times
  return std::countr_zero(set);
}

// Number of a hero on a position-ordered board. Each card is (position,
// rank index); `free_index` is its rank's index among its suit's free ranks.
constexpr std::uint32_t hero_rank(const HeroGroups& g, int pos_a, int free_a, int pos_b, int free_b) noexcept {
  int ga = g.group_of[static_cast<std::size_t>(pos_a)], gb = g.group_of[static_cast<std::size_t>(pos_b)];
  if (ga > gb || (ga == gb && free_a > free_b)) {
    std::swap(ga, gb);
    std::swap(pos_a, pos_b);
    std::swap(free_a, free_b);
  }
  std::uint32_t offset = 0;
  for (int x = 0; x < ga; ++x) {
    offset += g.suited(x) + g.paired(x);
    for (int y = x + 1; y < g.count; ++y) offset += g.crossed(x, y);
  }
  const auto lo = static_cast<std::uint32_t>(free_a), hi = static_cast<std::uint32_t>(free_b);
  if (ga == gb) {
    if (pos_a == pos_b) return offset + hi * (hi - 1) / 2 + lo;   // colex rank of {lo < hi}
    return offset + g.suited(ga) + hi * (hi + 1) / 2 + lo;         // multiset {lo <= hi}
  }
  offset += g.suited(ga) + g.paired(ga);
  for (int y = ga + 1; y < gb; ++y) offset += g.crossed(ga, y);
  return offset + lo * static_cast<std::uint32_t>(g.free_count[static_cast<std::size_t>(gb)]) + hi;
}

// Calls fn(card_a, card_b) for every hero class of a position-ordered board, in
// number order; cards are ids in the board's position labels.
template <class Fn>
void for_each_hero_class(const HeroGroups& g, Fn&& fn) {
  for (int a = 0; a < g.count; ++a) {
    const auto sa = static_cast<std::size_t>(a);
    std::array<int, 13> ranks_a{};
    int n = 0;
    for (std::uint32_t s = g.free[sa]; s != 0; s &= s - 1) ranks_a[static_cast<std::size_t>(n++)] = std::countr_zero(s);
    const int base_a = 13 * g.first[sa];
    for (int hi = 1; hi < n; ++hi) {
      for (int lo = 0; lo < hi; ++lo) fn(base_a + ranks_a[static_cast<std::size_t>(lo)], base_a + ranks_a[static_cast<std::size_t>(hi)]);
    }
    if (g.size[sa] >= 2) {
      for (int hi = 0; hi < n; ++hi) {
        for (int lo = 0; lo <= hi; ++lo) {
          fn(base_a + ranks_a[static_cast<std::size_t>(lo)], base_a + 13 + ranks_a[static_cast<std::size_t>(hi)]);
        }
      }
    }
    for (int b = a + 1; b < g.count; ++b) {
      const auto sb = static_cast<std::size_t>(b);
      const int base_b = 13 * g.first[sb];
      for (int lo = 0; lo < n; ++lo) {
        for (std::uint32_t s = g.free[sb]; s != 0; s &= s - 1) fn(base_a + ranks_a[static_cast<std::size_t>(lo)], base_b + std::countr_zero(s));
      }
    }
  }
}

// The hero with number `rank` on a position-ordered board, as a mask in the
// board's position labels. rank must be below g.hero_count().
inline CardMask hero_unrank(const HeroGroups& g, std::uint32_t rank) noexcept {
  auto card = [&](int group, int position_step, std::uint32_t free_index) {
    const auto sg = static_cast<std::size_t>(group);
    const int rank_index = select_bit(g.free[sg], static_cast<int>(free_index));
    return CardMask{1} << (13 * (g.first[sg] + position_step) + rank_index);
  };
  for (int a = 0; a < g.count; ++a) {
    if (rank < g.suited(a)) {
      std::uint32_t hi = 1;
      while ((hi + 1) * hi / 2 <= rank) ++hi;
      return card(a, 0, rank - hi * (hi - 1) / 2) | card(a, 0, hi);
    }
    rank -= g.suited(a);
    if (rank < g.paired(a)) {
      std::uint32_t hi = 0;
      while ((hi + 2) * (hi + 1) / 2 <= rank) ++hi;
      return card(a, 0, rank - hi * (hi + 1) / 2) | card(a, 1, hi);
    }
    rank -= g.paired(a);
    for (int b = a + 1; b < g.count; ++b) {
      if (rank < g.crossed(a, b)) {
        const auto n = static_cast<std::uint32_t>(g.free_count[static_cast<std::size_t>(b)]);
        return card(a, 0, rank / n) | card(b, 0, rank % n);
      }
      rank -= g.crossed(a, b);
    }
  }
  return 0;
}

// Per street: every board class's position-ordered board and the first
// situation number of each class (one more entry holding the total), built
// once on first use by walking every board of the street.
struct StreetTables {
  int board_size = 0;
  std::vector<CardMask> boards;
  std::vector<std::uint32_t> offsets;
  // First board class of each block of 2^kBucketShift situation numbers, to
  // start the search of the class holding a number, and the most classes a
  // block reaches past its first (a board has at least 301 hero classes, so
  // a few).
  static constexpr int kBucketShift = 10;
  std::vector<std::uint32_t> buckets;
  int bucket_steps = 0;

  std::uint64_t situations() const noexcept { return offsets.back(); }
  // The same number of steps for every index, each adding a comparison, so
  // the search takes no branch that depends on the index.
  std::uint32_t board_of(std::uint64_t index) const noexcept {
    std::uint32_t b = buckets[static_cast<std::size_t>(index >> kBucketShift)];
    for (int step = 0; step < bucket_steps; ++step) b += static_cast<std::uint32_t>(offsets[b + 1] <= index);
    return b;
  }
};

// Throws std::invalid_argument "<context>: street must be ..." for a bad street.
const StreetTables& street_tables(Street street, const char* context);

}  // namespace kelbo::internal
