// Weighted drawing for the pair sampler.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "kelbo/kelbo.hpp"

namespace kelbo::internal {

// Weighted drawing in constant time by an alias table (Vose's method). Equal
// weights skip the table and draw an index directly.
class AliasPicker {
 public:
  struct Entry {
    double prob = 1.0;       // chance of keeping the slot's own item
    std::uint64_t item = 0;
    std::uint64_t alias = 0;  // the item taken otherwise
  };

  // Throws std::invalid_argument "AliasPicker: n must be >= 1" when n is 0.
  AliasPicker(const std::uint64_t* items, const double* weights, std::size_t n);

  std::uint64_t pick(FastRng& rng) const noexcept { return resolve(draw_slot(rng)); }

  // A draw in two steps: draw_slot takes the random numbers and names the
  // table slot, resolve reads it. Between the two a caller may prefetch
  // slot_address and do other work while the slot is fetched from memory.
  struct Slot {
    std::uint32_t index = 0;
    double fraction = 0.0;  // compared with the slot's prob; unused when uniform
  };
  Slot draw_slot(FastRng& rng) const noexcept {
    if (uniform_) return {rng.bounded(n_), 0.0};
    const double x = static_cast<double>(n_) * rng.unit();
    const auto k = static_cast<std::uint32_t>(x);  // x < n + 1, and entries_[n] guards x rounding up to n
    return {k, x - static_cast<double>(k)};
  }
  const void* slot_address(Slot slot) const noexcept {
    return uniform_ ? static_cast<const void*>(&items_[slot.index]) : static_cast<const void*>(&entries_[slot.index]);
  }
  std::uint64_t resolve(Slot slot) const noexcept {
    if (uniform_) return items_[slot.index];
    const Entry& e = entries_[slot.index];
    return e.prob > slot.fraction ? e.item : e.alias;
  }

  std::uint32_t size() const noexcept { return n_; }
  bool uniform() const noexcept { return uniform_; }
  std::uint64_t first() const noexcept { return first_; }
  const std::vector<Entry>& entries() const noexcept { return entries_; }

 private:
  std::vector<Entry> entries_;
  std::vector<std::uint64_t> items_;
  std::uint64_t first_ = 0;
  std::uint32_t n_ = 0;
  bool uniform_ = true;
};

}  // namespace kelbo::internal
