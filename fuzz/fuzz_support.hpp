// Shared pieces of the C ABI fuzzers: a check that ends the run with a
// message, buffers of exactly the stated capacity (so that the address
// sanitizer reports any write past it) and structured inputs drawn from the
// fuzzer's bytes, biased towards values that get past the argument checks.
#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "kelbo/waist.h"

namespace fuzz {

[[noreturn]] inline void die(const char* what, int line) {
  std::fprintf(stderr, "fuzz check failed (line %d): %s; last error: \"%s\"\n", line, what,
               kelbo_last_error_message());
  std::abort();
}

#define FUZZ_REQUIRE(cond)                    \
  do {                                        \
    if (!(cond)) ::fuzz::die(#cond, __LINE__); \
  } while (0)

inline bool one_of(int status, std::initializer_list<int> allowed) {
  for (int s : allowed) {
    if (s == status) return true;
  }
  return false;
}

// A caller array of exactly `capacity` elements (none for 0, still a valid
// pointer), filled with a marker byte so unwritten slots can be recognised.
template <class T>
class Exact {
 public:
  explicit Exact(int capacity)
      : size_(capacity > 0 ? static_cast<std::size_t>(capacity) : 0), data_(new T[size_]) {
    if (size_ > 0) std::memset(static_cast<void*>(data_.get()), 0xA5, size_ * sizeof(T));
  }
  T* get() { return data_.get(); }
  T& operator[](std::size_t i) { return data_[i]; }
  std::size_t size() const { return size_; }

 private:
  std::size_t size_;
  std::unique_ptr<T[]> data_;
};

// A card id: mostly a real card, sometimes any byte.
inline std::uint8_t card_id(FuzzedDataProvider& in) {
  const auto raw = in.ConsumeIntegral<std::uint8_t>();
  return in.ConsumeBool() ? static_cast<std::uint8_t>(raw % 52) : raw;
}

// An id count: usually small, sometimes past a deck or negative.
inline int count(FuzzedDataProvider& in) {
  switch (in.ConsumeIntegralInRange(0, 7)) {
    case 0: return -in.ConsumeIntegralInRange(1, 1 << 30);
    case 1: return in.ConsumeIntegralInRange(0, 200);
    default: return in.ConsumeIntegralInRange(0, 9);
  }
}

// A capacity for an output array: near `total` on either side, 0, or negative.
inline int capacity(FuzzedDataProvider& in, int total) {
  std::int64_t c = 0;
  switch (in.ConsumeIntegralInRange(0, 4)) {
    case 0: return 0;
    case 1: return -in.ConsumeIntegralInRange(1, 1000);
    case 2: c = total; break;
    default: c = std::int64_t{total} + in.ConsumeIntegralInRange(-3, 3); break;
  }
  return static_cast<int>(std::clamp<std::int64_t>(c, INT32_MIN, INT32_MAX));
}

inline std::vector<std::uint8_t> card_ids(FuzzedDataProvider& in, int n) {
  std::vector<std::uint8_t> ids;
  for (int i = 0; i < n && in.remaining_bytes() > 0; ++i) ids.push_back(card_id(in));
  return ids;
}

// A card mask with `cards` distinct real cards.
inline std::uint64_t mask_of(FuzzedDataProvider& in, int cards, std::uint64_t avoid = 0) {
  std::uint64_t mask = 0;
  for (int guard = 0; std::popcount(mask) < cards && guard < 200; ++guard) {
    const auto id = in.ConsumeIntegralInRange<unsigned>(0, 51);
    if (((avoid >> id) & 1u) == 0) mask |= std::uint64_t{1} << id;
  }
  return mask;
}

// A mask: a few real cards, optionally with the unused bits 52..63 set, or any 64 bits.
inline std::uint64_t mask(FuzzedDataProvider& in, int typical_cards) {
  switch (in.ConsumeIntegralInRange(0, 5)) {
    case 0: return in.ConsumeIntegral<std::uint64_t>();
    case 1: return mask_of(in, typical_cards) | (in.ConsumeIntegral<std::uint64_t>() << 52);
    case 2: return mask_of(in, in.ConsumeIntegralInRange(0, 8));
    default: return mask_of(in, typical_cards);
  }
}

inline int game(FuzzedDataProvider& in) {
  switch (in.ConsumeIntegralInRange(0, 9)) {
    case 0: return in.ConsumeIntegral<int>();
    case 1: return 2;
    default: return in.ConsumeBool() ? KELBO_GAME_PLO : KELBO_GAME_HOLDEM;
  }
}

}  // namespace fuzz
