/*
 * Defines the Python Card, a value type whose state is one id byte; rank and suit are computed
 * from it on access. Construction from rank and suit, from text or from an id goes through the C
 * ABI, and a failing status raises before a Card is made. Equality, order and hash use the id
 * alone, so cards sort by suit first, then by rank.
 */
#include "common.hpp"

namespace kelbo_py {
namespace {

constexpr char kSuitChars[] = "cdhs";

// Each suit takes 13 consecutive ids: 14 / 13 = 1 gives 'd', and 14 % 13 + 2 = 3 is that card's
// rank. The guard keeps id 255 from indexing past the text.
char suit_char_of(std::uint8_t id) { return id < 52 ? kSuitChars[id / 13] : '?'; }

PyCard make_card(int rank, char suit) {
  int suit_number = 0;
  int found = 0;
  check(kelbo_try_suit_from_char(suit, &suit_number, &found));
  // An unknown suit letter is reported through found, apart from the status.
  if (found == 0) raise_value_error("Invalid suit char");
  std::uint8_t id = 255;
  check(kelbo_card_from_rank_suit(rank, suit_number, &id));
  return PyCard{id};
}

}  // namespace

void register_card_module(py::module_& m) {
  py::module_ card = m.def_submodule("card", "Card primitives");
  py::class_<PyCard>(card, "Card")
      .def(py::init(&make_card), py::arg("rank"), py::arg("suit"))
      .def_property_readonly("rank", [](const PyCard& c) { return c.id % 13 + 2; })
      .def_property_readonly("suit", [](const PyCard& c) { return suit_char_of(c.id); })
      .def_property_readonly("id", [](const PyCard& c) { return c.id; })
      .def_static("from_string", [](const std::string& text) {
        std::uint8_t id = 255;
        check(kelbo_card_from_string(c_text(text, "Card.from_string"), &id));
        return PyCard{id};
      })
      .def_static("from_id", [](std::uint8_t id) {
        std::uint8_t out = 255;
        check(kelbo_card_from_id(id, &out));
        return PyCard{out};
      })
      .def("to_string", [](const PyCard& c) {
        return read_text([&](char* b, int n, int* len) { return kelbo_card_to_string(c.id, b, n, len); });
      })
      .def("__str__", [](const PyCard& c) {
        return read_text([&](char* b, int n, int* len) { return kelbo_card_to_string(c.id, b, n, len); });
      })
      .def("__repr__", [](const PyCard& c) {
        return read_text([&](char* b, int n, int* len) { return kelbo_card_repr(c.id, b, n, len); });
      })
      .def("__eq__", [](const PyCard& a, const PyCard& b) { return a.id == b.id; })
      .def("__lt__", [](const PyCard& a, const PyCard& b) { return a.id < b.id; })
      .def("__hash__", [](const PyCard& c) { return static_cast<py::ssize_t>(c.id); })
      .def("__reduce__", [](py::object self) {
        // Unpickling calls the object's own class, subclass included, with (rank, suit): id 51 is
        // stored as (14, 's').
        const auto& c = self.cast<const PyCard&>();
        return py::make_tuple(py::type::of(self),
                              py::make_tuple(c.id % 13 + 2, std::string(1, suit_char_of(c.id))));
      });
}

}  // namespace kelbo_py
