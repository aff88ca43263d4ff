/*
 * Gives C++ a contiguous run of 64-bit values from a Python buffer or sequence, and allocates
 * Python arrays that C++ fills with 32-bit results. A tightly packed buffer is read in place,
 * while a strided buffer or a plain sequence is first copied into a vector the input object owns.
 * Both paths end with the same pointer and length. An unsuitable item format or element type
 * surfaces as a Python TypeError, and a sequence too long to store as a MemoryError.
 */
#include "bulk_buffers.hpp"

#include <bit>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kelbo_py {
namespace {

// 'Q' (unsigned long long) or 'L' (unsigned long) of 8 bytes, in native or
// little-endian order on a little-endian host.
bool is_u64_format(std::string_view format, py::ssize_t itemsize) {
  if (itemsize != 8) return false;
  // Only one order prefix is stripped, so "<Q" passes on a little-endian host, while ">Q" keeps
  // its prefix and fails the comparison below.
  if (!format.empty() && (format[0] == '@' || format[0] == '=' || (format[0] == '<' && std::endian::native == std::endian::little))) {
    format.remove_prefix(1);
  }
  return format == "Q" || format == "L";
}

[[noreturn]] void raise_type_error(const std::string& text) { throw py::type_error(text); }

// A sequence claiming more items than memory holds (its __len__ may say anything).
[[noreturn]] void raise_too_long(const char* function, const py::handle& source) {
  const Py_ssize_t length = PyObject_Length(source.ptr());
  // A failed length call leaves a Python error pending, which must go before a new one is raised.
  if (length < 0) PyErr_Clear();
  const std::string count = length < 0 ? std::string("an unknown number of") : std::to_string(length);
  const std::string text = std::string(function) + ": a sequence of " + count +
                           " items does not fit in memory as unsigned 64-bit integers";
  PyErr_SetString(PyExc_MemoryError, text.c_str());
  throw py::error_already_set();
}

}  // namespace

U64Input::U64Input(const py::handle& source, const char* function) {
  if (PyObject_CheckBuffer(source.ptr()) != 0) {
    // Held in a member so that the buffer export outlives the constructor, because data_ may point
    // straight into it.
    view_.emplace(py::reinterpret_borrow<py::buffer>(source).request());
    const py::buffer_info& info = *view_;
    if (info.ndim != 1 || !is_u64_format(info.format, info.itemsize)) {
      raise_type_error(std::string(function) + ": expected a 1-D buffer of unsigned 64-bit integers, got format '" +
                       info.format + "' with " + std::to_string(info.ndim) + " dimension(s)");
    }
    size_ = static_cast<std::size_t>(info.shape[0]);
    if (info.strides[0] == 8) {
      data_ = static_cast<const std::uint64_t*>(info.ptr);
      return;
    }
    copy_.resize(size_);
    const auto* base = static_cast<const unsigned char*>(info.ptr);
    for (std::size_t i = 0; i < size_; ++i) {
      // The stride is signed: with a reversed view's stride of -8, item 2 lies 16 bytes before
      // base. Copying bytes also copes with unaligned items.
      std::memcpy(&copy_[i], base + static_cast<py::ssize_t>(i) * info.strides[0], sizeof(std::uint64_t));
    }
    data_ = copy_.data();
    return;
  }
  try {
    copy_ = py::cast<std::vector<std::uint64_t>>(source);
  } catch (const std::length_error&) {
    raise_too_long(function, source);  // "vector::reserve" from a huge __len__
  } catch (const std::bad_alloc&) {
    raise_too_long(function, source);
  } catch (const py::cast_error&) {
    raise_type_error(std::string(function) + ": expected a buffer or a sequence of unsigned 64-bit integers, got " +
                     py::str(py::type::of(source).attr("__name__")).cast<std::string>());
  }
  data_ = copy_.data();
  size_ = copy_.size();
}

U32Output make_u32_array(std::size_t n) {
  py::object array_type = py::module_::import("array").attr("array");
  py::object zero = array_type("I", py::make_tuple(0));
  U32Output out;
  out.array = zero * py::int_(n);  // sequence repetition: one allocation, no per-item work
  // The export ends on return, so out.data relies on out.array staying alive and not being
  // resized.
  py::buffer_info info = py::reinterpret_borrow<py::buffer>(out.array).request(true);
  if (info.itemsize != 4) throw std::runtime_error("array('I') is not 32 bits wide on this platform");
  out.data = static_cast<std::uint32_t*>(info.ptr);
  return out;
}

}  // namespace kelbo_py
