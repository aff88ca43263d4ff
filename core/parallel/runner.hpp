// The one runner of parallel work: numbered chunks taken by a pool of threads
// made for the call, contiguous slices of an index range built on it, and the
// Monte-Carlo chunk loop. Workers take chunks one at a time, so a check
// between chunks (a stop flag, a progress count) has one place to live:
// the worker loop of runner.cpp.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <type_traits>
#include <vector>

#include "kelbo/kelbo.hpp"
#include "parallel/workers.hpp"

namespace kelbo::internal {

// Trials per Monte-Carlo chunk; the same for every caller and thread count.
inline constexpr std::uint64_t kMcChunkSize = 65536;
// From this many trials on, an automatic thread count may use several threads.
inline constexpr std::uint64_t kMcParallelThreshold = 200000;

// Seed of chunk k's generator: the master seed for chunk 0, otherwise the
// (k + 1)-th output of a SplitMix64 stream started at the master seed.
constexpr std::uint64_t chunk_seed(std::uint64_t master, std::uint64_t chunk) noexcept {
  return chunk == 0 ? master : mix64(master + (chunk + 1) * kGoldenGamma);
}

using ChunkCall = void (*)(void* context, std::uint64_t chunk);

// Type-erased core of run_chunks_parallel.
void run_chunks_parallel_erased(std::uint64_t num_chunks, std::int32_t workers, void* context, ChunkCall call);

// Runs fn(0) .. fn(num_chunks - 1). With workers < 2 they run in order on the
// calling thread and a failure propagates at once. Otherwise exactly `workers`
// threads (the caller caps the count) take chunk numbers from one atomic
// counter; a thread whose chunk throws stops taking chunks, the others carry on.
// All threads are joined before the call returns, and the failure of the
// lowest-numbered failed chunk is rethrown.
template <class Fn>
void run_chunks_parallel(std::uint64_t num_chunks, std::int32_t workers, Fn&& fn) {
  using F = std::remove_reference_t<Fn>;
  ChunkCall call = [](void* context, std::uint64_t chunk) { (*static_cast<F*>(context))(chunk); };
  run_chunks_parallel_erased(num_chunks, workers, const_cast<void*>(static_cast<const void*>(std::addressof(fn))),
                             call);
}

// Runs body(begin, end) over [0, n) cut into contiguous slices of
// ceil(n / workers) indices, one thread a slice; with workers < 2 (or nothing
// to do) the whole range runs on the calling thread.
template <class Body>
void run_slices(std::size_t n, std::size_t workers, Body&& body) {
  if (workers < 2 || n == 0) {
    body(std::size_t{0}, n);
    return;
  }
  const std::size_t slice = (n + workers - 1) / workers;
  const std::size_t slices = (n + slice - 1) / slice;
  run_chunks_parallel(slices, static_cast<std::int32_t>(slices), [&](std::uint64_t k) {
    const std::size_t begin = static_cast<std::size_t>(k) * slice;
    body(begin, std::min(begin + slice, n));
  });
}

// Runs a Monte-Carlo simulation of `iterations` trials cut into chunks of
// kMcChunkSize. Chunk k gets FastRng(chunk_seed(master_seed, k)) and its trial
// count; chunk_fn(count, rng) returns its ChunkResult. After every chunk has
// run, merge_fn sees the results in chunk order on the calling thread, so a
// seeded run gives the same totals for every thread count. The automatic
// thread count reads KELBO_NUM_THREADS from 200000 trials on.
template <class ChunkResult, class ChunkFn, class MergeFn>
void run_mc_chunks(std::uint64_t iterations, std::int32_t threads, std::uint64_t master_seed, ChunkFn&& chunk_fn,
                   MergeFn&& merge_fn) {
  const std::uint64_t num_chunks = (iterations + (kMcChunkSize - 1)) / kMcChunkSize;
  std::vector<ChunkResult> slots(static_cast<std::size_t>(num_chunks));
  auto job = [&](std::uint64_t chunk) {
    FastRng rng(chunk_seed(master_seed, chunk));
    const std::uint64_t count = std::min(kMcChunkSize, iterations - chunk * kMcChunkSize);
    slots[static_cast<std::size_t>(chunk)] = chunk_fn(count, rng);
  };
  if (num_chunks == 1) {
    job(0);
  } else if (num_chunks > 1) {
    const std::int32_t workers =
        choose_workers(threads, iterations, kMcParallelThreshold, num_chunks, AutoWorkers::Environment);
    run_chunks_parallel(num_chunks, workers, job);
  }
  for (const ChunkResult& slot : slots) merge_fn(slot);
}

// run_mc_chunks for engines that run several chunks at once (generators
// stepped side by side): the chunks are handed out in groups of consecutive
// chunks, at most kGroup and no more than keeps every worker busy.
// group_fn(seeds, counts, results) runs the group's chunks: chunk i of the
// group has generator seed seeds[i] and counts[i] trials, and its result goes
// to results[i]. A chunk's result must depend on its seed and count alone, so
// that the totals are those of run_mc_chunks for every grouping and thread count.
template <class ChunkResult, std::size_t kGroup, class GroupFn, class MergeFn>
void run_mc_chunk_groups(std::uint64_t iterations, std::int32_t threads, std::uint64_t master_seed,
                         GroupFn&& group_fn, MergeFn&& merge_fn) {
  const std::uint64_t num_chunks = (iterations + (kMcChunkSize - 1)) / kMcChunkSize;
  if (num_chunks == 0) return;
  std::vector<ChunkResult> slots(static_cast<std::size_t>(num_chunks));
  const std::int32_t workers =
      num_chunks == 1 ? 1 : choose_workers(threads, iterations, kMcParallelThreshold, num_chunks, AutoWorkers::Environment);
  const std::uint64_t per_worker = (num_chunks + static_cast<std::uint64_t>(workers) - 1) / static_cast<std::uint64_t>(workers);
  const std::uint64_t group = std::clamp<std::uint64_t>(per_worker, 1, kGroup);
  const std::uint64_t num_groups = (num_chunks + group - 1) / group;
  auto job = [&](std::uint64_t g) {
    const std::uint64_t first = g * group;
    const auto size = static_cast<std::size_t>(std::min(group, num_chunks - first));
    std::array<std::uint64_t, kGroup> seeds{};
    std::array<std::uint64_t, kGroup> counts{};
    for (std::size_t i = 0; i < size; ++i) {
      const std::uint64_t chunk = first + i;
      seeds[i] = chunk_seed(master_seed, chunk);
      counts[i] = std::min(kMcChunkSize, iterations - chunk * kMcChunkSize);
    }
    group_fn(std::span<const std::uint64_t>(seeds.data(), size), std::span<const std::uint64_t>(counts.data(), size),
             std::span<ChunkResult>(slots.data() + first, size));
  };
  if (num_chunks == 1) {
    job(0);
  } else {
    run_chunks_parallel(num_groups, static_cast<std::int32_t>(std::min<std::uint64_t>(static_cast<std::uint64_t>(workers), num_groups)), job);
  }
  for (const ChunkResult& slot : slots) merge_fn(slot);
}

}  // namespace kelbo::internal
