/*
 * Estimates how often one Hold'em hand beats or ties another, either by counting every completion
 * of the board or by sampling random ones. The choice depends on the requested iterations and the
 * number of possible boards. Sampled draws arrive in batches from either a single generator or
 * several lanes, and both routes feed one tallying step, which scores in vector blocks or one
 * board at a time. Integer counts from each chunk are merged and divided by the trial total at the
 * end.
 */
#include "cards/rank_bits.hpp"
#include "dispatch/dispatch.hpp"
#include "equity/board_classes.hpp"
#include "equity/board_draw.hpp"
#include "equity/class_scorers.hpp"
#include "equity/engine.hpp"
#include "equity/exact_tallies.hpp"
#include "equity/hand_sums.hpp"
#include "equity/board_rank_classes.hpp"
#include "equity/holdem_class_blocks.hpp"
#include "equity/rng_lanes.hpp"
#include "kelbo/kelbo.hpp"
#include "parallel/runner.hpp"

namespace kelbo::internal {
namespace {

// Whole numbers only, so chunks merged in a different order still give the same totals.
struct Counters {
  std::uint64_t wins = 0;
  std::uint64_t ties = 0;
  std::uint64_t trials = 0;
};

CardMask mask_of(std::span<const std::uint8_t> ids) noexcept {
  CardMask mask = 0;
  for (const std::uint8_t id : ids) mask |= CardMask{1} << id;
  return mask;
}

}  // namespace

// Returns the hero's win and tie fractions; the villain's wins are the remainder. The deck must
// hold none of the cards in hero, villain or board, because hand sums add up correctly only over
// disjoint cards.
std::pair<double, double> simulate_heads_up(CardMask hero, CardMask villain, std::uint64_t iterations,
                                            CardMask board, std::span<const std::uint8_t> deck,
                                            std::uint64_t master_seed, std::int32_t threads,
                                            std::uint64_t& out_trials, bool& out_exact) {
  const int missing = 5 - bit_count(board);
  const std::uint64_t boards = count_boards(missing, static_cast<int>(deck.size()));
  // On a flop with 45 cards left there are 990 boards: 990 iterations enumerate them all, 989
  // sample. A count of zero iterations asks for the exact result.
  out_exact = iterations == 0 || iterations >= boards;
  Counters total;
  if (out_exact) {
    const std::array<CardMask, 2> holes = {hero, villain};
    HeadsUpClassScorer scorer(holes);
    HeadsUpTally tally;
    if (boards != 0) enumerate_board_classes(BoardSource{board, mask_of(deck), missing}, scorer, tally);
    total = {tally.wins, tally.ties, tally.trials};
  } else {
    const CardSums sums;
    // Each hand's own cards and the known board, to which every trial adds its draw.
    const std::uint64_t hero_sum = sums.of(hero | board);
    const std::uint64_t villain_sum = sums.of(villain | board);
    // A hand sum can reveal a flush but not which ranks form it, so the cards are kept beside the
    // sums.
    const CardMask hero_mask = hero | board;
    const CardMask villain_mask = villain | board;
    const auto merge = [&](const Counters& c) {
      total.wins += c.wins;
      total.ties += c.ties;
      total.trials += c.trials;
    };
    // Long runs where the vector kernel runs score sixteen boards at a time
    // by board rank class (holdem_class_blocks.hpp).
    const bool blocks = holdem_class_blocks_available() && iterations >= kHoldemClassTrialsFrom;
    const std::array<CardMask, 2> holes = {hero, villain};
    // Declared outside the branch because the tables keep a raw pointer into this vector, which
    // must stay alive and unresized while batches are scored.
    std::vector<std::uint16_t> strengths;
    HoldemClassBlockTables tables;
    if (blocks) {
      strengths = holdem_class_strengths(holes);
      tables = holdem_class_block_tables(holes, board, strengths.data());
    }
    // Inlined into the board loops: a call per trial would cost more than the trial.
    const auto tally_batch = [&](Counters& c, const std::uint64_t* board_sums, const CardMask* drawn,
                                 std::size_t size) __attribute__((always_inline)) {
      if (blocks) {
        std::array<std::uint32_t, kDrawBatch / 16 * 2> best_of;
        holdem_class_blocks(tables, board_sums, drawn, size, best_of.data());
        for (std::size_t b = 0; b * 16 < size; ++b) {
          // Each block yields two masks, hero then villain. With hero 0110 and villain 0011, bit 2
          // is a hero win and bit 1 a tie; bit 0 is the villain's and goes uncounted.
          c.wins += static_cast<std::uint64_t>(bit_count(best_of[2 * b] & ~best_of[2 * b + 1]));
          c.ties += static_cast<std::uint64_t>(bit_count(best_of[2 * b] & best_of[2 * b + 1]));
        }
        return;
      }
      for (std::size_t t = 0; t < size; ++t) {
        const std::uint64_t sum = board_sums[t];
        const std::uint32_t a = hand_sum_score(hero_sum + sum, [&] { return hero_mask | drawn[t]; });
        const std::uint32_t b = hand_sum_score(villain_sum + sum, [&] { return villain_mask | drawn[t]; });
        c.wins += a > b;
        c.ties += a == b;
      }
    };
    const auto chunk = [&](std::uint64_t count, FastRng& rng) {
      return dispatch::run([&] {
        Counters c;
        for_each_drawn_batch(deck, missing, count, rng, sums,
                             [&](const std::uint64_t* board_sums, const CardMask* drawn, std::size_t size)
                                 __attribute__((always_inline)) { tally_batch(c, board_sums, drawn, size); });
        // The tallying step updates only wins and ties, so the trial count is set here once.
        c.trials = count;
        return c;
      });
    };
    run_mc_chunks_on_lanes<Counters>(
        iterations, threads, master_seed, chunk,
        [&](DrawLanes draw, RngLanes& lanes, std::span<const std::uint64_t> counts, std::span<Counters> out) {
          dispatch::run([&] {
            // One counter per lane, indexed by lane number, so there may be at most kRngLanes
            // counts.
            std::array<Counters, kRngLanes> c{};
            for_each_drawn_batch_lanes(draw, deck, missing, counts, lanes, sums,
                                       [&](std::size_t lane, const std::uint64_t* board_sums, const CardMask* drawn,
                                           std::size_t size) __attribute__((always_inline)) {
                                         tally_batch(c[lane], board_sums, drawn, size);
                                       });
            for (std::size_t lane = 0; lane < counts.size(); ++lane) {
              c[lane].trials = counts[lane];
              out[lane] = c[lane];
            }
          });
        },
        merge);
  }
  out_trials = total.trials;
  // Without trials the division below would be 0/0 and give NaN.
  if (total.trials == 0) return {0.0, 0.0};
  const auto n = static_cast<double>(total.trials);
  return {static_cast<double>(total.wins) / n, static_cast<double>(total.ties) / n};
}

}  // namespace kelbo::internal
