/*
 * Scores whole arrays of masks in one call. Both functions follow the same path: read the input as
 * 64-bit integers, allocate the result array, release the interpreter lock, feed slices to the C
 * ABI, take the lock back, then report errors. The input and output buffers outlive the C calls
 * that use their pointers.
 */
#include <climits>

#include "bulk_buffers.hpp"
#include "interrupt.hpp"

namespace kelbo_py {
namespace {

// The C ABI counts in int; longer inputs go through in slices.
constexpr std::size_t kSlice = std::size_t{1} << 30;

py::object evaluate_masks(const py::handle& masks, int threads, py::object progress) {
  const U64Input in(masks, "evaluate_masks");
  U32Output out = make_u32_array(in.size());
  int status = KELBO_OK;
  std::string message;
  Interruptible watch(std::move(progress));
  {
    py::gil_scoped_release unlocked;
    // With 2^30 + 5 masks the first pass handles 2^30 and the second 5, read and written from
    // index 2^30. A failing slice ends the loop; empty input makes no call and leaves the status
    // OK.
    for (std::size_t at = 0; at < in.size() && status == KELBO_OK; at += kSlice) {
      const auto n = static_cast<int>(std::min(kSlice, in.size() - at));
      status = kelbo_evaluate_masks(in.data() + at, n, threads, out.data + at, n);
    }
    // Copied before finish, whose C ABI calls or Python code could replace the text.
    if (status != KELBO_OK) message = kelbo_last_error_message();
  }
  // Runs first so that a pending Python exception wins over the cancellation status.
  watch.finish();
  if (status != KELBO_OK) raise_status_message(status, message.c_str());
  return out.array;
}

py::object plo_scores(const py::handle& holes, const py::handle& boards, int threads, py::object progress) {
  const U64Input h(holes, "plo_scores");
  const U64Input b(boards, "plo_scores");
  // The loop takes its bounds from holes alone, so a shorter boards would be read past its end.
  if (h.size() != b.size()) {
    const std::string text = "plo_scores: holes and boards differ in length (" + std::to_string(h.size()) + " and " +
                             std::to_string(b.size()) + ")";
    raise_value_error(text.c_str());
  }
  U32Output out = make_u32_array(h.size());
  int status = KELBO_OK;
  std::string message;
  Interruptible watch(std::move(progress));
  {
    py::gil_scoped_release unlocked;
    for (std::size_t at = 0; at < h.size() && status == KELBO_OK; at += kSlice) {
      const auto n = static_cast<int>(std::min(kSlice, h.size() - at));
      status = kelbo_plo_scores(h.data() + at, b.data() + at, n, threads, out.data + at, n);
    }
    if (status != KELBO_OK) message = kelbo_last_error_message();
  }
  watch.finish();
  if (status != KELBO_OK) raise_status_message(status, message.c_str());
  return out.array;
}

}  // namespace

void register_eval_bulk(py::module_& eval) {
  eval.def("evaluate_masks", &evaluate_masks, py::arg("masks"), py::kw_only(), py::arg("threads") = 0,
           py::arg("progress") = py::none(),
           "Scores of many 5- to 7-card masks (any buffer or sequence of unsigned 64-bit ints), as array('I').\n"
           "Scores order hands exactly as the evaluator does: higher wins, equal splits.");
  eval.def("plo_scores", &plo_scores, py::arg("holes"), py::arg("boards"), py::kw_only(), py::arg("threads") = 0,
           py::arg("progress") = py::none(),
           "PLO scores of 4-card holes on 3- to 5-card boards (two buffers or sequences of masks), as array('I').");
}

}  // namespace kelbo_py
