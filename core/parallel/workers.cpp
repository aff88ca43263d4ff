/*
 * Settles how many worker threads a stage gets. A request comes from the caller, the environment
 * or the hardware count, in that order, and is then cut to the worker limit and the stage's cap.
 * Text that does not parse counts as no request, so a bad setting never fails a run.
 */
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "parallel/workers.hpp"

namespace kelbo::internal {
namespace {

constexpr char kPrefix[] = "KELBO_";
constexpr std::size_t kPrefixLength = sizeof kPrefix - 1;
constexpr char kCompatPrefix[] = "KBO_";

const char* non_empty_env(const char* name) noexcept {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : nullptr;
}

// A positive int32 written in base 10 and nothing else; strtol's leading
// blanks and sign are accepted, trailing characters are not.
std::int32_t parse_thread_count(const char* text) noexcept {
  if (text == nullptr) return 0;
  // strtol does not clear errno, so an ERANGE left by an earlier call would reject a valid number.
  errno = 0;
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || errno == ERANGE) return 0;
  if (value < 1 || value > INT32_MAX) return 0;
  return static_cast<std::int32_t>(value);
}

}  // namespace

const char* getenv_compat(const char* name) noexcept {
  if (const char* value = non_empty_env(name)) return value;
  if (std::strncmp(name, kPrefix, kPrefixLength) != 0) return nullptr;
  try {
    const std::string compat = std::string(kCompatPrefix) + (name + kPrefixLength);
    // The result points into the environment, not into compat, so it outlives the string.
    return non_empty_env(compat.c_str());
  } catch (...) {
    return nullptr;  // no memory for the fallback name: behave as unset
  }
}

std::int32_t worker_limit() noexcept {
  const unsigned hardware = std::max(1u, std::thread::hardware_concurrency());
  // Capping before multiplying keeps the product within int32; 8 hardware threads give 32.
  return static_cast<std::int32_t>(std::min<unsigned>(hardware, INT32_MAX / kWorkersPerHardwareThread)) *
         kWorkersPerHardwareThread;
}

std::int32_t choose_workers(std::int32_t threads, std::uint64_t work, std::uint64_t threshold, std::uint64_t cap,
                            AutoWorkers source) {
  std::int32_t requested = 1;
  if (threads > 0) {
    requested = threads;
  } else if (threads == 0 && work >= threshold) {
    requested = source == AutoWorkers::Environment ? parse_thread_count(getenv_compat("KELBO_NUM_THREADS")) : 0;
    if (requested == 0) {
      const unsigned hardware = std::thread::hardware_concurrency();
      requested = hardware == 0 ? 1 : static_cast<std::int32_t>(std::min<unsigned>(hardware, INT32_MAX));
    }
  }
  requested = std::min(requested, worker_limit());
  // With threads 64, 4 hardware threads and cap 10 the count goes 64, 16, 10. A cap of 0 still
  // gives one worker.
  return static_cast<std::int32_t>(std::max<std::uint64_t>(1, std::min(static_cast<std::uint64_t>(requested), cap)));
}

}  // namespace kelbo::internal
