#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <type_traits>

#include "cards/rank_bits.hpp"
#include "equity/board_classes.hpp"
#include "equity/board_draw.hpp"
#include "equity/class_scorers.hpp"
#include "equity/engine.hpp"
#include "equity/exact_tallies.hpp"
#include "equity/hand_sums.hpp"
#include "equity/holdem_class_blocks.hpp"
#include "equity/mc_counters.hpp"
#include "equity/plo_hands.hpp"
#include "equity/rng_lanes.hpp"
#include "equity/board_rank_classes.hpp"
#include "eval/strength.hpp"
#include "eval/tables.hpp"
#include "kelbo/kelbo.hpp"
#include "parallel/runner.hpp"

namespace kelbo::internal {
namespace {

constexpr std::size_t kMaxPlayers = kMaxChunkPlayers;

MultiwayEquity empty_result(std::size_t n) {
  MultiwayEquity result;
  result.winrates.assign(n, 0.0);
  result.equities.assign(n, 0.0);
  result.std_errors.assign(n, 0.0);
  result.ties.assign(n, 0.0);
  return result;
}

// A heads-up tally read as MultiwayTally's split counts.
class HeadsUpSplits {
 public:
  explicit HeadsUpSplits(const HeadsUpTally& tally) noexcept : tally_(tally) {}

  std::uint64_t splits(std::size_t k, std::size_t player) const noexcept {
    if (k == 2) return tally_.ties;
    return player == 0 ? tally_.wins : tally_.trials - tally_.wins - tally_.ties;
  }
  std::uint64_t chops() const noexcept { return tally_.ties; }
  std::uint64_t trials() const noexcept { return tally_.trials; }

 private:
  const HeadsUpTally& tally_;
};

template <class Splits>
MultiwayEquity multiway_result(const Splits& tally, std::size_t n, std::uint64_t& out_trials) {
  MultiwayEquity result = empty_result(n);
  out_trials = tally.trials();
  if (tally.trials() == 0) return result;
  const auto t = static_cast<double>(tally.trials());
  for (std::size_t i = 0; i < n; ++i) {
    // The pot shares of an exact result are integers per split size.
    double share = 0.0;
    std::uint64_t ties = 0;
    for (std::size_t k = 1; k <= n; ++k) share += static_cast<double>(tally.splits(k, i)) / static_cast<double>(k);
    for (std::size_t k = 2; k <= n; ++k) ties += tally.splits(k, i);
    result.winrates[i] = static_cast<double>(tally.splits(1, i)) / t;
    result.ties[i] = static_cast<double>(ties) / t;
    result.equities[i] = share / t;
  }
  result.chop_rate = static_cast<double>(tally.chops()) / t;
  return result;
}

template <class Scorer>
MultiwayEquity exact_multiway(const BoardSource& source, Scorer& scorer, std::size_t n,
                              std::uint64_t& out_trials) {
  MultiwayTally tally(n);
  enumerate_board_classes(source, scorer, tally);
  return multiway_result(tally, n, out_trials);
}

// Heads-up PLO from many missing cards: the player count is fixed and the
// tally moves its counts without branches. Every PLO hand scores above 0, so
// every board counts, as MultiwayTally would count it.
MultiwayEquity exact_plo_heads_up(const BoardSource& source, std::span<const CardMask> holes,
                                  std::uint64_t& out_trials) {
  HeadsUpPloTableScorer scorer(holes);
  HeadsUpTally tally;
  enumerate_board_classes(source, scorer, tally);
  return multiway_result(HeadsUpSplits(tally), 2, out_trials);
}

// Hold'em players scored from hand sums; kPlayers fixes the count.
template <std::size_t kPlayers>
class HoldemTrial {
 public:
  static constexpr std::size_t kFixedPlayers = kPlayers;

  HoldemTrial(std::span<const CardMask> holes, CardMask board, const CardSums& sums) noexcept {
    for (std::size_t i = 0; i < kPlayers; ++i) {
      sums_[i] = sums.of(holes[i] | board);
      masks_[i] = holes[i] | board;
    }
  }

  void score(std::uint64_t drawn_sum, CardMask drawn, std::uint32_t* out) const noexcept {
    for (std::size_t i = 0; i < kPlayers; ++i) {
      out[i] = hand_sum_score(sums_[i] + drawn_sum, [&] { return masks_[i] | drawn; });
    }
  }

 private:
  std::array<std::uint64_t, kPlayers> sums_{};
  std::array<CardMask, kPlayers> masks_{};
};

// Hold'em players on long runs: one read of the board rank class's row of
// strengths a trial (board_rank_classes.hpp) and, when the board holds three
// cards of a suit, one flush read a player from the ranks the player and the
// board hold in it. With seven cards a flush rules out quads and full
// houses, so the larger of the two strengths is the hand's.
template <std::size_t kPlayers>
class HoldemClassTrial {
 public:
  static constexpr std::size_t kFixedPlayers = kPlayers;

  HoldemClassTrial(std::span<const CardMask> holes, CardMask board, const CardSums& sums)
      : board_(board),
        board_sum_(sums.of(board)),
        classes_(board_rank_classes()),
        flushes_(flush_strengths()),
        table_(holdem_class_strengths(holes)) {
    table_.push_back(0);  // HoldemClassBlockTables::strengths reads one entry past the rows
    std::copy_n(holes.begin(), kPlayers, holes_.begin());
    for (int suit = 0; suit < 4; ++suit) {
      for (std::size_t i = 0; i < kPlayers; ++i) {
        hole_ranks_[static_cast<std::size_t>(suit)][i] = static_cast<std::uint16_t>(suit_ranks(holes[i], suit));
      }
    }
  }

  // The same scoring for the vector kernel (holdem_class_blocks.hpp).
  HoldemClassBlockTables block_tables() const noexcept {
    return holdem_class_block_tables(holes_, board_, table_.data());
  }

  void score(std::uint64_t drawn_sum, CardMask drawn, std::uint32_t* out) const noexcept {
    const std::uint64_t sum = board_sum_ + drawn_sum;
    // The low 32 bits of a hand sum are the rank key of its cards.
    const std::uint16_t* best = &table_[board_rank_class(classes_, static_cast<std::uint32_t>(sum)) * kPlayers];
    for (std::size_t i = 0; i < kPlayers; ++i) out[i] = best[i];
    if (const int suit = board_three_suit(sum); suit >= 0) {
      const std::uint32_t board_ranks = suit_ranks(board_ | drawn, suit);
      const auto& holes = hole_ranks_[static_cast<std::size_t>(suit)];
      for (std::size_t i = 0; i < kPlayers; ++i) {
        out[i] = std::max<std::uint32_t>(out[i], flushes_[holes[i] | board_ranks]);
      }
    }
  }

 private:
  CardMask board_;
  std::uint64_t board_sum_;
  const BoardRankClasses& classes_;
  const std::array<std::uint16_t, 8192>& flushes_;
  std::vector<std::uint16_t> table_;
  std::array<CardMask, kPlayers> holes_{};
  std::array<std::array<std::uint16_t, kPlayers>, 4> hole_ranks_{};  // [suit][player]
};

// PLO players: the board's ten three-rank multisets are formed once per trial.
class PloTrial {
 public:
  static constexpr std::size_t kFixedPlayers = 0;

  PloTrial(std::span<const CardMask> holes, CardMask board, const CardSums& sums)
      : board_(board), board_sum_(sums.of(board)) {
    hands_.reserve(holes.size());
    for (const CardMask hole : holes) hands_.emplace_back(hole);
    for (CardMask b = board; b != 0; b &= b - 1) known_[static_cast<std::size_t>(known_count_++)] = static_cast<std::uint8_t>(std::countr_zero(b) % 13);
  }

  void score(std::uint64_t drawn_sum, CardMask drawn, std::uint32_t* out) const noexcept {
    BoardRanks ranks = known_;
    int j = known_count_;
    for (CardMask d = drawn; d != 0; d &= d - 1) ranks[static_cast<std::size_t>(j++)] = static_cast<std::uint8_t>(std::countr_zero(d) % 13);
    const std::array<std::uint16_t, 10> triples = board_triples(ranks);
    for (std::size_t i = 0; i < hands_.size(); ++i) out[i] = hands_[i].rank_score(triples);
    if (const int suit = board_three_suit(board_sum_ + drawn_sum); suit >= 0) {
      const std::uint32_t board_ranks = suit_ranks(board_ | drawn, suit);
      for (std::size_t i = 0; i < hands_.size(); ++i) {
        const std::uint32_t hole_ranks = hands_[i].suit_ranks(suit);
        if (bit_count(hole_ranks) >= 2) out[i] = std::max(out[i], plo_flush_score(hole_ranks, board_ranks));
      }
    }
  }

 private:
  std::vector<PloHand> hands_;
  CardMask board_;
  std::uint64_t board_sum_;
  BoardRanks known_{};
  int known_count_ = 0;
};

// PLO players on long runs: one read of each player's board-class table a
// trial (board_rank_classes.hpp) and, when the board holds three cards of a
// suit, one read of each player's flush table for that suit: the best flush
// strength for every set of board ranks in the suit (all zero where the
// player holds fewer than two of it). The scores are strengths, which rank
// the players exactly as PloTrial's scores do. A nonzero kPlayers fixes
// the player count, which unrolls the per-player loops.
template <std::size_t kPlayers = 0>
class PloClassTrial {
 public:
  static constexpr std::size_t kFixedPlayers = kPlayers;

  PloClassTrial(std::span<const CardMask> holes, CardMask board, const CardSums& sums)
      : n_(holes.size()), board_(board), board_sum_(sums.of(board)), classes_(board_rank_classes()) {
    std::vector<PloHand> hands;
    hands.reserve(holes.size());
    for (const CardMask hole : holes) hands.emplace_back(hole);
    table_ = plo_class_strengths(hands);

    const auto& flush = strength_tables().flush_score;
    flushes_.assign(kRankSets, 0);  // block 0: no flush
    flush_block_.assign(n_ * 4, 0);
    for (std::size_t i = 0; i < n_; ++i) {
      for (int suit = 0; suit < 4; ++suit) {
        const std::uint32_t hole_ranks = hands[i].suit_ranks(suit);
        if (bit_count(hole_ranks) < 2) continue;
        flush_block_[i * 4 + static_cast<std::size_t>(suit)] = flushes_.size();
        flushes_.resize(flushes_.size() + kRankSets, 0);
        std::uint16_t* block = &flushes_[flushes_.size() - kRankSets];
        for (std::uint32_t ranks = 0; ranks < kRankSets; ++ranks) {
          const int count = bit_count(ranks);
          if (count >= 3 && count <= 5) block[ranks] = static_cast<std::uint16_t>(plo_flush_score(hole_ranks, ranks, flush));
        }
      }
    }
  }

  void score(std::uint64_t drawn_sum, CardMask drawn, std::uint32_t* out) const noexcept {
    const std::uint64_t sum = board_sum_ + drawn_sum;
    // The low 32 bits of a hand sum are the rank key of its cards.
    const std::size_t n = kPlayers > 0 ? kPlayers : n_;
    const std::uint16_t* best = &table_[board_rank_class(classes_, static_cast<std::uint32_t>(sum)) * n];
    for (std::size_t i = 0; i < n; ++i) out[i] = best[i];
    if (const int suit = board_three_suit(sum); suit >= 0) {
      const std::uint32_t board_ranks = suit_ranks(board_ | drawn, suit);
      for (std::size_t i = 0; i < n; ++i) {
        const std::uint16_t f = flushes_[flush_block_[i * 4 + static_cast<std::size_t>(suit)] + board_ranks];
        out[i] = std::max<std::uint32_t>(out[i], f);
      }
    }
  }

 private:
  static constexpr std::size_t kRankSets = 8192;

  std::size_t n_;
  CardMask board_;
  std::uint64_t board_sum_;
  const BoardRankClasses& classes_;
  std::vector<std::uint16_t> table_;
  std::vector<std::uint16_t> flushes_;   // blocks of kRankSets
  std::vector<std::size_t> flush_block_;  // start of player i's block for suit s at [i * 4 + s]
};

template <class Trial>
MultiwayEquity sample_multiway(const Trial& trial, std::size_t n, std::span<const std::uint8_t> deck, int missing,
                               std::uint64_t iterations, std::uint64_t master_seed, std::int32_t threads,
                               const CardSums& sums, std::uint64_t& out_trials) {
  Counters total;
  total.wins.assign(n, 0);
  total.ties.assign(n, 0);
  total.shares.assign(n, 0.0);
  total.squares.assign(n, 0.0);
  using ChunkCount = std::conditional_t<Trial::kFixedPlayers == 2, PairCounters, ChunkCounters>;
  // Scores and counts a batch of drawn boards in trial order, with the
  // vector kernel where the trial has one and the processor runs it.
  // Inlined into the board loops: a call per trial would cost more than the trial.
  constexpr bool kBlocks = requires { trial.block_tables(); };
  const bool blocks = kBlocks && holdem_class_blocks_available();
  HoldemClassBlockTables block_tables;
  if constexpr (kBlocks) block_tables = trial.block_tables();
  const auto count_batch = [&](ChunkCount& c, const std::uint64_t* board_sums, const CardMask* masks,
                               std::size_t size) __attribute__((always_inline)) {
    if constexpr (kBlocks && std::is_same_v<ChunkCount, ChunkCounters>) {
      if (blocks) {
        std::array<std::uint32_t, kDrawBatch / 16 * kMaxHoldemEquityPlayers> best_of;
        holdem_class_blocks(block_tables, board_sums, masks, size, best_of.data());
        for (std::size_t b = 0; b * 16 < size; ++b) {
          const std::size_t left = size - b * 16;
          c.count_lanes(&best_of[b * n], n, left >= 16 ? 0xFFFFu : (1u << left) - 1);
        }
        return;
      }
    }
    std::array<std::uint32_t, kMaxPlayers> scores{};
    for (std::size_t t = 0; t < size; ++t) {
      trial.score(board_sums[t], masks[t], scores.data());
      c.template count<Trial::kFixedPlayers>(scores.data(), n);
    }
  };
  const auto chunk = [&](std::uint64_t count, FastRng& rng) {
    ChunkCount c;
    for_each_drawn_batch(deck, missing, count, rng, sums,
                         [&](const std::uint64_t* board_sums, const CardMask* masks, std::size_t size)
                             __attribute__((always_inline)) { count_batch(c, board_sums, masks, size); });
    return c.stored(n);
  };
  const auto merge = [&](const Counters& c) {
    if (c.wins.size() != n || c.ties.size() != n || c.shares.size() != n || c.squares.size() != n) {
      throw std::runtime_error("simulate_multiway: chunk result was never stored");
    }
    for (std::size_t i = 0; i < n; ++i) {
      total.wins[i] += c.wins[i];
      total.ties[i] += c.ties[i];
      total.shares[i] += c.shares[i];
      total.squares[i] += c.squares[i];
    }
    total.chops += c.chops;
    total.trials += c.trials;
  };
  // Where the processor steps several generators side by side, a group of
  // chunks draws its boards together (each chunk still sees exactly its own
  // boards in its own order): the draws are a chain of generator steps, and
  // stepped one chunk at a time they take half of a six-player trial.
  const auto lane_chunks = [&](DrawLanes draw, RngLanes& lanes, std::span<const std::uint64_t> counts,
                               std::span<Counters> out) {
    std::array<ChunkCount, kRngLanes> c{};
    for_each_drawn_batch_lanes(draw, deck, missing, counts, lanes, sums,
                               [&](std::size_t lane, const std::uint64_t* board_sums, const CardMask* masks,
                                   std::size_t size) __attribute__((always_inline)) {
                                 count_batch(c[lane], board_sums, masks, size);
                               });
    for (std::size_t lane = 0; lane < counts.size(); ++lane) out[lane] = c[lane].stored(n);
  };
  run_mc_chunks_on_lanes<Counters>(iterations, threads, master_seed, chunk, lane_chunks, merge);

  MultiwayEquity result = empty_result(n);
  out_trials = total.trials;
  if (total.trials == 0) return result;
  const auto t = static_cast<double>(total.trials);
  for (std::size_t i = 0; i < n; ++i) {
    const double e = total.shares[i] / t;
    result.winrates[i] = static_cast<double>(total.wins[i]) / t;
    result.ties[i] = static_cast<double>(total.ties[i]) / t;
    result.equities[i] = e;
    result.std_errors[i] = std::sqrt(std::max(0.0, total.squares[i] / t - e * e) / t);
  }
  result.chop_rate = static_cast<double>(total.chops) / t;
  return result;
}

}  // namespace

MultiwayEquity simulate_multiway(std::span<const CardMask> hole_masks, std::uint64_t iterations, CardMask board,
                                 bool plo, std::uint64_t master_seed, std::int32_t threads,
                                 std::uint64_t& out_trials, bool& out_exact, CardMask dead) {
  const CardMask used = build_used_mask(hole_masks, board, "simulate_multiway", plo ? 4 : 2) | (dead & kFullDeckMask);
  const std::size_t n = hole_masks.size();
  if (n > (plo ? kMaxPloEquityPlayers : kMaxHoldemEquityPlayers)) {
    throw std::runtime_error("simulate_multiway: too many players");
  }
  std::vector<CardMask> holes(n);
  for (std::size_t i = 0; i < n; ++i) holes[i] = hole_masks[i] & kFullDeckMask;
  board &= kFullDeckMask;

  std::array<std::uint8_t, 52> deck{};
  const int d = deck_indices_of(~used & kFullDeckMask, deck.data(), static_cast<int>(deck.size()));
  const int missing = 5 - bit_count(board);
  const std::uint64_t boards = count_boards(missing, d);
  out_exact = iterations == 0 || iterations >= boards;

  if (out_exact) {
    // Too many PLO players can leave fewer cards than the board misses: no board, no trial.
    if (boards == 0) {
      out_trials = 0;
      return empty_result(n);
    }
    const BoardSource source{board, ~used & kFullDeckMask, missing};
    if (plo && missing >= kPloTableMissing && n == 2) return exact_plo_heads_up(source, holes, out_trials);
    if (plo && missing >= kPloTableMissing) {
      PloTableScorer scorer(holes);
      return exact_multiway(source, scorer, n, out_trials);
    }
    if (plo) {
      PloClassScorer scorer(holes);
      return exact_multiway(source, scorer, n, out_trials);
    }
    HoldemClassScorer scorer(holes);
    return exact_multiway(source, scorer, n, out_trials);
  }

  const CardSums sums;
  const std::span<const std::uint8_t> remaining(deck.data(), static_cast<std::size_t>(d));
  if (plo && iterations >= kPloClassTrialsFrom && n == 2) {
    return sample_multiway(PloClassTrial<2>(holes, board, sums), n, remaining, missing, iterations, master_seed,
                           threads, sums, out_trials);
  }
  if (plo && iterations >= kPloClassTrialsFrom) {
    return sample_multiway(PloClassTrial<>(holes, board, sums), n, remaining, missing, iterations, master_seed,
                           threads, sums, out_trials);
  }
  if (plo) return sample_multiway(PloTrial(holes, board, sums), n, remaining, missing, iterations, master_seed, threads, sums, out_trials);
  auto sample = [&]<std::size_t kPlayers>() {
    if constexpr (kPlayers >= kHoldemClassBlocksPlayersFrom) {
      const std::size_t from = holdem_class_blocks_available() ? kHoldemClassBlocksPlayersFrom : kHoldemClassPlayersFrom;
      if (iterations >= kHoldemClassTrialsFrom && kPlayers >= from) {
        return sample_multiway(HoldemClassTrial<kPlayers>(holes, board, sums), n, remaining, missing, iterations,
                               master_seed, threads, sums, out_trials);
      }
    }
    return sample_multiway(HoldemTrial<kPlayers>(holes, board, sums), n, remaining, missing, iterations, master_seed,
                           threads, sums, out_trials);
  };
  switch (n) {
    case 1: return sample.template operator()<1>();
    case 2: return sample.template operator()<2>();
    case 3: return sample.template operator()<3>();
    case 4: return sample.template operator()<4>();
    case 5: return sample.template operator()<5>();
    case 6: return sample.template operator()<6>();
    case 7: return sample.template operator()<7>();
    case 8: return sample.template operator()<8>();
    case 9: return sample.template operator()<9>();
    default: return sample.template operator()<10>();
  }
}

}  // namespace kelbo::internal
