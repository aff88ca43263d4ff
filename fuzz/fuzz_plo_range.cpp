#include <algorithm>

#include "range_fuzz_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A "****" item stands for all 270,725 hands. A text of dozens of them takes
  // seconds under the sanitizers while testing nothing that three of them do
  // not, and a long campaign's corpus drifts towards such texts (its rate fell
  // from thousands of inputs a second to about a hundred). Texts with more
  // than twelve wildcards are left out.
  if (std::count(data, data + size, std::uint8_t{'*'}) > 12) return 0;
  check_range_text(data, size, kelbo::GameType::Plo);
  return 0;
}
