#include "common.hpp"

namespace kelbo_py {

void register_canonicalize_module(py::module_& m) {
  m.def_submodule("canonicalize", "Suit canonicalization");
}

}  // namespace kelbo_py
