/*
 * Tests the C ABI's simulation options: the struct's byte layout, the functions that fill it,
 * their null checks and the mode derived from it. The fill tests start from a struct of 0xAB
 * bytes, so a field the call leaves unwritten fails its check. The mode rules run as a table of
 * cases through one parameterised test.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

#include "waist_test_util.hpp"

namespace {

kelbo_sim_options_t filled_with(unsigned char byte) {
  kelbo_sim_options_t o;
  std::memset(&o, byte, sizeof o);
  return o;
}

TEST(WaistSimOptions, Layout) {
  // One 8-byte seed plus four 4-byte fields is 24, so there is no padding and whole structs can be
  // compared with memcmp.
  static_assert(sizeof(kelbo_sim_options_t) == 24);
  EXPECT_EQ(offsetof(kelbo_sim_options_t, seed), 0U);
  EXPECT_EQ(offsetof(kelbo_sim_options_t, iterations), 8U);
  EXPECT_EQ(offsetof(kelbo_sim_options_t, deterministic), 12U);
  EXPECT_EQ(offsetof(kelbo_sim_options_t, threads), 16U);
  EXPECT_EQ(offsetof(kelbo_sim_options_t, reserved), 20U);
}

TEST(WaistSimOptions, ExactWritesZeros) {
  kelbo_sim_options_t o = filled_with(0xAB);
  EXPECT_EQ(kelbo_sim_options_exact(&o), 0);
  const kelbo_sim_options_t zero = filled_with(0);
  EXPECT_EQ(std::memcmp(&o, &zero, sizeof o), 0);
}

TEST(WaistSimOptions, Factories) {
  kelbo_sim_options_t o = filled_with(0xAB);
  EXPECT_EQ(kelbo_sim_options_mc_random(-5, &o), 0);  // not validated here
  EXPECT_EQ(o.seed, 0U);
  EXPECT_EQ(o.iterations, -5);
  EXPECT_EQ(o.deterministic, 0);
  EXPECT_EQ(o.threads, 0);
  EXPECT_EQ(o.reserved, 0);

  // Refilled so that values left by the previous call cannot satisfy the checks below.
  o = filled_with(0xAB);
  // This seed needs all 64 bits, so a cut to 32 would show.
  EXPECT_EQ(kelbo_sim_options_mc_seeded(1000, 0xFEDCBA9876543210ULL, &o), 0);
  EXPECT_EQ(o.seed, 0xFEDCBA9876543210ULL);
  EXPECT_EQ(o.iterations, 1000);
  EXPECT_EQ(o.deterministic, 1);
  EXPECT_EQ(o.threads, 0);
  EXPECT_EQ(o.reserved, 0);
}

TEST(WaistSimOptions, NullOutPointers) {
  EXPECT_EQ(kelbo_sim_options_exact(nullptr), -1);
  EXPECT_EQ(last_error(), "kelbo_sim_options_exact: out_options must not be NULL");
  EXPECT_EQ(kelbo_sim_options_mc_random(10, nullptr), -1);
  EXPECT_EQ(last_error(), "kelbo_sim_options_mc_random: out_options must not be NULL");
  EXPECT_EQ(kelbo_sim_options_mc_seeded(10, 1, nullptr), -1);
  EXPECT_EQ(last_error(), "kelbo_sim_options_mc_seeded: out_options must not be NULL");
  // With both pointers null the message names options, which fixes the order of the two checks.
  EXPECT_EQ(kelbo_sim_options_effective_mode(nullptr, nullptr), -1);
  EXPECT_EQ(last_error(), "kelbo_sim_options_effective_mode: options must not be NULL");
  const kelbo_sim_options_t o{};
  EXPECT_EQ(kelbo_sim_options_effective_mode(&o, nullptr), -1);
  EXPECT_EQ(last_error(), "kelbo_sim_options_effective_mode: out_mode must not be NULL");
}

struct ModeCase {
  int32_t iterations;
  int32_t deterministic;
  int32_t mode;
};

class WaistEffectiveMode : public ::testing::TestWithParam<ModeCase> {};

TEST_P(WaistEffectiveMode, Code) {
  kelbo_sim_options_t o{};
  // Nonzero in the random case too, so a seed alone must not select seeded mode.
  o.seed = 3;
  o.iterations = GetParam().iterations;
  o.deterministic = GetParam().deterministic;
  o.reserved = 12345;  // never read
  int32_t mode = -1;
  EXPECT_EQ(kelbo_sim_options_effective_mode(&o, &mode), 0);
  EXPECT_EQ(mode, GetParam().mode);
}

// Iterations decide first: 0 and -3 give exact, even with deterministic set to 1. Above 0, a
// nonzero flag (7 or -1) gives seeded and 0 gives random.
INSTANTIATE_TEST_SUITE_P(Cases, WaistEffectiveMode,
                         ::testing::Values(ModeCase{0, 1, KELBO_SIM_MODE_EXACT},
                                           ModeCase{-3, 0, KELBO_SIM_MODE_EXACT},
                                           ModeCase{1000, 7, KELBO_SIM_MODE_MONTE_CARLO_SEEDED},
                                           ModeCase{1000, -1, KELBO_SIM_MODE_MONTE_CARLO_SEEDED},
                                           ModeCase{1, 0, KELBO_SIM_MODE_MONTE_CARLO_RANDOM}));

}  // namespace
