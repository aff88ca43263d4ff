#include "common.hpp"

namespace kelbo_py {

std::uint64_t py_cards_to_mask(const std::vector<PyCard>& cards) {
  const IdBuffer ids(cards);
  std::uint64_t mask = 0;
  check(kelbo_cards_to_mask(ids.data(), ids.count(), &mask));
  return mask;
}

py::list mask_to_py_cards(std::uint64_t mask) {
  std::uint8_t ids[52];
  int total = 0;
  check(kelbo_mask_to_ids(mask, ids, static_cast<int>(sizeof ids), &total));
  py::list out(static_cast<py::size_t>(total));
  for (int i = 0; i < total; ++i) out[static_cast<py::size_t>(i)] = py::cast(PyCard{ids[i]});
  return out;
}

}  // namespace kelbo_py
