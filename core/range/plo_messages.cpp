/*
 * Builds the text of PLO range errors and throws it as std::invalid_argument. Both throwing
 * helpers assemble the whole message first and escape it last, so quoted user input reaches the
 * exception as printable ASCII only.
 */
#include <locale>
#include <sstream>
#include <stdexcept>

#include "range/plo_notation.hpp"

namespace kelbo::internal::plo {
namespace {

constexpr char kHex[] = "0123456789ABCDEF";

constexpr bool printable(unsigned char byte) noexcept { return byte >= 0x20 && byte <= 0x7E; }

void append_hex_escape(std::string& out, unsigned char byte) {
  out += "\\x";
  out += kHex[byte >> 4];
  out += kHex[byte & 0x0F];
}

}  // namespace

std::string escape_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    // The unsigned cast keeps bytes from 0x80 up positive, as the comparison and the nibble
    // indexing need; 0xE9 becomes \xE9.
    const auto byte = static_cast<unsigned char>(c);
    if (printable(byte)) {
      out += c;
    } else {
      append_hex_escape(out, byte);
    }
  }
  return out;
}

std::string describe_char(char c) {
  std::string out = "'";
  const auto byte = static_cast<unsigned char>(c);
  if (printable(byte)) {
    out += c;
  } else {
    append_hex_escape(out, byte);
  }
  out += '\'';
  return out;
}

std::string format_weight(double weight) {
  std::ostringstream stream;
  // The classic locale keeps '.' as the decimal point whatever the global locale is.
  stream.imbue(std::locale::classic());
  // Seventeen significant digits tell any two different doubles apart, so conflicting weights
  // never print alike.
  stream.precision(17);
  stream << weight;
  return stream.str();
}

void range_error(std::string_view message) {
  std::string text = "PLO range: ";
  text += message;
  throw std::invalid_argument(escape_text(text));
}

void item_error(std::string_view item, std::string_view message) {
  std::string text = "PLO range item \"";
  text += item;
  text += "\": ";
  text += message;
  throw std::invalid_argument(escape_text(text));
}

}  // namespace kelbo::internal::plo
