// The Python SimulationOptions: the core's fields in the core's order, turned
// into the C struct for every C ABI call.
#pragma once

#include "common.hpp"

namespace kelbo_py {

struct PySimulationOptions {
  std::int32_t iterations = 0;
  std::uint64_t seed = 0;
  bool deterministic = false;
  std::int32_t threads = 0;

  static void* operator new(std::size_t size) { return default_storage<PySimulationOptions>(size); }
  static void operator delete(void* storage) noexcept { ::operator delete(storage); }
};

enum class PySimulationMode : std::uint8_t { Exact = 0, MonteCarloRandom = 1, MonteCarloSeeded = 2 };

inline kelbo_sim_options_t to_c_options(const PySimulationOptions& o) noexcept {
  kelbo_sim_options_t c{};
  c.seed = o.seed;
  c.iterations = o.iterations;
  c.deterministic = o.deterministic ? 1 : 0;
  c.threads = o.threads;
  c.reserved = 0;
  return c;
}

inline PySimulationOptions from_c_options(const kelbo_sim_options_t& c) noexcept {
  PySimulationOptions o;
  o.iterations = c.iterations;
  o.seed = c.seed;
  o.deterministic = c.deterministic != 0;
  o.threads = c.threads;
  return o;
}

}  // namespace kelbo_py
