#include <atomic>
#include <exception>
#include <system_error>
#include <thread>

#include "parallel/runner.hpp"

namespace kelbo::internal {
namespace {

void join_all(std::vector<std::thread>& threads) noexcept {
  for (std::thread& t : threads) {
    if (t.joinable()) t.join();
  }
}

}  // namespace

void run_chunks_parallel_erased(std::uint64_t num_chunks, std::int32_t workers, void* context, ChunkCall call) {
  if (workers < 2) {
    for (std::uint64_t k = 0; k < num_chunks; ++k) call(context, k);
    return;
  }

  std::vector<std::exception_ptr> failures(static_cast<std::size_t>(num_chunks));
  std::atomic<std::uint64_t> next_chunk{0};
  auto worker = [&]() noexcept {
    for (;;) {
      const std::uint64_t k = next_chunk.fetch_add(1, std::memory_order_relaxed);
      if (k >= num_chunks) return;
      try {
        call(context, k);
      } catch (...) {
        failures[static_cast<std::size_t>(k)] = std::current_exception();
        return;  // this thread stops; the others finish the remaining chunks
      }
    }
  };

  std::vector<std::thread> threads;
  threads.reserve(static_cast<std::size_t>(workers));
  for (std::int32_t i = 0; i < workers; ++i) {
    try {
      threads.emplace_back(worker);
    } catch (const std::system_error& e) {
      join_all(threads);
      throw std::system_error(e.code(), "thread constructor failed");
    } catch (...) {
      join_all(threads);
      throw;
    }
  }
  join_all(threads);

  for (const std::exception_ptr& failure : failures) {
    if (failure) std::rethrow_exception(failure);
  }
}

}  // namespace kelbo::internal
