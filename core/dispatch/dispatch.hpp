// Runtime choice of instruction set for the hot kernels.
//
// The library is built for baseline x86-64 (or whatever the compiler targets
// by default), so it loads on any processor of the architecture. The inner
// loops that dominate run time (seven-card evaluation in the bulk functions,
// the heads-up Monte-Carlo chunks, the range-equity cache fill, pair rows and
// sampler) are compiled once more for each instruction set below,
// and every call runs the copy for the set chosen when the library loaded.
//
// Writing a kernel: wrap the loop in a lambda and hand it to run():
//
//     out = dispatch::run([&] { return score_all(masks, scores); });
//
// run() instantiates one function per instruction set, each carrying that
// set as a target attribute and `flatten`, so the lambda and every inline
// function it reaches (eval_score7, the scorers, std::popcount, ...) are
// inlined and compiled for that set: popcnt, tzcnt and BMI for x86-64-v3,
// 256-bit vectors for its loops, 512-bit ones for AVX-512. Functions defined
// in other translation units stay calls to their baseline copy, so a kernel
// keeps its hot path inline; a recursive function is never inlined (the
// exact equity enumeration walks rank multisets recursively and stays on the
// baseline path). Without `flatten` the compiler would decline to inline a
// large lambda that three copies call, and the kernel would silently run
// baseline code. Flatten has a price in compile time, several minutes for a
// kernel instantiated for many types (the multiway Monte-Carlo chunk, eleven
// player-count variants, is therefore not dispatched; its scoring of many
// players is a hand-written kernel, equity/holdem_class_blocks.hpp, which
// is). The lambda must not
// be invoked through a pointer either: code that a worker thread runs is
// dispatched inside the worker's callback, not around the thread launch.
//
// Hand-written SIMD (intrinsics) goes in a function marked
// KELBO_TARGET_X86_64_V3 or KELBO_TARGET_AVX512, inside `#if KELBO_DISPATCH_X86`,
// selected with `switch (dispatch::active_isa())`; no intrinsic may appear
// outside such a function, so that the default build stays baseline and other
// architectures still compile.
//
// Every copy computes identical results: the build forbids floating-point
// contraction (-ffp-contract=off) and the compiler never reorders
// floating-point sums by itself. The tests run every path this processor
// supports against the baseline path (force_isa); KELBO_ISA=baseline,
// x86-64-v3 or avx512 in the environment caps the path for a whole process.
#pragma once

// KELBO_NO_DISPATCH_CLONES (CMake: KELBO_DISPATCH=OFF or KELBO_NATIVE=ON)
// keeps one copy of each kernel, built for the compiler's target.
#if (defined(__x86_64__) || defined(_M_X64)) && (defined(__GNUC__) || defined(__clang__)) && \
    !defined(KELBO_NO_DISPATCH_CLONES)
#define KELBO_DISPATCH_X86 1
// x86-64-v3 as far as these kernels use it; a processor with AVX2 and BMI2
// has every one of these.
#define KELBO_ISA_FEATURES_X86_64_V3 "popcnt,avx,avx2,bmi,bmi2,fma"
#define KELBO_TARGET_X86_64_V3 __attribute__((target(KELBO_ISA_FEATURES_X86_64_V3)))
#define KELBO_TARGET_AVX512 \
  __attribute__((target(KELBO_ISA_FEATURES_X86_64_V3 ",avx512f,avx512bw,avx512cd,avx512dq,avx512vl")))
#else
#define KELBO_DISPATCH_X86 0
#endif

// Which hand-written SIMD kernels exist: every one in a dispatch build, where
// simd_isa() picks one at run time; in a build without dispatch (KELBO_NATIVE
// for one machine) those the compiler's own target allows, and simd_isa()
// names the best of them for good. Test KELBO_SIMD_AVX2 / KELBO_SIMD_AVX512,
// not KELBO_DISPATCH_X86, around such a kernel.
#if KELBO_DISPATCH_X86
#define KELBO_SIMD_AVX2 1
#define KELBO_SIMD_AVX512 1
#else
#if (defined(__x86_64__) || defined(_M_X64)) && (defined(__GNUC__) || defined(__clang__)) && defined(__AVX2__) && \
    defined(__BMI2__) && defined(__POPCNT__) && defined(__FMA__)
#define KELBO_SIMD_AVX2 1
#define KELBO_TARGET_X86_64_V3
#if defined(__AVX512F__) && defined(__AVX512BW__) && defined(__AVX512CD__) && defined(__AVX512DQ__) && \
    defined(__AVX512VL__)
#define KELBO_SIMD_AVX512 1
#define KELBO_TARGET_AVX512
#endif
#endif
#endif
#ifndef KELBO_SIMD_AVX2
#define KELBO_SIMD_AVX2 0
#endif
#ifndef KELBO_SIMD_AVX512
#define KELBO_SIMD_AVX512 0
#endif

#if defined(__GNUC__) || defined(__clang__)
#define KELBO_FLATTEN __attribute__((flatten))
#else
#define KELBO_FLATTEN
#endif

namespace kelbo::internal::dispatch {

enum class Isa : int { Baseline = 0, X86_64_V3 = 1, Avx512 = 2 };

inline constexpr Isa kAllIsas[] = {Isa::Baseline, Isa::X86_64_V3, Isa::Avx512};

// "baseline", "x86-64-v3", "avx512".
const char* isa_name(Isa isa) noexcept;

// Whether kernels for `isa` were built and this processor (and its operating
// system) can run them.
bool isa_supported(Isa isa) noexcept;

// `best` lowered to the set named by `request` ("baseline", "x86-64-v3",
// "avx512") when that names a lower one; a null, unknown or higher request
// leaves it.
Isa cap_isa(Isa best, const char* request) noexcept;

// The path chosen when the library loaded: the best supported one, capped by
// the KELBO_ISA environment variable when it names a known set.
Isa detected_isa() noexcept;

// The path every kernel call takes now: detected_isa() unless force_isa
// changed it.
Isa active_isa() noexcept;

// For tests and benchmarks: makes every later kernel call, on any thread,
// take `isa`. Returns false and changes nothing when it is not supported.
bool force_isa(Isa isa) noexcept;

// The SIMD kernels to run now (see KELBO_SIMD_AVX2 above).
inline Isa simd_isa() noexcept {
#if KELBO_DISPATCH_X86
  return active_isa();
#elif KELBO_SIMD_AVX512
  return Isa::Avx512;
#elif KELBO_SIMD_AVX2
  return Isa::X86_64_V3;
#else
  return Isa::Baseline;
#endif
}

template <class Kernel>
KELBO_FLATTEN decltype(auto) run_baseline(Kernel& kernel) {
  return kernel();
}

#if KELBO_DISPATCH_X86
template <class Kernel>
KELBO_FLATTEN KELBO_TARGET_X86_64_V3 decltype(auto) run_x86_64_v3(Kernel& kernel) {
  return kernel();
}

template <class Kernel>
KELBO_FLATTEN KELBO_TARGET_AVX512 decltype(auto) run_avx512(Kernel& kernel) {
  return kernel();
}
#endif

// Calls kernel() compiled for the active instruction set.
template <class Kernel>
decltype(auto) run(Kernel&& kernel) {
#if KELBO_DISPATCH_X86
  switch (active_isa()) {
    case Isa::Avx512: return run_avx512(kernel);
    case Isa::X86_64_V3: return run_x86_64_v3(kernel);
    case Isa::Baseline: break;
  }
#endif
  return run_baseline(kernel);
}

}  // namespace kelbo::internal::dispatch
