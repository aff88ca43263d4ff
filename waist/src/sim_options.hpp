// The C options struct to the core options, shared by the equity families.
#pragma once

#include "kelbo/kelbo.hpp"
#include "kelbo/waist.h"

namespace kelbo::waist {

// Copies seed, iterations and threads; deterministic becomes (field != 0);
// reserved is ignored.
inline kelbo::SimulationOptions to_core_options(const kelbo_sim_options_t& options) noexcept {
  kelbo::SimulationOptions core;
  core.iterations = options.iterations;
  core.seed = options.seed;
  core.deterministic = options.deterministic != 0;
  core.threads = options.threads;
  return core;
}

}  // namespace kelbo::waist
