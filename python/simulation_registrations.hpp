// The registration list of the simulation submodule: register_simulation_module
// calls these in this order: SimulationMode, RangeEquityMode, SimulationOptions,
// the player equity results, the range equity results, calculate_equity,
// calculate_range_equity.
#pragma once

#include "common.hpp"

namespace kelbo_py {

void register_range_equity_mode(py::module_& sim);        // simulation_range_equity.cpp
void register_equity_results(py::module_& sim);           // simulation_equity.cpp
void register_range_equity_results(py::module_& sim);     // simulation_range_equity.cpp
void register_calculate_equity(py::module_& sim);         // simulation_equity.cpp
void register_calculate_range_equity(py::module_& sim);   // simulation_range_equity.cpp

}  // namespace kelbo_py
