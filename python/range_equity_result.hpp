// The Python range-equity result and the reading of a C ABI result handle,
// shared by the range-equity engines' bindings.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common.hpp"

namespace kelbo_py {

enum class PyRangeEquityMode : std::uint8_t { PerCombo = 0, AggregateOnly = 1 };

struct PyRangeEquityEntry {
  std::uint64_t combo_mask = 0;
  double equity = 0.0;
  double weight = 0.0;

  static void* operator new(std::size_t size) { return default_storage<PyRangeEquityEntry>(size); }
  static void operator delete(void* storage) noexcept { ::operator delete(storage); }
};

struct PyRangeEquityResult {
  std::vector<PyRangeEquityEntry> hero;
  std::vector<PyRangeEquityEntry> villain;
  double hero_aggregate_equity = 0.0;
  double villain_aggregate_equity = 0.0;
  std::uint64_t trials = 0;
  bool exact = false;
  double aggregate_std_error = 0.0;

  static void* operator new(std::size_t size) { return default_storage<PyRangeEquityResult>(size); }
  static void operator delete(void* storage) noexcept { ::operator delete(storage); }
};

// Reads the summary and both entry lists of `raw` (the handle a range-equity
// call made with `status`) into `out` and destroys the handle. Returns the
// first failing status with its last-error text in `message`, or 0. Runs
// without the interpreter lock.
int take_range_equity_result(kelbo_range_equity* raw, int status, PyRangeEquityResult& out, std::string& message);

}  // namespace kelbo_py
