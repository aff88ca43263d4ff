// Shared pieces of the binding layer: error translation, the game enumeration,
// card conversions and the text-output reader. Bindings call the C ABI only.
#pragma once

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <type_traits>
#include <vector>

#include "kelbo/waist.h"

namespace py = pybind11;

namespace kelbo_py {

// Raise the Python exception for a failing C ABI status with the thread's last error.
[[noreturn]] void raise_status(int status);
[[noreturn]] void raise_status_message(int status, const char* message);
[[noreturn]] void raise_value_error(const char* text);
[[noreturn]] void raise_runtime_error(const char* text);

// Storage for the wrappers that own a C ABI handle, zero-filled. pybind11 hands a
// method the raw, never-constructed storage of an instance made by __new__
// without __init__ (Deck.__new__(Deck), or a crafted pickle): zero-filled, that
// storage holds a NULL handle, which every C ABI call refuses, not a wild pointer.
inline void* zeroed_storage(std::size_t size) {
  void* storage = ::operator new(size);
  std::memset(storage, 0, size);
  return storage;
}

// Storage for the value classes. pybind11 takes an instance's storage from the
// class's operator new, lazily, and hands it to methods without constructing
// anything when the instance was made by __new__ alone (Card.__new__(Card),
// a crafted pickle). This storage holds a default-constructed object from the
// start, so such an instance reads as the default object, not as heap bits.
// A constructor run later constructs over it; the default object owns nothing.
template <class T>
void* default_storage(std::size_t size) {
  static_assert(std::is_nothrow_default_constructible_v<T>);
  void* storage = ::operator new(size);
  ::new (storage) T();
  return storage;
}

// Calls raise_status on a non-zero status.
inline void check(int status) {
  if (status != KELBO_OK) raise_status(status);
}

// The Python card: one id byte, 0..51 or 255.
struct PyCard {
  std::uint8_t id = 255;

  static void* operator new(std::size_t size) { return default_storage<PyCard>(size); }
  static void operator delete(void* storage) noexcept { ::operator delete(storage); }
};

// The Python GameType. Python can make members of any value (GameType(5));
// only the two games are passed on, anything else raises ValueError.
enum class PyGameType : std::uint8_t { Holdem = 0, Plo = 1 };
int game_code(PyGameType game);
inline PyGameType game_from_code(int code) { return code == KELBO_GAME_PLO ? PyGameType::Plo : PyGameType::Holdem; }
// The game's name in messages, as the core writes it.
inline const char* game_name(PyGameType game) { return game == PyGameType::Plo ? "PLO" : "Hold'em"; }

// Field `index` of a pickled state converted to T; a value of another type
// raises TypeError naming the class and the field.
[[noreturn]] void raise_state_type_error(const char* type_name, const char* field, const py::handle& value);
template <class T>
T state_field(const py::tuple& state, std::size_t index, const char* type_name, const char* field) {
  const py::handle value = state[index];
  try {
    return value.cast<T>();
  } catch (const py::cast_error&) {
    raise_state_type_error(type_name, field, value);
  } catch (py::error_already_set& e) {  // a Python object type converts by calling Python (list(7))
    if (!e.matches(PyExc_TypeError)) throw;
    raise_state_type_error(type_name, field, value);
  }
}

// The C ABI reads NUL-terminated text: a Python str holding U+0000 would be
// cut short there and read as a different text, so it is refused instead
// (ValueError "<context>: text must not contain NUL characters").
const char* c_text(const std::string& text, const char* context);

// A sequence of Card to a mask through the C ABI; an invalid card raises there.
std::uint64_t py_cards_to_mask(const std::vector<PyCard>& cards);
// A mask to a list of Card, ascending by id.
py::list mask_to_py_cards(std::uint64_t mask);

// Card ids of a sequence, in a local buffer for up to 52 cards and on the heap beyond.
class IdBuffer {
 public:
  explicit IdBuffer(const std::vector<PyCard>& cards) : count_(static_cast<int>(cards.size())) {
    if (cards.size() > sizeof local_) {
      heap_.resize(cards.size());
      data_ = heap_.data();
    }
    for (std::size_t i = 0; i < cards.size(); ++i) data_[i] = cards[i].id;
  }
  IdBuffer(const IdBuffer&) = delete;  // data_ may point into local_
  IdBuffer& operator=(const IdBuffer&) = delete;

  const std::uint8_t* data() const noexcept { return data_; }
  int count() const noexcept { return count_; }

 private:
  std::uint8_t local_[52];
  std::vector<std::uint8_t> heap_;
  std::uint8_t* data_ = local_;
  int count_;
};

// Reads a C ABI text output: a 64-byte buffer first, a second call with the
// exact size when the text is longer. `call(buffer, capacity, &length)` returns a status.
template <class Call>
std::string read_text(Call&& call) {
  char small[64];
  int length = 0;
  check(call(small, static_cast<int>(sizeof small), &length));
  if (length < static_cast<int>(sizeof small)) return std::string(small, static_cast<std::size_t>(length));
  std::string big(static_cast<std::size_t>(length) + 1, '\0');
  check(call(big.data(), length + 1, &length));
  big.resize(static_cast<std::size_t>(length) < big.size() ? static_cast<std::size_t>(length) : big.size() - 1);
  return big;
}

// One registration function per submodule, called in this order by the module.
void register_card_module(py::module_& m);
void register_deck_module(py::module_& m);
py::module_ register_simulation_gametype(py::module_& m);
void register_eval_module(py::module_& m);
void register_eval_bulk(py::module_& eval);  // the bulk functions of `eval`
void register_range_module(py::module_& m);
void register_simulation_module(py::module_& m, py::module_& simulation);
void register_utils_module(py::module_& m);
void register_canonicalize_module(py::module_& m);
void register_preflop_module(py::module_& m);

}  // namespace kelbo_py
