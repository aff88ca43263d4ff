// Exact enumeration by board classes.
//
// Without flushes a showdown depends on the ranks of the cards only, so all
// completions of a board that draw the same multiset of ranks end alike: one
// evaluation per multiset (at most 6175 for five missing cards instead of
// 1.7 million boards), counted with the number of boards it stands for, the
// product of C(cards of rank r left, copies of r drawn).
//
// Flushes are then put right. A board on which anyone could hold a flush has
// three or more cards of one suit s, and at most one suit can have that on
// five cards. Those boards are grouped by the exact set S of suit-s cards
// drawn and the rank multiset of the other drawn cards (all of other suits):
// every board of such a group has the same flushes and the same ranks. For
// each group whose outcome with flushes differs from its outcome by ranks
// alone, the rank outcome is taken back and the true one counted.
//
// Counts are unsigned 64-bit integers; a correction may take a count below
// zero for a while, which modular arithmetic carries through exactly, and
// the final totals are those of a board-by-board enumeration.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <type_traits>

#include "cards/rank_bits.hpp"
#include "equity/exact_tallies.hpp"
#include "equity/hand_sums.hpp"
#include "equity/rest_corrections.hpp"
#include "eval/tables.hpp"
#include "kelbo/kelbo.hpp"

namespace kelbo::internal {

// Rank key of every card of a mask.
inline std::uint32_t rank_key_of(CardMask mask) noexcept {
  std::uint32_t key = 0;
  for (mask &= kFullDeckMask; mask != 0; mask &= mask - 1) key += rank_key(std::countr_zero(mask) % 13);
  return key;
}

// The known part of a board and the deck its missing cards come from.
struct BoardSource {
  CardMask board = 0;  // known cards
  CardMask deck = 0;   // cards that may complete the board
  int missing = 0;     // 5 - known cards
};

// Board ranks as rank indices (0 = deuce .. 12 = ace), one per card.
using BoardRanks = std::array<std::uint8_t, 5>;

// Calls visit(key, ranks, weight) once per multiset of `count` ranks that the
// available cards allow: key is the rank key of the multiset plus `base_key`,
// ranks[0 .. first + count) the ranks of the cards (the first `first` given
// by the caller), weight the number of card sets of those ranks.
template <class Visit>
class MultisetWalk {
 public:
  MultisetWalk(const std::array<std::uint8_t, 13>& available, Visit& visit) noexcept
      : available_(available), visit_(visit) {
    for (int r = 0; r < 13; ++r) keys_of_rank_[static_cast<std::size_t>(r)] = rank_key(r);
  }

  void run(int count, std::uint32_t base_key, const BoardRanks& ranks, int first) {
    ranks_ = ranks;
    walk(0, count, first, base_key, 1);
  }

 private:
  static constexpr std::array<std::array<std::uint8_t, 5>, 5> kChoose = {
      {{1, 0, 0, 0, 0}, {1, 1, 0, 0, 0}, {1, 2, 1, 0, 0}, {1, 3, 3, 1, 0}, {1, 4, 6, 4, 1}}};

  // Picks the next rank used (`rank` or above) and how many of its cards.
  void walk(int rank, int left, int pos, std::uint32_t key, std::uint64_t weight) {
    if (left == 0) {
      visit_(key, ranks_, weight);
      return;
    }
    if (left == 1) {
      // The last card: each rank is visited in place, since a recursive call
      // per multiset would cost more than the visit.
      const auto at = static_cast<std::size_t>(pos);
      for (; rank < 13; ++rank) {
        const int available = available_[static_cast<std::size_t>(rank)];
        if (available == 0) continue;
        ranks_[at] = static_cast<std::uint8_t>(rank);
        visit_(key + keys_of_rank_[static_cast<std::size_t>(rank)], ranks_,
               weight * static_cast<std::uint64_t>(available));
      }
      return;
    }
    for (; rank < 13; ++rank) {
      const int available = available_[static_cast<std::size_t>(rank)];
      const std::uint32_t k = keys_of_rank_[static_cast<std::size_t>(rank)];
      std::uint32_t sum = key;
      for (int c = 1; c <= std::min(available, left); ++c) {
        ranks_[static_cast<std::size_t>(pos + c - 1)] = static_cast<std::uint8_t>(rank);
        sum += k;
        walk(rank + 1, left - c, pos + c, sum,
             weight * kChoose[static_cast<std::size_t>(available)][static_cast<std::size_t>(c)]);
      }
    }
  }

  const std::array<std::uint8_t, 13>& available_;
  Visit& visit_;
  std::array<std::uint32_t, 13> keys_of_rank_{};
  BoardRanks ranks_{};
};

template <class Visit>
void for_each_rank_multiset(const std::array<std::uint8_t, 13>& available, int count, std::uint32_t base_key,
                            const BoardRanks& ranks, int first, Visit&& visit) {
  MultisetWalk<std::remove_reference_t<Visit>> walk(available, visit);
  walk.run(count, base_key, ranks, first);
}

inline std::array<std::uint8_t, 13> rank_counts(CardMask mask) noexcept {
  std::array<std::uint8_t, 13> counts{};
  for (int suit = 0; suit < 4; ++suit) {
    const std::uint32_t ranks = suit_ranks(mask, suit);
    for (int r = 0; r < 13; ++r) counts[static_cast<std::size_t>(r)] += static_cast<std::uint8_t>(ranks >> r & 1);
  }
  return counts;
}

// Calls f(subset) for every subset of the 13-bit `set` with `size` members.
template <class F>
void for_each_subset_of_size(std::uint32_t set, int size, F&& f) {
  std::array<std::uint32_t, 13> bit{};  // the members of `set`, lowest first
  int members = 0;
  for (std::uint32_t s = set; s != 0; s &= s - 1) bit[static_cast<std::size_t>(members++)] = s & (0u - s);
  if (size < 0 || size > members) return;
  if (size == 0) {
    f(std::uint32_t{0});
    return;
  }
  // Subsets are chosen as `size`-bit patterns over the member indices, in
  // increasing order by Gosper's step: adding the lowest one carries the
  // lowest run of ones up by one place, and the rest of that run goes back
  // to the bottom.
  const std::uint32_t end = std::uint32_t{1} << members;
  for (std::uint32_t pick = (std::uint32_t{1} << size) - 1; pick < end;) {
    std::uint32_t subset = 0;
    for (std::uint32_t p = pick; p != 0; p &= p - 1) subset |= bit[static_cast<std::size_t>(std::countr_zero(p))];
    f(subset);
    const std::uint32_t ripple = pick + (pick & (0u - pick));
    pick = ripple | ((pick ^ ripple) >> (std::countr_zero(pick) + 2));
  }
}

// The longest draw of other-suit cards listed ahead (RestLists). Boards
// that need a flush correction draw at least three suit cards preflop (no
// hand holds more than two cards of a suit that count), and later streets
// miss at most two cards, so longer draws are only walked directly.
inline constexpr int kListedRest = 2;

// The rank multisets of 0 .. kListedRest cards drawn from `available`, with
// their keys, ranks and card-set counts, for the flush corrections.
class RestLists {
 public:
  struct Entry {
    std::uint32_t key;
    std::array<std::uint8_t, kListedRest> ranks;
    std::uint64_t weight;
  };

  RestLists(const std::array<std::uint8_t, 13>& available, int longest) noexcept {
    for (int c = 0; c <= std::min(longest, kListedRest); ++c) {
      begin_[static_cast<std::size_t>(c)] = size_;
      for_each_rank_multiset(available, c, 0, BoardRanks{}, 0,
                             [&](std::uint32_t key, const BoardRanks& ranks, std::uint64_t weight) {
                               keys_[size_] = key;
                               weights_[size_] = static_cast<std::uint32_t>(weight);
                               entries_[size_++] = Entry{key, {ranks[0], ranks[1]}, weight};
                             });
      end_[static_cast<std::size_t>(c)] = size_;
    }
  }

  std::span<const Entry> of(int count) const noexcept {
    const auto c = static_cast<std::size_t>(count);
    return {entries_.data() + begin_[c], end_[c] - begin_[c]};
  }

  // The keys and weights of of(count), each in an array of its own, for
  // vector loads (a weight is at most C(4, 2)^2).
  const std::uint32_t* keys(int count) const noexcept { return keys_.data() + begin_[static_cast<std::size_t>(count)]; }
  const std::uint32_t* weights(int count) const noexcept {
    return weights_.data() + begin_[static_cast<std::size_t>(count)];
  }

 private:
  // 1 + 13 + (13 + 78) multisets of 0, 1 and 2 ranks.
  std::array<Entry, 105> entries_{};
  std::array<std::uint32_t, 105> keys_{};
  std::array<std::uint32_t, 105> weights_{};
  std::array<std::size_t, kListedRest + 1> begin_{};
  std::array<std::size_t, kListedRest + 1> end_{};
  std::size_t size_ = 0;
};

// Runs the enumeration. The scorer provides, for its players:
//   int players() const;
//   static constexpr bool kUsesBoardRanks;          // whether rank_scores reads the ranks
//   void rank_scores(std::uint32_t board_key, const BoardRanks& board_ranks,
//                    std::uint32_t* out);           // scores by ranks alone
//   int min_flush_draw(int suit, int known_in_suit) const;  // fewest suit cards drawn
//                                                   // that can give anyone a flush
//   bool flush_scores(int suit, std::uint32_t board_ranks, std::uint32_t* out);
//                                                   // flush scores (0: none); false if all 0
// and the tally counts outcomes: add(scores, weight) and remove(scores, weight),
// and may offer replace(old, new, weight) for remove(old) and add(new) at once.
template <class Scorer, class Tally>
void enumerate_board_classes(const BoardSource& source, Scorer& scorer, Tally& tally) {
  const std::array<std::uint8_t, 13> available = rank_counts(source.deck);
  BoardRanks known_board{};
  int known = 0;
  for (CardMask b = source.board & kFullDeckMask; b != 0; b &= b - 1) {
    known_board[static_cast<std::size_t>(known++)] = static_cast<std::uint8_t>(std::countr_zero(b) % 13);
  }
  const std::uint32_t known_key = rank_key_of(source.board);

  std::array<std::uint32_t, 32> ranks{};
  std::array<std::uint32_t, 32> flush{};
  std::array<std::uint32_t, 32> best{};

  // Heads-up Hold'em hands its listed flush corrections to a vector kernel in
  // batches (rest_corrections.hpp) where one runs.
  constexpr bool kBatched = std::is_same_v<Tally, HeadsUpTally> && requires { scorer.heads_up_keys(); };
  std::optional<HeadsUpCorrections> batch;
  if constexpr (kBatched) {
    if (HeadsUpCorrections::available()) batch.emplace(scorer.heads_up_keys(), tally);
  }

  for_each_rank_multiset(available, source.missing, known_key, known_board, known,
                         [&](std::uint32_t key, const BoardRanks& board_ranks, std::uint64_t weight) {
                           scorer.rank_scores(key, board_ranks, ranks.data());
                           tally.add(ranks.data(), weight);
                         });

  for (int suit = 0; suit < 4; ++suit) {
    const std::uint32_t known_ranks = suit_ranks(source.board, suit);
    const std::uint32_t deck_ranks = suit_ranks(source.deck, suit);
    const int known_in_suit = bit_count(known_ranks);
    const int in_deck = bit_count(deck_ranks);
    const int min_draw = std::max(0, scorer.min_flush_draw(suit, known_in_suit));
    if (min_draw > source.missing || min_draw > in_deck) continue;

    // The other drawn cards come from the other suits. Their multisets are
    // the same for every set S of suit cards, so the short ones are listed
    // once per suit and each S walks the list.
    std::array<std::uint8_t, 13> others = available;
    for (int r = 0; r < 13; ++r) others[static_cast<std::size_t>(r)] -= static_cast<std::uint8_t>(deck_ranks >> r & 1);
    const RestLists rest(others, source.missing - min_draw);

    for (int j = min_draw; j <= std::min(source.missing, in_deck); ++j) {
      const int c = source.missing - j;  // cards of the other suits
      for_each_subset_of_size(deck_ranks, j, [&](std::uint32_t drawn) {
        if (!scorer.flush_scores(suit, known_ranks | drawn, flush.data())) return;
        BoardRanks with_drawn = known_board;
        std::uint32_t key = known_key;
        int pos = known;
        for (std::uint32_t d = drawn; d != 0; d &= d - 1) {
          with_drawn[static_cast<std::size_t>(pos++)] = static_cast<std::uint8_t>(std::countr_zero(d));
          key += rank_key(std::countr_zero(d));
        }
        // A flush outscores whatever the same cards make by rank.
        auto correct = [&](std::uint32_t full_key, const BoardRanks& board_ranks, std::uint64_t weight) {
          scorer.rank_scores(full_key, board_ranks, ranks.data());
          [[maybe_unused]] bool changed = false;  // read only by tallies without replace()
          for (int i = 0; i < scorer.players(); ++i) {  // a constant for a fixed player count
            const auto u = static_cast<std::size_t>(i);
            best[u] = std::max(ranks[u], flush[u]);
            changed |= best[u] != ranks[u];
          }
          if constexpr (requires { tally.replace(ranks.data(), best.data(), weight); }) {
            // Whether the outcome changes is as good as random: a tally that
            // moves its counts without a branch is cheaper than the test.
            tally.replace(ranks.data(), best.data(), weight);
          } else if (changed) {
            tally.remove(ranks.data(), weight);
            tally.add(best.data(), weight);
          }
        };
        if (c <= kListedRest) {
          if constexpr (kBatched) {
            if (batch) {
              // Lists of one entry are queued; longer ones fill vectors by themselves.
              if (c == 0) {
                batch->add(key + rest.keys(0)[0], rest.weights(0)[0], flush.data());
              } else {
                batch->add_list(key, flush.data(), rest.keys(c), rest.weights(c), rest.of(c).size());
              }
              return;
            }
          }
          BoardRanks board_ranks = with_drawn;
          for (const RestLists::Entry& e : rest.of(c)) {
            if constexpr (Scorer::kUsesBoardRanks) {
              for (int i = 0; i < c; ++i) {
                board_ranks[static_cast<std::size_t>(pos + i)] = e.ranks[static_cast<std::size_t>(i)];
              }
            }
            correct(key + e.key, board_ranks, e.weight);
          }
        } else {
          for_each_rank_multiset(others, c, key, with_drawn, pos, correct);
        }
      });
    }
  }
  if (batch) batch->finish();
}

}  // namespace kelbo::internal
