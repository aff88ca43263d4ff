// The `preflop` submodule: exact heads-up preflop results from the table
// compiled into the library, range equity before the flop, and the equity
// matrices as numpy-compatible buffers.
#include <string>

#include "range_equity_result.hpp"
#include "range_object.hpp"
#include "simulation_options.hpp"

namespace kelbo_py {
namespace {

// Holds the interpreter lock for the whole call. The three counts are turned into a tuple only
// after check has accepted the status.
py::tuple matchup_counts(std::uint64_t hero_mask, std::uint64_t villain_mask) {
  std::uint32_t wins = 0, ties = 0, losses = 0;
  check(kelbo_preflop_matchup_counts(hero_mask, villain_mask, &wins, &ties, &losses));
  return py::make_tuple(wins, ties, losses);
}

// Takes the same ranges, options and mode as calculate_range_equity below, so a caller can ask
// first and then pass the same arguments on, leaving out only the board.
bool table_serves(const PyRange& hero, const PyRange& villain, std::uint64_t board_mask,
                  const PySimulationOptions& options, PyRangeEquityMode mode) {
  const kelbo_sim_options_t c = to_c_options(options);
  int32_t serves = 0;
  check(kelbo_preflop_table_serves(hero.handle, villain.handle, board_mask, &c, static_cast<int32_t>(mode), &serves));
  return serves != 0;
}

// The options are converted up front, then the calculation and the reading of its result run in
// one stretch without the lock. Failure leaves that stretch as a plain status and a std::string,
// because raising creates Python objects.
PyRangeEquityResult calculate_range_equity(const PyRange& hero, const PyRange& villain,
                                           const PySimulationOptions& options, PyRangeEquityMode mode) {
  const kelbo_sim_options_t c = to_c_options(options);
  PyRangeEquityResult result;
  std::string message;
  int status = KELBO_OK;
  {
    // No Python object may be touched until this block ends. take_range_equity_result also belongs
    // inside: it copies the error text on the calling thread and destroys raw on the way, so
    // nothing here has to free the handle.
    py::gil_scoped_release release;
    kelbo_range_equity* raw = nullptr;
    status = kelbo_calculate_preflop_range_equity(hero.handle, villain.handle, &c, static_cast<int32_t>(mode), &raw);
    status = take_range_equity_result(raw, status, result, message);
  }
  // The lock is held again here, which building the exception needs.
  if (status != KELBO_OK) raise_status_message(status, message.c_str());
  return result;
}

using MatrixCall = int (*)(double*, int32_t, int32_t*);

// A side x side memoryview of doubles over a fresh array.array('d'), filled by
// the C ABI without the interpreter lock.
py::object matrix(MatrixCall call, std::size_t side) {
  // Multiplying a one-element array allocates the full storage in one step: side 169 gives 28561
  // doubles, side 1326 gives 1758276.
  py::object array_type = py::module_::import("array").attr("array");
  py::object storage = array_type("d", py::make_tuple(0.0)) * py::int_(side * side);
  // Asks for a writable buffer. While info lives the array has an exported buffer and cannot be
  // resized, so data stays valid during the unlocked call.
  py::buffer_info info = py::reinterpret_borrow<py::buffer>(storage).request(true);
  auto* data = static_cast<double*>(info.ptr);
  int status = KELBO_OK;
  std::string message;
  {
    py::gil_scoped_release release;
    int32_t total = 0;
    status = call(data, static_cast<int32_t>(side * side), &total);
    // Copied before the lock is taken back, since a later library call could replace the text.
    if (status != KELBO_OK) message = kelbo_last_error_message();
  }
  if (status != KELBO_OK) raise_status_message(status, message.c_str());
  // A 1-D view can only take a shape through bytes.
  py::object view = py::reinterpret_steal<py::object>(PyMemoryView_FromObject(storage.ptr()));
  // The view holds a reference to the array, so the storage lives as long as the caller keeps the
  // result.
  return view.attr("cast")("B").attr("cast")("d", py::make_tuple(side, side));
}

}  // namespace

// The default arguments are converted to Python objects during registration, so the options and
// mode types must be registered before this runs.
void register_preflop_module(py::module_& m) {
  py::module_ pre = m.def_submodule("preflop", "Exact heads-up preflop results from a table of every matchup.");
  pre.attr("BOARDS") = KELBO_PREFLOP_BOARDS;
  pre.def("matchup_counts", &matchup_counts, py::arg("hero_mask"), py::arg("villain_mask"),
          "The hero's (wins, ties, losses) over the 1712304 boards of a heads-up preflop matchup.");
  pre.def("table_serves", &table_serves, py::arg("hero_range"), py::arg("villain_range"), py::arg("board_mask"),
          py::arg("options"), py::arg("mode") = PyRangeEquityMode::PerCombo,
          "Whether calculate_range_equity of this module answers the request: Hold'em ranges, no board, exact.");
  pre.def("calculate_range_equity", &calculate_range_equity, py::arg("hero_range"), py::arg("villain_range"),
          py::arg("options") = PySimulationOptions{}, py::arg("mode") = PyRangeEquityMode::PerCombo,
          "Range against range before the flop from the table; equal to simulation.calculate_range_equity "
          "with board 0 for every request the table serves.");
  pre.def(
      "class_matrix", [] { return matrix(&kelbo_preflop_class_matrix, KELBO_PREFLOP_CLASS_COUNT); },
      "169 x 169 equities of the starting-hand classes in grid order, as a memoryview of doubles.");
  pre.def(
      "hand_matrix", [] { return matrix(&kelbo_preflop_hand_matrix, KELBO_PREFLOP_HAND_COUNT); },
      "1326 x 1326 equities of the hands in Range.all() order (NaN where two hands share a card), as a "
      "memoryview of doubles.");
}

}  // namespace kelbo_py
