// The dense canonical index: board class number, then hero class number on
// the board, both combinatorial (board_classes.hpp); a small table per street
// turns the board class into the first situation number of its hero classes.
#include <algorithm>
#include <array>
#include <bit>
#include <stdexcept>
#include <string>
#include <vector>

#include "cards/rank_bits.hpp"
#include "dispatch/dispatch.hpp"
#include "tables/board_classes.hpp"
#include "tables/index_kernel.hpp"

namespace kelbo {
namespace internal {
namespace {

int street_board_size(Street street, const char* context) {
  const auto k = static_cast<std::int32_t>(street);
  if (k < 3 || k > 5) {
    throw std::invalid_argument(std::string(context) + ": street must be 3 (flop), 4 (turn) or 5 (river)");
  }
  return k;
}

StreetTables build_street_tables(int k) {
  StreetTables t;
  t.board_size = k;
  const std::uint32_t classes = kBoardConfigs.boards[static_cast<std::size_t>(k)];
  t.boards.assign(classes, 0);
  std::vector<std::uint32_t> heroes(classes, 0);
  for (std::uint32_t b = 0; b < classes; ++b) {
    const CardMask board = board_unrank(k, b);
    t.boards[b] = board;
    heroes[b] = HeroGroups({suit_ranks(board, 0), suit_ranks(board, 1), suit_ranks(board, 2), suit_ranks(board, 3)})
                    .hero_count();
  }
  t.offsets.assign(classes + 1, 0);
  for (std::uint32_t b = 0; b < classes; ++b) t.offsets[b + 1] = t.offsets[b] + heroes[b];
  const std::uint64_t total = t.offsets.back();
  t.buckets.assign(static_cast<std::size_t>((total >> StreetTables::kBucketShift) + 1), 0);
  std::uint32_t b = 0;
  for (std::size_t i = 0; i < t.buckets.size(); ++i) {
    const std::uint64_t first = std::uint64_t{i} << StreetTables::kBucketShift;
    while (b + 1 < classes && t.offsets[b + 1] <= first) ++b;
    t.buckets[i] = b;
    // The class of the block's last number (or of the last one there is).
    const std::uint64_t last = std::min(first + (std::uint64_t{1} << StreetTables::kBucketShift), total) - 1;
    std::uint32_t e = b;
    while (e + 1 < classes && t.offsets[e + 1] <= last) ++e;
    t.bucket_steps = std::max(t.bucket_steps, static_cast<int>(e - b));
  }
  return t;
}

// What is wrong with a situation, or null when nothing is: the hero must
// hold two cards, the board 3..5, and they must be disjoint. Bits 52..63 are
// dropped.
inline const char* situation_fault(CardMask hero, CardMask board) noexcept {
  hero &= kFullDeckMask;
  board &= kFullDeckMask;
  // Two cards: clearing the lowest set bit leaves exactly one.
  const CardMask rest = hero & (hero - 1);
  if (hero == 0 || rest == 0 || (rest & (rest - 1)) != 0) return "hero must hold exactly 2 cards";
  const int k = internal::bit_count(board);
  if (k < 3 || k > 5) return "board must hold 3, 4 or 5 cards";
  if ((hero & board) != 0) return "hero and board share a card";
  return nullptr;
}

void check_situation(CardMask hero, CardMask board, const char* context) {
  if (const char* fault = situation_fault(hero, board)) throw std::invalid_argument(std::string(context) + ": " + fault);
}

// The index of a checked situation.
std::uint64_t index_of(CardMask hero, CardMask board, const StreetTables& t) noexcept {
  const IndexParts parts = fast_index(hero & kFullDeckMask, board & kFullDeckMask);
  return std::uint64_t{t.offsets[parts.board_class]} + parts.hero_number;
}

}  // namespace

const StreetTables& street_tables(Street street, const char* context) {
  // Each street's table is built by the first caller that needs it; the
  // language guarantees one thread builds it and the others wait.
  switch (street_board_size(street, context)) {
    case 3: {
      static const StreetTables flop = build_street_tables(3);
      return flop;
    }
    case 4: {
      static const StreetTables turn = build_street_tables(4);
      return turn;
    }
    default: {
      static const StreetTables river = build_street_tables(5);
      return river;
    }
  }
}

}  // namespace internal

std::uint64_t canonical_situation_count(Street street) {
  return internal::street_tables(street, "canonical_situation_count").situations();
}

std::uint64_t canonical_board_count(Street street) {
  const int k = internal::street_board_size(street, "canonical_board_count");
  return internal::kBoardConfigs.boards[static_cast<std::size_t>(k)];
}

std::uint64_t canonical_index(CardMask hero, CardMask board) {
  internal::check_situation(hero, board, "canonical_index");
  board &= kFullDeckMask;
  const auto street = static_cast<Street>(internal::bit_count(board));
  return internal::index_of(hero, board, internal::street_tables(street, "canonical_index"));
}

std::uint64_t canonical_board_index(CardMask board) {
  board &= kFullDeckMask;
  const int k = internal::bit_count(board);
  if (k < 3 || k > 5) throw std::invalid_argument("canonical_board_index: board must hold 3, 4 or 5 cards");
  return internal::board_rank(internal::sort_board(board));
}

std::pair<std::uint64_t, std::uint32_t> canonical_board_range(Street street, std::uint64_t board_index) {
  const internal::StreetTables& t = internal::street_tables(street, "canonical_board_range");
  if (board_index >= t.boards.size()) throw std::out_of_range("canonical_board_range: board index out of range");
  const auto b = static_cast<std::size_t>(board_index);
  return {t.offsets[b], t.offsets[b + 1] - t.offsets[b]};
}

namespace {

std::pair<CardMask, CardMask> situation_at(const internal::StreetTables& t, std::uint64_t index) noexcept {
  const std::uint32_t b = t.board_of(index);
  const CardMask board = t.boards[b];
  const CardMask hero = internal::fast_hero(board, static_cast<std::uint32_t>(index - t.offsets[b]));
  const internal::HeroBoard canonical = internal::strict_hero_and_board(hero, board);
  return {canonical.hero, canonical.board};
}

}  // namespace

std::pair<CardMask, CardMask> canonical_situation(Street street, std::uint64_t index) {
  const internal::StreetTables& t = internal::street_tables(street, "canonical_situation");
  if (index >= t.situations()) throw std::out_of_range("canonical_situation: index out of range");
  return situation_at(t, index);
}

void canonical_indices(std::span<const CardMask> heroes, std::span<const CardMask> boards,
                       std::span<std::uint64_t> out) {
  if (heroes.size() != boards.size() || out.size() < heroes.size()) {
    throw std::invalid_argument("canonical_indices: heroes, boards and out differ in length");
  }
  const std::size_t n = heroes.size();
  // Every entry is checked before anything is written; the pass also notes
  // the streets present, since boards may mix them.
  std::uint32_t sizes_seen = 0;
  const std::size_t bad = internal::dispatch::run([&] {
    for (std::size_t i = 0; i < n; ++i) {
      if (internal::situation_fault(heroes[i], boards[i]) != nullptr) return i;
      sizes_seen |= 1u << internal::bit_count(boards[i] & kFullDeckMask);
    }
    return n;
  });
  if (bad < n) {
    throw std::invalid_argument(std::string("canonical_indices: ") + internal::situation_fault(heroes[bad], boards[bad]) +
                                " (entry " + std::to_string(bad) + ")");
  }
  std::array<const std::uint32_t*, 6> offsets{};
  for (int k = 3; k <= 5; ++k) {
    if (sizes_seen >> k & 1) {
      offsets[static_cast<std::size_t>(k)] =
          internal::street_tables(static_cast<Street>(k), "canonical_indices").offsets.data();
    }
  }
  // Two passes over each block: the arithmetic, then the lookups of the
  // boards' first situation numbers. The river's table is half a megabyte
  // and mostly out of the nearest caches; a pass of bare lookups lets the
  // processor wait for many at once, where a lookup at the end of each
  // long computation would leave it waiting for each in turn.
  internal::dispatch::run([&] {
    constexpr std::size_t kBlock = 256;
    std::array<internal::IndexParts, kBlock> parts;
    for (std::size_t begin = 0; begin < n; begin += kBlock) {
      const std::size_t count = std::min(kBlock, n - begin);
      const CardMask* hero = heroes.data() + begin;
      const CardMask* board = boards.data() + begin;
      for (std::size_t i = 0; i < count; ++i) parts[i] = internal::fast_index(hero[i] & kFullDeckMask, board[i] & kFullDeckMask);
      std::uint64_t* index = out.data() + begin;
      for (std::size_t i = 0; i < count; ++i) {
        index[i] = std::uint64_t{offsets[parts[i].board_size][parts[i].board_class]} + parts[i].hero_number;
      }
    }
  });
}

void canonical_situations(Street street, std::span<const std::uint64_t> indices, std::span<CardMask> out_heroes,
                          std::span<CardMask> out_boards) {
  const internal::StreetTables& t = internal::street_tables(street, "canonical_situations");
  if (out_heroes.size() < indices.size() || out_boards.size() < indices.size()) {
    throw std::invalid_argument("canonical_situations: outputs shorter than the indices");
  }
  for (std::size_t i = 0; i < indices.size(); ++i) {
    if (indices[i] >= t.situations()) {
      throw std::out_of_range("canonical_situations: index out of range (entry " + std::to_string(i) + ")");
    }
  }
  // Two passes over each block, as in canonical_indices: the board classes,
  // with a prefetch of each class's board, then the rest.
  internal::dispatch::run([&] {
    constexpr std::size_t kBlock = 256;
    std::array<std::uint32_t, kBlock> board_class;
    for (std::size_t begin = 0; begin < indices.size(); begin += kBlock) {
      const std::size_t count = std::min(kBlock, indices.size() - begin);
      const std::uint64_t* index = indices.data() + begin;
      for (std::size_t i = 0; i < count; ++i) {
        board_class[i] = t.board_of(index[i]);
        __builtin_prefetch(t.boards.data() + board_class[i]);
      }
      for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t b = board_class[i];
        const CardMask board = t.boards[b];
        const CardMask hero = internal::fast_hero(board, static_cast<std::uint32_t>(index[i] - t.offsets[b]));
        const internal::HeroBoard canonical = internal::strict_hero_and_board(hero, board);
        out_heroes[begin + i] = canonical.hero;
        out_boards[begin + i] = canonical.board;
      }
    }
  });
}

}  // namespace kelbo
