#include "cards/rank_bits.hpp"
#include "dispatch/dispatch.hpp"
#include "equity/board_classes.hpp"
#include "equity/board_draw.hpp"
#include "equity/class_scorers.hpp"
#include "equity/engine.hpp"
#include "equity/exact_tallies.hpp"
#include "equity/hand_sums.hpp"
#include "equity/rng_lanes.hpp"
#include "kelbo/kelbo.hpp"
#include "parallel/runner.hpp"

namespace kelbo::internal {
namespace {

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

std::pair<double, double> simulate_heads_up(CardMask hero, CardMask villain, std::uint64_t iterations,
                                            CardMask board, std::span<const std::uint8_t> deck,
                                            std::uint64_t master_seed, std::int32_t threads,
                                            std::uint64_t& out_trials, bool& out_exact) {
  const int missing = 5 - bit_count(board);
  const std::uint64_t boards = count_boards(missing, static_cast<int>(deck.size()));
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
    const CardMask hero_mask = hero | board;
    const CardMask villain_mask = villain | board;
    const auto merge = [&](const Counters& c) {
      total.wins += c.wins;
      total.ties += c.ties;
      total.trials += c.trials;
    };
    // Inlined into the board loops: a call per trial would cost more than the trial.
    const auto tally = [&](Counters& c, std::uint64_t sum, CardMask drawn) __attribute__((always_inline)) {
      const std::uint32_t a = hand_sum_score(hero_sum + sum, [&] { return hero_mask | drawn; });
      const std::uint32_t b = hand_sum_score(villain_sum + sum, [&] { return villain_mask | drawn; });
      c.wins += a > b;
      c.ties += a == b;
    };
    const auto chunk = [&](std::uint64_t count, FastRng& rng) {
      return dispatch::run([&] {
        Counters c;
        for_each_drawn_board(deck, missing, count, rng, sums,
                             [&](std::uint64_t sum, CardMask drawn) __attribute__((always_inline)) { tally(c, sum, drawn); });
        c.trials = count;
        return c;
      });
    };
    run_mc_chunks_on_lanes<Counters>(
        iterations, threads, master_seed, chunk,
        [&](DrawLanes draw, RngLanes& lanes, std::span<const std::uint64_t> counts, std::span<Counters> out) {
          dispatch::run([&] {
            std::array<Counters, kRngLanes> c{};
            for_each_drawn_board_lanes(draw, deck, missing, counts, lanes, sums,
                                       [&](std::size_t lane, std::uint64_t sum, CardMask drawn)
                                           __attribute__((always_inline)) { tally(c[lane], sum, drawn); });
            for (std::size_t lane = 0; lane < counts.size(); ++lane) {
              c[lane].trials = counts[lane];
              out[lane] = c[lane];
            }
          });
        },
        merge);
  }
  out_trials = total.trials;
  if (total.trials == 0) return {0.0, 0.0};
  const auto n = static_cast<double>(total.trials);
  return {static_cast<double>(total.wins) / n, static_cast<double>(total.ties) / n};
}

}  // namespace kelbo::internal
