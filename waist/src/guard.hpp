// Shared machinery of the C ABI: the last-error store, the exception guard and
// the two output conventions. Every waist source includes this and nothing
// else repeats it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>

#include "kelbo/control.hpp"
#include "kelbo/waist.h"

namespace kelbo::waist {

extern thread_local std::string g_last_error;

// Stores `message` as the calling thread's last error and returns `code`.
// Never throws: when the copy cannot be made the message is left empty.
int fail(int code, const char* message) noexcept;

// Runs `body` and maps any exception to a status code and the last error.
// `body` returns nothing; reaching its end means success.
template <class Body>
int guard(Body&& body) noexcept {
  try {
    body();
    return KELBO_OK;
  } catch (const kelbo::Cancelled& e) {
    return fail(KELBO_ECANCELLED, e.what());
  } catch (const std::invalid_argument& e) {
    return fail(KELBO_EINVAL, e.what());
  } catch (const std::out_of_range& e) {
    return fail(KELBO_ERANGE, e.what());
  } catch (const std::bad_alloc& e) {
    return fail(KELBO_ENOMEM, e.what());
  } catch (const std::exception& e) {
    return fail(KELBO_EFAILED, e.what());
  } catch (...) {
    return fail(KELBO_EFAILED, "unknown exception");
  }
}

// Copies a text under the out_length convention. out_length must already be
// checked; copying cannot fail.
inline void write_text(std::string_view text, char* buffer, int capacity, int* out_length) noexcept {
  *out_length = static_cast<int>(text.size());
  if (buffer == nullptr || capacity < 1) return;
  const std::size_t n = std::min(text.size(), static_cast<std::size_t>(capacity) - 1);
  if (n > 0) std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
}

// Copies elements under the out_total convention, converting each with `convert`.
template <class Src, class Dst, class Convert>
void write_array(const Src* data, std::size_t total, Dst* out, int capacity, int* out_total,
                 Convert convert) noexcept {
  *out_total = static_cast<int>(total);
  if (out == nullptr || capacity < 1) return;
  const std::size_t n = std::min(total, static_cast<std::size_t>(capacity));
  for (std::size_t i = 0; i < n; ++i) out[i] = convert(data[i]);
}

template <class Src, class Dst>
void write_array(const Src* data, std::size_t total, Dst* out, int capacity, int* out_total) noexcept {
  write_array(data, total, out, capacity, out_total, [](const Src& v) { return static_cast<Dst>(v); });
}

// The fixed texts of the argument checks, built from the function and parameter names.
int fail_null(const char* function, const char* parameter) noexcept;           // "<f>: <p> must not be NULL"
int fail_negative(const char* function, const char* parameter) noexcept;       // "<f>: <p> must not be negative"
int fail_null_array(const char* function, const char* array) noexcept;        // "<f>: <a> must not be NULL when count > 0"
int fail_capacity(const char* function, const char* capacity, const char* count) noexcept;  // "<f>: <c> must be >= <n>"
int fail_unknown(const char* function, const char* what) noexcept;             // "<f>: unknown <what>"

inline bool valid_game(int game) noexcept { return game == KELBO_GAME_HOLDEM || game == KELBO_GAME_PLO; }

}  // namespace kelbo::waist
