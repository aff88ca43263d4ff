#include "common.hpp"

namespace kelbo_py {

void register_range_module(py::module_& m) {
  m.def_submodule("range", "Range parsing");
}

}  // namespace kelbo_py
