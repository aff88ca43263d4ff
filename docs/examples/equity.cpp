// Evaluation, equity and range equity with the C++ core.
#include <kelbo/kelbo.hpp>

#include <cstdio>

// Builds masks and ranges from text, then prints exact equity for two hands before the flop, for
// two ranges on a flop, and the rank of a seven-card hand.
int main() {
  using namespace kelbo;
  const CardMask aces = cards_to_mask({Card::from_string("Ah"), Card::from_string("As")});
  const CardMask kings = cards_to_mask({Card::from_string("Kd"), Card::from_string("Kc")});

  const EquityResult result = calculate_equity({aces, kings}, 0, SimulationOptions::exact(), GameType::Holdem);
  std::printf("AhAs %.4f over %llu boards\n", result.players[0].equity,
              static_cast<unsigned long long>(result.trials));

  // AK without a suffix is 4 suited plus 12 offsuit combos.
  const Range hero = Range::from_string("QQ+, AK", GameType::Holdem);
  const Range villain = Range::from_string("TT+, AQs+, KQs", GameType::Holdem);
  const CardMask board = cards_to_mask({Card::from_string("Ks"), Card::from_string("7d"), Card::from_string("2c")});
  const RangeEquityResult rr =
      calculate_range_equity(hero, villain, board, SimulationOptions::exact(), RangeEquityMode::PerCombo);
  std::printf("hero %.4f against villain %.4f on Ks7d2c\n", rr.hero_aggregate_equity, rr.villain_aggregate_equity);

  // The masks share no card, so their union has 7; kings full of aces is the best five.
  std::printf("%s\n", describe_hand(evaluate_mask(aces | board | kings)).c_str());
  return 0;
}
