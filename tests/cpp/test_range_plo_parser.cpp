// The PLO parser walks only the hand groups a pattern can match. These tests
// hold it to the plain scan it replaced: every pattern tested against all
// 270725 hands in mask order, the first item to produce a hand owning it,
// and the first differing weight met in that order reported.
#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "range/four_card_hands.hpp"
#include "range/plo_matcher.hpp"
#include "range/plo_notation.hpp"
#include "range_test_util.hpp"

namespace {

using kelbo::CardMask;
using kelbo::Combo;

std::vector<Combo> scan_parse(std::string_view text) {
  namespace plo = kelbo::internal::plo;
  const std::vector<plo::Item> items = plo::read_items(text);
  std::vector<double> weight(kelbo::internal::kFourCardHands, 0.0);
  std::vector<std::size_t> owner(kelbo::internal::kFourCardHands, 0);
  auto merge = [&](std::size_t index, CardMask mask, std::size_t item) {
    if (weight[index] == 0.0) {
      weight[index] = items[item].weight;
      owner[index] = item;
    } else if (weight[index] != items[item].weight) {
      plo::conflict_error(mask, items[owner[index]], items[item]);
    }
  };
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (const CardMask mask = plo::exact_hand(items[i]); mask != 0) {
      merge(kelbo::internal::four_card_index(mask), mask, i);
      continue;
    }
    for (const kelbo::internal::PloPattern& pattern : plo::item_patterns(items[i])) {
      const plo::PatternMatcher matches(pattern);
      kelbo::internal::for_each_four_card_hand([&](std::size_t index, CardMask mask) {
        if (matches(mask)) merge(index, mask, i);
      });
    }
  }
  std::vector<Combo> out;
  kelbo::internal::for_each_four_card_hand([&](std::size_t index, CardMask mask) {
    if (weight[index] != 0.0) out.push_back({mask, weight[index]});
  });
  return out;
}

// The combos as text, or the error message: equal outcomes print equal.
template <class Parse>
std::string outcome(Parse&& parse, std::string_view text) {
  try {
    const std::vector<Combo> combos = parse(text);
    std::ostringstream out;
    out << combos.size() << " combos:";
    for (const Combo& c : combos) out << ' ' << std::hex << c.mask << ':' << std::hexfloat << c.weight;
    return out.str();
  } catch (const std::invalid_argument& e) {
    return std::string("invalid_argument: ") + e.what();
  }
}

void expect_same_as_scan(std::string_view text) {
  EXPECT_EQ(outcome(kelbo::internal::parse_plo_range, text), outcome(scan_parse, text)) << text;
}

class PloParserAgainstScan : public testing::TestWithParam<const char*> {};

TEST_P(PloParserAgainstScan, SameCombosWeightsAndErrors) { expect_same_as_scan(GetParam()); }

INSTANTIATE_TEST_SUITE_P(
    Texts, PloParserAgainstScan,
    testing::Values(
        // Single patterns, suffixes, exact hands.
        "AA**ds", "AA**", "AA**ss", "AA**r", "AAKK", "AAKKds", "AKQJr", "AAAA", "AAAAds", "*K*A", "2222", "22**r",
        "AsAdKhKc", "aa**DS", "A***", "****",
        // Progressions and spans.
        "JJ**+", "JJ**ds+", "JT98+", "JT98-", "99**-66**", "JT98-8765", "22**+", "99**ss-77**ss",
        // Merging: equal weights merge, repeats of one item are fine.
        "AA**:0.5, AAKK:0.5", "AAKK, AAKKds, AAKK", "AA**:0.5, AsAdKhKc:0.5, KK**",
        "AsAdKhKc:0.25, AAKK:0.25, AA**:0.25",
        // Conflicts: the lowest conflicting mask of the first pattern that meets one.
        "AA**:0.5, KK**", "KK**, AA**:0.5", "AAKK:0.5, AA**ds", "AA**, AsAdKhKc:0.5", "AsAdKhKc:0.5, AA**",
        "JJ**+:0.5, AAKK", "AAKK, JJ**+:0.25", "T987:0.3, JT98-:0.3, 9876:0.6",
        // Beyond the small table: tens of thousands of hands, conflicts after the switch.
        "A***:0.5, AK**:0.5, KK**:0.25", "****:0.5, 2222:0.5", "****, AA**ds:0.5", "A***, K***, Q***, J***",
        "K***:0.5, A***:0.5, AKQJ:0.5, 2222",
        // Errors: a conflict in an earlier item wins over a bad pattern in a later one, and the other way round.
        "AA**:0.5, AAKK, Z***", "AA**:0.5, Z***, AAKK", "AAKK, AsAsKhKc", "AA**:0.5, AsAsKhKc", "QQ**:2",
        "AA**ds+", "AKQ2+", "AAKK+", ",", "AA**, ,KK**", "AA**:0.5:0.5"));

// Every rank pattern over six symbols (one spelling per multiset; the parser
// sorts the symbols) with every suffix, alone and after an item of another
// weight that shares hands with it.
TEST(ExhaustivePloParser, EveryPatternOverSixSymbols) {
  const std::string symbols = "AKT52*";
  const char* suffixes[] = {"", "ds", "ss", "r"};
  const std::size_t n = symbols.size();
  for (std::size_t a = 0; a < n; ++a) {
    for (std::size_t b = a; b < n; ++b) {
      for (std::size_t c = b; c < n; ++c) {
        for (std::size_t d = c; d < n; ++d) {
          for (const char* suffix : suffixes) {
            const std::string pattern = std::string{symbols[a], symbols[b], symbols[c], symbols[d]} + suffix;
            expect_same_as_scan(pattern);
            if (b == 1) expect_same_as_scan("K***:0.5, " + pattern);
          }
        }
      }
    }
  }
}

}  // namespace
