// kelbo_control: the C face of RunControl and its thread binding.
#include <chrono>
#include <memory>

#include "guard.hpp"
#include "kelbo/control.hpp"

// The handle keeps the C callback and its user pointer next to the RunControl, so that
// call_progress can reach both through a single context pointer.
struct kelbo_control {
  kelbo::RunControl control;
  kelbo_progress_fn callback = nullptr;
  void* user = nullptr;
};

namespace {

// Adapts the C callback to the signature RunControl takes. The result is inverted: a callback that
// returns 0 yields true, and any other value yields false.
bool call_progress(void* context, std::uint64_t done, std::uint64_t total) {
  const auto* c = static_cast<const kelbo_control*>(context);
  return c->callback(c->user, done, total) == 0;
}

}  // namespace

using namespace kelbo::waist;

extern "C" {

int kelbo_control_create(kelbo_control** out_control) {
  if (out_control == nullptr) return fail_null(__func__, "out_control");
  *out_control = nullptr;
  return guard([&] { *out_control = new kelbo_control(); });
}

void kelbo_control_destroy(kelbo_control* control) { delete control; }

int kelbo_control_cancel(kelbo_control* control) {
  if (control == nullptr) return fail_null(__func__, "control");
  control->control.cancel();
  return KELBO_OK;
}

int kelbo_control_is_cancelled(const kelbo_control* control, int* out_cancelled) {
  if (control == nullptr) return fail_null(__func__, "control");
  if (out_cancelled == nullptr) return fail_null(__func__, "out_cancelled");
  *out_cancelled = control->control.cancelled() ? 1 : 0;
  return KELBO_OK;
}

// Either output may be null. The two counters are read by separate calls, so they need not belong
// to the same instant while work is running.
int kelbo_control_progress(const kelbo_control* control, uint64_t* out_done, uint64_t* out_total) {
  if (control == nullptr) return fail_null(__func__, "control");
  if (out_done != nullptr) *out_done = control->control.done();
  if (out_total != nullptr) *out_total = control->control.total();
  return KELBO_OK;
}

int kelbo_control_set_progress(kelbo_control* control, kelbo_progress_fn callback, void* user, int interval_ms) {
  if (control == nullptr) return fail_null(__func__, "control");
  if (interval_ms < 0) return fail_negative(__func__, "interval_ms");
  // The callback and user pointer are stored before call_progress is registered, because it reads
  // them from the handle. A null callback registers nullptr instead, since call_progress calls the
  // stored pointer without testing it.
  control->callback = callback;
  control->user = user;
  control->control.set_callback(callback != nullptr ? call_progress : nullptr, control,
                                std::chrono::milliseconds(interval_ms));
  return KELBO_OK;
}

int kelbo_control_attach(kelbo_control* control) {
  // The binding receives a raw pointer into the handle, and ownership stays with the caller. A
  // null control passes nullptr on.
  kelbo::bind_run_control(control != nullptr ? &control->control : nullptr);
  return KELBO_OK;
}

}  // extern "C"
