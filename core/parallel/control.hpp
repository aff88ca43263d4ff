// The engines' side of RunControl: which control the running thread sees,
// the stop check and the progress counts. With no control bound every call
// here is a thread-local load and a compare.
#pragma once

#include <cstdint>

#include "kelbo/control.hpp"

namespace kelbo::internal {

struct ThreadBinding {
  RunControl* control = nullptr;
  bool binding_thread = false;  // the thread that bound it (runs the callback)
};

ThreadBinding& thread_binding() noexcept;

inline RunControl* current_control() noexcept { return thread_binding().control; }

// Throws Cancelled when the control seen by this thread is cancelled; on the
// binding thread, first gives the callback its turn.
inline void poll_stop() {
  const ThreadBinding& b = thread_binding();
  if (b.control != nullptr) b.control->poll(b.binding_thread);
}

inline void add_work(std::uint64_t units) noexcept {
  if (RunControl* c = current_control()) c->add_total(units);
}

inline void add_done(std::uint64_t units) noexcept {
  if (RunControl* c = current_control()) c->add_done(units);
}

// Worker threads started by the runner see their parent's control, without
// running its callback.
class WorkerBinding {
 public:
  explicit WorkerBinding(RunControl* control) noexcept : saved_(thread_binding()) {
    thread_binding() = ThreadBinding{control, false};
  }
  ~WorkerBinding() { thread_binding() = saved_; }
  WorkerBinding(const WorkerBinding&) = delete;
  WorkerBinding& operator=(const WorkerBinding&) = delete;

 private:
  ThreadBinding saved_;
};

}  // namespace kelbo::internal
