/*
 * Checks how simulation settings become a run: the mode the options select, the master seed they
 * give and the number of worker threads a stage gets. Options are built by factory or by hand and
 * passed to effective_mode, resolve_master_seed or choose_workers. The environment belongs to the
 * whole process, so the thread tests sit on a fixture that clears both thread-count variables
 * before a test and puts them back after it. Expected worker counts are cut to worker_limit, which
 * lets one table serve machines of different sizes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "equity/engine.hpp"
#include "kelbo/kelbo.hpp"
#include "parallel/runner.hpp"

namespace {

using kelbo::SimulationMode;
using kelbo::SimulationOptions;

TEST(SimulationOptions, Factories) {
  // Empty braces must give zero settings. Since iterations 0 selects exact mode, default options
  // ask for an exact run.
  const SimulationOptions zero{};
  EXPECT_EQ(zero.iterations, 0);
  EXPECT_EQ(zero.seed, 0U);
  EXPECT_FALSE(zero.deterministic);
  EXPECT_EQ(zero.threads, 0);

  const auto exact = SimulationOptions::exact();
  EXPECT_EQ(exact.iterations, 0);
  EXPECT_FALSE(exact.deterministic);

  const auto random = SimulationOptions::mc_random(5000);
  EXPECT_EQ(random.iterations, 5000);
  EXPECT_EQ(random.seed, 0U);
  EXPECT_FALSE(random.deterministic);
  EXPECT_EQ(random.threads, 0);

  // The largest 64-bit seed would show a loss of bits in a narrower type, and -7 shows that the
  // factory stores a negative count as given.
  const auto seeded = SimulationOptions::mc_seeded(-7, 0xFFFFFFFFFFFFFFFFULL);  // not checked here
  EXPECT_EQ(seeded.iterations, -7);
  EXPECT_EQ(seeded.seed, 0xFFFFFFFFFFFFFFFFULL);
  EXPECT_TRUE(seeded.deterministic);
  EXPECT_EQ(seeded.threads, 0);
}

struct ModeCase {
  std::int32_t iterations;
  bool deterministic;
  SimulationMode mode;
};

class EffectiveMode : public ::testing::TestWithParam<ModeCase> {};

// The count decides first: zero or less is Exact whatever deterministic says. Only a positive
// count lets deterministic choose between the seeded and the random mode.
TEST_P(EffectiveMode, FollowsIterationsThenSeeding) {
  SimulationOptions o;
  o.iterations = GetParam().iterations;
  o.deterministic = GetParam().deterministic;
  // A seed is present in each case, so the {1, false} case also shows that a non-zero seed alone
  // does not make a run seeded.
  o.seed = 99;
  EXPECT_EQ(o.effective_mode(), GetParam().mode);
}

INSTANTIATE_TEST_SUITE_P(Cases, EffectiveMode,
                         ::testing::Values(ModeCase{0, false, SimulationMode::Exact},
                                           ModeCase{0, true, SimulationMode::Exact},
                                           ModeCase{-5, true, SimulationMode::Exact},
                                           ModeCase{1, false, SimulationMode::MonteCarloRandom},
                                           ModeCase{1000, true, SimulationMode::MonteCarloSeeded}));

// Seed 0 is a value like any other here: a seeded run must get 0 back, not fresh random bits.
TEST(MasterSeed, SeededIsTheSeedItself) {
  EXPECT_EQ(kelbo::internal::resolve_master_seed(SimulationOptions::mc_seeded(10, 0)), 0U);
  EXPECT_EQ(kelbo::internal::resolve_master_seed(SimulationOptions::mc_seeded(10, 0xDEADBEEFCAFEF00DULL)),
            0xDEADBEEFCAFEF00DULL);
}

TEST(MasterSeed, UnseededDrawsFreshBits) {
  const auto options = SimulationOptions::mc_random(10);
  std::uint64_t combined_high = 0;
  std::uint64_t previous = kelbo::internal::resolve_master_seed(options);
  for (int i = 0; i < 8; ++i) {
    const std::uint64_t seed = kelbo::internal::resolve_master_seed(options);
    EXPECT_NE(seed, previous);  // a repeat has probability 2^-64
    // Gathering the high halves of eight draws keeps one draw with an empty high half from failing
    // the test.
    combined_high |= seed >> 32;
    previous = seed;
  }
  EXPECT_NE(combined_high, 0U);  // the high half is filled, not only the low 32 bits
}

// Saves and restores the two thread-count variables around each test.
class ThreadEnv : public ::testing::Test {
 protected:
  // Both values are saved before either variable is cleared; the other order would lose what the
  // process started with.
  void SetUp() override {
    save("KELBO_NUM_THREADS", saved_kelbo_);
    save("KBO_NUM_THREADS", saved_kbo_);
    unsetenv("KELBO_NUM_THREADS");
    unsetenv("KBO_NUM_THREADS");
  }
  void TearDown() override {
    restore("KELBO_NUM_THREADS", saved_kelbo_);
    restore("KBO_NUM_THREADS", saved_kbo_);
  }
  // A null value means unset, which setenv cannot express. The case tables can thus tell an absent
  // variable (nullptr) from an empty one ("").
  static void set(const char* name, const char* value) {
    if (value == nullptr) {
      unsetenv(name);
    } else {
      // The last argument 1 replaces an existing value. Without it, a second set in the same test
      // would leave the first text in place.
      setenv(name, value, 1);
    }
  }

 private:
  // The text is copied because a later setenv or unsetenv may invalidate the pointer from getenv.
  // An absent variable leaves the slot empty.
  static void save(const char* name, std::optional<std::string>& slot) {
    if (const char* v = std::getenv(name)) slot = v;
  }
  static void restore(const char* name, const std::optional<std::string>& slot) {
    set(name, slot ? slot->c_str() : nullptr);
  }
  // No value means the variable was absent at the start, so restore removes it; an empty string is
  // put back as an empty string.
  std::optional<std::string> saved_kelbo_;
  std::optional<std::string> saved_kbo_;
};

// Walks one lookup through the states of both variables: long name first if it has text, then the
// short name, then null.
TEST_F(ThreadEnv, GetenvCompatFallsBackToShortPrefix) {
  using kelbo::internal::getenv_compat;
  EXPECT_EQ(getenv_compat("KELBO_NUM_THREADS"), nullptr);
  set("KBO_NUM_THREADS", "2");
  ASSERT_NE(getenv_compat("KELBO_NUM_THREADS"), nullptr);
  EXPECT_STREQ(getenv_compat("KELBO_NUM_THREADS"), "2");
  set("KELBO_NUM_THREADS", "");  // empty counts as unset
  EXPECT_STREQ(getenv_compat("KELBO_NUM_THREADS"), "2");
  set("KELBO_NUM_THREADS", "5");
  // The short name still holds "2" here, so "5" proves that the long name wins when both have
  // text.
  EXPECT_STREQ(getenv_compat("KELBO_NUM_THREADS"), "5");
  set("KELBO_NUM_THREADS", nullptr);
  set("KBO_NUM_THREADS", "");
  EXPECT_EQ(getenv_compat("KELBO_NUM_THREADS"), nullptr);
  // Only names with the long prefix have a fallback.
  set("KBO_NUM_THREADS", "2");
  EXPECT_EQ(getenv_compat("NUM_THREADS"), nullptr);
  EXPECT_EQ(getenv_compat("KELBO"), nullptr);
}

// The standard lets hardware_concurrency return 0 when the number is unknown; one worker is then
// expected.
std::int32_t hardware_workers() {
  const unsigned hw = std::thread::hardware_concurrency();
  return hw == 0 ? 1 : static_cast<std::int32_t>(hw);
}

struct WorkerCase {
  std::int32_t threads;
  std::uint64_t iterations;
  const char* kelbo_env;
  const char* kbo_env;
  std::int32_t expected;  // 0 stands for the hardware concurrency
};

// ThreadEnv already derives from testing::Test, so only the parameter interface is added.
// TestWithParam would bring in a second Test base.
class McWorkers : public ThreadEnv, public ::testing::WithParamInterface<WorkerCase> {};

TEST_P(McWorkers, RequestedCount) {
  const WorkerCase& c = GetParam();
  set("KELBO_NUM_THREADS", c.kelbo_env);
  set("KBO_NUM_THREADS", c.kbo_env);
  using namespace kelbo::internal;
  // The limit applies to explicit counts too. With one hardware thread and four workers allowed
  // for it, the case that asks for 5 expects 4, and 2147483647 becomes the limit.
  const std::int32_t expected = std::min(c.expected == 0 ? hardware_workers() : c.expected, worker_limit());
  EXPECT_EQ(choose_workers(c.threads, c.iterations, kMcParallelThreshold, kNoWorkerCap, AutoWorkers::Environment),
            expected);
}

// The threshold is inclusive: 199999 iterations stay on one thread and 200000 use the
// environment's 4. Text that is not a positive 32-bit number falls back to the hardware count, and
// so does "4x" even when the short name holds a valid "2".
INSTANTIATE_TEST_SUITE_P(
    Cases, McWorkers,
    ::testing::Values(WorkerCase{5, 100, "4", nullptr, 5},            // explicit count wins
                      WorkerCase{-1, 5000000, "4", nullptr, 1},       // negative forces one
                      WorkerCase{0, 150000, "4", nullptr, 1},         // small runs stay on one thread
                      WorkerCase{0, 199999, "4", nullptr, 1},
                      WorkerCase{0, 200000, "4", nullptr, 4},
                      WorkerCase{0, 1000000, "4", nullptr, 4},
                      WorkerCase{0, 1000000, "  +7", nullptr, 7},     // blanks and sign accepted
                      WorkerCase{0, 1000000, "2147483647", nullptr, 2147483647},
                      WorkerCase{0, 1000000, "4x", nullptr, 0},
                      WorkerCase{0, 1000000, "4 ", nullptr, 0},       // trailing blank refused
                      WorkerCase{0, 1000000, "", nullptr, 0},
                      WorkerCase{0, 1000000, "0", nullptr, 0},
                      WorkerCase{0, 1000000, "-2", nullptr, 0},
                      WorkerCase{0, 1000000, "3000000000", nullptr, 0},
                      WorkerCase{0, 1000000, "99999999999999999999999", nullptr, 0},  // range error
                      WorkerCase{0, 1000000, "abc", nullptr, 0},
                      WorkerCase{0, 1000000, nullptr, nullptr, 0},
                      WorkerCase{0, 1000000, nullptr, "2", 2},        // compatibility name
                      WorkerCase{0, 1000000, "3", "2", 3},            // the long name first
                      WorkerCase{0, 1000000, "", "6", 6},
                      WorkerCase{0, 1000000, "4x", "2", 0}));  // an invalid long name is not skipped

// The stages that do not read the environment: the same rules with the
// hardware count, then the cap (at least one worker).
struct StageCase {
  std::int32_t threads;
  std::uint64_t work;
  // Work equal to the threshold already counts as large: 99 against 100 gives one worker, 100
  // against 100 the hardware count.
  std::uint64_t threshold;
  // Applied after the count is chosen, to explicit requests as well: 6 threads with a cap of 4
  // give 4, and with a cap of 0 give 1.
  std::uint64_t cap;
  std::int32_t expected;  // 0 stands for the hardware concurrency
};

class StageWorkers : public ThreadEnv, public ::testing::WithParamInterface<StageCase> {};

TEST_P(StageWorkers, ChosenCount) {
  const StageCase& c = GetParam();
  set("KELBO_NUM_THREADS", "3");  // never consulted here
  set("KBO_NUM_THREADS", "3");
  const std::int32_t expected =
      std::min(c.expected == 0 ? hardware_workers() : c.expected, kelbo::internal::worker_limit());
  EXPECT_EQ(kelbo::internal::choose_workers(c.threads, c.work, c.threshold, c.cap), expected);
}

// However many threads a caller or the environment asks for, no stage starts
// more than four per hardware thread.
TEST_F(ThreadEnv, WorkerCountsAreCappedByTheMachine) {
  using namespace kelbo::internal;
  const std::int32_t limit = worker_limit();
  EXPECT_EQ(limit, kWorkersPerHardwareThread * hardware_workers());
  EXPECT_EQ(choose_workers(100000, 1, 0, kNoWorkerCap), limit);
  // The lower of cap and limit wins. At four workers per hardware thread, 3052 is not below the
  // limit until a machine has more than 763 of them.
  EXPECT_EQ(choose_workers(2147483647, 1, 0, 3052), limit);
  set("KELBO_NUM_THREADS", "100000");
  EXPECT_EQ(choose_workers(0, 1000000, kMcParallelThreshold, kNoWorkerCap, AutoWorkers::Environment), limit);
  // One below the limit must pass unchanged. The limit is at least 4, so this request stays a
  // positive, explicit count.
  EXPECT_EQ(choose_workers(limit - 1, 1, 0, kNoWorkerCap), limit - 1);
}

constexpr std::uint64_t kAny = kelbo::internal::kNoWorkerCap;

INSTANTIATE_TEST_SUITE_P(
    Cases, StageWorkers,
    ::testing::Values(StageCase{6, 5, 100, kAny, 6},           // explicit count, below the threshold
                      StageCase{6, 5, 100, 4, 4},              // capped
                      StageCase{6, 5, 100, 0, 1},              // an empty cap still leaves one
                      StageCase{-3, 1000, 100, kAny, 1},       // negative forces one
                      StageCase{0, 99, 100, kAny, 1},          // automatic, below the threshold
                      StageCase{0, 100, 100, kAny, 0},         // automatic: the hardware, not the environment
                      StageCase{0, 0, 0, kAny, 0},             // no threshold
                      StageCase{0, 100, 100, 1, 1},
                      StageCase{2147483647, 1, 0, kAny, 2147483647}));

}  // namespace
