/*
 * Converts games, text and cards between their Python-side and C ABI forms, refusing games and
 * text that the C side could misread. Cards go in as id bytes, and a mask comes back as a list of
 * Card.
 */
#include "common.hpp"

namespace kelbo_py {

int game_code(PyGameType game) {
  switch (game) {
    case PyGameType::Holdem: return KELBO_GAME_HOLDEM;
    case PyGameType::Plo: return KELBO_GAME_PLO;
  }
  // The switch returns for both enumerators, so only another value gets here.
  const std::string text = "game must be GameType.Holdem or GameType.Plo, not GameType(" +
                           std::to_string(static_cast<int>(game)) + ")";
  raise_value_error(text.c_str());
}

const char* c_text(const std::string& text, const char* context) {
  if (text.find('\0') != std::string::npos) {
    const std::string message = std::string(context) + ": text must not contain NUL characters";
    raise_value_error(message.c_str());
  }
  // The pointer borrows from text, so the string must outlive its use.
  return text.c_str();
}

std::uint64_t py_cards_to_mask(const std::vector<PyCard>& cards) {
  const IdBuffer ids(cards);
  std::uint64_t mask = 0;
  check(kelbo_cards_to_mask(ids.data(), ids.count(), &mask));
  return mask;
}

py::list mask_to_py_cards(std::uint64_t mask) {
  std::uint8_t ids[52];
  int total = 0;
  check(kelbo_mask_to_ids(mask, ids, static_cast<int>(sizeof ids), &total));
  py::list out(static_cast<py::size_t>(total));
  for (int i = 0; i < total; ++i) out[static_cast<py::size_t>(i)] = py::cast(PyCard{ids[i]});
  return out;
}

}  // namespace kelbo_py
