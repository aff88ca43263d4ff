#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include "kelbo/kelbo.hpp"
#include "parallel/runner.hpp"

namespace {

using kelbo::FastRng;
using kelbo::internal::run_chunks_parallel;
using kelbo::internal::run_mc_chunks;
using kelbo::internal::run_slices;

// A toy Monte-Carlo workload whose total depends on every draw, on the chunk
// boundaries and on the merge order (a floating-point sum and an order-sensitive hash).
struct Toy {
  double sum = 0.0;
  std::uint64_t hash = 0;
  std::uint64_t trials = 0;
};

Toy toy_chunk(std::uint64_t count, FastRng& rng) {
  Toy t;
  for (std::uint64_t i = 0; i < count; ++i) {
    t.sum += rng.unit();
    t.hash = t.hash * 1000003U + rng.bounded(52);
  }
  t.trials = count;
  return t;
}

void toy_merge(Toy& total, const Toy& chunk) {
  total.sum += chunk.sum;
  total.hash = total.hash * 0x100000001B3ULL ^ chunk.hash;
  total.trials += chunk.trials;
}

Toy run_toy(std::uint64_t iterations, std::int32_t threads, std::uint64_t master) {
  Toy total;
  run_mc_chunks<Toy>(iterations, threads, master, toy_chunk, [&](const Toy& c) { toy_merge(total, c); });
  return total;
}

// The same workload written out sequentially: chunk k of 65536 trials, seeded
// with the master seed for k = 0 and the (k + 1)-th SplitMix64 output otherwise.
Toy sequential_toy(std::uint64_t iterations, std::uint64_t master) {
  Toy total;
  for (std::uint64_t k = 0; k * 65536 < iterations; ++k) {
    const std::uint64_t seed = k == 0 ? master : kelbo::internal::mix64(master + (k + 1) * 0x9E3779B97F4A7C15ULL);
    FastRng rng(seed);
    const std::uint64_t left = iterations - k * 65536;
    toy_merge(total, toy_chunk(left < 65536 ? left : 65536, rng));
  }
  return total;
}

class SeededReproducibility : public ::testing::TestWithParam<std::int32_t> {};

TEST_P(SeededReproducibility, SameBitsForEveryThreadCount) {
  constexpr std::uint64_t kIterations = 5 * 65536 + 123;  // six chunks, the last one short
  const Toy expected = sequential_toy(kIterations, 42);
  const Toy got = run_toy(kIterations, GetParam(), 42);
  EXPECT_EQ(got.sum, expected.sum);  // bit-for-bit, not approximately
  EXPECT_EQ(got.hash, expected.hash);
  EXPECT_EQ(got.trials, kIterations);
}

INSTANTIATE_TEST_SUITE_P(Threads, SeededReproducibility, ::testing::Values(-1, 0, 1, 2, 3, 6, 8, 64));

struct CountAndThread {
  std::uint64_t count = 0;
  std::thread::id thread;
};

std::vector<CountAndThread> record_chunks(std::uint64_t iterations, std::int32_t threads) {
  std::vector<CountAndThread> seen;
  run_mc_chunks<CountAndThread>(
      iterations, threads, 1,
      [](std::uint64_t count, FastRng&) { return CountAndThread{count, std::this_thread::get_id()}; },
      [&](const CountAndThread& c) { seen.push_back(c); });
  return seen;
}

TEST(McChunks, OneFullChunkRunsOnCallingThread) {
  const auto seen = record_chunks(65536, 8);
  ASSERT_EQ(seen.size(), 1U);
  EXPECT_EQ(seen[0].count, 65536U);
  EXPECT_EQ(seen[0].thread, std::this_thread::get_id());
}

TEST(McChunks, OneTrialMoreMakesASecondChunk) {
  const auto seen = record_chunks(65537, 1);
  ASSERT_EQ(seen.size(), 2U);
  EXPECT_EQ(seen[0].count, 65536U);
  EXPECT_EQ(seen[1].count, 1U);
  EXPECT_EQ(seen[1].thread, std::this_thread::get_id());  // one worker runs on the caller
}

TEST(McChunks, EightThreadsOnThreeChunksStartThree) {
  // Every chunk waits until all three are running at once, which needs three
  // threads; the caller itself takes no chunk.
  std::atomic<int> arrived{0};
  std::vector<std::thread::id> ids;
  std::vector<bool> met;
  struct Slot {
    std::thread::id id;
    bool met = false;
  };
  run_mc_chunks<Slot>(
      3 * 65536, 8, 0,
      [&](std::uint64_t, FastRng&) {
        arrived.fetch_add(1);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (arrived.load() < 3 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
        return Slot{std::this_thread::get_id(), arrived.load() >= 3};
      },
      [&](const Slot& s) {
        ids.push_back(s.id);
        met.push_back(s.met);
      });
  ASSERT_EQ(ids.size(), 3U);
  EXPECT_EQ(std::set<std::thread::id>(ids.begin(), ids.end()).size(), 3U);
  for (std::size_t i = 0; i < ids.size(); ++i) {
    EXPECT_TRUE(met[i]);
    EXPECT_NE(ids[i], std::this_thread::get_id());
  }
}

// One worker per chunk was the old ceiling; now the machine's limit is.
TEST(McChunks, HugeThreadCountsStartNoMoreThanTheLimit) {
  const auto seen = record_chunks(200 * 65536, 100000);
  ASSERT_EQ(seen.size(), 200U);
  std::set<std::thread::id> threads;
  for (const auto& s : seen) threads.insert(s.thread);
  EXPECT_LE(threads.size(), static_cast<std::size_t>(kelbo::internal::worker_limit()));
}

TEST(McChunks, FailedChunkSkipsTheMerge) {
  int merged = 0;
  EXPECT_THROW(run_mc_chunks<int>(
                   4 * 65536, 2, 0,
                   [](std::uint64_t, FastRng& rng) -> int {
                     if (rng.state() == FastRng(kelbo::internal::chunk_seed(0, 2)).state()) {
                       throw std::invalid_argument("chunk 2");
                     }
                     return 1;
                   },
                   [&](const int&) { ++merged; }),
               std::invalid_argument);  // the exception keeps its type
  EXPECT_EQ(merged, 0);
}

TEST(ChunkRunner, EveryChunkRunsOnceInParallel) {
  constexpr std::uint64_t kChunks = 1000;
  std::vector<std::atomic<int>> runs(kChunks);
  run_chunks_parallel(kChunks, 4, [&](std::uint64_t k) { runs[k].fetch_add(1); });
  for (std::uint64_t k = 0; k < kChunks; ++k) ASSERT_EQ(runs[k].load(), 1) << "chunk " << k;
}

TEST(ChunkRunner, SingleThreadStopsAtFirstFailure) {
  std::vector<std::uint64_t> ran;
  try {
    run_chunks_parallel(6, 1, [&](std::uint64_t k) {
      ran.push_back(k);
      if (k == 2) throw std::runtime_error("chunk 2");
    });
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "chunk 2");
  }
  EXPECT_EQ(ran, (std::vector<std::uint64_t>{0, 1, 2}));
}

TEST(ChunkRunner, LowestFailedChunkWinsAndNoThreadOutlivesTheCall) {
  // With two workers, a thread stops after its failure, so chunks 3 and 5 fail
  // on different threads. Chunk 3 fails later in time than chunk 5, yet its
  // error is the one reported; chunk 5 finishes its slow work before the call returns.
  std::atomic<int> active{0};
  std::atomic<bool> chunk5_finished{false};
  try {
    run_chunks_parallel(10, 2, [&](std::uint64_t k) {
      active.fetch_add(1);
      struct Leave {
        std::atomic<int>& a;
        ~Leave() { a.fetch_sub(1); }
      } leave{active};
      if (k == 3) {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        throw std::runtime_error("chunk 3");
      }
      if (k == 5) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        chunk5_finished = true;
        throw std::runtime_error("chunk 5");
      }
    });
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "chunk 3");
  }
  EXPECT_TRUE(chunk5_finished.load());
  EXPECT_EQ(active.load(), 0);
}

TEST(ChunkRunner, NonStandardExceptionCrossesThreads) {
  EXPECT_THROW(run_chunks_parallel(4, 2, [](std::uint64_t k) {
                 if (k == 1) throw 17;
               }),
               int);
}

// Slices cover [0, n) once, in contiguous runs of ceil(n / workers) indices,
// on at most `workers` threads; fewer than two workers run one slice in place.
struct SliceCase {
  std::size_t n;
  std::size_t workers;
  std::size_t slices;
};

class Slices : public ::testing::TestWithParam<SliceCase> {};

TEST_P(Slices, CoverTheRangeOnce) {
  const SliceCase& c = GetParam();
  std::vector<std::atomic<int>> seen(c.n);
  std::mutex lock;
  std::set<std::pair<std::size_t, std::size_t>> slices;
  const std::thread::id caller = std::this_thread::get_id();
  std::atomic<bool> on_caller{false};
  run_slices(c.n, c.workers, [&](std::size_t begin, std::size_t end) {
    if (std::this_thread::get_id() == caller) on_caller = true;
    for (std::size_t i = begin; i < end; ++i) seen[i].fetch_add(1);
    const std::lock_guard<std::mutex> guard(lock);
    slices.emplace(begin, end);
  });
  for (std::size_t i = 0; i < c.n; ++i) ASSERT_EQ(seen[i].load(), 1) << "index " << i;
  EXPECT_EQ(slices.size(), c.slices);
  EXPECT_EQ(on_caller.load(), c.workers < 2 || c.n == 0);
  const std::size_t width = c.workers < 2 || c.n == 0 ? c.n : (c.n + c.workers - 1) / c.workers;
  std::size_t next = 0;
  for (const auto& [begin, end] : slices) {
    EXPECT_EQ(begin, next);
    EXPECT_EQ(end, std::min(c.n, begin + width));
    next = end;
  }
  EXPECT_EQ(next, c.n);
}

INSTANTIATE_TEST_SUITE_P(Cases, Slices,
                         ::testing::Values(SliceCase{0, 4, 1}, SliceCase{10, 1, 1}, SliceCase{10, 0, 1},
                                           SliceCase{10, 3, 3}, SliceCase{10, 4, 4},  // widths 3, 3, 3, 1
                                           SliceCase{9, 6, 5},                       // width 2: only five slices
                                           SliceCase{5, 8, 5}, SliceCase{100000, 2, 2}));

}  // namespace
