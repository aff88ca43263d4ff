/*
 * Binds conversions between cards, ids and bit masks as the utils submodule, using the C ABI and
 * shared helpers.
 */
#include "common.hpp"

namespace kelbo_py {

void register_utils_module(py::module_& m) {
  py::module_ utils = m.def_submodule("utils", "Mask utilities");
  utils.def("card_to_mask", [](const PyCard& card) {
    std::uint64_t mask = 0;
    check(kelbo_card_to_mask(card.id, &mask));
    return mask;
  }, py::arg("card"));
  utils.def("cards_to_mask", &py_cards_to_mask, py::arg("cards"));
  utils.def("mask_to_cards", &mask_to_py_cards, py::arg("mask"));
  utils.def("mask_to_ids", [](std::uint64_t mask) {
    // Has room for a full deck of 52 ids; the capacity is passed along, and only the first total
    // entries are read.
    std::uint8_t ids[52];
    int total = 0;
    check(kelbo_mask_to_ids(mask, ids, static_cast<int>(sizeof ids), &total));
    py::list out(static_cast<py::size_t>(total));
    for (int i = 0; i < total; ++i) out[static_cast<py::size_t>(i)] = ids[i];
    return out;
  }, py::arg("mask"));
}

}  // namespace kelbo_py
