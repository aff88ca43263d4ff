// Stopping and watching long work: a RunControl bound to a thread is seen by
// every engine that thread calls and by the worker threads they start.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <stdexcept>

namespace kelbo {

// Thrown by a computation whose RunControl was cancelled. Nothing of the
// computation's partial work survives it.
class Cancelled : public std::runtime_error {
 public:
  Cancelled() : std::runtime_error("cancelled") {}
};

// A cancel flag, a progress counter and an optional callback, shared by the
// caller and the workers of the computations run while it is bound (see
// ScopedRunControl). cancel(), cancelled(), done() and total() may be called
// from any thread; the callback runs only on the thread that bound the control.
class RunControl {
 public:
  // Called with the work done and the work known so far (in units of the
  // running engine: chunks, rows, heroes); returning false cancels.
  using Callback = bool (*)(void* user, std::uint64_t done, std::uint64_t total);

  RunControl() = default;
  RunControl(const RunControl&) = delete;
  RunControl& operator=(const RunControl&) = delete;

  void cancel() noexcept { stop_.store(true, std::memory_order_relaxed); }
  bool cancelled() const noexcept { return stop_.load(std::memory_order_relaxed); }
  std::uint64_t done() const noexcept { return done_.load(std::memory_order_relaxed); }
  std::uint64_t total() const noexcept { return total_.load(std::memory_order_relaxed); }

  // The callback runs at most once per `interval` while the binding thread
  // works or waits for its workers. Set it before binding the control.
  void set_callback(Callback callback, void* user,
                    std::chrono::milliseconds interval = std::chrono::milliseconds(50)) noexcept {
    callback_ = callback;
    user_ = user;
    interval_ = interval;
    last_call_ = std::chrono::steady_clock::now();
  }

  // Engines announce work as they learn of it and count it as it is done.
  void add_total(std::uint64_t units) noexcept { total_.fetch_add(units, std::memory_order_relaxed); }
  void add_done(std::uint64_t units) noexcept { done_.fetch_add(units, std::memory_order_relaxed); }

  // On the binding thread: runs the callback when its interval has passed.
  // Anywhere: throws Cancelled once the control is cancelled.
  void poll(bool binding_thread);

 private:
  std::atomic<bool> stop_{false};
  std::atomic<std::uint64_t> done_{0};
  std::atomic<std::uint64_t> total_{0};
  Callback callback_ = nullptr;
  void* user_ = nullptr;
  std::chrono::milliseconds interval_{50};
  std::chrono::steady_clock::time_point last_call_{};
};

// Binds `control` to the calling thread until another binding replaces it
// (null binds none): computations the thread runs meanwhile check it.
void bind_run_control(RunControl* control) noexcept;

// Binds `control` to the calling thread for the scope's lifetime (null binds
// none); the binding in force before is restored on exit. Computations the
// thread runs meanwhile check the control between pieces of a few
// milliseconds of work and throw Cancelled once it is cancelled.
class ScopedRunControl {
 public:
  explicit ScopedRunControl(RunControl* control) noexcept;
  ~ScopedRunControl();
  ScopedRunControl(const ScopedRunControl&) = delete;
  ScopedRunControl& operator=(const ScopedRunControl&) = delete;

 private:
  RunControl* previous_;
  bool previous_binding_;
};

}  // namespace kelbo
