// Small helpers for the C ABI tests.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "kelbo/waist.h"

// The last-error text of the calling thread, as a std::string.
inline std::string last_error() { return kelbo_last_error_message(); }

// Owns a range handle for the length of a test: empty, or parsed from text
// (a failed parse is a test failure).
struct RangeHandle {
  kelbo_range* ptr = nullptr;
  RangeHandle() = default;
  RangeHandle(const char* text, int game) { EXPECT_EQ(kelbo_range_create_from_string(text, game, &ptr), 0); }
  ~RangeHandle() { kelbo_range_destroy(ptr); }
  RangeHandle(const RangeHandle&) = delete;
  RangeHandle& operator=(const RangeHandle&) = delete;
  kelbo_range** out() { return &ptr; }
};

// Owns a range-equity result handle for the length of a test.
struct ResultHandle {
  kelbo_range_equity* ptr = nullptr;
  ResultHandle() = default;
  ~ResultHandle() { kelbo_range_equity_destroy(ptr); }
  ResultHandle(const ResultHandle&) = delete;
  ResultHandle& operator=(const ResultHandle&) = delete;
};
