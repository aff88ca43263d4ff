// The Python Range and Combo objects, shared by the range submodule that
// defines them and the simulation functions that take ranges.
#pragma once

#include <utility>
#include <vector>

#include "common.hpp"

namespace kelbo_py {

struct PyCombo {
  std::uint64_t mask = 0;
  double weight = 1.0;

  static void* operator new(std::size_t size) { return default_storage<PyCombo>(size); }
  static void operator delete(void* storage) noexcept { ::operator delete(storage); }
};

// Owns one range handle; the game is the one recorded at creation. The combo
// list is read from the handle once, on the first combos() call.
struct PyRange {
  kelbo_range* handle = nullptr;
  PyGameType game = PyGameType::Holdem;
  std::vector<PyCombo> combos_cache;
  bool combos_cached = false;

  PyRange(kelbo_range* owned, PyGameType recorded) : handle(owned), game(recorded) {}
  PyRange(PyRange&& other) noexcept
      : handle(std::exchange(other.handle, nullptr)),
        game(other.game),
        combos_cache(std::move(other.combos_cache)),
        combos_cached(other.combos_cached) {}
  PyRange(const PyRange&) = delete;
  PyRange& operator=(const PyRange&) = delete;
  PyRange& operator=(PyRange&&) = delete;
  ~PyRange() { kelbo_range_destroy(handle); }

  static void* operator new(std::size_t size) { return zeroed_storage(size); }
  static void operator delete(void* storage) noexcept { ::operator delete(storage); }
};

}  // namespace kelbo_py
