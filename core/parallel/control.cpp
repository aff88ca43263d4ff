/*
 * Keeps the per-thread RunControl binding and polls it, throwing Cancelled once the flag is set;
 * scoped bindings nest because each restores the pair it replaced.
 */
#include "parallel/control.hpp"

namespace kelbo {

namespace internal {
ThreadBinding& thread_binding() noexcept {
  thread_local ThreadBinding binding;
  return binding;
}
}  // namespace internal

void RunControl::poll(bool binding_thread) {
  // Once cancelled, the callback has had its last turn.
  if (cancelled()) throw Cancelled();
  if (binding_thread && callback_ != nullptr) {
    const auto now = std::chrono::steady_clock::now();
    if (now - last_call_ >= interval_) {
      // Stamped before the call, so the interval runs from one callback's start to the next one's,
      // and a callback that throws has still used its turn.
      last_call_ = now;
      if (!callback_(user_, done(), total())) cancel();
    }
  }
  if (cancelled()) throw Cancelled();
}

void bind_run_control(RunControl* control) noexcept {
  internal::thread_binding() = internal::ThreadBinding{control, control != nullptr};
}

ScopedRunControl::ScopedRunControl(RunControl* control) noexcept {
  internal::ThreadBinding& b = internal::thread_binding();
  previous_ = b.control;
  previous_binding_ = b.binding_thread;
  b = internal::ThreadBinding{control, control != nullptr};
}

ScopedRunControl::~ScopedRunControl() { internal::thread_binding() = internal::ThreadBinding{previous_, previous_binding_}; }

}  // namespace kelbo
