// The Monte-Carlo chunk counters against plain sums that add every trial's
// share and square as it comes, compared to the bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "equity/mc_counters.hpp"

namespace {

using kelbo::internal::add_ones;
using kelbo::internal::ChunkCounters;
using kelbo::internal::Counters;

double plain_add_ones(double s, std::uint64_t k) {
  for (; k != 0; --k) s += 1.0;
  return s;
}

struct AddOnesCase {
  double start;
  std::uint64_t ones;
};

class AddOnes : public testing::TestWithParam<AddOnesCase> {};

TEST_P(AddOnes, MatchesAddingOneAtATime) {
  const AddOnesCase c = GetParam();
  EXPECT_EQ(std::bit_cast<std::uint64_t>(add_ones(c.start, c.ones)),
            std::bit_cast<std::uint64_t>(plain_add_ones(c.start, c.ones)))
      << c.start << " + " << c.ones << " ones";
}

INSTANTIATE_TEST_SUITE_P(
    Starts, AddOnes,
    testing::Values(AddOnesCase{0.0, 0}, AddOnesCase{0.0, 1}, AddOnesCase{0.0, 100000},
                    // Below 1 the first add rounds away the low bits of a third.
                    AddOnesCase{1.0 / 3.0, 1}, AddOnesCase{1.0 / 3.0, 7}, AddOnesCase{0.5 + 1.0 / 6.0, 3},
                    // Inside a binade every add is exact...
                    AddOnesCase{1.0 + 1.0 / 3.0, 0}, AddOnesCase{1024.0 + 1.0 / 3.0, 500},
                    // ...and crossing a power of two rounds where the sum has bits below the new unit.
                    AddOnesCase{1023.0 + 1.0 / 3.0, 1}, AddOnesCase{1023.0 + 1.0 / 3.0, 5000},
                    AddOnesCase{(1 << 20) - 1.0 + 1.0 / 6.0, 3}, AddOnesCase{3.0 + 1.0 / 9.0, 70000}));

TEST(AddOnes, RandomSumsOfSharesMatchAddingOneAtATime) {
  std::mt19937_64 rng(20261216);
  for (int i = 0; i < 20000; ++i) {
    // A sum as the counters build it: shares of pots split between 1 and 10 players.
    double s = 0.0;
    const int terms = static_cast<int>(rng() % 40);
    for (int t = 0; t < terms; ++t) s += rng() % 3 == 0 ? 1.0 : kelbo::internal::kShare[1 + rng() % 10];
    if (rng() % 4 == 0) s = plain_add_ones(s, rng() % 70000);
    const std::uint64_t k = rng() % 4 == 0 ? rng() % 70000 : rng() % 40;
    ASSERT_EQ(std::bit_cast<std::uint64_t>(add_ones(s, k)), std::bit_cast<std::uint64_t>(plain_add_ones(s, k)))
        << s << " + " << k << " ones";
  }
}

// Plain counters: each trial's share and square added as it comes.
Counters plain_counts(const std::vector<std::vector<std::uint32_t>>& trials, std::size_t n) {
  Counters c{std::vector<std::uint64_t>(n), std::vector<std::uint64_t>(n), std::vector<double>(n),
             std::vector<double>(n)};
  for (const auto& scores : trials) {
    std::uint32_t best = 0;
    for (const std::uint32_t s : scores) best = std::max(best, s);
    if (best == 0) continue;
    std::size_t k = 0;
    for (const std::uint32_t s : scores) k += s == best;
    for (std::size_t i = 0; i < n; ++i) {
      if (scores[i] != best) continue;
      c.shares[i] += 1.0 / static_cast<double>(k);
      c.squares[i] += (1.0 / static_cast<double>(k)) * (1.0 / static_cast<double>(k));
      (k == 1 ? c.wins : c.ties)[i] += 1;
    }
    c.chops += k > 1;
    ++c.trials;
  }
  return c;
}

struct StreamCase {
  std::size_t players;
  std::uint64_t tie_one_in;  // about one trial in this many is a shared pot
  std::size_t trials;
};

std::string stream_case_name(const testing::TestParamInfo<StreamCase>& info) {
  return std::to_string(info.param.players) + "PlayersTieOneIn" + std::to_string(info.param.tie_one_in) +
         "Trials" + std::to_string(info.param.trials);
}

// Scores of trials where players share every pot at first (sums with bits far
// below the point) and then now and then: between two shared pots a player
// may win many alone, with sums crossing several powers of two.
std::vector<std::vector<std::uint32_t>> score_stream(const StreamCase& c) {
  std::mt19937_64 rng(c.players * 1000 + c.tie_one_in);
  std::vector<std::vector<std::uint32_t>> trials(c.trials, std::vector<std::uint32_t>(c.players));
  for (std::size_t t = 0; t < trials.size(); ++t) {
    auto& scores = trials[t];
    for (auto& s : scores) s = static_cast<std::uint32_t>(1 + rng() % 100);
    const bool shared = c.players > 1 && (t < 20 || rng() % c.tie_one_in == 0);
    // Player 0 is favoured, so that some go long without sharing a pot.
    const std::size_t first = rng() % 2 == 0 ? 0 : rng() % c.players;
    scores[first] = 200;
    if (shared) {
      for (std::size_t i = 0; i < c.players; ++i) scores[i] = rng() % 2 == 0 ? 200 : scores[i];
      scores[(first + 1 + rng() % (c.players - 1)) % c.players] = 200;
    }
    if (rng() % 1000 == 0) std::fill(scores.begin(), scores.end(), 0u);  // no one scores: not a trial
  }
  return trials;
}

class ChunkCounting : public testing::TestWithParam<StreamCase> {};

TEST_P(ChunkCounting, SumsMatchAddingEveryTrialInOrder) {
  const StreamCase c = GetParam();
  const auto trials = score_stream(c);
  ChunkCounters counters;
  for (const auto& scores : trials) counters.count(scores.data(), c.players);
  const Counters fast = counters.stored(c.players);
  const Counters plain = plain_counts(trials, c.players);
  EXPECT_EQ(fast.trials, plain.trials);
  EXPECT_EQ(fast.chops, plain.chops);
  EXPECT_EQ(fast.wins, plain.wins);
  EXPECT_EQ(fast.ties, plain.ties);
  for (std::size_t i = 0; i < c.players; ++i) {
    EXPECT_EQ(std::bit_cast<std::uint64_t>(fast.shares[i]), std::bit_cast<std::uint64_t>(plain.shares[i]))
        << "player " << i << ": " << fast.shares[i] << " against " << plain.shares[i];
    EXPECT_EQ(std::bit_cast<std::uint64_t>(fast.squares[i]), std::bit_cast<std::uint64_t>(plain.squares[i]))
        << "player " << i << ": " << fast.squares[i] << " against " << plain.squares[i];
  }
}

// The same trials given as lanes, as the vector kernels give them: blocks
// of 16 (the last one short) or 32.
TEST_P(ChunkCounting, LaneCountsMatchAddingEveryTrialInOrder) {
  const StreamCase c = GetParam();
  const auto trials = score_stream(c);
  const Counters plain = plain_counts(trials, c.players);
  for (const std::size_t width : {std::size_t{16}, std::size_t{32}}) {
    ChunkCounters counters;
    for (std::size_t from = 0; from < trials.size(); from += width) {
      const std::size_t lanes = std::min(width, trials.size() - from);
      std::vector<std::uint32_t> best_of(c.players, 0);
      for (std::size_t t = 0; t < lanes; ++t) {
        const auto& scores = trials[from + t];
        const std::uint32_t best = *std::max_element(scores.begin(), scores.end());
        for (std::size_t i = 0; i < c.players; ++i) {
          // A lane where no one scores is marked nowhere.
          if (best != 0 && scores[i] == best) best_of[i] |= 1u << t;
        }
      }
      // Lanes past the trials are marked too, and must be ignored.
      if (lanes < 32) best_of[0] |= ~((1u << lanes) - 1);
      counters.count_lanes(best_of.data(), c.players, lanes == 32 ? ~0u : (1u << lanes) - 1);
    }
    const Counters fast = counters.stored(c.players);
    EXPECT_EQ(fast.trials, plain.trials) << width;
    EXPECT_EQ(fast.chops, plain.chops) << width;
    EXPECT_EQ(fast.wins, plain.wins) << width;
    EXPECT_EQ(fast.ties, plain.ties) << width;
    for (std::size_t i = 0; i < c.players; ++i) {
      EXPECT_EQ(std::bit_cast<std::uint64_t>(fast.shares[i]), std::bit_cast<std::uint64_t>(plain.shares[i]))
          << width << " lanes, player " << i;
      EXPECT_EQ(std::bit_cast<std::uint64_t>(fast.squares[i]), std::bit_cast<std::uint64_t>(plain.squares[i]))
          << width << " lanes, player " << i;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Streams, ChunkCounting,
                         testing::Values(StreamCase{1, 1, 1000}, StreamCase{3, 2, 65536}, StreamCase{3, 3000, 65536},
                                         StreamCase{6, 20, 65536}, StreamCase{6, 5000, 65536},
                                         StreamCase{10, 50, 20000}, StreamCase{32, 10, 5000}),
                         stream_case_name);

}  // namespace
