// Helpers shared by the C++ tests.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>

// The what() text of the Exception that f throws, or "<no exception>".
template <class Exception, class F>
std::string thrown_message(F&& f) {
  try {
    f();
  } catch (const Exception& e) {
    return e.what();
  }
  return "<no exception>";
}

template <class F>
std::string invalid_argument_message(F&& f) {
  return thrown_message<std::invalid_argument>(f);
}

template <class F>
std::string runtime_message(F&& f) {
  return thrown_message<std::runtime_error>(f);
}

// "<kind>: <message>" of what `call` throws (kind invalid_argument or
// runtime_error), or "nothing".
inline std::string thrown(const std::function<void()>& call) {
  try {
    call();
  } catch (const std::invalid_argument& e) {
    return std::string("invalid_argument: ") + e.what();
  } catch (const std::runtime_error& e) {
    return std::string("runtime_error: ") + e.what();
  }
  return "nothing";
}
