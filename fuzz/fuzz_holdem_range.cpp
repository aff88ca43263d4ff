/*
 * Runs each fuzz input through the shared range text check as Hold'em.
 */
#include "range_fuzz_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  check_range_text(data, size, kelbo::GameType::Holdem);
  return 0;
}
