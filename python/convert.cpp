#include "common.hpp"

namespace kelbo_py {

std::vector<std::uint8_t> card_ids(const std::vector<PyCard>& cards) {
  std::vector<std::uint8_t> ids(cards.size());
  for (std::size_t i = 0; i < cards.size(); ++i) ids[i] = cards[i].id;
  return ids;
}

std::uint64_t py_cards_to_mask(const std::vector<PyCard>& cards) {
  std::uint8_t local[52];
  std::vector<std::uint8_t> heap;
  std::uint8_t* ids = local;
  if (cards.size() > sizeof local) {
    heap.resize(cards.size());
    ids = heap.data();
  }
  for (std::size_t i = 0; i < cards.size(); ++i) ids[i] = cards[i].id;
  std::uint64_t mask = 0;
  check(kelbo_cards_to_mask(ids, static_cast<int>(cards.size()), &mask));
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
