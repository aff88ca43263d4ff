// A deliberately plain player-equity engine for checking the fast one: every
// board completion is stepped with next_combination (exact) or drawn by the
// partial shuffle of the working deck (Monte Carlo), and every board is judged
// with eval_score7 or the mask judges, one board at a time.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "equity/engine.hpp"
#include "eval/judge.hpp"
#include "eval/tables.hpp"
#include "kelbo/kelbo.hpp"
#include "parallel/runner.hpp"

namespace equity_reference {

using kelbo::CardMask;

// Winner set of one complete board, as the engines define it.
inline std::uint32_t winners(const std::vector<CardMask>& holes, CardMask board, bool plo) {
  // Bit i of the result stands for player i. The Plo test comes first so that two Plo hands do not
  // reach the seven-card comparison below.
  if (plo) return kelbo::internal::judge_plo_mask(holes, board);
  if (holes.size() == 2) {
    // The heads-up path compares raw scores; the judge agrees with it.
    const std::uint32_t a = kelbo::internal::eval_score7(holes[0] | board);
    const std::uint32_t b = kelbo::internal::eval_score7(holes[1] | board);
    // 1 means player 0 wins alone, 2 means player 1 wins alone, and 3 has both bits set for a tie.
    return a > b ? 1u : a < b ? 2u : 3u;
  }
  return kelbo::internal::judge_holdem_mask(holes, board);
}

// Tallies of one Monte Carlo chunk or of the whole run. squares adds up the squared pot shares,
// which the standard error needs; chops counts boards with more than one winner.
struct Sums {
  std::vector<std::uint64_t> wins;
  std::vector<double> shares;
  std::vector<double> squares;
  std::uint64_t chops = 0;
  std::uint64_t trials = 0;
};

// The heads-up path reports its figures from the hero's win and tie rates.
inline void heads_up_figures(kelbo::EquityResult& result) {
  const double w = result.players[0].winrate;
  const double tie = result.chop_rate;
  // A tie is worth half the pot. With w = 0.5 and tie = 0.1, e is 0.55 and the mean squared share
  // is 0.5 + 0.025 = 0.525, so the variance is 0.525 - 0.3025 = 0.2225.
  const double e = w + 0.5 * tie;
  const double se =
      result.exact ? 0.0 : std::sqrt(std::max(0.0, w + 0.25 * tie - e * e) / static_cast<double>(result.trials));
  result.players[0] = {w, e, se};
  // Player 1 gets the complements, so the equities add up to 1. The error is shared because e and
  // 1 - e vary equally.
  result.players[1] = {std::max(0.0, 1.0 - w - tie), 1.0 - e, se};
}

// Same figures, computed the plain way; `dead` cards are out of the deck.
// Inputs must be valid.
inline kelbo::EquityResult equity(const std::vector<CardMask>& holes, CardMask board,
                                  const kelbo::SimulationOptions& options, kelbo::GameType game, CardMask dead = 0) {
  const bool plo = game == kelbo::GameType::Plo;
  const std::size_t n = holes.size();
  CardMask used = board | dead;
  for (const CardMask h : holes) used |= h;
  std::vector<int> deck = kelbo::mask_to_ids(~used & kelbo::kFullDeckMask);
  const int d = static_cast<int>(deck.size());
  const int missing = 5 - std::popcount(board);
  // Two Holdem hands on a flop leave d = 45 and missing = 2, which makes 45 * 44 / 2 = 990
  // completions.
  const std::uint64_t boards = kelbo::internal::count_boards(missing, d);

  kelbo::EquityResult result;
  result.players.assign(n, {});
  // Zero iterations ask for enumeration. So does a budget that covers the boards: with 990 of
  // them, 1000 iterations enumerate and 500 sample.
  result.exact = options.iterations == 0 || static_cast<std::uint64_t>(options.iterations) >= boards;

  if (result.exact) {
    // splits[k][i]: boards player i shared with k - 1 others.
    std::vector<std::vector<std::uint64_t>> splits(n + 1, std::vector<std::uint64_t>(n, 0));
    std::uint64_t chops = 0;
    std::uint64_t trials = 0;
    auto count = [&](CardMask full) {
      const std::uint32_t w = winners(holes, full, plo);
      // A board without a winner is not counted as a trial, so the rates below divide by judged
      // boards only.
      if (w == 0) return;
      const auto k = static_cast<std::size_t>(std::popcount(w));
      for (std::size_t i = 0; i < n; ++i) splits[k][i] += (w >> i) & 1;
      chops += k > 1;
      ++trials;
    };
    if (missing == 0) {
      count(board);
    } else if (boards != 0) {
      std::vector<int> pick(static_cast<std::size_t>(missing));
      // Starts at the first combination, 0, 1, and so on. The do-while judges it before
      // next_combination moves on.
      for (int j = 0; j < missing; ++j) pick[static_cast<std::size_t>(j)] = j;
      do {
        CardMask full = board;
        for (const int p : pick) full |= CardMask{1} << deck[static_cast<std::size_t>(p)];
        count(full);
      } while (kelbo::next_combination(pick, d));
    }
    result.trials = trials;
    // Avoids a division by zero; the figures keep their initial values.
    if (trials == 0) return result;
    const auto t = static_cast<double>(trials);
    for (std::size_t i = 0; i < n; ++i) {
      double share = 0.0;
      // A board shared by k players pays 1/k. For example, 600 sole wins and 90 two-way ties add
      // up to 600 + 45 = 645.
      for (std::size_t k = 1; k <= n; ++k) share += static_cast<double>(splits[k][i]) / static_cast<double>(k);
      result.players[i].winrate = static_cast<double>(splits[1][i]) / t;
      result.players[i].equity = share / t;
    }
    result.chop_rate = static_cast<double>(chops) / t;
    // Must come after the win and chop rates are set, because it derives both players' figures
    // from them.
    if (!plo && n == 2) heads_up_figures(result);
    return result;
  }

  const std::uint64_t seed = kelbo::internal::resolve_master_seed(options);
  Sums total{std::vector<std::uint64_t>(n), std::vector<double>(n), std::vector<double>(n)};
  kelbo::internal::run_mc_chunks<Sums>(
      static_cast<std::uint64_t>(options.iterations), options.threads, seed,
      [&](std::uint64_t count, kelbo::FastRng& rng) {
        // Each chunk works on its own deck and sums, so chunks share no changing state. The deck
        // is not restored between trials: a partial shuffle draws uniformly from any starting
        // order.
        std::vector<int> work = deck;
        Sums c{std::vector<std::uint64_t>(n), std::vector<double>(n), std::vector<double>(n)};
        for (std::uint64_t t = 0; t < count; ++t) {
          CardMask full = board;
          for (int j = 0; j < missing; ++j) {
            // Picks from the cards not yet drawn for this board. With d = 45 and j = 1, r lies in
            // 0 to 43, so the swap reaches positions 1 to 44 and cannot repeat position 0.
            const std::uint32_t r = rng.bounded(static_cast<std::uint32_t>(d - j));
            std::swap(work[static_cast<std::size_t>(j)], work[static_cast<std::size_t>(j) + r]);
            full |= CardMask{1} << work[static_cast<std::size_t>(j)];
          }
          const std::uint32_t w = winners(holes, full, plo);
          if (w == 0) continue;
          const int k = std::popcount(w);
          for (std::size_t i = 0; i < n; ++i) {
            if (((w >> i) & 1) == 0) continue;
            if (k == 1) {
              ++c.wins[i];
              c.shares[i] += 1.0;
              c.squares[i] += 1.0;
            } else {
              c.shares[i] += 1.0 / k;
              c.squares[i] += (1.0 / k) * (1.0 / k);
            }
          }
          c.chops += k > 1;
          ++c.trials;
        }
        return c;
      },
      [&](const Sums& c) {
        // Adds without a lock, so this relies on chunks being merged one at a time. The
        // floating-point sums can also depend on the merge order.
        for (std::size_t i = 0; i < n; ++i) {
          total.wins[i] += c.wins[i];
          total.shares[i] += c.shares[i];
          total.squares[i] += c.squares[i];
        }
        total.chops += c.chops;
        total.trials += c.trials;
      });
  result.trials = total.trials;
  if (total.trials == 0) return result;
  const auto t = static_cast<double>(total.trials);
  for (std::size_t i = 0; i < n; ++i) {
    result.players[i].winrate = static_cast<double>(total.wins[i]) / t;
    result.players[i].equity = total.shares[i] / t;
    // Standard error of the mean: the mean square minus the squared mean, divided by the trials.
    // The clamp keeps rounding from putting a tiny negative number under the root.
    result.players[i].std_error =
        std::sqrt(std::max(0.0, total.squares[i] / t - result.players[i].equity * result.players[i].equity) / t);
  }
  result.chop_rate = static_cast<double>(total.chops) / t;
  if (!plo && n == 2) heads_up_figures(result);
  return result;
}

}  // namespace equity_reference
