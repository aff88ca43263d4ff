/*
 * Fills the simulation submodule: it defines the mode enumerations and the options class itself
 * and calls the other registration functions for results and calculations. Options live in Python
 * as a plain PySimulationOptions and are converted to the C struct for each library call. The
 * presets and the effective mode come from the library, so its rules are not repeated here.
 */
#include "simulation_options.hpp"
#include "simulation_registrations.hpp"

namespace kelbo_py {
namespace {

// Runs before the other registrations, so the enumerations exist when a later function uses one as
// a default argument.
void register_enumerations(py::module_& sim) {
  py::enum_<PySimulationMode>(sim, "SimulationMode")
      .value("Exact", PySimulationMode::Exact)
      .value("MonteCarloRandom", PySimulationMode::MonteCarloRandom)
      .value("MonteCarloSeeded", PySimulationMode::MonteCarloSeeded);
  register_range_equity_mode(sim);
}

void register_options(py::module_& sim) {
  py::class_<PySimulationOptions>(sim, "SimulationOptions")
      .def(py::init<>())
      .def_readwrite("iterations", &PySimulationOptions::iterations)
      .def_readwrite("seed", &PySimulationOptions::seed)
      .def_readwrite("deterministic", &PySimulationOptions::deterministic)
      .def_readwrite("threads", &PySimulationOptions::threads)
      .def(py::pickle(
          [](const PySimulationOptions& o) { return py::make_tuple(o.iterations, o.seed, o.deterministic, o.threads); },
          [](const py::tuple& state) {
            // Four fields in the order of the tuple above. A new option has to be added to both
            // functions and to this count.
            if (state.size() != 4) raise_value_error("SimulationOptions: invalid pickled state");
            constexpr const char* kName = "SimulationOptions";
            PySimulationOptions o;
            o.iterations = state_field<std::int32_t>(state, 0, kName, "iterations");
            o.seed = state_field<std::uint64_t>(state, 1, kName, "seed");
            o.deterministic = state_field<bool>(state, 2, kName, "deterministic");
            o.threads = state_field<std::int32_t>(state, 3, kName, "threads");
            return o;
          }))
      .def("effective_mode",
           [](const PySimulationOptions& o) {
             // Converted on each call, so changes made to the fields from Python count at once.
             const kelbo_sim_options_t c = to_c_options(o);
             std::int32_t mode = 0;
             check(kelbo_sim_options_effective_mode(&c, &mode));
             // The cast relies on the enumerators having the same numbers as the library's mode
             // codes.
             return static_cast<PySimulationMode>(mode);
           })
      .def_static("exact",
                  [] {
                    // Starts zeroed, is filled by the library and is converted back only once the
                    // status has been checked. The two Monte Carlo presets work the same way.
                    kelbo_sim_options_t c{};
                    check(kelbo_sim_options_exact(&c));
                    return from_c_options(c);
                  })
      .def_static("mc_random",
                  [](std::int32_t iterations) {
                    kelbo_sim_options_t c{};
                    check(kelbo_sim_options_mc_random(iterations, &c));
                    return from_c_options(c);
                  },
                  py::arg("iterations"))
      .def_static("mc_seeded",
                  [](std::int32_t iterations, std::uint64_t seed) {
                    kelbo_sim_options_t c{};
                    check(kelbo_sim_options_mc_seeded(iterations, seed, &c));
                    return from_c_options(c);
                  },
                  py::arg("iterations"), py::arg("seed"));
}

}  // namespace

// Types are registered before the functions that take or return them, so signatures and default
// arguments can refer to them.
void register_simulation_module(py::module_& /*m*/, py::module_& simulation) {
  register_enumerations(simulation);
  register_options(simulation);
  register_equity_results(simulation);
  register_range_equity_results(simulation);
  register_calculate_equity(simulation);
  register_calculate_range_equity(simulation);
}

}  // namespace kelbo_py
