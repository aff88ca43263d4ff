#include "simulation_parts.hpp"

namespace kelbo_py {

void register_equity_results(py::module_& /*sim*/) {}
void register_calculate_equity(py::module_& /*sim*/) {}

}  // namespace kelbo_py
