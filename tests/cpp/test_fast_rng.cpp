#include <gtest/gtest.h>

#include <cstdint>

#include "kelbo/kelbo.hpp"
#include "parallel/runner.hpp"

namespace {

using kelbo::FastRng;

TEST(FastRng, SeedZeroStateAndFirstOutputs) {
  FastRng rng(0);
  EXPECT_EQ(rng.state()[0], 0xE220A8397B1DCDAFULL);
  EXPECT_EQ(rng.state()[1], 0x6E789E6AA1B965F4ULL);
  EXPECT_EQ(rng.state()[2], 0x06C45D188009454FULL);
  EXPECT_EQ(rng.state()[3], 0xF88BB8A8724C81ECULL);
  EXPECT_EQ(rng.next(), 0x53175D61490B23DFULL);
  EXPECT_EQ(rng.next(), 0x61DA6F3DC380D507ULL);
  EXPECT_EQ(rng.next(), 0x5C0FDF91EC9A7BFCULL);
}

TEST(FastRng, ChunkSeeds) {
  using kelbo::internal::chunk_seed;
  EXPECT_EQ(chunk_seed(0, 0), 0U);
  EXPECT_EQ(chunk_seed(12345, 0), 12345U);
  EXPECT_EQ(chunk_seed(0, 1), 0x6E789E6AA1B965F4ULL);  // second SplitMix64 output from 0
  // Chunk k is the (k + 1)-th SplitMix64 output, so it matches a generator's state word.
  const FastRng rng(99);
  EXPECT_EQ(chunk_seed(99, 2), rng.state()[2]);
  EXPECT_EQ(chunk_seed(99, 3), rng.state()[3]);
}

TEST(FastRng, UnitDrawUsesTopBits) {
  FastRng rng(0);
  EXPECT_EQ(rng.unit(), static_cast<double>(0x53175D61490B23DFULL >> 11) / 9007199254740992.0);
  for (int i = 0; i < 100000; ++i) {
    const double u = rng.unit();
    ASSERT_GE(u, 0.0);
    ASSERT_LT(u, 1.0);
  }
}

// Lemire's rule written out independently: accept x when the low half of x * n
// is at least 2^32 mod n; the draw is the high half.
std::uint32_t reference_bounded(FastRng& rng, std::uint32_t n) {
  const std::uint64_t limit = (std::uint64_t{1} << 32) % n;
  for (;;) {
    const std::uint64_t product = (rng.next() & 0xFFFFFFFFULL) * n;
    if ((product & 0xFFFFFFFFULL) >= limit) return static_cast<std::uint32_t>(product >> 32);
  }
}

class FastRngBounded : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(FastRngBounded, MatchesReferenceDrawForDraw) {
  const std::uint32_t n = GetParam();
  FastRng rng(7);
  FastRng reference(7);
  for (int i = 0; i < 20000; ++i) {
    const std::uint32_t x = rng.bounded(n);
    ASSERT_LT(x, n);
    ASSERT_EQ(x, reference_bounded(reference, n)) << "draw " << i;
  }
  // Both consumed exactly the same outputs, rejected candidates included.
  EXPECT_EQ(rng.next(), reference.next());
}

// 0x80000001 rejects almost half of all candidates, exercising the retry loop.
INSTANTIATE_TEST_SUITE_P(Sizes, FastRngBounded,
                         ::testing::Values(1U, 2U, 3U, 6U, 47U, 52U, 1000U, 0x80000001U, 0xFFFFFFFFU));

TEST(FastRng, BoundedOfOneConsumesOneOutput) {
  FastRng rng(5);
  FastRng twin(5);
  for (int i = 0; i < 100; ++i) {
    EXPECT_EQ(rng.bounded(1), 0U);
    twin.next();
  }
  EXPECT_EQ(rng.next(), twin.next());
}

TEST(FastRng, BoundedIsRoughlyUniform) {
  FastRng rng(2024);
  constexpr int kDraws = 600000;
  int counts[6] = {};
  for (int i = 0; i < kDraws; ++i) ++counts[rng.bounded(6)];
  for (const int c : counts) EXPECT_NEAR(c, kDraws / 6, 1500);  // about 5 standard deviations
}

}  // namespace
