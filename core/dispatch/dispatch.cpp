/*
 * Picks an instruction set from the processor's features and KELBO_ISA, and holds it in two
 * function-local statics: a fixed detected value and an atomic that starts as its copy. Kernel
 * dispatch reads the atomic. force_isa overwrites only the atomic, so detected_isa() still gives
 * the value to restore afterwards.
 */
#include "dispatch/dispatch.hpp"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace kelbo::internal::dispatch {
namespace {

bool cpu_supports(Isa isa) noexcept {
#if KELBO_DISPATCH_X86
  // Detection can run during static initialization, so the feature data is filled explicitly
  // before it is read.
  __builtin_cpu_init();
  // The library's run-time feature checks also confirm that the operating
  // system saves the vector registers the set needs.
  const bool v3 = __builtin_cpu_supports("popcnt") && __builtin_cpu_supports("avx") &&
                  __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
                  __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("fma");
  switch (isa) {
    case Isa::Baseline: return true;
    case Isa::X86_64_V3: return v3;
    case Isa::Avx512:
      return v3 && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
             __builtin_cpu_supports("avx512cd") && __builtin_cpu_supports("avx512dq") &&
             __builtin_cpu_supports("avx512vl");
  }
  return false;
#else
  return isa == Isa::Baseline;
#endif
}

Isa detect() noexcept {
  Isa best = Isa::Baseline;
  // kAllIsas ascends, so the last supported set wins.
  for (const Isa isa : kAllIsas) {
    if (cpu_supports(isa)) best = isa;
  }
  return cap_isa(best, std::getenv("KELBO_ISA"));
}

// A function-local static is initialized on first use, so a call from another file's static
// initializer still finds a chosen set. Relaxed order suffices because no other data is published
// through it.
std::atomic<Isa>& current() noexcept {
  static std::atomic<Isa> isa{detected_isa()};
  return isa;
}

// Makes the choice while the library loads rather than on the first kernel call.
[[maybe_unused]] const Isa kChosenAtLoad = current().load(std::memory_order_relaxed);

}  // namespace

const char* isa_name(Isa isa) noexcept {
  switch (isa) {
    case Isa::Baseline: return "baseline";
    case Isa::X86_64_V3: return "x86-64-v3";
    case Isa::Avx512: return "avx512";
  }
  return "unknown";
}

bool isa_supported(Isa isa) noexcept { return cpu_supports(isa); }

Isa cap_isa(Isa best, const char* request) noexcept {
  if (request == nullptr) return best;
  for (const Isa isa : kAllIsas) {
    // The match is exact. With best Avx512, "x86-64-v3" yields X86_64_V3; with best Baseline,
    // "avx512" changes nothing.
    if (std::strcmp(request, isa_name(isa)) == 0 && static_cast<int>(isa) < static_cast<int>(best)) return isa;
  }
  return best;
}

Isa detected_isa() noexcept {
  static const Isa isa = detect();
  return isa;
}

Isa active_isa() noexcept { return current().load(std::memory_order_relaxed); }

bool force_isa(Isa isa) noexcept {
  // Without this check a kernel could execute instructions the processor lacks.
  if (!isa_supported(isa)) return false;
  current().store(isa, std::memory_order_relaxed);
  return true;
}

}  // namespace kelbo::internal::dispatch
