// PlayerEquity, EquityResult and calculate_equity of the simulation submodule.
#include <algorithm>
#include <climits>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "interrupt.hpp"
#include "simulation_options.hpp"
#include "simulation_registrations.hpp"

namespace kelbo_py {
namespace {

// Built by position in equity() below, so the order winrate, equity, std_error, tie is part of its
// contract. A field inserted in the middle would shift the values after it without a compile
// error.
struct PyPlayerEquity {
  double winrate = 0.0;
  double equity = 0.0;
  double std_error = 0.0;
  // Chance of sharing the best hand; NaN from calculate_equity, which does not count it.
  double tie = std::numeric_limits<double>::quiet_NaN();

  static void* operator new(std::size_t size) { return default_storage<PyPlayerEquity>(size); }
  static void operator delete(void* storage) noexcept { ::operator delete(storage); }
};

// Unpickling also fills this by position, so the fields must keep the order of the pickled tuple.
struct PyEquityResult {
  std::vector<PyPlayerEquity> players;
  double chop_rate = 0.0;
  std::uint64_t trials = 0;
  bool exact = false;

  static void* operator new(std::size_t size) { return default_storage<PyEquityResult>(size); }
  static void operator delete(void* storage) noexcept { ::operator delete(storage); }
};

// The options arrive by value: they are read after the interpreter lock is released.
// A dead mask of std::nullopt calls the original entry point, any value the one with ties and dead cards.
PyEquityResult equity(const std::vector<std::uint64_t>& hole_masks, std::uint64_t board_mask,
                      std::optional<std::uint64_t> dead, PySimulationOptions options, PyGameType game, py::object progress) {
  // More masks than an int32 can count are refused by the core's player limit anyway.
  const auto n = static_cast<std::int32_t>(std::min<std::size_t>(hole_masks.size(), INT32_MAX));
  // One output array per quantity, where index i is the player of hole_masks[i]. They are plain
  // C++ memory and can be sized and filled without the interpreter lock.
  std::vector<double> winrate;
  std::vector<double> equity;
  std::vector<double> std_error;
  std::vector<double> tie;
  kelbo_equity_summary_t summary{};
  const int game_c = game_code(game);  // raises for a GameType that is no game, so before the release
  int status = KELBO_OK;
  std::string message;
  // Takes over a Python object and so is created while the lock is held. It lives across the whole
  // unlocked calculation.
  Interruptible watch(std::move(progress));
  {
    // From here to the end of the block only C++ values are used. An exception needs the lock, so
    // a failure is carried out in status and message.
    py::gil_scoped_release release;
    const kelbo_sim_options_t c_options = to_c_options(options);
    winrate.resize(static_cast<std::size_t>(n));
    equity.resize(static_cast<std::size_t>(n));
    std_error.resize(static_cast<std::size_t>(n));
    // Only the call with a dead mask receives this array. After the other one the NaN values
    // remain and reach Python as a tie that was not counted.
    tie.assign(static_cast<std::size_t>(n), std::numeric_limits<double>::quiet_NaN());
    // Tests whether a mask was given and not its value: a dead mask of 0 still takes the first
    // branch and counts ties.
    status = dead ? kelbo_calculate_equity_v2(hole_masks.data(), n, board_mask, *dead, &c_options, game_c,
                                              winrate.data(), tie.data(), equity.data(), std_error.data(), n, &summary)
                  : kelbo_calculate_equity(hole_masks.data(), n, board_mask, &c_options, game_c, winrate.data(),
                                           equity.data(), std_error.data(), n, &summary);
    // Read on this thread before another call can replace it.
    if (status != KELBO_OK) message = kelbo_last_error_message();
  }
  // Runs with the lock held again and ahead of the status check, so it is reached after a failed
  // or cancelled calculation too.
  watch.finish();
  if (status != KELBO_OK) raise_status_message(status, message.c_str());

  // Built only after success, so the arrays and the summary are not read after an error.
  PyEquityResult result;
  result.players.resize(static_cast<std::size_t>(n));
  // Regroups the four arrays by player: result.players[1] gets winrate[1], equity[1], std_error[1]
  // and tie[1].
  for (std::size_t i = 0; i < result.players.size(); ++i) result.players[i] = {winrate[i], equity[i], std_error[i], tie[i]};
  result.chop_rate = summary.chop_rate;
  result.trials = summary.trials;
  result.exact = summary.exact != 0;
  return result;
}

// Passes no dead mask, which selects the entry point without ties and leaves each player's tie at
// NaN.
PyEquityResult calculate_equity(const std::vector<std::uint64_t>& hole_masks, std::uint64_t board_mask,
                                PySimulationOptions options, PyGameType game, py::object progress) {
  return equity(hole_masks, board_mask, std::nullopt, options, game, std::move(progress));
}

// Passes its mask even when it is 0, so ties are counted with no dead cards as well.
PyEquityResult calculate_equity_v2(const std::vector<std::uint64_t>& hole_masks, std::uint64_t board_mask,
                                   PySimulationOptions options, PyGameType game, std::uint64_t dead_mask,
                                   py::object progress) {
  return equity(hole_masks, board_mask, dead_mask, options, game, std::move(progress));
}

}  // namespace

void register_equity_results(py::module_& sim) {
  py::class_<PyPlayerEquity>(sim, "PlayerEquity")
      .def_readonly("winrate", &PyPlayerEquity::winrate)
      .def_readonly("equity", &PyPlayerEquity::equity)
      .def_readonly("std_error", &PyPlayerEquity::std_error)
      .def_readonly("tie", &PyPlayerEquity::tie)
      .def(py::pickle(
          [](const PyPlayerEquity& p) { return py::make_tuple(p.winrate, p.equity, p.std_error, p.tie); },
          [](const py::tuple& t) {
            // Three fields in states pickled before the tie was counted.
            if (t.size() != 3 && t.size() != 4) raise_value_error("PlayerEquity: invalid pickled state");
            constexpr const char* kName = "PlayerEquity";
            // Starts with tie at NaN, so a state of three fields loads as a player whose tie was
            // not counted.
            PyPlayerEquity p;
            p.winrate = state_field<double>(t, 0, kName, "winrate");
            p.equity = state_field<double>(t, 1, kName, "equity");
            p.std_error = state_field<double>(t, 2, kName, "std_error");
            // Index 3 exists only in the longer state, so the size is tested before it is read.
            if (t.size() == 4) p.tie = state_field<double>(t, 3, kName, "tie");
            return p;
          }));
  // The players are pickled as PlayerEquity objects through the functions registered above, so
  // their older three-field states load inside an EquityResult as well.
  py::class_<PyEquityResult>(sim, "EquityResult")
      .def_readonly("players", &PyEquityResult::players)
      .def_readonly("chop_rate", &PyEquityResult::chop_rate)
      .def_readonly("trials", &PyEquityResult::trials)
      .def_readonly("exact", &PyEquityResult::exact)
      .def(py::pickle(
          [](const PyEquityResult& r) { return py::make_tuple(r.players, r.chop_rate, r.trials, r.exact); },
          [](const py::tuple& t) {
            if (t.size() != 4) raise_value_error("EquityResult: invalid pickled state");
            constexpr const char* kName = "EquityResult";
            // The initializers follow the declaration order of PyEquityResult and are evaluated
            // from left to right, so the first bad field is the one reported.
            return PyEquityResult{state_field<std::vector<PyPlayerEquity>>(t, 0, kName, "players"),
                                  state_field<double>(t, 1, kName, "chop_rate"),
                                  state_field<std::uint64_t>(t, 2, kName, "trials"),
                                  state_field<bool>(t, 3, kName, "exact")};
          }));
}

void register_calculate_equity(py::module_& sim) {
  // The game and progress must be passed by keyword. The default game is converted during
  // registration, so GameType has to be registered already.
  sim.def("calculate_equity", &calculate_equity, py::arg("hole_masks"), py::arg("board_mask"), py::arg("options"),
          py::kw_only(), py::arg("game") = PyGameType::Holdem, py::arg("progress") = py::none());
  // The names are matched to the C++ parameters by position, so this list must follow the order of
  // calculate_equity_v2: game, then dead_mask, then progress.
  sim.def("calculate_equity_v2", &calculate_equity_v2, py::arg("hole_masks"), py::arg("board_mask"),
          py::arg("options"), py::kw_only(), py::arg("game") = PyGameType::Holdem, py::arg("dead_mask") = 0,
          py::arg("progress") = py::none(),
          "calculate_equity with each player's tie probability and cards out of play (dead_mask).");
}

}  // namespace kelbo_py
