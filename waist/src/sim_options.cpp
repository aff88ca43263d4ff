/*
 * Fills the C options struct from the core's own presets and reports which mode a given struct
 * leads to. Presets pass from core to C through to_c_options; the mode query goes the other way
 * through to_core_options, the same conversion the equity calls use.
 */
#include <cstddef>

#include "guard.hpp"
#include "sim_options.hpp"

using namespace kelbo::waist;

// Fixes the layout shared with C callers: seed at byte 0, then iterations at 8, deterministic at
// 12, threads at 16 and reserved at 20, 24 bytes in all.
static_assert(sizeof(kelbo_sim_options_t) == 24);
static_assert(offsetof(kelbo_sim_options_t, seed) == 0);
static_assert(offsetof(kelbo_sim_options_t, iterations) == 8);
static_assert(offsetof(kelbo_sim_options_t, deterministic) == 12);
static_assert(offsetof(kelbo_sim_options_t, threads) == 16);
static_assert(offsetof(kelbo_sim_options_t, reserved) == 20);

namespace {

// The C form of a core options value; reserved is always written as 0.
kelbo_sim_options_t to_c_options(const kelbo::SimulationOptions& core) noexcept {
  kelbo_sim_options_t options{};
  options.seed = core.seed;
  options.iterations = core.iterations;
  // Written as 1 or 0, although to_core_options reads any nonzero value as true.
  options.deterministic = core.deterministic ? 1 : 0;
  options.threads = core.threads;
  options.reserved = 0;
  return options;
}

}  // namespace

extern "C" {

int kelbo_sim_options_exact(kelbo_sim_options_t* out_options) {
  if (out_options == nullptr) return fail_null(__func__, "out_options");
  *out_options = to_c_options(kelbo::SimulationOptions::exact());
  return KELBO_OK;
}

int kelbo_sim_options_mc_random(int32_t iterations, kelbo_sim_options_t* out_options) {
  if (out_options == nullptr) return fail_null(__func__, "out_options");
  *out_options = to_c_options(kelbo::SimulationOptions::mc_random(iterations));
  return KELBO_OK;
}

int kelbo_sim_options_mc_seeded(int32_t iterations, uint64_t seed, kelbo_sim_options_t* out_options) {
  if (out_options == nullptr) return fail_null(__func__, "out_options");
  *out_options = to_c_options(kelbo::SimulationOptions::mc_seeded(iterations, seed));
  return KELBO_OK;
}

int kelbo_sim_options_effective_mode(const kelbo_sim_options_t* options, int32_t* out_mode) {
  if (options == nullptr) return fail_null(__func__, "options");
  if (out_mode == nullptr) return fail_null(__func__, "out_mode");
  *out_mode = static_cast<int32_t>(to_core_options(*options).effective_mode());
  return KELBO_OK;
}

}  // extern "C"
