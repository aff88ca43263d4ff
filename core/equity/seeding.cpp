/*
 * Yields the caller's seed for a deterministic run, otherwise 64 bits joined from two 32-bit draws
 * of the system's random device.
 */
#include <random>

#include "equity/engine.hpp"
#include "kelbo/kelbo.hpp"

namespace kelbo::internal {

std::uint64_t resolve_master_seed(const SimulationOptions& options) {
  if (options.deterministic) return options.seed;
  std::random_device device("/dev/urandom");
  const std::uint64_t high = device();
  const std::uint64_t low = static_cast<std::uint32_t>(device());
  return (high << 32) | low;
}

}  // namespace kelbo::internal
