/*
 * Checks the conventions shared by the C functions: version queries, the last error message, the
 * mapping from exceptions to status codes and the rules for text output. The message belongs to
 * the calling thread and changes only on a failure or an explicit clear, so the order of calls
 * within a test matters.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>

#include "../../waist/src/guard.hpp"
#include "waist_test_util.hpp"

namespace {

TEST(WaistFrame, Versions) {
  EXPECT_EQ(kelbo_c_abi_version(), 4);
  EXPECT_STREQ(kelbo_version_string(), "0.1.0");
  int major = -1, minor = -1, patch = -1;
  // A NULL output is skipped, so callers can ask for single parts of the version.
  EXPECT_EQ(kelbo_version(&major, nullptr, &patch), 0);
  EXPECT_EQ(major, 0);
  EXPECT_EQ(patch, 0);
  EXPECT_EQ(kelbo_version(nullptr, &minor, nullptr), 0);
  EXPECT_EQ(minor, 1);
}

TEST(WaistFrame, LastErrorSurvivesSuccessUntilCleared) {
  uint8_t id = 0;
  ASSERT_EQ(kelbo_card_from_string("10s", &id), KELBO_EINVAL);
  EXPECT_EQ(last_error(), "Card string must be 2 characters");
  ASSERT_EQ(kelbo_card_from_string("As", &id), KELBO_OK);
  EXPECT_EQ(id, 51);
  EXPECT_EQ(last_error(), "Card string must be 2 characters");
  kelbo_clear_last_error();
  EXPECT_NE(kelbo_last_error_message(), nullptr);
  EXPECT_EQ(last_error(), "");
}

TEST(WaistFrame, LastErrorIsPerThread) {
  uint8_t id = 0;
  ASSERT_EQ(kelbo_card_from_string("Ax", &id), KELBO_EINVAL);
  std::string seen_fresh = "<unset>";
  std::string seen_own;
  // The new thread must start with an empty message, and its own failure must not replace the one
  // stored by the main thread.
  std::thread other([&] {
    seen_fresh = kelbo_last_error_message();
    int rank = 0;
    kelbo_card_rank(60, &rank);
    seen_own = kelbo_last_error_message();
  });
  other.join();
  EXPECT_EQ(seen_fresh, "");
  EXPECT_EQ(seen_own, "kelbo_card_rank: id must be in [0, 51]");
  EXPECT_EQ(last_error(), "Invalid suit char");
}

// Has no standard base class, so guard can only handle it with a catch-all and a fixed text.
struct NotAStdException {};

TEST(WaistFrame, GuardMapsExceptionKinds) {
  using kelbo::waist::guard;
  EXPECT_EQ(guard([] { throw std::invalid_argument("bad arg"); }), -1);
  EXPECT_EQ(last_error(), "bad arg");
  EXPECT_EQ(guard([] { throw std::out_of_range("too far"); }), -2);
  EXPECT_EQ(last_error(), "too far");
  // The text is not compared because what() of bad_alloc differs between standard libraries.
  EXPECT_EQ(guard([] { throw std::bad_alloc(); }), -3);
  EXPECT_EQ(guard([] { throw std::runtime_error("boom"); }), -4);
  EXPECT_EQ(last_error(), "boom");
  EXPECT_EQ(guard([] { throw NotAStdException{}; }), -4);
  EXPECT_EQ(last_error(), "unknown exception");
  EXPECT_EQ(guard([] {}), 0);
  // A successful run returns 0 and keeps the earlier message.
  EXPECT_EQ(last_error(), "unknown exception");
  EXPECT_EQ(kelbo::waist::fail(-4, nullptr), -4);
  EXPECT_EQ(last_error(), "");
}

TEST(WaistFrame, TextOutputTruncatesAndReportsFullLength) {
  char buffer[64];
  int length = -1;
  std::memset(buffer, 'x', sizeof buffer);
  ASSERT_EQ(kelbo_card_to_string(51, buffer, 64, &length), 0);
  EXPECT_STREQ(buffer, "As");
  EXPECT_EQ(length, 2);

  std::memset(buffer, 'x', sizeof buffer);
  ASSERT_EQ(kelbo_card_to_string(51, buffer, 2, &length), 0);
  EXPECT_STREQ(buffer, "A");
  EXPECT_EQ(length, 2);

  std::memset(buffer, 'x', sizeof buffer);
  // One byte has room for the terminator only. With capacity 0 even that is omitted and the buffer
  // stays untouched.
  ASSERT_EQ(kelbo_card_repr(51, buffer, 1, &length), 0);
  EXPECT_EQ(buffer[0], '\0');
  EXPECT_EQ(buffer[1], 'x');
  EXPECT_EQ(length, 9);

  std::memset(buffer, 'x', sizeof buffer);
  ASSERT_EQ(kelbo_card_repr(51, buffer, 0, &length), 0);
  EXPECT_EQ(buffer[0], 'x');
  EXPECT_EQ(length, 9);
  // A NULL buffer is accepted even with a positive capacity, and id 255 still has a text form.
  ASSERT_EQ(kelbo_card_repr(255, nullptr, 64, &length), 0);
  EXPECT_EQ(length, 14);

  EXPECT_EQ(kelbo_card_to_string(51, buffer, 64, nullptr), -1);
  EXPECT_EQ(last_error(), "kelbo_card_to_string: out_length must not be NULL");
}

}  // namespace
