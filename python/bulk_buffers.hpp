// Bulk inputs and outputs of unsigned integers without a numpy dependency:
// any object with the buffer protocol (numpy arrays, array.array, memoryview)
// or, failing that, any sequence of ints.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "common.hpp"

namespace kelbo_py {

// Unsigned 64-bit integers read from `source`. A contiguous 1-D buffer of
// 8-byte unsigned integers is used in place (the view keeps it alive); a
// strided one, or a sequence of ints, is copied. Anything else is a TypeError.
class U64Input {
 public:
  U64Input(const py::handle& source, const char* function);

  const std::uint64_t* data() const noexcept { return data_; }
  std::size_t size() const noexcept { return size_; }

 private:
  std::optional<py::buffer_info> view_;
  std::vector<std::uint64_t> copy_;
  const std::uint64_t* data_ = nullptr;
  std::size_t size_ = 0;
};

// A new array.array('I') of n zeros and a pointer to its storage. The array is
// not shared yet, so its storage may be written with the interpreter lock released.
struct U32Output {
  py::object array;
  std::uint32_t* data = nullptr;
};
U32Output make_u32_array(std::size_t n);

}  // namespace kelbo_py
