/*
 * Exposes the C ABI deck as the Python class Deck. PyDeck owns the handle, two factories create
 * it, and the methods pass it to C calls whose status goes through check. Cards cross the boundary
 * as id bytes: inputs through IdBuffer, outputs through local buffers that are then turned into
 * Card objects. Dealing and shuffling act on the C deck itself, while cards, card_ids and pickling
 * read its current contents.
 */
#include <utility>

#include "common.hpp"

namespace kelbo_py {
namespace {

constexpr int kMaxDeck = 52;

// Owns one C ABI deck handle, never NULL while the object lives.
class PyDeck {
 public:
  explicit PyDeck(kelbo_deck* handle) noexcept : handle_(handle) {}
  // Leaves NULL in the source, so the deck keeps a single owner and is not destroyed twice when a
  // factory's result is moved into the Python object.
  PyDeck(PyDeck&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  PyDeck(const PyDeck&) = delete;
  PyDeck& operator=(const PyDeck&) = delete;
  PyDeck& operator=(PyDeck&&) = delete;
  ~PyDeck() { kelbo_deck_destroy(handle_); }

  static void* operator new(std::size_t size) { return zeroed_storage(size); }
  static void operator delete(void* storage) noexcept { ::operator delete(storage); }

  kelbo_deck* get() const noexcept { return handle_; }

 private:
  kelbo_deck* handle_;
};

PyDeck make_fresh_deck() {
  kelbo_deck* handle = nullptr;
  check(kelbo_deck_create(&handle));
  return PyDeck(handle);
}

PyDeck make_deck_from_cards(const std::vector<PyCard>& cards) {
  const IdBuffer ids(cards);
  kelbo_deck* handle = nullptr;
  check(kelbo_deck_create_from_cards(ids.data(), ids.count(), &handle));
  return PyDeck(handle);
}

int deck_size(const PyDeck& deck) {
  int size = 0;
  check(kelbo_deck_size(deck.get(), &size));
  return size;
}

py::list deal(PyDeck& deck, int n) {
  std::uint8_t local[kMaxDeck];
  std::vector<std::uint8_t> heap;
  std::uint8_t* out = local;
  int request = n;
  // A negative n gets no buffer room but is still passed on unchanged, which leaves its handling
  // to the C call.
  int capacity = n > 0 ? n : 0;
  if (n > kMaxDeck) {
    // A deck never holds more than 52 cards, so ask only for what it has.
    const int size = deck_size(deck);
    // Asking for 60 cards from a deck of 40 becomes a request for 40, which fits the stack buffer,
    // so a huge n causes no huge allocation.
    if (size < n) {
      request = size;
      capacity = size;
    } else {
      heap.resize(static_cast<std::size_t>(n));
      out = heap.data();
    }
  }
  int count = 0;
  check(kelbo_deck_deal(deck.get(), request, out, capacity, &count));
  // Sized by the number dealt, not the number asked for.
  py::list cards(static_cast<py::size_t>(count));
  for (int i = 0; i < count; ++i) cards[static_cast<py::size_t>(i)] = py::cast(PyCard{out[i]});
  return cards;
}

PyCard deal_one(PyDeck& deck) {
  std::uint8_t id = 255;  // stays the invalid card when the deck is empty
  int count = 0;
  // count is not looked at, since the id alone tells whether a card came.
  check(kelbo_deck_deal(deck.get(), 1, &id, 1, &count));
  return PyCard{id};
}

std::vector<std::uint8_t> card_ids_of(const PyDeck& deck) {
  std::uint8_t ids[kMaxDeck];
  int total = 0;
  check(kelbo_deck_get_cards(deck.get(), ids, kMaxDeck, &total));
  // Keeps the copy inside the 52-byte array even if a larger total is reported.
  const int n = total < kMaxDeck ? total : kMaxDeck;
  return std::vector<std::uint8_t>(ids, ids + n);
}

py::list cards_of(const PyDeck& deck) {
  const std::vector<std::uint8_t> ids = card_ids_of(deck);
  py::list cards(ids.size());
  for (std::size_t i = 0; i < ids.size(); ++i) cards[i] = py::cast(PyCard{ids[i]});
  return cards;
}

}  // namespace

void register_deck_module(py::module_& m) {
  py::module_ deck = m.def_submodule("deck", "Deck operations");
  // Deck() builds through make_fresh_deck and Deck(cards) through make_deck_from_cards. The two
  // shuffle overloads are told apart by whether a seed is given.
  py::class_<PyDeck>(deck, "Deck")
      .def(py::init(&make_fresh_deck))
      .def(py::init(&make_deck_from_cards), py::arg("cards"), py::pos_only())
      .def("shuffle", [](PyDeck& d) { check(kelbo_deck_shuffle(d.get())); })
      .def("shuffle", [](PyDeck& d, std::uint64_t seed) { check(kelbo_deck_shuffle_seeded(d.get(), seed)); },
           py::arg("seed"))
      .def("deal", &deal, py::arg("n") = 1)
      .def("deal_one", &deal_one)
      .def("burn", [](PyDeck& d, int n) { check(kelbo_deck_burn(d.get(), n)); }, py::arg("n") = 1)
      .def("remove_cards",
           [](PyDeck& d, const std::vector<PyCard>& cards) {
             // Must stay alive until the C call returns, because only a pointer to the ids is
             // passed.
             const IdBuffer ids(cards);
             check(kelbo_deck_remove_cards(d.get(), ids.data(), ids.count()));
           },
           py::arg("cards"), py::pos_only())
      .def("reset", [](PyDeck& d, bool shuffle) { check(kelbo_deck_reset(d.get(), shuffle ? 1 : 0)); },
           py::arg("shuffle") = true)
      .def("set_cards",
           [](PyDeck& d, const std::vector<PyCard>& cards) {
             const IdBuffer ids(cards);
             check(kelbo_deck_set_cards(d.get(), ids.data(), ids.count()));
           },
           py::arg("cards"), py::pos_only())
      .def("size", &deck_size)
      .def("empty", [](const PyDeck& d) {
        int empty = 0;
        check(kelbo_deck_empty(d.get(), &empty));
        return empty != 0;
      })
      .def("has_cards", [](const PyDeck& d, int n) {
        int has = 0;
        check(kelbo_deck_has_cards(d.get(), n, &has));
        return has != 0;
      }, py::arg("n") = 1)
      .def_property_readonly("cards", &cards_of)
      .def_property_readonly("card_ids", &card_ids_of)
      .def("__repr__", [](const PyDeck& d) {
        return read_text([&](char* b, int n, int* len) { return kelbo_deck_repr(d.get(), b, n, len); });
      })
      .def("__reduce__", [](py::object self) {
        // Stores the class and a one-element tuple with the current card list, so unpickling calls
        // the one-argument constructor. Nothing but the cards goes into this state.
        return py::make_tuple(py::type::of(self), py::make_tuple(cards_of(self.cast<const PyDeck&>())));
      });
}

}  // namespace kelbo_py
