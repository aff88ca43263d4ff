/*
 * Reads hero's wins and ties for two hole hands from the count table and takes the losses as the
 * remaining boards.
 */
#include <array>

#include "equity/engine.hpp"
#include "kelbo/kelbo.hpp"
#include "preflop/matchup_counts.hpp"

namespace kelbo {

PreflopCounts preflop_matchup_counts(CardMask hero, CardMask villain) {
  // hand_key reads the highest set bit, so bits outside the deck must go first.
  const std::array<CardMask, 2> holes = {hero & kFullDeckMask, villain & kFullDeckMask};
  internal::build_used_mask(holes, 0, "preflop_matchup_counts", 2);
  namespace preflop = internal::preflop;
  const preflop::MatchupCounts c =
      preflop::SlotCounts::instance().of(preflop::hand_key(holes[0]), preflop::hand_key(holes[1]));
  return {c.wins, c.ties, kPreflopBoards - c.wins - c.ties};
}

}  // namespace kelbo
