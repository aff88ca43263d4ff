/*
 * Checks the complete lists of canonical hero and board pairs for boards of three, four and five
 * cards, and the argument errors of their generator. One helper does the work for each board size:
 * it matches the count, validates each pair, then sorts packed keys to rule out repeats. The four-
 * and five-card lists run only when an environment variable enables them, because of their memory
 * use.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "kelbo/kelbo.hpp"
#include "test_util.hpp"

using kelbo::CanonVersion;
using kelbo::CardMask;

namespace {

bool slow_tests_enabled() {
  const char* value = std::getenv("KELBO_SLOW_TESTS");
  // The null test must come first, since a string cannot be built from a null pointer. A value
  // such as "true" leaves the slow tests off.
  return value != nullptr && std::string(value) == "1";
}

// Every pair is a valid situation in strict canonical form and no two are equal.
// With the known number of suit-relabelling orbits this means each orbit is
// listed exactly once.
void expect_canonical_list(int board_size, std::size_t expected_count) {
  const auto list = kelbo::generate_canonical_situations(board_size, CanonVersion::Strict);
  ASSERT_EQ(list.size(), expected_count);
  std::vector<std::uint64_t> keys;
  keys.reserve(list.size());
  for (const auto& [hero, board] : list) {
    ASSERT_EQ(std::popcount(hero), 2);
    ASSERT_EQ(std::popcount(board), board_size);
    ASSERT_EQ(hero & board, 0u);
    ASSERT_EQ((hero | board) & ~kelbo::kFullDeckMask, 0u);
    ASSERT_EQ(kelbo::canonicalize_hero_and_board_strict(hero, board), std::make_pair(hero, board));
    // hero | board plus the hero's two ids identifies the pair.
    keys.push_back((hero | board) ^ (static_cast<std::uint64_t>(std::countr_zero(hero)) << 52) ^
                   (static_cast<std::uint64_t>(63 - std::countl_zero(hero)) << 58));
  }
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ(std::adjacent_find(keys.begin(), keys.end()), keys.end());
}

TEST(CanonSituations, FlopListIsEveryOrbitOnce) { expect_canonical_list(3, 1'286'792); }

TEST(CanonSituations, TurnListIsEveryOrbitOnce) {
  if (!slow_tests_enabled()) GTEST_SKIP() << "set KELBO_SLOW_TESTS=1 to run (about 1 GiB, seconds)";
  expect_canonical_list(4, 13'960'050);
}

TEST(CanonSituations, RiverListIsEveryOrbitOnce) {
  if (!slow_tests_enabled()) GTEST_SKIP() << "set KELBO_SLOW_TESTS=1 to run (needs about 6 GiB or more)";
  expect_canonical_list(5, 123'156'254);
}

TEST(CanonSituations, ArgumentErrors) {
  const std::string board_size =
      "generate_canonical_situations: board_size must be 3 (flop), 4 (turn), or 5 (river)";
  for (const int size : {2, 6, 0, -3}) {
    EXPECT_EQ(invalid_argument_message([&] { kelbo::generate_canonical_situations(size, CanonVersion::Strict); }),
              board_size);
  }
  // The board size is checked before the version.
  EXPECT_EQ(invalid_argument_message([] { kelbo::generate_canonical_situations(6, static_cast<CanonVersion>(1)); }),
            board_size);
  EXPECT_EQ(invalid_argument_message([] { kelbo::generate_canonical_situations(3, static_cast<CanonVersion>(1)); }),
            kelbo::removed_legacy_message("1 (legacy)"));
  EXPECT_EQ(invalid_argument_message([] { kelbo::generate_canonical_situations(3, static_cast<CanonVersion>(7)); }),
            "unknown canonicalization version 7 (this build understands 2=strict)");
}

}  // namespace
