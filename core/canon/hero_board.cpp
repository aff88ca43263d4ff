#include <bit>
#include <stdexcept>
#include <string>
#include <utility>

#include "canon/legacy.hpp"
#include "canon/suit_sort.hpp"
#include "dispatch/dispatch.hpp"
#include "eval/tables.hpp"

namespace kelbo {
namespace {

// Top-rank order key of one suit. Suits with board cards rank by their highest
// board rank (16 + index, 16..28), all above suits without board cards, which
// rank by their highest hero rank (1 + index, 1..13); a suit with neither is 0.
std::uint64_t top_rank_key(CardMask hero, CardMask board, int s) noexcept {
  const std::uint64_t b = internal::suit_ranks(board, s);
  const std::uint64_t h = internal::suit_ranks(hero, s);
  if (b != 0) return 16 + static_cast<std::uint64_t>(std::bit_width(b) - 1);
  return static_cast<std::uint64_t>(std::bit_width(h));
}

}  // namespace

std::pair<CardMask, CardMask> canonicalize_hero_and_board(CardMask hero, CardMask board) noexcept {
  // Dispatched for the bit scans (a baseline build has no lzcnt).
  return internal::dispatch::run([=] {
    std::array<std::uint64_t, 4> keys{};
    for (int s = 0; s < 4; ++s) keys[static_cast<std::size_t>(s)] = top_rank_key(hero, board, s);
    const std::array<int, 4> order = internal::suit_order(keys);
    return std::pair<CardMask, CardMask>{internal::relabel(hero, order), internal::relabel(board, order)};
  });
}

std::pair<CardMask, CardMask> canonicalize_hero_and_board_strict(CardMask hero, CardMask board) noexcept {
  const internal::HeroBoard c = internal::strict_hero_and_board(hero, board);
  return {c.hero, c.board};
}

std::pair<CardMask, CardMask> canonicalize_hero_and_board_v(CardMask hero, CardMask board,
                                                            CanonVersion version) {
  if (version != CanonVersion::Strict) {
    throw std::invalid_argument("canonicalize_hero_and_board_v: unknown canonicalization version " +
                                std::to_string(static_cast<std::int32_t>(version)));
  }
  return canonicalize_hero_and_board_strict(hero, board);
}

std::pair<std::vector<Card>, std::vector<Card>> canonicalize_hero_and_board_cards(std::vector<Card> hero,
                                                                                  std::vector<Card> board) {
  const CardMask hero_mask = cards_to_mask(hero);
  const CardMask board_mask = cards_to_mask(board);
  const auto [h, b] = canonicalize_hero_and_board(hero_mask, board_mask);
  return {mask_to_cards(h), mask_to_cards(b)};
}

namespace detail {
CardMask legacy_canonicalize_board(CardMask board) noexcept {
  return canonicalize_hero_and_board(0, board).second;
}
}  // namespace detail

}  // namespace kelbo
