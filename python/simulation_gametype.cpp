/*
 * Creates the simulation submodule, binds the game enum on it and hands the submodule back to the
 * caller.
 */
#include "common.hpp"

namespace kelbo_py {

py::module_ register_simulation_gametype(py::module_& m) {
  py::module_ simulation = m.def_submodule("simulation", "Equity simulation");
  py::enum_<PyGameType>(simulation, "GameType")
      .value("Holdem", PyGameType::Holdem)
      .value("Plo", PyGameType::Plo);
  return simulation;
}

}  // namespace kelbo_py
