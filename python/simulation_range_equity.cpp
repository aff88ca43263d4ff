#include "simulation_parts.hpp"

namespace kelbo_py {

void register_range_equity_mode(py::module_& /*sim*/) {}
void register_range_equity_results(py::module_& /*sim*/) {}
void register_calculate_range_equity(py::module_& /*sim*/) {}

}  // namespace kelbo_py
