// The dense canonical index: board class number, then hero class number on
// the board, both combinatorial (board_classes.hpp); a small table per street
// turns the board class into the first situation number of its hero classes.
#include <bit>
#include <stdexcept>
#include <string>
#include <vector>

#include "tables/board_classes.hpp"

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
  }
  return t;
}

// Bits 52..63 dropped; throws unless the hero has two cards, the board 3..5
// and they are disjoint.
void check_situation(CardMask hero, CardMask board, const char* context) {
  const int h = std::popcount(hero & kFullDeckMask);
  const int k = std::popcount(board & kFullDeckMask);
  if (h != 2) throw std::invalid_argument(std::string(context) + ": hero must hold exactly 2 cards");
  if (k < 3 || k > 5) throw std::invalid_argument(std::string(context) + ": board must hold 3, 4 or 5 cards");
  if ((hero & board & kFullDeckMask) != 0) {
    throw std::invalid_argument(std::string(context) + ": hero and board share a card");
  }
}

// The index of a checked situation.
std::uint64_t index_of(CardMask hero, CardMask board, const StreetTables& t) noexcept {
  const SortedBoard sorted = sort_board(board);
  const HeroGroups groups(sorted.set);
  std::array<int, 4> position_of{};
  for (int p = 0; p < 4; ++p) position_of[static_cast<std::size_t>(sorted.suit[static_cast<std::size_t>(p)])] = p;
  // (position, index among the position's free ranks) of a hero card.
  auto locate = [&](int id, int& position, int& free_index) {
    position = position_of[static_cast<std::size_t>(id / 13)];
    const int r = id % 13;
    const std::uint32_t below = sorted.set[static_cast<std::size_t>(position)] & ((1u << r) - 1);
    free_index = r - std::popcount(below);
  };
  const CardMask cards = hero & kFullDeckMask;
  int pa = 0, fa = 0, pb = 0, fb = 0;
  locate(std::countr_zero(cards), pa, fa);
  locate(63 - std::countl_zero(cards), pb, fb);
  return t.offsets[board_rank(sorted)] + hero_rank(groups, pa, fa, pb, fb);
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
  const auto street = static_cast<Street>(std::popcount(board));
  return internal::index_of(hero, board, internal::street_tables(street, "canonical_index"));
}

std::uint64_t canonical_board_index(CardMask board) {
  board &= kFullDeckMask;
  const int k = std::popcount(board);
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
  const internal::HeroGroups groups(
      {internal::suit_ranks(board, 0), internal::suit_ranks(board, 1), internal::suit_ranks(board, 2),
       internal::suit_ranks(board, 3)});
  const CardMask hero = internal::hero_unrank(groups, static_cast<std::uint32_t>(index - t.offsets[b]));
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
  if (heroes.empty()) return;
  const int k = std::popcount(boards[0] & kFullDeckMask);
  for (std::size_t i = 0; i < heroes.size(); ++i) {
    try {
      internal::check_situation(heroes[i], boards[i], "canonical_indices");
    } catch (const std::invalid_argument& e) {
      throw std::invalid_argument(std::string(e.what()) + " (entry " + std::to_string(i) + ")");
    }
  }
  // Boards may mix streets; the table of the first entry's street serves
  // every entry of that street.
  const internal::StreetTables* tables[6] = {};
  tables[k] = &internal::street_tables(static_cast<Street>(k), "canonical_indices");
  for (std::size_t i = 0; i < heroes.size(); ++i) {
    const CardMask board = boards[i] & kFullDeckMask;
    const int size = std::popcount(board);
    if (tables[size] == nullptr) tables[size] = &internal::street_tables(static_cast<Street>(size), "canonical_indices");
    out[i] = internal::index_of(heroes[i], board, *tables[size]);
  }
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
  for (std::size_t i = 0; i < indices.size(); ++i) {
    const auto [hero, board] = situation_at(t, indices[i]);
    out_heroes[i] = hero;
    out_boards[i] = board;
  }
}

}  // namespace kelbo
