// Card text: any bytes give a real card or std::invalid_argument; the
// throwing and the non-throwing parser agree; a parsed card prints back to the
// same card; the C ABI reads the text up to its first NUL and agrees with the
// core on that prefix.
#include <cctype>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "fuzz_support.hpp"
#include "kelbo/kelbo.hpp"

namespace {

std::optional<kelbo::Card> parse(std::string_view text) {
  try {
    return kelbo::Card::from_string(text);
  } catch (const std::invalid_argument&) {
    return std::nullopt;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::optional<kelbo::Card> card = parse(text);
  const std::optional<kelbo::Card> tried = kelbo::try_parse_card(text);
  FUZZ_REQUIRE(card.has_value() == tried.has_value());
  if (card) {
    FUZZ_REQUIRE(card->id == tried->id && card->is_valid() && size == 2);
    const std::string printed = card->to_string();
    FUZZ_REQUIRE(std::toupper(static_cast<unsigned char>(printed[0])) ==
                     std::toupper(static_cast<unsigned char>(text[0])) &&
                 std::tolower(static_cast<unsigned char>(printed[1])) ==
                     std::tolower(static_cast<unsigned char>(text[1])));
    FUZZ_REQUIRE(parse(printed)->id == card->id);
  }

  // The C ABI takes NUL-terminated text: what it sees is the prefix before the first NUL.
  const std::string owned(text);
  const std::string_view prefix(owned.c_str());
  const std::optional<kelbo::Card> expected = parse(prefix);
  std::uint8_t id = 0xEE;
  const int status = kelbo_card_from_string(owned.c_str(), &id);
  FUZZ_REQUIRE(fuzz::one_of(status, {KELBO_OK, KELBO_EINVAL}));
  FUZZ_REQUIRE((status == KELBO_OK) == expected.has_value());
  FUZZ_REQUIRE(status == KELBO_OK ? id == expected->id : id == 0xEE);

  // Symbol lookups of the first byte, as ranks and as suits.
  if (size > 0) {
    const char c = text[0];
    int rank = -1, found = -1;
    FUZZ_REQUIRE(kelbo_try_rank_from_char(c, &rank, &found) == KELBO_OK);
    FUZZ_REQUIRE(found == 0 ? rank == 0 : (found == 1 && rank >= 2 && rank <= 14));
    int suit = -1;
    FUZZ_REQUIRE(kelbo_try_suit_from_char(c, &suit, &found) == KELBO_OK);
    FUZZ_REQUIRE(found == 0 ? suit == 0 : (found == 1 && suit >= 0 && suit <= 3));
  }
  return 0;
}
