// kelbo_calculate_equity with player lists, boards, options, games and output
// capacities drawn from the input. Requests stay small (a few thousand trials,
// exact enumeration only from the flop on) so that every input runs quickly.
// A failure writes nothing; a success gives equities that are probabilities
// summing to one; a seeded request gives the same figures when repeated.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "fuzz_support.hpp"

namespace {

constexpr std::uint64_t kDeck = (std::uint64_t{1} << 52) - 1;

// Holds one set of result buffers, all filled with 0xA5, so that any field the call did not write
// can be told apart. Two sets are used when a request is repeated.
struct Outputs {
  explicit Outputs(int capacity) : winrate(capacity), equity(capacity), std_error(capacity) {
    std::memset(&summary, 0xA5, sizeof summary);
  }
  fuzz::Exact<double> winrate, equity, std_error;
  kelbo_equity_summary_t summary;
};

// Compares the bits through memcpy, which avoids reading a double through a pointer to another
// type.
bool untouched(const double& d) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &d, sizeof bits);
  return bits == 0xA5A5A5A5A5A5A5A5ULL;
}

// Bitwise, and so stricter than ==: 0.0 and -0.0 count as different, and a NaN equals an identical
// NaN.
bool same(const double& a, const double& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const int game = fuzz::game(in);
  const bool plo = game == KELBO_GAME_PLO;
  const std::uint64_t board = in.ConsumeIntegralInRange(0, 5) == 0
                                  ? fuzz::mask(in, 3)
                                  : fuzz::mask_of(in, in.PickValueInArray({0, 3, 4, 5}));
  int n = in.ConsumeIntegralInRange(0, 11) == 0 ? fuzz::count(in) : in.ConsumeIntegralInRange(0, 6);
  std::vector<std::uint64_t> holes;
  std::uint64_t used = board & kDeck;
  // At most 40 players are built, and fewer if the input runs out.
  for (int i = 0; i < n && i < 40 && in.remaining_bytes() > 0; ++i) {
    // One hole in ten is drawn without regard to used cards, so overlaps and wrong card counts
    // occur; the others avoid the board and earlier players.
    const std::uint64_t hole = in.ConsumeIntegralInRange(0, 9) == 0 ? fuzz::mask(in, plo ? 4 : 2)
                                                                   : fuzz::mask_of(in, plo ? 4 : 2, used);
    used |= hole & kDeck;
    holes.push_back(hole);
  }
  // The count must match the array handed over. Only a negative count is kept as drawn, since it
  // has to be refused before any hole is read.
  if (n >= 0) n = static_cast<int>(holes.size());

  kelbo_sim_options_t options{};
  options.seed = in.ConsumeIntegral<std::uint64_t>();
  options.deterministic = in.ConsumeIntegralInRange(0, 7) != 0 ? 1 : 0;
  options.threads = in.ConsumeIntegralInRange(-2, 4);
  const int board_cards = std::popcount(board & kDeck);
  // Exact enumeration only where it is cheap: from the flop on, and few PLO players.
  const bool cheap_exact = board_cards >= 3 && (!plo || n <= 3);
  // Zero iterations ask for exact enumeration, so where that would be slow a run of 200 trials
  // takes its place. Negative values are drawn to test the failure path.
  switch (in.ConsumeIntegralInRange(0, 5)) {
    case 0: options.iterations = cheap_exact ? 0 : 200; break;
    case 1: options.iterations = -in.ConsumeIntegralInRange(1, 1000); break;
    default: options.iterations = in.ConsumeIntegralInRange(1, plo ? 300 : 2000); break;
  }
  const bool null_options = in.ConsumeIntegralInRange(0, 31) == 0;
  const int capacity = fuzz::capacity(in, n);
  const int arrays = in.ConsumeIntegralInRange(0, 7);  // bit k: array k given
  const bool with_summary = in.ConsumeIntegralInRange(0, 7) != 0;

  Outputs out(std::min(capacity, 64));
  // Both runs go through this lambda, so they differ only in thread count and output buffers.
  const auto call = [&](Outputs& o, int threads) {
    kelbo_sim_options_t opts = options;
    opts.threads = threads;
    const std::uint64_t none = 0;
    // With no players a valid pointer is still passed, so a null array cannot be the cause of a
    // refusal.
    return kelbo_calculate_equity(holes.empty() ? &none : holes.data(), n, board, null_options ? nullptr : &opts, game,
                                  (arrays & 1) ? o.winrate.get() : nullptr, (arrays & 2) ? o.equity.get() : nullptr,
                                  (arrays & 4) ? o.std_error.get() : nullptr, capacity,
                                  with_summary ? &o.summary : nullptr);
  };
  const int status = call(out, options.threads);

  // The capacity matters only when at least one output array is given; with arrays == 0 a negative
  // capacity is no reason to refuse.
  const bool refused = null_options || n < 0 || (game != 0 && game != 1) || (arrays != 0 && capacity < n);
  if (refused) FUZZ_REQUIRE(status == KELBO_EINVAL);
  FUZZ_REQUIRE(fuzz::one_of(status, {KELBO_OK, KELBO_EINVAL, KELBO_EFAILED}));
  // Negative iterations get past the argument checks and fail later, which is why the status
  // differs from the refusals above.
  if (options.iterations < 0 && !refused) FUZZ_REQUIRE(status == KELBO_EFAILED);
  const std::size_t slots = out.winrate.size();
  if (status != KELBO_OK) {
    // Each slot is checked, also in arrays whose pointer was not passed.
    for (std::size_t i = 0; i < slots; ++i) {
      FUZZ_REQUIRE(untouched(out.winrate[i]) && untouched(out.equity[i]) && untouched(out.std_error[i]));
    }
    FUZZ_REQUIRE(untouched(out.summary.chop_rate));
    return 0;
  }
  if (n == 0 && with_summary) {
    FUZZ_REQUIRE(out.summary.trials == 0 && out.summary.chop_rate == 0.0 && out.summary.exact == 0);
  }
  // The checks below read the summary, which was not filled in if it was not requested.
  if (!with_summary || n == 0) return 0;
  FUZZ_REQUIRE(out.summary.exact == 0 || out.summary.exact == 1);
  FUZZ_REQUIRE(out.summary.reserved == 0);
  if (options.iterations == 0) FUZZ_REQUIRE(out.summary.exact == 1);
  FUZZ_REQUIRE(out.summary.chop_rate >= 0.0 && out.summary.chop_rate <= 1.0);
  const std::size_t written = std::min<std::size_t>(slots, static_cast<std::size_t>(n));
  // The sum needs every player's equity, so it is tested only when all three arrays are given, all
  // n slots fit and at least one trial ran.
  if ((arrays & 7) == 7 && written == static_cast<std::size_t>(n) && out.summary.trials > 0) {
    double total = 0.0;
    for (std::size_t i = 0; i < written; ++i) {
      const double w = out.winrate[i], e = out.equity[i], s = out.std_error[i];
      // Equity is a player's win rate plus a share of the ties, so it may not fall below the win
      // rate. The 1e-9 allows for rounding.
      FUZZ_REQUIRE(w >= 0.0 && w <= 1.0 + 1e-9 && e >= -1e-9 && e <= 1.0 + 1e-9 && w <= e + 1e-9);
      FUZZ_REQUIRE(s >= 0.0 && std::isfinite(s));
      total += e;
    }
    FUZZ_REQUIRE(std::fabs(total - 1.0) < 1e-6);
  }

  // A seeded request is reproducible, whatever the thread count.
  if (options.deterministic != 0 || options.iterations == 0) {
    Outputs again(std::min(capacity, 64));
    // The second run always has another thread count: 1 becomes 3, and anything else becomes 1.
    // Results must then agree bit for bit, not just closely.
    FUZZ_REQUIRE(call(again, options.threads == 1 ? 3 : 1) == KELBO_OK);
    FUZZ_REQUIRE(again.summary.trials == out.summary.trials && same(again.summary.chop_rate, out.summary.chop_rate));
    for (std::size_t i = 0; i < written; ++i) {
      if (arrays & 1) FUZZ_REQUIRE(same(again.winrate[i], out.winrate[i]));
      if (arrays & 2) FUZZ_REQUIRE(same(again.equity[i], out.equity[i]));
      if (arrays & 4) FUZZ_REQUIRE(same(again.std_error[i], out.std_error[i]));
    }
  }
  return 0;
}
