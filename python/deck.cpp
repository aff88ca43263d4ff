#include "common.hpp"

namespace kelbo_py {

void register_deck_module(py::module_& m) {
  m.def_submodule("deck", "Deck operations");
}

}  // namespace kelbo_py
