#include "kelbo/kelbo.hpp"

namespace kelbo::internal {
namespace {

struct Counters {
  std::uint64_t wins = 0;
  std::uint64_t ties = 0;
  std::uint64_t trials = 0;
};

void count_board(CardMask hero, CardMask villain, CardMask board, Counters& c) noexcept {
  const std::uint32_t a = eval_score7(hero | board);
  const std::uint32_t b = eval_score7(villain | board);
  c.wins += a > b;
  c.ties += a == b;
  ++c.trials;
}

}  // namespace

std::pair<double, double> simulate_heads_up(CardMask hero, CardMask villain, std::uint64_t iterations,
                                            CardMask board, std::span<const std::uint8_t> deck,
                                            std::uint64_t master_seed, std::int32_t threads,
                                            std::uint64_t& out_trials, bool& out_exact) {
  const int missing = 5 - std::popcount(board);
  const int d = static_cast<int>(deck.size());
  const std::uint64_t boards = count_boards(missing, d);
  out_exact = iterations == 0 || iterations >= boards;
  Counters total;
  if (out_exact) {
    if (missing == 0) {
      count_board(hero, villain, board, total);
    } else if (boards != 0) {
      std::vector<int> pick(static_cast<std::size_t>(missing));
      for (int j = 0; j < missing; ++j) pick[static_cast<std::size_t>(j)] = j;
      do {
        CardMask full = board;
        for (const int p : pick) full |= CardMask{1} << deck[static_cast<std::size_t>(p)];
        count_board(hero, villain, full, total);
      } while (next_combination(pick, d));
    }
  } else {
    run_mc_chunks<Counters>(
        iterations, threads, master_seed,
        [&](std::uint64_t count, FastRng& rng) {
          std::array<std::uint8_t, 52> work{};
          std::copy(deck.begin(), deck.end(), work.begin());
          Counters c;
          for (std::uint64_t t = 0; t < count; ++t) {
            CardMask full = board;
            for (int j = 0; j < missing; ++j) {
              const auto r = rng.bounded(static_cast<std::uint32_t>(d - j));
              std::swap(work[static_cast<std::size_t>(j)], work[static_cast<std::size_t>(j) + r]);
              full |= CardMask{1} << work[static_cast<std::size_t>(j)];
            }
            count_board(hero, villain, full, c);
          }
          return c;
        },
        [&](const Counters& c) {
          total.wins += c.wins;
          total.ties += c.ties;
          total.trials += c.trials;
        });
  }
  out_trials = total.trials;
  if (total.trials == 0) return {0.0, 0.0};
  const auto n = static_cast<double>(total.trials);
  return {static_cast<double>(total.wins) / n, static_cast<double>(total.ties) / n};
}

}  // namespace kelbo::internal
