// The one worker policy: how many threads a parallel stage of the library
// runs on. Every stage asks choose_workers and runs through the runner of
// runner.hpp, so a limit on thread counts belongs here and nowhere else.
#pragma once

#include <cstdint>
#include <limits>

namespace kelbo::internal {

// Where an automatic thread count comes from.
enum class AutoWorkers : std::uint8_t {
  Hardware,     // the hardware concurrency (0 read as 1)
  Environment,  // KELBO_NUM_THREADS when valid, otherwise the hardware concurrency
};

// No cap on the worker count but the requested one.
inline constexpr std::uint64_t kNoWorkerCap = std::numeric_limits<std::uint64_t>::max();

// The most workers any stage starts: four per hardware thread (an unknown
// hardware count reads as one). Asking for more gains nothing, and seeded
// results are the same for every worker count, so callers lose nothing.
inline constexpr std::int32_t kWorkersPerHardwareThread = 4;
std::int32_t worker_limit() noexcept;

// Workers for `work` units of work: `threads` when positive, one when
// negative; when 0, one below `threshold` units and otherwise the automatic
// count of `source`. The result is then capped at worker_limit() and at
// `cap`, and is at least one.
std::int32_t choose_workers(std::int32_t threads, std::uint64_t work, std::uint64_t threshold, std::uint64_t cap,
                            AutoWorkers source = AutoWorkers::Hardware);

// The value of environment variable `name` when set and non-empty; for names
// starting with "KELBO_", falls back to the same name with prefix "KBO_".
// Null when neither is set.
const char* getenv_compat(const char* name) noexcept;

}  // namespace kelbo::internal
