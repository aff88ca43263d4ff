// Scorers of the board-class enumeration (board_classes.hpp) for both games.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <span>
#include <vector>

#include "cards/rank_bits.hpp"
#include "equity/board_classes.hpp"
#include "equity/engine.hpp"
#include "equity/hand_sums.hpp"
#include "equity/plo_hands.hpp"
#include "equity/board_rank_classes.hpp"
#include "eval/tables.hpp"
#include "kelbo/kelbo.hpp"

namespace kelbo::internal {

// Hold'em: two hole cards and five board cards. A nonzero `FixedPlayers`
// fixes the player count at compile time, so that the per-player loops of
// the enumeration unroll (heads-up); the hole masks must then be that many.
template <int FixedPlayers = 0>
class BasicHoldemClassScorer {
 public:
  static constexpr bool kUsesBoardRanks = false;  // rank_scores() reads the key only

  explicit BasicHoldemClassScorer(std::span<const CardMask> holes) noexcept : n_(static_cast<int>(holes.size())) {
    for (std::size_t i = 0; i < holes.size(); ++i) {
      keys_[i] = rank_key_of(holes[i]);
      for (int s = 0; s < 4; ++s) suits_[i][static_cast<std::size_t>(s)] = suit_ranks(holes[i], s);
    }
  }

  int players() const noexcept { return FixedPlayers != 0 ? FixedPlayers : n_; }

  void rank_scores(std::uint32_t board_key, const BoardRanks& /*ranks*/, std::uint32_t* out) const noexcept {
    for (int i = 0; i < players(); ++i) out[i] = rank_key_score(keys_[static_cast<std::size_t>(i)] + board_key);
  }

  // The two players' hole rank keys, for batched corrections (heads-up only).
  const std::uint32_t* heads_up_keys() const noexcept
    requires(FixedPlayers == 2)
  {
    return keys_.data();
  }

  // A flush needs five of the seven cards in the suit.
  int min_flush_draw(int suit, int known_in_suit) const noexcept {
    int most = 0;
    for (int i = 0; i < players(); ++i) most = std::max(most, bit_count(suits_[static_cast<std::size_t>(i)][static_cast<std::size_t>(suit)]));
    return std::max(0, 5 - known_in_suit - most);
  }

  bool flush_scores(int suit, std::uint32_t board_ranks, std::uint32_t* out) const noexcept {
    bool any = false;
    for (int i = 0; i < players(); ++i) {
      const std::uint32_t ranks = suits_[static_cast<std::size_t>(i)][static_cast<std::size_t>(suit)] | board_ranks;
      // The suit key flags five or more ranks without a popcount.
      out[i] = (kEvalTables.suit_key[ranks] & EvalTables::kFlushFlag) != 0 ? kEvalTables.flush_score[ranks] : 0;
      any |= out[i] != 0;
    }
    return any;
  }

 private:
  int n_;
  std::array<std::uint32_t, kMaxHoldemEquityPlayers> keys_{};
  std::array<std::array<std::uint32_t, 4>, kMaxHoldemEquityPlayers> suits_{};
};

using HoldemClassScorer = BasicHoldemClassScorer<>;
using HeadsUpClassScorer = BasicHoldemClassScorer<2>;

// PLO: two of four hole cards with three of the five board cards.
class PloClassScorer {
 public:
  static constexpr bool kUsesBoardRanks = true;

  explicit PloClassScorer(std::span<const CardMask> holes) : n_(static_cast<int>(holes.size())) {
    hands_.reserve(holes.size());
    for (const CardMask hole : holes) hands_.emplace_back(hole);
  }

  int players() const noexcept { return n_; }

  void rank_scores(std::uint32_t /*board_key*/, const BoardRanks& ranks, std::uint32_t* out) const noexcept {
    const std::array<std::uint16_t, 10> triples = board_triples(ranks);
    for (std::size_t i = 0; i < hands_.size(); ++i) out[i] = hands_[i].rank_score(triples);
  }

  // Two hole cards of the suit and three board cards make a flush.
  int min_flush_draw(int suit, int known_in_suit) const noexcept {
    for (const PloHand& hand : hands_) {
      if (bit_count(hand.suit_ranks(suit)) >= 2) return std::max(0, 3 - known_in_suit);
    }
    return 6;  // more than any board misses
  }

  bool flush_scores(int suit, std::uint32_t board_ranks, std::uint32_t* out) const noexcept {
    bool any = false;
    for (std::size_t i = 0; i < hands_.size(); ++i) {
      out[i] = plo_flush_score(hands_[i].suit_ranks(suit), board_ranks);
      any |= out[i] != 0;
    }
    return any;
  }

 protected:
  std::span<const PloHand> hands() const noexcept { return hands_; }

 private:
  int n_;
  std::vector<PloHand> hands_;
};

// PLO boards with many missing cards, where the enumeration visits thousands
// of rank multisets and many more flush corrections: a player's score by
// ranks alone is read from its board-class table (board_rank_classes.hpp),
// found by the board's rank key, instead of from the board's ten triples.
// The table costs tens of thousands of reads to build, so few boards are
// better served by PloClassScorer. A nonzero `FixedPlayers` fixes the player
// count as for Hold'em.
template <int FixedPlayers = 0>
class BasicPloTableScorer : public PloClassScorer {
 public:
  static constexpr bool kUsesBoardRanks = false;

  explicit BasicPloTableScorer(std::span<const CardMask> holes)
      : PloClassScorer(holes), classes_(board_rank_classes()), table_(plo_class_scores(hands())) {}

  int players() const noexcept { return FixedPlayers != 0 ? FixedPlayers : PloClassScorer::players(); }

  void rank_scores(std::uint32_t board_key, const BoardRanks& /*ranks*/, std::uint32_t* out) const noexcept {
    const auto n = static_cast<std::size_t>(players());
    const std::uint32_t* best = &table_[board_rank_class(classes_, board_key) * n];
    for (std::size_t i = 0; i < n; ++i) out[i] = best[i];
  }

 private:
  const BoardRankClasses& classes_;
  std::vector<std::uint32_t> table_;
};

using PloTableScorer = BasicPloTableScorer<>;
using HeadsUpPloTableScorer = BasicPloTableScorer<2>;

}  // namespace kelbo::internal
