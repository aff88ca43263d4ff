// kelbo: dense numbering of canonical situations and hand-strength tables.
//
// A public header of its own: include it next to kelbo.hpp.
#pragma once

#include <cstdint>
#include <span>
#include <utility>

#include "kelbo/kelbo.hpp"

namespace kelbo {

// ===========================================================================
// Canonical index
// ===========================================================================

// A street, named by its board card count.
enum class Street : std::int32_t { Flop = 3, Turn = 4, River = 5 };

// Number of canonical (hero, board) situations of a street: 1,286,792 (flop),
// 13,960,050 (turn), 123,156,254 (river). Throws std::invalid_argument for
// any other street value.
std::uint64_t canonical_situation_count(Street street);

// Number of canonical boards of a street: 1,755 (flop), 16,432 (turn),
// 134,459 (river).
std::uint64_t canonical_board_count(Street street);

// The situation's number in [0, canonical_situation_count(street)), where the
// street follows from the board's card count. Two situations get the same
// number exactly when a relabelling of suits maps one onto the other.
//
// Order (board-major): situations are grouped by their board class, boards
// ordered by canonical_board_index; within a board, hero classes follow in a
// fixed order (both cards in one suit, then in two suits of one set of
// interchangeable suits, then in suits of two such sets). So the situations
// of one board occupy one contiguous range, which is what lets the tables be
// built, stored and distributed by index ranges. The list returned by
// generate_canonical_situations holds the same situations in hash-slot order,
// which has no meaning; sorting it by canonical_index gives
// canonical_situation(street, 0), (street, 1), ... exactly.
//
// Bits 52..63 are ignored. Throws std::invalid_argument unless the hero holds
// two cards, the board 3, 4 or 5 and they share none.
std::uint64_t canonical_index(CardMask hero, CardMask board);

// The inverse: the situation with this number, in strict canonical form (a
// fixed point of canonicalize_hero_and_board_strict). Throws
// std::invalid_argument for a bad street and std::out_of_range for an index
// at or past the count.
std::pair<CardMask, CardMask> canonical_situation(Street street, std::uint64_t index);

// Board class number in [0, canonical_board_count), for a board of 3..5 cards.
std::uint64_t canonical_board_index(CardMask board);

// First situation index of a board class, and its number of hero classes.
std::pair<std::uint64_t, std::uint32_t> canonical_board_range(Street street, std::uint64_t board_index);

// Bulk forms over equally long spans. Every input is checked before anything
// is written; the first bad entry is named in the exception.
void canonical_indices(std::span<const CardMask> heroes, std::span<const CardMask> boards,
                       std::span<std::uint64_t> out);
void canonical_situations(Street street, std::span<const std::uint64_t> indices, std::span<CardMask> out_heroes,
                          std::span<CardMask> out_boards);

// ===========================================================================
// Hand-strength tables
// ===========================================================================

// Heads-up Hold'em against one uniformly random opponent hand, exact. On a
// river the opponent holds any two of the 45 unseen cards; a river row counts
// the opponent hands the hero beats (wins) and splits with (ties):
//   HS = (wins + ties / 2) / 990.
// A river row's points are 2 * wins + ties, 0..1980.
//
// On the flop and turn every runout (1081 turn-and-river pairs on the flop,
// 46 river cards on the turn) is equally likely; the rows hold sums over the
// runouts of the river points p:
//   hs_points   = sum of p       HS   = hs_points / (runouts * 1980)
//   ehs2_points = sum of p * p   EHS2 = ehs2_points / (runouts * 1980^2)
//   histogram[b] = runouts with p in bin b, b = min(p * bins / 1980, bins - 1),
// so the bins split [0, 1] of river HS into `bins` equal parts and the last
// includes 1. HS so defined is the hero's all-in equity against a random hand.
inline constexpr std::uint32_t kRiverOpponents = 990;
inline constexpr std::uint32_t kRiverPointsMax = 2 * kRiverOpponents;
inline constexpr std::int32_t kMaxHistogramBins = 1024;

// Runouts of a street: 1081 (flop), 46 (turn), 1 (river).
std::uint32_t runout_count(Street street);

// River rows of the situations [begin, end): wins and ties hold end - begin
// entries. threads > 0: at most that many workers; otherwise the hardware's.
// Throws std::out_of_range for a bad range and std::invalid_argument for
// short outputs.
void river_strength(std::uint64_t begin, std::uint64_t end, std::span<std::uint16_t> wins,
                    std::span<std::uint16_t> ties, std::int32_t threads);

// Flop or turn rows of the situations [begin, end): hs_points and ehs2_points
// hold end - begin entries, histogram (end - begin) * bins, row after row.
// bins must lie in 1..kMaxHistogramBins; an empty histogram span skips the
// histograms. Throws std::invalid_argument for a bad street, bin count or
// short outputs, std::out_of_range for a bad range.
void runout_strength(Street street, std::uint64_t begin, std::uint64_t end, std::int32_t bins,
                     std::span<std::uint32_t> hs_points, std::span<std::uint64_t> ehs2_points,
                     std::span<std::uint16_t> histogram, std::int32_t threads);

}  // namespace kelbo
