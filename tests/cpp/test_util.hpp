// Helpers shared by the C++ tests.
#pragma once

#include <bit>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>

#include "kelbo/kelbo.hpp"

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

// A random mask of `cards` distinct cards, none of them in `taken`.
inline kelbo::CardMask random_mask(std::mt19937_64& rng, int cards, kelbo::CardMask taken = 0) {
  kelbo::CardMask m = 0;
  while (std::popcount(m) < cards) {
    const kelbo::CardMask bit = kelbo::CardMask{1} << (rng() % 52);
    if ((bit & taken) == 0) m |= bit;
  }
  return m;
}
