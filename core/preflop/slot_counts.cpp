#include "preflop/matchup_counts.hpp"

namespace kelbo::internal::preflop {

SlotCounts::SlotCounts() : counts_(kSlots) {
  const MatchupClasses classes = build_matchup_classes();
  for (std::size_t slot = 0; slot < counts_.size(); ++slot) {
    const SlotClass& c = classes.slots[slot];
    if (c.klass < 0) continue;
    MatchupCounts counts = unpack_counts(kClassCounts[c.klass]);
    if (c.swapped) counts.wins = kBoards - counts.wins - counts.ties;  // the other hand's wins are these losses
    counts_[slot] = counts;
  }
}

const SlotCounts& SlotCounts::instance() {
  static const SlotCounts table;  // built by the first caller; later callers wait for it
  return table;
}

}  // namespace kelbo::internal::preflop
