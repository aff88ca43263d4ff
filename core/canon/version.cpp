/*
 * Translates canonicalization versions between enum, number and text. Strict, number 2, is the one
 * version accepted; both parsers throw std::invalid_argument for the rest instead of falling back,
 * with a separate message for the removed legacy form.
 */
#include <stdexcept>
#include <string>

#include "kelbo/kelbo.hpp"

namespace kelbo {

std::string_view canon_version_name(CanonVersion version) noexcept {
  return version == CanonVersion::Strict ? "strict" : "unknown";
}

// Only builds the text; the two parsers throw it.
std::string removed_legacy_message(std::string_view label) {
  std::string text = "canonicalization version ";
  text += label;
  text +=
      " was removed: this build cannot reproduce its keys, so every lookup against a legacy-keyed "
      "artefact would miss. Rebuild the artefact with the strict (canon=2) form, or read it with a "
      "build from before the removal.";
  return text;
}

// generate_canonical_situations calls this just for the throw and ignores the returned value.
CanonVersion canon_version_from_u32(std::uint32_t value) {
  if (value == 2) return CanonVersion::Strict;
  if (value == 1) throw std::invalid_argument(removed_legacy_message("1 (legacy)"));
  throw std::invalid_argument("unknown canonicalization version " + std::to_string(value) +
                              " (this build understands 2=strict)");
}

// Matching is exact and case-sensitive: "Strict" or an empty text ends in the last throw.
CanonVersion canon_version_from_string(std::string_view text) {
  if (text == "strict" || text == "2") return CanonVersion::Strict;
  std::string quoted = "'";
  quoted += text;
  quoted += "'";
  if (text == "legacy" || text == "1") throw std::invalid_argument(removed_legacy_message(quoted + " (legacy)"));
  throw std::invalid_argument("unknown canonicalization version " + quoted + " (expected 'strict')");
}

}  // namespace kelbo
