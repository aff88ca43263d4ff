// Helpers shared by the C++ tests.
#pragma once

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
