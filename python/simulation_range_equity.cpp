/*
 * Runs range-against-range equity calculations through the C ABI and copies the results into plain
 * C++ structs that pybind11 exposes. Both Python entry points meet in range_equity, which compares
 * the games, releases the interpreter lock and calls compute. compute passes its raw handle to
 * take_range_equity_result, which owns it from then on and reads the summary and both entry lists.
 * Errors travel as a status and a message string until the lock is held again, and only then
 * become Python exceptions.
 */
#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "interrupt.hpp"
#include "range_equity_result.hpp"
#include "range_object.hpp"
#include "simulation_options.hpp"
#include "simulation_registrations.hpp"

namespace kelbo_py {
namespace {

// unique_ptr does not call its deleter for a null pointer, so a calculation that produced no
// handle destroys nothing.
struct ResultDeleter {
  void operator()(kelbo_range_equity* handle) const noexcept { kelbo_range_equity_destroy(handle); }
};
using ResultHandle = std::unique_ptr<kelbo_range_equity, ResultDeleter>;

using EntryReader = int (*)(const kelbo_range_equity*, uint64_t*, double*, double*, int32_t, int32_t*);

// Two-call read of one entry list; returns the failing status, or 0.
int read_entries(const kelbo_range_equity* handle, EntryReader read, std::vector<PyRangeEquityEntry>& out) {
  int32_t total = 0;
  // The first call asks only for the count: with null arrays and a capacity of 0 there is nowhere
  // to put entries.
  if (const int status = read(handle, nullptr, nullptr, nullptr, 0, &total)) return status;
  // An empty list counts as success and leaves out as it was, which for a fresh result is empty.
  if (total <= 0) return KELBO_OK;
  const auto size = static_cast<std::size_t>(total);
  std::vector<std::uint64_t> masks(size);
  std::vector<double> equities(size);
  std::vector<double> weights(size);
  int32_t second = 0;
  if (const int status = read(handle, masks.data(), equities.data(), weights.data(), total, &second)) return status;
  // Takes the smaller of the two counts, and at least zero, so the copy stays inside both the
  // arrays and the part that was filled. A total of 10 with a second count of 8 gives 8; a second
  // count of 12 gives 10.
  const auto n = static_cast<std::size_t>(std::max(0, std::min(total, second)));
  out.resize(n);
  for (std::size_t i = 0; i < n; ++i) out[i] = {masks[i], equities[i], weights[i]};
  return KELBO_OK;
}

// (masks, equities, weights) of one entry list as three Python lists: the
// package builds its own entries from these, without a Python object per
// entry of this class on the way.
py::tuple entry_columns(const std::vector<PyRangeEquityEntry>& entries) {
  // The lists are sized up front and filled by index. They stay parallel: position i describes the
  // same entry in all three.
  py::list masks(entries.size());
  py::list equities(entries.size());
  py::list weights(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    masks[i] = py::int_(entries[i].combo_mask);
    equities[i] = py::float_(entries[i].equity);
    weights[i] = py::float_(entries[i].weight);
  }
  return py::make_tuple(std::move(masks), std::move(equities), std::move(weights));
}

}  // namespace

// Takes ownership of raw even when status already reports a failure. The summary is read first,
// then the hero entries, then the villain entries, and each step runs only while the status is
// still KELBO_OK. The first failing status is returned; out may then be partly filled and must not
// be used. It makes no Python calls, which is why compute can run it with the interpreter lock
// released.
int take_range_equity_result(kelbo_range_equity* raw, int status, PyRangeEquityResult& out, std::string& message) {
  const ResultHandle handle(raw);  // destroyed on every path out of here
  if (status == KELBO_OK) {
    kelbo_range_equity_summary_t summary{};
    status = kelbo_range_equity_summary(handle.get(), &summary);
    if (status == KELBO_OK) {
      out.hero_aggregate_equity = summary.hero_aggregate_equity;
      out.villain_aggregate_equity = summary.villain_aggregate_equity;
      out.aggregate_std_error = summary.aggregate_std_error;
      out.trials = summary.trials;
      out.exact = summary.exact != 0;
      status = read_entries(handle.get(), kelbo_range_equity_hero, out.hero);
    }
    if (status == KELBO_OK) status = read_entries(handle.get(), kelbo_range_equity_villain, out.villain);
  }
  // The text is copied here, before the handle is destroyed on return, so no further C ABI call
  // comes between the failure and the read.
  if (status != KELBO_OK) message = kelbo_last_error_message();
  return status;
}

namespace {

// The whole C ABI sequence; runs without the interpreter lock. On failure the
// last-error text is copied into `message` on this thread. A dead mask of
// std::nullopt calls the original entry point, any value the one with dead cards.
int compute(const PyRange& hero, const PyRange& villain, std::uint64_t board_mask, std::optional<std::uint64_t> dead,
            const kelbo_sim_options_t& options, PyRangeEquityMode mode, PyRangeEquityResult& out,
            std::string& message) {
  // Starts as null so that the pointer can be handed on after a failure too, whether or not the
  // call stored a handle.
  kelbo_range_equity* raw = nullptr;
  const int status = dead ? kelbo_calculate_range_equity_v2(hero.handle, villain.handle, board_mask, *dead, &options,
                                                            static_cast<int32_t>(mode), &raw)
                          : kelbo_calculate_range_equity(hero.handle, villain.handle, board_mask, &options,
                                                         static_cast<int32_t>(mode), &raw);
  return take_range_equity_result(raw, status, out, message);
}

PyRangeEquityResult range_equity(const PyRange& hero, const PyRange& villain, std::uint64_t board_mask,
                                 std::optional<std::uint64_t> dead, const PySimulationOptions& options,
                                 PyRangeEquityMode mode, py::object progress) {
  // Compared while the interpreter lock is still held, because a mismatch raises a Python
  // exception. No calculation has started at this point.
  if (hero.game != villain.game) {
    const std::string text = std::string("calculate_range_equity: hero range is ") + game_name(hero.game) +
                             " but villain range is " + game_name(villain.game) + "; both ranges must be the same game";
    raise_value_error(text.c_str());
  }
  PyRangeEquityResult result;
  std::string message;
  int status = KELBO_OK;
  // Built while the lock is held, since it takes over a Python object, and declared outside the
  // block below so that it lives through the whole calculation.
  Interruptible watch(std::move(progress));
  {
    // The inner braces limit the release: the lock is taken back at the closing brace, before
    // watch.finish and the raise below need it.
    py::gil_scoped_release release;
    status = compute(hero, villain, board_mask, dead, to_c_options(options), mode, result, message);
  }
  // Runs whatever the status is. An exception thrown from here therefore takes precedence over the
  // error for a failing status.
  watch.finish();
  if (status != KELBO_OK) raise_status_message(status, message.c_str());
  return result;
}

PyRangeEquityResult calculate_range_equity(const PyRange& hero, const PyRange& villain, std::uint64_t board_mask,
                                           const PySimulationOptions& options, PyRangeEquityMode mode,
                                           py::object progress) {
  return range_equity(hero, villain, board_mask, std::nullopt, options, mode, std::move(progress));
}

// dead_mask becomes an optional that holds a value, so the default of 0 also takes the entry point
// with dead cards.
PyRangeEquityResult calculate_range_equity_v2(const PyRange& hero, const PyRange& villain, std::uint64_t board_mask,
                                              const PySimulationOptions& options, PyRangeEquityMode mode,
                                              std::uint64_t dead_mask, py::object progress) {
  return range_equity(hero, villain, board_mask, dead_mask, options, mode, std::move(progress));
}

}  // namespace

void register_range_equity_mode(py::module_& sim) {
  // Each mode is bound under two spellings with the same underlying value, so PerCombo and
  // PER_COMBO select the same calculation.
  py::enum_<PyRangeEquityMode>(sim, "RangeEquityMode")
      .value("PerCombo", PyRangeEquityMode::PerCombo)
      .value("AggregateOnly", PyRangeEquityMode::AggregateOnly)
      .value("PER_COMBO", PyRangeEquityMode::PerCombo)
      .value("AGGREGATE_ONLY", PyRangeEquityMode::AggregateOnly);
}

void register_range_equity_results(py::module_& sim) {
  py::class_<PyRangeEquityEntry>(sim, "RangeEquityEntry")
      .def_readonly("combo_mask", &PyRangeEquityEntry::combo_mask)
      .def_readonly("equity", &PyRangeEquityEntry::equity)
      .def_readonly("weight", &PyRangeEquityEntry::weight)
      .def(py::pickle([](const PyRangeEquityEntry& e) { return py::make_tuple(e.combo_mask, e.equity, e.weight); },
                      [](const py::tuple& t) {
                        // The length is checked first so that the indexed reads below stay within
                        // the tuple. Their order must match the tuple built in the lambda above.
                        if (t.size() != 3) raise_value_error("RangeEquityEntry: invalid pickled state");
                        constexpr const char* kName = "RangeEquityEntry";
                        return PyRangeEquityEntry{state_field<std::uint64_t>(t, 0, kName, "combo_mask"),
                                                  state_field<double>(t, 1, kName, "equity"),
                                                  state_field<double>(t, 2, kName, "weight")};
                      }));
  // The two column properties build new lists at each access, so a caller that needs them
  // repeatedly should keep the returned tuple.
  py::class_<PyRangeEquityResult>(sim, "RangeEquityResult")
      .def_readonly("hero", &PyRangeEquityResult::hero)
      .def_readonly("villain", &PyRangeEquityResult::villain)
      .def_property_readonly("hero_columns", [](const PyRangeEquityResult& r) { return entry_columns(r.hero); })
      .def_property_readonly("villain_columns", [](const PyRangeEquityResult& r) { return entry_columns(r.villain); })
      .def_readonly("hero_aggregate_equity", &PyRangeEquityResult::hero_aggregate_equity)
      .def_readonly("villain_aggregate_equity", &PyRangeEquityResult::villain_aggregate_equity)
      .def_readonly("trials", &PyRangeEquityResult::trials)
      .def_readonly("exact", &PyRangeEquityResult::exact)
      .def_readonly("aggregate_std_error", &PyRangeEquityResult::aggregate_std_error)
      .def(py::pickle(
          [](const PyRangeEquityResult& r) {
            // This order is the pickle format. Indices 0 to 6 in the lambda below read it back, so
            // adding or moving a field means changing both lambdas and the length check. The
            // entries inside the two lists rely on the pickle support of RangeEquityEntry.
            return py::make_tuple(r.hero, r.villain, r.hero_aggregate_equity, r.villain_aggregate_equity, r.trials,
                                  r.exact, r.aggregate_std_error);
          },
          [](const py::tuple& t) {
            if (t.size() != 7) raise_value_error("RangeEquityResult: invalid pickled state");
            constexpr const char* kName = "RangeEquityResult";
            PyRangeEquityResult r;
            r.hero = state_field<std::vector<PyRangeEquityEntry>>(t, 0, kName, "hero");
            r.villain = state_field<std::vector<PyRangeEquityEntry>>(t, 1, kName, "villain");
            r.hero_aggregate_equity = state_field<double>(t, 2, kName, "hero_aggregate_equity");
            r.villain_aggregate_equity = state_field<double>(t, 3, kName, "villain_aggregate_equity");
            r.trials = state_field<std::uint64_t>(t, 4, kName, "trials");
            r.exact = state_field<bool>(t, 5, kName, "exact");
            r.aggregate_std_error = state_field<double>(t, 6, kName, "aggregate_std_error");
            return r;
          }));
}

void register_calculate_range_equity(py::module_& sim) {
  // pybind11 converts default arguments to Python objects when the function is defined, so
  // register_range_equity_mode must have run before this for the PerCombo default to convert.
  sim.def("calculate_range_equity", &calculate_range_equity, py::arg("hero_range"), py::arg("villain_range"),
          py::arg("board_mask"), py::arg("options"), py::arg("mode") = PyRangeEquityMode::PerCombo,
          py::kw_only(), py::arg("progress") = py::none());
  sim.def("calculate_range_equity_v2", &calculate_range_equity_v2, py::arg("hero_range"), py::arg("villain_range"),
          py::arg("board_mask"), py::arg("options"), py::arg("mode") = PyRangeEquityMode::PerCombo, py::kw_only(),
          py::arg("dead_mask") = 0, py::arg("progress") = py::none(),
          "calculate_range_equity with cards out of play: dead_mask cards leave the deck and both ranges.");
}

}  // namespace kelbo_py
