#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "range_object.hpp"
#include "simulation_options.hpp"
#include "simulation_parts.hpp"

namespace kelbo_py {
namespace {

enum class PyRangeEquityMode : std::uint8_t { PerCombo = 0, AggregateOnly = 1 };

struct PyRangeEquityEntry {
  std::uint64_t combo_mask = 0;
  double equity = 0.0;
  double weight = 0.0;
};

struct PyRangeEquityResult {
  std::vector<PyRangeEquityEntry> hero;
  std::vector<PyRangeEquityEntry> villain;
  double hero_aggregate_equity = 0.0;
  double villain_aggregate_equity = 0.0;
  std::uint64_t trials = 0;
  bool exact = false;
  double aggregate_std_error = 0.0;
};

struct ResultDeleter {
  void operator()(kelbo_range_equity* handle) const noexcept { kelbo_range_equity_destroy(handle); }
};
using ResultHandle = std::unique_ptr<kelbo_range_equity, ResultDeleter>;

using EntryReader = int (*)(const kelbo_range_equity*, uint64_t*, double*, double*, int32_t, int32_t*);

// Two-call read of one entry list; returns the failing status, or 0.
int read_entries(const kelbo_range_equity* handle, EntryReader read, std::vector<PyRangeEquityEntry>& out) {
  int32_t total = 0;
  if (const int status = read(handle, nullptr, nullptr, nullptr, 0, &total)) return status;
  if (total <= 0) return KELBO_OK;
  const auto size = static_cast<std::size_t>(total);
  std::vector<std::uint64_t> masks(size);
  std::vector<double> equities(size);
  std::vector<double> weights(size);
  int32_t second = 0;
  if (const int status = read(handle, masks.data(), equities.data(), weights.data(), total, &second)) return status;
  const auto n = static_cast<std::size_t>(std::max(0, std::min(total, second)));
  out.resize(n);
  for (std::size_t i = 0; i < n; ++i) out[i] = {masks[i], equities[i], weights[i]};
  return KELBO_OK;
}

// The whole C ABI sequence; runs without the interpreter lock. On failure the
// last-error text is copied into `message` on this thread.
int compute(const PyRange& hero, const PyRange& villain, std::uint64_t board_mask, const kelbo_sim_options_t& options,
            PyRangeEquityMode mode, PyRangeEquityResult& out, std::string& message) {
  kelbo_range_equity* raw = nullptr;
  int status = kelbo_calculate_range_equity(hero.handle, villain.handle, board_mask, &options,
                                            static_cast<int32_t>(mode), &raw);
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
  if (status != KELBO_OK) message = kelbo_last_error_message();
  return status;
}

PyRangeEquityResult calculate_range_equity(const PyRange& hero, const PyRange& villain, std::uint64_t board_mask,
                                           const PySimulationOptions& options, PyRangeEquityMode mode) {
  if (hero.game != villain.game) {
    const std::string text = std::string("calculate_range_equity: hero range is ") + game_name(hero.game) +
                             " but villain range is " + game_name(villain.game) + "; both ranges must be the same game";
    raise_value_error(text.c_str());
  }
  PyRangeEquityResult result;
  std::string message;
  int status = KELBO_OK;
  {
    py::gil_scoped_release release;
    status = compute(hero, villain, board_mask, to_c_options(options), mode, result, message);
  }
  if (status != KELBO_OK) raise_status_message(status, message.c_str());
  return result;
}

}  // namespace

void register_range_equity_mode(py::module_& sim) {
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
                        if (t.size() != 3) raise_value_error("RangeEquityEntry: invalid pickled state");
                        return PyRangeEquityEntry{t[0].cast<std::uint64_t>(), t[1].cast<double>(),
                                                  t[2].cast<double>()};
                      }));
  py::class_<PyRangeEquityResult>(sim, "RangeEquityResult")
      .def_readonly("hero", &PyRangeEquityResult::hero)
      .def_readonly("villain", &PyRangeEquityResult::villain)
      .def_readonly("hero_aggregate_equity", &PyRangeEquityResult::hero_aggregate_equity)
      .def_readonly("villain_aggregate_equity", &PyRangeEquityResult::villain_aggregate_equity)
      .def_readonly("trials", &PyRangeEquityResult::trials)
      .def_readonly("exact", &PyRangeEquityResult::exact)
      .def_readonly("aggregate_std_error", &PyRangeEquityResult::aggregate_std_error)
      .def(py::pickle(
          [](const PyRangeEquityResult& r) {
            return py::make_tuple(r.hero, r.villain, r.hero_aggregate_equity, r.villain_aggregate_equity, r.trials,
                                  r.exact, r.aggregate_std_error);
          },
          [](const py::tuple& t) {
            if (t.size() != 7) raise_value_error("RangeEquityResult: invalid pickled state");
            PyRangeEquityResult r;
            r.hero = t[0].cast<std::vector<PyRangeEquityEntry>>();
            r.villain = t[1].cast<std::vector<PyRangeEquityEntry>>();
            r.hero_aggregate_equity = t[2].cast<double>();
            r.villain_aggregate_equity = t[3].cast<double>();
            r.trials = t[4].cast<std::uint64_t>();
            r.exact = t[5].cast<bool>();
            r.aggregate_std_error = t[6].cast<double>();
            return r;
          }));
}

void register_calculate_range_equity(py::module_& sim) {
  sim.def("calculate_range_equity", &calculate_range_equity, py::arg("hero_range"), py::arg("villain_range"),
          py::arg("board_mask"), py::arg("options"), py::arg("mode") = PyRangeEquityMode::PerCombo);
}

}  // namespace kelbo_py
