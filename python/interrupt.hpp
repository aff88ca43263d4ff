// Long C ABI calls that Ctrl-C can stop and a callable can watch. An
// Interruptible attaches a kelbo_control to the calling thread for its
// lifetime; while the call runs with the interpreter lock released, the
// control's callback takes the lock every 50 ms, runs the signal handlers and
// the progress callable, and cancels the work when either raised.
#pragma once

#include <cstdint>
#include <optional>

#include "common.hpp"

namespace kelbo_py {

class Interruptible {
 public:
  // `progress`: None, or a callable taking (done, total).
  explicit Interruptible(py::object progress);
  ~Interruptible();
  Interruptible(const Interruptible&) = delete;
  Interruptible& operator=(const Interruptible&) = delete;

  // With the lock held, after the call: raises what a signal handler or the
  // progress callable raised (the call then failed with KELBO_ECANCELLED or
  // finished before noticing); otherwise gives the progress callable the
  // final count.
  void finish();

 private:
  static int on_tick(void* self, std::uint64_t done, std::uint64_t total) noexcept;

  kelbo_control* control_ = nullptr;
  py::object progress_;
  std::optional<py::error_already_set> error_;
};

}  // namespace kelbo_py
