/*
 * Carries Python errors across a C call. on_tick must not let an exception pass through the C
 * code, so it keeps the error in error_ and returns 1 to cancel; finish raises it on the caller's
 * side once the call has returned.
 */
#include "interrupt.hpp"

namespace kelbo_py {

Interruptible::Interruptible(py::object progress) : progress_(std::move(progress)) {
  if (!progress_.is_none() && !PyCallable_Check(progress_.ptr())) {
    throw py::type_error("progress must be None or a callable taking (done, total)");
  }
  check(kelbo_control_create(&control_));
  kelbo_control_set_progress(control_, &Interruptible::on_tick, this, 50);
  kelbo_control_attach(control_);
}

Interruptible::~Interruptible() {
  // Detaching first avoids leaving the thread attached to a destroyed control, and covers the case
  // where finish never ran.
  kelbo_control_attach(nullptr);
  kelbo_control_destroy(control_);
}

int Interruptible::on_tick(void* self, std::uint64_t done, std::uint64_t total) noexcept {
  auto* me = static_cast<Interruptible*>(self);
  const py::gil_scoped_acquire lock;
  if (PyErr_CheckSignals() != 0) {
    me->error_.emplace();  // takes the raised exception (KeyboardInterrupt for Ctrl-C)
    return 1;
  }
  if (!me->progress_.is_none()) {
    try {
      me->progress_(done, total);
    } catch (py::error_already_set& e) {
      me->error_.emplace(std::move(e));
      return 1;
    }
  }
  return 0;
}

void Interruptible::finish() {
  kelbo_control_attach(nullptr);
  if (error_) {
    // Puts the kept exception back as Python's current error, which the new error_already_set
    // picks up.
    error_->restore();
    error_.reset();
    throw py::error_already_set();
  }
  if (!progress_.is_none()) {
    std::uint64_t done = 0;
    std::uint64_t total = 0;
    kelbo_control_progress(control_, &done, &total);
    progress_(total, total);
  }
}

}  // namespace kelbo_py
