#include "common.hpp"

namespace kelbo_py {

void register_eval_module(py::module_& m) {
  m.def_submodule("eval", "Hand evaluation");
}

}  // namespace kelbo_py
