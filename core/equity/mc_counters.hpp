// The counters of a multiway Monte-Carlo chunk. A chunk's pot-share sums are
// doubles added one trial at a time in trial order: that order fixes every
// bit of them, whatever the thread count. The counters here keep that
// promise while doing less work per trial than the plain sums would.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <vector>

#include "cards/rank_bits.hpp"
#include "equity/engine.hpp"

namespace kelbo::internal {

inline constexpr std::size_t kMaxChunkPlayers = kMaxPloEquityPlayers;

// A chunk's counts and sums, as merged into the run's totals.
struct Counters {
  std::vector<std::uint64_t> wins;
  std::vector<std::uint64_t> ties;
  std::vector<double> shares;
  std::vector<double> squares;
  std::uint64_t chops = 0;
  std::uint64_t trials = 0;
};

// Pot share of each of k winners and its square, as constants, so that no
// build can fuse the square into the running sum and change its last bits.
inline constexpr std::array<double, kMaxChunkPlayers + 1> kShare = [] {
  std::array<double, kMaxChunkPlayers + 1> share{};
  for (std::size_t k = 1; k <= kMaxChunkPlayers; ++k) share[k] = 1.0 / static_cast<double>(k);
  return share;
}();
inline constexpr std::array<double, kMaxChunkPlayers + 1> kSquare = [] {
  std::array<double, kMaxChunkPlayers + 1> square{};
  for (std::size_t k = 1; k <= kMaxChunkPlayers; ++k) square[k] = kShare[k] * kShare[k];
  return square;
}();

// `s += 1.0` done `k` times, to the bit. Each of those adds is exact while
// the partial sums stay in the binade of s and its unit in the last place
// divides 1 (s >= 1), or when s is 0 (the sums are then integers, exact far
// beyond any chunk): the result is then s + k in one add. Otherwise (s below
// 1, or a power of two crossed, where an add may round) the adds are made
// one by one. A chunk crosses a power of two a few dozen times at most.
constexpr double add_ones(double s, std::uint64_t k) noexcept {
  if (k == 0) return s;
  const double t = s + static_cast<double>(k);
  // The biased exponent: the binade of a positive double.
  const auto binade = [](double x) { return std::bit_cast<std::uint64_t>(x) >> 52; };
  if (s == 0.0 || (s >= 1.0 && binade(t) == binade(s))) return t;
  for (; k != 0; --k) s += 1.0;
  return s;
}

// The counters a chunk updates trial by trial, in fixed arrays, giving the
// sums of adding each trial's share and square in trial order. A player
// winning alone adds 1.0 to both, by far the most common case; those adds
// are only counted (wins) and made in one go, exactly, by add_ones when the
// player next shares a pot or the chunk ends. A trial won alone is then a
// single integer increment.
struct ChunkCounters {
  std::array<std::uint64_t, kMaxChunkPlayers> wins{};
  std::array<std::uint64_t, kMaxChunkPlayers> ties{};
  std::array<double, kMaxChunkPlayers> shares{};
  std::array<double, kMaxChunkPlayers> squares{};
  std::array<std::uint64_t, kMaxChunkPlayers> added{};  // wins already in shares and squares
  std::uint64_t chops = 0;
  std::uint64_t trials = 0;

  // kPlayers > 0 fixes the player count at compile time (n is then ignored),
  // which unrolls both loops.
  template <std::size_t kPlayers = 0>
  [[gnu::always_inline]] inline void count(const std::uint32_t* scores, std::size_t n) noexcept {
    if constexpr (kPlayers > 0) n = kPlayers;
    std::uint32_t best = 0;
    for (std::size_t i = 0; i < n; ++i) {
      // Branch-free maximum: which score is best is as good as random, and
      // a mispredicted branch costs more than these few operations.
      const std::uint32_t s = scores[i];
      best ^= (best ^ s) & (0u - static_cast<std::uint32_t>(s > best));
    }
    if (best == 0) return;
    std::uint32_t winners = 0;
    for (std::size_t i = 0; i < n; ++i) winners |= static_cast<std::uint32_t>(scores[i] == best) << i;
    count_winners(winners);
  }

  // One counted trial with this nonzero set of winners (bit i: player i).
  [[gnu::always_inline]] inline void count_winners(std::uint32_t winners) noexcept {
    ++trials;
    if ((winners & (winners - 1)) == 0) {  // a single bit: one winner
      ++wins[static_cast<std::size_t>(std::countr_zero(winners))];
      return;
    }
    const auto k = static_cast<std::size_t>(bit_count(winners));
    const double share = kShare[k];
    const double square = kSquare[k];
    for (; winners != 0; winners &= winners - 1) {
      const auto i = static_cast<std::size_t>(std::countr_zero(winners));
      catch_up(i);
      shares[i] += share;
      squares[i] += square;
      ++ties[i];
    }
    ++chops;
  }

  // Counts up to 32 trials given as lanes (bit t: trial t, in trial order):
  // best_of[i] holds the lanes where player i has the best score, `live`
  // the lanes that are trials. The same counts and sums as count() on each
  // trial in turn: wins alone are only counted, and a shared pot is counted
  // after every win alone of the lanes before it.
  void count_lanes(const std::uint32_t* best_of, std::size_t n, std::uint32_t live) noexcept {
    std::uint32_t scored = 0;  // lanes with a winner
    std::uint32_t shared = 0;  // lanes with two or more
    for (std::size_t i = 0; i < n; ++i) {
      shared |= scored & best_of[i];
      scored |= best_of[i];
    }
    scored &= live;
    shared &= live;
    const std::uint32_t alone = scored & ~shared;
    std::uint32_t from = 0;  // lanes below are counted
    for (std::uint32_t left = shared; left != 0; left &= left - 1) {
      const auto t = static_cast<std::uint32_t>(std::countr_zero(left));
      count_alone(best_of, n, alone & ((1u << t) - 1) & ~from);
      from = (2u << t) - 1;
      std::uint32_t winners = 0;
      for (std::size_t i = 0; i < n; ++i) winners |= ((best_of[i] >> t) & 1u) << i;
      count_winners(winners);
    }
    count_alone(best_of, n, alone & ~from);
  }

  // Adds player i's wins since the last catch-up to both sums.
  void catch_up(std::size_t i) noexcept {
    const std::uint64_t pending = wins[i] - added[i];
    shares[i] = add_ones(shares[i], pending);
    squares[i] = add_ones(squares[i], pending);
    added[i] = wins[i];
  }

  // The trials of `lanes`, each won alone.
  void count_alone(const std::uint32_t* best_of, std::size_t n, std::uint32_t lanes) noexcept {
    for (std::size_t i = 0; i < n; ++i) wins[i] += static_cast<std::uint64_t>(bit_count(best_of[i] & lanes));
    trials += static_cast<std::uint64_t>(bit_count(lanes));
  }

  Counters stored(std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) catch_up(i);
    Counters c;
    c.wins.assign(wins.begin(), wins.begin() + static_cast<std::ptrdiff_t>(n));
    c.ties.assign(ties.begin(), ties.begin() + static_cast<std::ptrdiff_t>(n));
    c.shares.assign(shares.begin(), shares.begin() + static_cast<std::ptrdiff_t>(n));
    c.squares.assign(squares.begin(), squares.begin() + static_cast<std::ptrdiff_t>(n));
    c.chops = chops;
    c.trials = trials;
    return c;
  }
};

// The counters of a two-player chunk, in place of ChunkCounters (the same
// calls; the player count is always 2). Every pot share is then 1 or 1/2 and
// its square 1 or 1/4, so the running sums of ChunkCounters are exact at
// every step (far below 2^52) and follow from the counts: these count
// integers only, without a branch, and give the same sums to the bit.
struct PairCounters {
  std::array<std::uint64_t, 2> wins{};
  std::uint64_t chops = 0;
  std::uint64_t trials = 0;

  template <std::size_t kPlayers>
  [[gnu::always_inline]] inline void count(const std::uint32_t* scores, std::size_t /*n*/) noexcept {
    static_assert(kPlayers == 2);
    const std::uint32_t a = scores[0];
    const std::uint32_t b = scores[1];
    const bool counted = (a | b) != 0;  // as ChunkCounters: a trial where no one scores is not one
    wins[0] += a > b;
    wins[1] += b > a;
    chops += static_cast<std::uint64_t>((a == b) & counted);
    trials += counted;
  }

  Counters stored(std::size_t /*n*/) const {
    Counters c;
    const auto ties = static_cast<double>(chops);
    for (std::size_t i = 0; i < 2; ++i) {
      const auto w = static_cast<double>(wins[i]);
      c.wins.push_back(wins[i]);
      c.ties.push_back(chops);
      c.shares.push_back(w + 0.5 * ties);
      c.squares.push_back(w + 0.25 * ties);
    }
    c.chops = chops;
    c.trials = trials;
    return c;
  }
};

}  // namespace kelbo::internal
