// Stopping long work through a RunControl: from another thread, from the
// progress callback, at many points of each engine; finished work unchanged.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "kelbo/kelbo.hpp"
#include "kelbo/waist.h"

namespace {

using kelbo::CardMask;
using kelbo::GameType;
using kelbo::RunControl;
using kelbo::ScopedRunControl;
using kelbo::SimulationOptions;

// Cards written back to back ("AhAs").
CardMask mask(std::string_view text) {
  CardMask m = 0;
  // Reads two characters at a time and stops when fewer than two are left, so an odd trailing
  // character is ignored. Cards are ORed in, so one written twice counts once.
  for (std::size_t i = 0; i + 1 < text.size(); i += 2) m |= kelbo::card_to_mask(kelbo::Card::from_string(text.substr(i, 2)));
  return m;
}

// The long computations a person may want to stop, each sized to run for
// well over a second on one core. (Player equity never runs that long: a
// Monte-Carlo request of as many trials as there are boards is enumerated.)
struct LongWork {
  const char* name;
  std::function<void()> run;
};

// Input and output of the bulk engine, about 80 MB of masks and 40 MB of scores. masks has to stay
// declared before out, because members are initialised in declaration order and out takes its size
// from masks.
struct BulkInput {
  std::vector<CardMask> masks = std::vector<CardMask>(10'000'000, mask("AhKhQhJh9c2d3s"));
  // Mutable because bulk_input() hands out a const reference while evaluate_masks writes its
  // scores here.
  mutable std::vector<std::uint32_t> out = std::vector<std::uint32_t>(masks.size());
};

// Made on first use; the test makes it before it starts the clock.
const BulkInput& bulk_input() {
  static const BulkInput input;
  return input;
}

// Tests pick entries by position: 0 to 3 come from the Range in the instantiation below, and two
// other tests run entry 0. Building the list runs no engine, since an entry only holds a callable.
std::vector<LongWork> long_work() {
  return {
      {"range_pair_sampler",
       [] {
         kelbo::calculate_range_equity(kelbo::Range::from_string("22+,A2s+,KTo+"), kelbo::Range::from_string("22+,AJo+"),
                                       0, SimulationOptions::mc_seeded(400'000'000, 3),
                                       kelbo::RangeEquityMode::AggregateOnly);
       }},
      {"range_board_list_plo",
       [] {
         kelbo::calculate_range_equity(kelbo::Range::from_string("AA**,KK**", GameType::Plo),
                                       kelbo::Range::from_string("QQ**,JJ**", GameType::Plo), mask("2c7d9h"),
                                       SimulationOptions::exact(), kelbo::RangeEquityMode::PerCombo);
       }},
      {"canonical_turn", [] { kelbo::generate_canonical_situations(4, kelbo::CanonVersion::Strict); }},
      {"bulk_evaluation",
       [] {
         // 10 million hands a call, 40 calls under one control.
         const BulkInput& in = bulk_input();
         // The rounds overwrite the same output vector. Cancelled thrown from one round leaves the
         // loop, so the remaining rounds are not started.
         for (int i = 0; i < 40; ++i) kelbo::evaluate_masks(in.masks, in.out, 0);
       }},
  };
}

class CancelFromAnotherThread : public ::testing::TestWithParam<std::tuple<int, int>> {};

// Cancelled at 1..60 ms into the work, each engine stops with Cancelled soon after.
TEST_P(CancelFromAnotherThread, StopsPromptlyWithCancelled) {
  const int index = std::get<0>(GetParam());
  const int delay_ms = std::get<1>(GetParam());
  const LongWork work = long_work()[static_cast<std::size_t>(index)];
  // Built before the canceller starts; otherwise a 1 ms delay could run out while the two vectors
  // are still being filled.
  bulk_input();
  RunControl control;
  // The thread uses control by reference, so join() has to be reached before control goes out of
  // scope. Destroying a std::thread that is still joinable would also end the process.
  std::thread canceller([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
    control.cancel();
  });
  const auto start = std::chrono::steady_clock::now();
  bool cancelled = false;
  {
    // run() takes no control argument, so this binding is what links the engine to control. It
    // lasts only for the block around the work.
    const ScopedRunControl bound(&control);
    try {
      work.run();
    } catch (const kelbo::Cancelled& e) {
      cancelled = true;
      EXPECT_STREQ(e.what(), "cancelled");
    }
  }
  canceller.join();
  // Counts the canceller's sleep and the join as well as the engine's own time to stop, so up to
  // 60 ms of it is the chosen delay.
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_TRUE(cancelled) << work.name << " finished instead of stopping";
  // Generous: the check interval is milliseconds, the bound allows for a loaded machine.
  EXPECT_LT(elapsed, std::chrono::seconds(5)) << work.name;
}

// Range(0, 4) yields 0, 1, 2 and 3, so 4 engines with 3 delays make 12 tests. Its end has to match
// the number of entries in long_work(), which is indexed without a bounds check.
INSTANTIATE_TEST_SUITE_P(Engines, CancelFromAnotherThread,
                         ::testing::Combine(::testing::Range(0, 4), ::testing::Values(1, 15, 60)),
                         [](const auto& test) {
                           // Gives names such as range_pair_sampler_15ms. GoogleTest accepts only
                           // letters, digits and underscores here and needs each name to be
                           // unique, which limits what LongWork::name may hold.
                           return std::string(long_work()[static_cast<std::size_t>(std::get<0>(test.param))].name) +
                                  "_" + std::to_string(std::get<1>(test.param)) + "ms";
                         });

TEST(RunControl, CancelledBeforeStartStopsAtOnce) {
  RunControl control;
  // Cancelling comes before binding, and the state lasts: both calls below throw under the same
  // control, so the first Cancelled does not use it up.
  control.cancel();
  const ScopedRunControl bound(&control);
  EXPECT_THROW(kelbo::calculate_equity({mask("AhAs"), mask("KdKc")}, 0, SimulationOptions::mc_seeded(1'500'000, 1),
                                       GameType::Holdem),
               kelbo::Cancelled);
  EXPECT_THROW(long_work()[0].run(), kelbo::Cancelled);
}

TEST(RunControl, CallbackOnTheBindingThreadCanCancel) {
  RunControl control;
  // Handed to the callback through its user pointer, because a lambda converted to a plain
  // function pointer cannot capture. The counters are atomic since a call from another thread is
  // just what the test has to be able to record.
  struct Seen {
    std::thread::id binder;
    std::atomic<int> calls{0};
    std::atomic<bool> other_thread{false};
  } seen;
  seen.binder = std::this_thread::get_id();
  control.set_callback(
      [](void* user, std::uint64_t done, std::uint64_t total) {
        auto* s = static_cast<Seen*>(user);
        if (std::this_thread::get_id() != s->binder) s->other_thread = true;
        EXPECT_LE(done, total);
        return ++s->calls < 3;  // the third call cancels
      },
      &seen, std::chrono::milliseconds(5));
  const ScopedRunControl bound(&control);
  EXPECT_THROW(long_work()[0].run(), kelbo::Cancelled);
  // The callback returns true on calls 1 and 2 and false on call 3. A count of exactly 3 also
  // shows that it is not called again after it has cancelled.
  EXPECT_EQ(seen.calls.load(), 3);
  EXPECT_FALSE(seen.other_thread.load());
}

// A bound control that is never cancelled changes no result by a bit, and its
// progress ends complete.
TEST(RunControl, FinishedResultsAreUnchangedAndProgressCompletes) {
  const std::vector<CardMask> holes{mask("AhAs"), mask("KdKc"), mask("QsJs")};
  for (const std::int32_t threads : {1, 2, 4}) {
    // Three hands leave 46 cards and C(46, 5) = 1,370,754 boards, so a million trials are sampled,
    // not enumerated. The fixed seed makes the plain and the watched run comparable.
    SimulationOptions options = SimulationOptions::mc_seeded(1'000'000, 99);
    options.threads = threads;
    const kelbo::EquityResult plain = kelbo::calculate_equity(holes, 0, options, GameType::Holdem);
    RunControl control;
    kelbo::EquityResult watched;
    {
      const ScopedRunControl bound(&control);
      watched = kelbo::calculate_equity(holes, 0, options, GameType::Holdem);
    }
    ASSERT_EQ(plain.players.size(), watched.players.size());
    for (std::size_t i = 0; i < plain.players.size(); ++i) {
      EXPECT_EQ(plain.players[i].equity, watched.players[i].equity);
      EXPECT_EQ(plain.players[i].winrate, watched.players[i].winrate);
      EXPECT_EQ(plain.players[i].std_error, watched.players[i].std_error);
    }
    EXPECT_EQ(plain.chop_rate, watched.chop_rate);
    // Without this check a control that was never updated would pass the next line as 0 == 0.
    EXPECT_GT(control.total(), 0U);
    EXPECT_EQ(control.done(), control.total());
  }
}

TEST(RunControl, ScopeRestoresThePreviousBinding) {
  RunControl outer;
  RunControl inner;
  outer.cancel();
  const ScopedRunControl a(&outer);
  {
    const ScopedRunControl b(&inner);
    EXPECT_NO_THROW(kelbo::calculate_equity({mask("AhAs"), mask("KdKc")}, 0, SimulationOptions::mc_seeded(300'000, 1),
                                            GameType::Holdem));
  }
  // The same request that just finished under inner now throws, because outer is in force again.
  // Had the inner scope cleared the binding instead of restoring it, this call would finish too.
  EXPECT_THROW(kelbo::calculate_equity({mask("AhAs"), mask("KdKc")}, 0, SimulationOptions::mc_seeded(300'000, 1),
                                       GameType::Holdem),
               kelbo::Cancelled);
}

// The C ABI: KELBO_ECANCELLED and "cancelled" from a cancelled control; a
// nonzero callback return cancels; detaching restores normal calls.
TEST(WaistControl, CancelledCallFailsWithItsOwnStatus) {
  kelbo_control* control = nullptr;
  ASSERT_EQ(kelbo_control_create(&control), KELBO_OK);
  // The sense is the reverse of the C++ callback above: there false cancels, here a nonzero return
  // does.
  ASSERT_EQ(kelbo_control_set_progress(
                control, [](void*, uint64_t, uint64_t) { return 1; }, nullptr, 0),
            KELBO_OK);
  ASSERT_EQ(kelbo_control_attach(control), KELBO_OK);
  const uint64_t holes[2] = {mask("AhAs"), mask("KdKc")};
  kelbo_sim_options_t options{};
  ASSERT_EQ(kelbo_sim_options_mc_seeded(1'500'000, 5, &options), KELBO_OK);
  double winrate[2];
  double equity[2];
  double std_error[2];
  kelbo_equity_summary_t summary{};
  EXPECT_EQ(kelbo_calculate_equity(holes, 2, 0, &options, KELBO_GAME_HOLDEM, winrate, equity, std_error, 2, &summary),
            KELBO_ECANCELLED);
  EXPECT_STREQ(kelbo_last_error_message(), "cancelled");
  int cancelled = 0;
  ASSERT_EQ(kelbo_control_is_cancelled(control, &cancelled), KELBO_OK);
  EXPECT_EQ(cancelled, 1);
  // The control is still cancelled, so the success below comes from detaching it. Detaching also
  // comes before the destroy, so no destroyed control stays attached.
  ASSERT_EQ(kelbo_control_attach(nullptr), KELBO_OK);
  ASSERT_EQ(kelbo_sim_options_mc_seeded(1'400'000, 5, &options), KELBO_OK);
  EXPECT_EQ(kelbo_calculate_equity(holes, 2, 0, &options, KELBO_GAME_HOLDEM, winrate, equity, std_error, 2, &summary),
            KELBO_OK);
  kelbo_control_destroy(control);
}

TEST(WaistControl, ArgumentChecks) {
  EXPECT_EQ(kelbo_control_create(nullptr), KELBO_EINVAL);
  EXPECT_EQ(kelbo_control_cancel(nullptr), KELBO_EINVAL);
  // Read straight after the failing cancel, since the failed create before it is an error of its
  // own.
  EXPECT_STREQ(kelbo_last_error_message(), "kelbo_control_cancel: control must not be NULL");
  kelbo_control* control = nullptr;
  ASSERT_EQ(kelbo_control_create(&control), KELBO_OK);
  EXPECT_EQ(kelbo_control_set_progress(control, nullptr, nullptr, -1), KELBO_EINVAL);
  // Starting from 7 shows that the call really writes the zeros of a control that has seen no
  // work.
  uint64_t done = 7;
  uint64_t total = 7;
  EXPECT_EQ(kelbo_control_progress(control, &done, &total), KELBO_OK);
  EXPECT_EQ(done, 0U);
  EXPECT_EQ(total, 0U);
  kelbo_control_destroy(control);
  kelbo_control_destroy(nullptr);
}

}  // namespace
