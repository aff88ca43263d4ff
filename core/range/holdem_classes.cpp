// Expansion of one Hold'em hand part ("TT+", "A5s-A2s", "KQs-76s", "AK") into masks.
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "kelbo/kelbo.hpp"
#include "range/holdem_notation.hpp"
#include "range/text.hpp"

namespace kelbo::internal {
namespace {

enum class Suitedness : std::uint8_t { Unspecified, Suited, Offsuit };

// Ranks run from 2 to 14, with the ace as 14. Both builders below keep high >= low, and the
// expansions rely on that when they compare gaps or step the low card.
struct HandClass {
  int high = 0;
  int low = 0;
  Suitedness suitedness = Suitedness::Unspecified;  // always Unspecified for pairs

  bool pair() const noexcept { return high == low; }
};

// The larger rank becomes high whatever the typing order, so "KA" reads as "AK". Two ranks without
// a suffix leave the suitedness Unspecified, which the callers treat as both kinds or reject.
HandClass parse_basic_hand_notation(const std::string& text) {
  if (text.size() < 2) throw std::invalid_argument("notation too short for starting hand: " + text);
  const auto first = try_rank_from_char(text[0]);
  const auto second = try_rank_from_char(text[1]);
  if (!first || !second) throw std::invalid_argument("invalid rank char");
  HandClass hand;
  hand.high = *first > *second ? *first : *second;
  hand.low = *first > *second ? *second : *first;
  if (hand.pair() || text.size() == 2) return hand;  // a pair ignores anything after its ranks
  switch (text[2]) {
    case 's': case 'S': hand.suitedness = Suitedness::Suited; break;
    case 'o': case 'O': hand.suitedness = Suitedness::Offsuit; break;
    default: throw std::invalid_argument("non-pair starting hand must end with 's' or 'o': " + text);
  }
  return hand;
}

// Rank 2 of suit 0 is bit 0 and the ace of suit 3 is bit 12 + 39 = 51. A rank outside 2..14 would
// land in another suit or shift out of range.
constexpr CardMask card_bit(int rank, int suit) noexcept {
  return CardMask{1} << ((rank - 2) + 13 * suit);
}

// Adds the masks of one class; an unspecified non-pair adds both suitednesses.
void add_class_masks(const HandClass& hand, std::set<CardMask>& out) {
  // Walks all 16 suit pairs. A pair yields 6 masks, a suited class 4, an offsuit class 12 and an
  // unspecified non-pair all 16.
  for (int s1 = 0; s1 < 4; ++s1) {
    for (int s2 = 0; s2 < 4; ++s2) {
      if (hand.pair()) {
        // Requiring s1 < s2 drops the same card taken twice and the mirrored order of two suits.
        if (s1 < s2) out.insert(card_bit(hand.high, s1) | card_bit(hand.low, s2));
        continue;
      }
      const bool suited = s1 == s2;
      if ((suited && hand.suitedness == Suitedness::Offsuit) || (!suited && hand.suitedness == Suitedness::Suited)) {
        continue;
      }
      out.insert(card_bit(hand.high, s1) | card_bit(hand.low, s2));
    }
  }
}

// Callers must pass high >= low, since nothing is swapped here.
HandClass make_class(int high, int low, Suitedness suitedness) {
  HandClass hand;
  hand.high = high;
  hand.low = low;
  hand.suitedness = high == low ? Suitedness::Unspecified : suitedness;
  return hand;
}

// Expands a '-' range whose ends may come in either order. Both must be pairs, or both non-pairs
// with the same explicit suffix; non-pairs then share either the high card or the gap between
// their ranks.
std::vector<HandClass> expand_span(const std::string& hand) {
  const std::size_t dash = hand.find('-');
  const std::string left = trim(std::string_view(hand).substr(0, dash));
  const std::string right = trim(std::string_view(hand).substr(dash + 1));
  if (left.empty() || right.empty()) throw std::invalid_argument("invalid '-' range token: " + hand);
  if (left.find('+') != std::string::npos || right.find('+') != std::string::npos) {
    throw std::invalid_argument("'-' range must not contain '+': " + hand);
  }
  const HandClass l = parse_basic_hand_notation(left);
  const HandClass r = parse_basic_hand_notation(right);
  if (l.pair() != r.pair()) throw std::invalid_argument("'-' range must be both pair or both non-pair: " + hand);

  std::vector<HandClass> classes;
  if (l.pair()) {
    const int top = l.high > r.high ? l.high : r.high;
    const int bottom = l.high > r.high ? r.high : l.high;
    for (int rank = top; rank >= bottom; --rank) classes.push_back(make_class(rank, rank, Suitedness::Unspecified));
    return classes;
  }
  if (l.suitedness != r.suitedness) {
    throw std::invalid_argument("'-' range non-pair must have same suitedness (s/o): " + hand);
  }
  if (l.suitedness == Suitedness::Unspecified) {
    throw std::invalid_argument("'-' range non-pair must specify 's' or 'o': " + hand);
  }
  // Shared high card: only the low card moves, so "A5s-A2s" gives lows 5, 4, 3, 2.
  if (l.high == r.high) {
    const int top = l.low > r.low ? l.low : r.low;
    const int bottom = l.low > r.low ? r.low : l.low;
    for (int low = top; low >= bottom; --low) classes.push_back(make_class(l.high, low, l.suitedness));
    return classes;
  }
  const HandClass& t = l.high > r.high ? l : r;
  const HandClass& b = l.high > r.high ? r : l;
  if (t.high - t.low != b.high - b.low) {
    throw std::invalid_argument("'-' range for connectors must preserve gap: " + hand);
  }
  // Both ranks step down together, which the equal gap makes end exactly on the lower hand:
  // "KQs-76s" runs k = 0..6 and gives seven classes from 13-12 to 7-6.
  for (int k = 0; k <= t.high - b.high; ++k) classes.push_back(make_class(t.high - k, t.low - k, t.suitedness));
  return classes;
}

// Expects a trailing '+', which it strips before parsing. What rises depends on the hand: the pair
// rank, the low card or both cards.
std::vector<HandClass> expand_plus(const std::string& hand) {
  const HandClass base = parse_basic_hand_notation(hand.substr(0, hand.size() - 1));
  std::vector<HandClass> classes;
  if (base.pair()) {
    // "TT+" gives ranks 10 to 14, five pairs.
    for (int rank = base.high; rank <= 14; ++rank) classes.push_back(make_class(rank, rank, Suitedness::Unspecified));
  } else if (base.suitedness == Suitedness::Unspecified) {
    if (base.high != 14 || base.low != 13) {
      throw std::invalid_argument("unsupported unsuffixed '+' range (only AK+ is supported): " + hand);
    }
    classes.push_back(make_class(14, 13, Suitedness::Suited));
    classes.push_back(make_class(14, 13, Suitedness::Offsuit));
  } else if (base.high == 14) {
    // With an ace the low card climbs to the king: "A9s+" gives A9s, ATs, AJs, AQs, AKs.
    for (int low = base.low; low <= 13; ++low) classes.push_back(make_class(14, low, base.suitedness));
  } else if (base.high - base.low == 1) {
    // Neighbouring ranks climb together up to the ace: "T9s+" gives T9s, JTs, QJs, KQs, AKs.
    for (int high = base.high; high <= 14; ++high) classes.push_back(make_class(high, high - 1, base.suitedness));
  } else {
    // Otherwise the high card stays and the low card stops just below it, so "KTs+" gives KTs,
    // KJs, KQs and never a pair.
    for (int low = base.low; low < base.high; ++low) classes.push_back(make_class(base.high, low, base.suitedness));
  }
  return classes;
}

}  // namespace

std::vector<CardMask> expand_range_token_to_masks(const std::string& hand) {
  std::vector<HandClass> classes;
  // The dash is tested before the plus, so a token holding both reaches expand_span, which rejects
  // it.
  if (hand.find('-') != std::string::npos) {
    classes = expand_span(hand);
  } else if (!hand.empty() && hand.back() == '+') {
    classes = expand_plus(hand);
  } else {
    classes.push_back(parse_basic_hand_notation(hand));
  }
  // The ordered set supplies the ascending, distinct masks the header promises.
  std::set<CardMask> masks;
  for (const HandClass& hand_class : classes) add_class_masks(hand_class, masks);
  return {masks.begin(), masks.end()};
}

}  // namespace kelbo::internal
