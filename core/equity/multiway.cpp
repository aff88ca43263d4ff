#include <cmath>
#include <stdexcept>

#include "kelbo/kelbo.hpp"

namespace kelbo::internal {
namespace {

struct Counters {
  std::vector<std::uint64_t> wins;
  std::vector<double> shares;
  std::vector<double> squares;
  std::uint64_t chops = 0;
  std::uint64_t trials = 0;
};

struct Judge {
  std::span<const CardMask> holes;
  bool plo;
  std::uint32_t operator()(CardMask board) const {
    return plo ? judge_plo_mask(holes, board) : judge_holdem_mask(holes, board);
  }
};

// Exact enumerations count splits by their size, so the totals are integers
// whatever the order of the boards: splits[k * n + i] = boards player i
// shared with k - 1 others.
struct ExactCounters {
  std::vector<std::uint64_t> splits;
  std::uint64_t chops = 0;
  std::uint64_t trials = 0;
};

void add_outcome(std::uint32_t winners, std::size_t n, Counters& c) {
  if (winners == 0) return;
  const int k = std::popcount(winners);
  if (k == 1) {
    const auto i = static_cast<std::size_t>(std::countr_zero(winners));
    ++c.wins[i];
    c.shares[i] += 1.0;
    c.squares[i] += 1.0;
  } else {
    const double share = 1.0 / k;
    for (std::uint32_t w = winners; w != 0; w &= w - 1) {
      const auto i = static_cast<std::size_t>(std::countr_zero(w));
      c.shares[i] += share;
      c.squares[i] += share * share;
    }
    ++c.chops;
  }
  ++c.trials;
  (void)n;
}

}  // namespace

MultiwayEquity simulate_multiway(std::span<const CardMask> hole_masks, std::uint64_t iterations, CardMask board,
                                 bool plo, std::uint64_t master_seed, std::int32_t threads,
                                 std::uint64_t& out_trials, bool& out_exact) {
  const CardMask used = build_used_mask(hole_masks, board, "simulate_multiway", plo ? 4 : 2);
  const std::size_t n = hole_masks.size();
  std::array<std::uint8_t, 52> deck{};
  const int d = deck_indices_of(~used & kFullDeckMask, deck.data(), static_cast<int>(deck.size()));
  const int missing = 5 - std::popcount(board & kFullDeckMask);
  const std::uint64_t boards = count_boards(missing, d);
  const Judge judge{hole_masks, plo};
  out_exact = iterations == 0 || iterations >= boards;

  MultiwayEquity result;
  result.winrates.assign(n, 0.0);
  result.equities.assign(n, 0.0);
  result.std_errors.assign(n, 0.0);

  if (out_exact) {
    ExactCounters c;
    c.splits.assign((n + 1) * n, 0);
    auto count = [&](CardMask full) {
      const std::uint32_t winners = judge(full);
      if (winners == 0) return;
      const auto k = static_cast<std::size_t>(std::popcount(winners));
      for (std::uint32_t w = winners; w != 0; w &= w - 1) ++c.splits[k * n + static_cast<std::size_t>(std::countr_zero(w))];
      c.chops += k > 1;
      ++c.trials;
    };
    if (missing == 0) {
      count(board);
    } else if (boards != 0) {
      std::vector<int> pick(static_cast<std::size_t>(missing));
      for (int j = 0; j < missing; ++j) pick[static_cast<std::size_t>(j)] = j;
      do {
        CardMask full = board;
        for (const int p : pick) full |= CardMask{1} << deck[static_cast<std::size_t>(p)];
        count(full);
      } while (next_combination(pick, d));
    }
    out_trials = c.trials;
    if (c.trials == 0) return result;
    const auto t = static_cast<double>(c.trials);
    for (std::size_t i = 0; i < n; ++i) {
      double share = 0.0;
      for (std::size_t k = 1; k <= n; ++k) share += static_cast<double>(c.splits[k * n + i]) / static_cast<double>(k);
      result.winrates[i] = static_cast<double>(c.splits[n + i]) / t;
      result.equities[i] = share / t;
    }
    result.chop_rate = static_cast<double>(c.chops) / t;
    return result;
  }

  Counters total;
  total.wins.assign(n, 0);
  total.shares.assign(n, 0.0);
  total.squares.assign(n, 0.0);
  run_mc_chunks<Counters>(
      iterations, threads, master_seed,
      [&](std::uint64_t count, FastRng& rng) {
        std::array<std::uint8_t, 52> work = deck;
        Counters c;
        c.wins.assign(n, 0);
        c.shares.assign(n, 0.0);
        c.squares.assign(n, 0.0);
        for (std::uint64_t t = 0; t < count; ++t) {
          CardMask full = board;
          for (int j = 0; j < missing; ++j) {
            const auto r = rng.bounded(static_cast<std::uint32_t>(d - j));
            std::swap(work[static_cast<std::size_t>(j)], work[static_cast<std::size_t>(j) + r]);
            full |= CardMask{1} << work[static_cast<std::size_t>(j)];
          }
          add_outcome(judge(full), n, c);
        }
        return c;
      },
      [&](const Counters& c) {
        if (c.wins.size() != n || c.shares.size() != n || c.squares.size() != n) {
          throw std::runtime_error("simulate_multiway: chunk result was never stored");
        }
        for (std::size_t i = 0; i < n; ++i) {
          total.wins[i] += c.wins[i];
          total.shares[i] += c.shares[i];
          total.squares[i] += c.squares[i];
        }
        total.chops += c.chops;
        total.trials += c.trials;
      });
  out_trials = total.trials;
  if (total.trials == 0) return result;
  const auto t = static_cast<double>(total.trials);
  for (std::size_t i = 0; i < n; ++i) {
    const double e = total.shares[i] / t;
    result.winrates[i] = static_cast<double>(total.wins[i]) / t;
    result.equities[i] = e;
    result.std_errors[i] = std::sqrt(std::max(0.0, total.squares[i] / t - e * e) / t);
  }
  result.chop_rate = static_cast<double>(total.chops) / t;
  return result;
}

}  // namespace kelbo::internal
