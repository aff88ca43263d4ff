// Shared pieces of the binding layer: error translation, the game enumeration,
// card conversions and the text-output reader. Bindings call the C ABI only.
#pragma once

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <string>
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

// Calls raise_status on a non-zero status.
inline void check(int status) {
  if (status != KELBO_OK) raise_status(status);
}

// The Python card: one id byte, 0..51 or 255.
struct PyCard {
  std::uint8_t id = 255;
};

// The Python GameType; passed to the C ABI as 1 for Plo and 0 otherwise.
enum class PyGameType : std::uint8_t { Holdem = 0, Plo = 1 };
inline int game_code(PyGameType game) { return game == PyGameType::Plo ? KELBO_GAME_PLO : KELBO_GAME_HOLDEM; }
inline PyGameType game_from_code(int code) { return code == KELBO_GAME_PLO ? PyGameType::Plo : PyGameType::Holdem; }
// The game's name in messages, as the core writes it.
inline const char* game_name(PyGameType game) { return game == PyGameType::Plo ? "PLO" : "Hold'em"; }

// A sequence of Card to a mask through the C ABI; an invalid card raises there.
std::uint64_t py_cards_to_mask(const std::vector<PyCard>& cards);
// A mask to a list of Card, ascending by id.
py::list mask_to_py_cards(std::uint64_t mask);
// Card ids of a sequence of Card, in order.
std::vector<std::uint8_t> card_ids(const std::vector<PyCard>& cards);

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

}  // namespace kelbo_py
