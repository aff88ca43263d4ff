/*
 * Binds single-hand evaluation and showdown comparison as the submodule eval. The evaluators fill
 * a PyHandValue through the C ABI; Python then reads its category and kickers, or its text through
 * describe, which serves both repr and describe_hand. judge builds no hand values and returns the
 * list of winners the C call wrote. Registration ends by passing the submodule to
 * register_eval_bulk, which adds the array functions.
 */
#include <algorithm>
#include <array>

#include "common.hpp"

namespace kelbo_py {
namespace {

// Numbering starts at 1, so the 0 in a zero-filled HandValue matches none of the names.
enum class PyHandCategory : std::uint8_t {
  HighCard = 1,
  OnePair = 2,
  TwoPair = 3,
  ThreeOfAKind = 4,
  Straight = 5,
  Flush = 6,
  FullHouse = 7,
  FourOfAKind = 8,
  StraightFlush = 9
};

// The C ABI hand value in a class of its own, so that its storage is
// default-initialised (see default_storage): all zero, no kickers.
struct PyHandValue {
  kelbo_hand_value_t value{};

  static void* operator new(std::size_t size) { return default_storage<PyHandValue>(size); }
  static void operator delete(void* storage) noexcept { ::operator delete(storage); }
};

std::string describe(const PyHandValue& hand) {
  const kelbo_hand_value_t& value = hand.value;
  return read_text([&](char* buffer, int capacity, int* length) {
    return kelbo_describe_hand(&value, buffer, capacity, length);
  });
}

py::list kickers_of(const PyHandValue& hand) {
  const kelbo_hand_value_t& value = hand.value;
  // Keeps the loop within five kickers and the list size from going negative, whatever the count
  // field says: 7 becomes 5 and -1 becomes 0.
  const int count = std::clamp(value.kicker_count, 0, 5);
  py::list kickers(static_cast<py::size_t>(count));
  for (int i = 0; i < count; ++i) kickers[static_cast<py::size_t>(i)] = value.kickers[i];
  return kickers;
}

PyHandValue evaluate_cards(const std::vector<PyCard>& cards) {
  std::array<std::uint8_t, 52> local{};
  std::vector<std::uint8_t> heap;
  std::uint8_t* ids = local.data();
  // Up to 52 cards use the stack array; a 53rd would overrun it, so longer input goes to the heap.
  // The number of cards is not judged here but left to the C call.
  if (cards.size() > local.size()) {
    heap.resize(cards.size());
    ids = heap.data();
  }
  for (std::size_t i = 0; i < cards.size(); ++i) ids[i] = cards[i].id;
  PyHandValue hand;
  check(kelbo_evaluate_cards(ids, static_cast<int>(cards.size()), &hand.value));
  return hand;
}

PyHandValue evaluate_mask(std::uint64_t card_mask) {
  PyHandValue hand;
  check(kelbo_evaluate_mask(card_mask, &hand.value));
  return hand;
}

PyHandValue evaluate_hand(std::uint64_t board_mask, std::uint64_t hole_mask, PyGameType game) {
  PyHandValue hand;
  // game_code raises ValueError for a value outside the two games before the C call is made.
  check(kelbo_evaluate_hand(board_mask, hole_mask, game_code(game), &hand.value));
  return hand;
}

std::vector<int> judge(const std::vector<std::uint64_t>& player_hole_masks, std::uint64_t board_mask,
                       PyGameType game) {
  // Room for every player, so the capacity check never fails from here.
  std::vector<int> winners(std::max<std::size_t>(32, player_hole_masks.size()));
  int count = 0;
  // Two players get 32 slots and 40 players get 40; count tells how many were filled.
  check(kelbo_judge(player_hole_masks.data(), static_cast<int>(player_hole_masks.size()), board_mask,
                    game_code(game), winners.data(), static_cast<int>(winners.size()), &count));
  // Cuts off the unused slots: with count 1, the 32 shrink to one entry.
  winners.resize(static_cast<std::size_t>(count));
  return winners;
}

}  // namespace

void register_eval_module(py::module_& m) {
  py::module_ eval = m.def_submodule("eval", "Hand evaluation");

  py::enum_<PyHandCategory>(eval, "HandCategory")
      .value("HighCard", PyHandCategory::HighCard)
      .value("OnePair", PyHandCategory::OnePair)
      .value("TwoPair", PyHandCategory::TwoPair)
      .value("ThreeOfAKind", PyHandCategory::ThreeOfAKind)
      .value("Straight", PyHandCategory::Straight)
      .value("Flush", PyHandCategory::Flush)
      .value("FullHouse", PyHandCategory::FullHouse)
      .value("FourOfAKind", PyHandCategory::FourOfAKind)
      .value("StraightFlush", PyHandCategory::StraightFlush);

  py::class_<PyHandValue>(eval, "HandValue")
      .def_property_readonly("category", [](const PyHandValue& v) {
        return static_cast<PyHandCategory>(static_cast<std::uint8_t>(v.value.category));
      })
      .def_property_readonly("kickers", &kickers_of)
      .def("__repr__", &describe);

  eval.def("evaluate_cards", &evaluate_cards, py::arg("cards"));
  eval.def("evaluate_mask", &evaluate_mask, py::arg("card_mask"));
  // pybind11 converts this default to a Python object right here, so GameType has to be registered
  // before this function runs.
  eval.def("evaluate_hand", &evaluate_hand, py::arg("board_mask"), py::arg("hole_mask"), py::kw_only(),
           py::arg("game") = PyGameType::Holdem);
  eval.def("judge", &judge, py::arg("player_hole_masks"), py::arg("board_mask"), py::kw_only(),
           py::arg("game") = PyGameType::Holdem);
  eval.def("describe_hand", &describe, py::arg("value"));
  register_eval_bulk(eval);
}

}  // namespace kelbo_py
