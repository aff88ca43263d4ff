#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

#include "parallel/control.hpp"
#include "parallel/runner.hpp"

namespace kelbo::internal {
namespace {

void join_all(std::vector<std::thread>& threads) noexcept {
  for (std::thread& t : threads) {
    if (t.joinable()) t.join();
  }
}

// How often a calling thread that waits for its workers gives its control's
// callback a turn.
constexpr auto kWaitTick = std::chrono::milliseconds(10);

}  // namespace

void run_chunks_parallel_erased(std::uint64_t num_chunks, std::int32_t workers, void* context, ChunkCall call) {
  RunControl* const control = current_control();
  add_work(num_chunks);
  if (workers < 2) {
    for (std::uint64_t k = 0; k < num_chunks; ++k) {
      poll_stop();
      call(context, k);
      add_done(1);
    }
    return;
  }

  // The callback has its first turn before the workers start, as on one
  // thread: a run shorter than kWaitTick would otherwise never give it one,
  // and a callback that cancels would go unheard.
  poll_stop();

  std::vector<std::exception_ptr> failures(static_cast<std::size_t>(num_chunks));
  std::atomic<std::uint64_t> next_chunk{0};
  std::mutex mutex;
  std::condition_variable finished;
  std::int32_t running = 0;
  auto worker = [&]() noexcept {
    {
      const WorkerBinding binding(control);
      for (;;) {
        const std::uint64_t k = next_chunk.fetch_add(1, std::memory_order_relaxed);
        if (k >= num_chunks) break;
        try {
          poll_stop();
          call(context, k);
          add_done(1);
        } catch (...) {
          failures[static_cast<std::size_t>(k)] = std::current_exception();
          break;  // this thread stops; the others finish the remaining chunks
        }
      }
    }
    const std::lock_guard lock(mutex);
    if (--running == 0) finished.notify_one();
  };

  std::vector<std::thread> threads;
  threads.reserve(static_cast<std::size_t>(workers));
  for (std::int32_t i = 0; i < workers; ++i) {
    try {
      {
        const std::lock_guard lock(mutex);
        ++running;
      }
      threads.emplace_back(worker);
    } catch (const std::system_error& e) {
      {
        const std::lock_guard lock(mutex);
        --running;
      }
      join_all(threads);
      throw std::system_error(e.code(), "thread constructor failed");
    } catch (...) {
      {
        const std::lock_guard lock(mutex);
        --running;
      }
      join_all(threads);
      throw;
    }
  }

  // With a control bound, the calling thread keeps its callback running while
  // the workers compute (the callback may cancel them).
  if (control != nullptr) {
    std::unique_lock lock(mutex);
    while (running > 0) {
      finished.wait_for(lock, kWaitTick);
      if (running == 0) break;
      lock.unlock();
      try {
        poll_stop();
      } catch (const Cancelled&) {
        // The workers see the flag at their next chunk and report it.
      }
      lock.lock();
    }
  }
  join_all(threads);

  for (const std::exception_ptr& failure : failures) {
    if (failure) std::rethrow_exception(failure);
  }
}

}  // namespace kelbo::internal
