// Random texts thrown at both notation parsers: each must give a range or a
// std::invalid_argument, never anything else.
#include <gtest/gtest.h>

#include <bit>
#include <random>
#include <string>

#include "kelbo/kelbo.hpp"

namespace {

// Mostly notation characters, so that texts get past the first checks, plus any byte.
std::string random_text(std::mt19937& rng) {
  static constexpr char kAlphabet[] = "AKQJT98765432*scdhrxo+-:,. 0.51e%!()@$\t";
  std::uniform_int_distribution<int> length(0, 24);
  std::uniform_int_distribution<int> pick(0, static_cast<int>(sizeof kAlphabet) - 2);
  std::uniform_int_distribution<int> any_byte(0, 255);
  std::bernoulli_distribution raw(0.1);
  std::string text;
  const int n = length(rng);
  for (int i = 0; i < n; ++i) {
    text += raw(rng) ? static_cast<char>(any_byte(rng)) : kAlphabet[pick(rng)];
  }
  return text;
}

void parse_or_reject(const std::string& text, kelbo::GameType game) {
  try {
    const kelbo::Range range = kelbo::Range::from_string(text, game);
    const int cards = game == kelbo::GameType::Plo ? 4 : 2;
    for (const kelbo::Combo& c : range.combos) {
      ASSERT_EQ(std::popcount(c.mask), cards) << text;
      ASSERT_TRUE(c.weight > 0.0 && c.weight <= 1.0) << text;
    }
  } catch (const std::invalid_argument&) {
    // a rejected text is fine
  } catch (const std::exception& e) {
    FAIL() << "unexpected exception for \"" << text << "\": " << e.what();
  }
}

TEST(RangeFuzz, HoldemParserOnlyRejectsWithInvalidArgument) {
  std::mt19937 rng(20240611);
  for (int i = 0; i < 20000; ++i) parse_or_reject(random_text(rng), kelbo::GameType::Holdem);
}

TEST(RangeFuzz, PloParserOnlyRejectsWithInvalidArgument) {
  std::mt19937 rng(977);
  for (int i = 0; i < 3000; ++i) parse_or_reject(random_text(rng), kelbo::GameType::Plo);
}

}  // namespace
