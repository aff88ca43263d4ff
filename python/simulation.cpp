#include "common.hpp"

namespace kelbo_py {

void register_simulation_module(py::module_& /*m*/, py::module_& /*simulation*/) {}

}  // namespace kelbo_py
