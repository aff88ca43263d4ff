// Evaluation, equity and a range with the C++ core (target kelbo::kelbo).
#include <kelbo/kelbo.hpp>

#include <cstdio>
#include <exception>

// Evaluates one seven-card hand, then runs exact equity for three hands and for two ranges on the
// same flop. Everything sits in one try block, so the first exception skips the remaining steps
// and goes to the handler. The last step provokes one on purpose, and main returns 0 either way.
int main() {
  try {
    // The best five-card hand of seven cards.
    const kelbo::CardMask seven = kelbo::cards_to_mask({kelbo::Card::from_string("Ah"), kelbo::Card::from_string("Kh"),
                                                        kelbo::Card::from_string("Qh"), kelbo::Card::from_string("Jh"),
                                                        kelbo::Card::from_string("Th"), kelbo::Card::from_string("2c"),
                                                        kelbo::Card::from_string("2d")});
    // The five hearts from ace to ten form a royal flush, so the pair of twos plays no part.
    std::printf("Ah Kh Qh Jh Th 2c 2d: %s\n", kelbo::describe_hand(kelbo::evaluate_mask(seven)).c_str());

    // Exact equity of three hands on a flop.
    const auto mask = [](const char* a, const char* b) {
      return kelbo::cards_to_mask({kelbo::Card::from_string(a), kelbo::Card::from_string(b)});
    };
    const kelbo::CardMask flop = kelbo::cards_to_mask(
        {kelbo::Card::from_string("2c"), kelbo::Card::from_string("7d"), kelbo::Card::from_string("9h")});
    // Nine known cards leave 43 unseen, so turn and river can fall in C(43, 2) = 903 ways.
    const auto equity = kelbo::calculate_equity({mask("Ah", "As"), mask("Kd", "Kc"), mask("Qs", "Js")}, flop,
                                                kelbo::SimulationOptions::exact(), kelbo::GameType::Holdem);
    std::printf("AhAs vs KdKc vs QsJs on 2c7d9h:");
    for (const auto& player : equity.players) std::printf(" %.6f", player.equity);
    std::printf(" (%llu boards)\n", static_cast<unsigned long long>(equity.trials));

    // A range: its combos, and its equity against another range.
    const auto hero = kelbo::Range::from_string("22+, A2s+, KTo+");
    const auto villain = kelbo::generate_top_percent_range(0.05, kelbo::GameType::Holdem);
    // Pairs give 78, suited aces 48 and KTo to KQo 36, so 162; the flop blocks 9 pairs and 3
    // suited aces, leaving 150.
    std::printf("22+, A2s+, KTo+: %zu combos, %zu without the flop's cards\n", hero.combos.size(),
                hero.valid_combos(flop).size());
    const auto result = kelbo::calculate_range_equity(hero, villain, flop, kelbo::SimulationOptions::exact(),
                                                      kelbo::RangeEquityMode::AggregateOnly);
    std::printf("against the top 5%%: %.6f / %.6f (exact %d)\n", result.hero_aggregate_equity,
                result.villain_aggregate_equity, result.exact ? 1 : 0);

    // Errors are exceptions.
    kelbo::Range::from_string("AK+-");
  } catch (const std::exception& error) {
    std::printf("error: %s\n", error.what());
  }
  return 0;
}
