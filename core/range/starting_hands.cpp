// The 169 Hold'em starting-hand classes in rank order, and top-fraction selections of them.
#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>
#include <string>
#include <string_view>

#include "kelbo/kelbo.hpp"
#include "range/holdem_notation.hpp"

namespace kelbo {
namespace {

// By descending all-in equity against one random hand.
constexpr std::array<std::string_view, 169> kPreflopRankTable = {
    "AA", "KK", "QQ", "JJ", "TT", "99", "88", "AKs", "77", "AQs", "AJs", "AKo", "ATs",  // 1-13
    "AQo", "AJo", "KQs", "66", "A9s", "ATo", "KJs", "A8s", "KTs", "KQo", "A7s", "A9o", "KJo",  // 14-26
    "55", "QJs", "K9s", "A5s", "A6s", "A8o", "KTo", "QTs", "A4s", "A7o", "K8s", "A3s", "QJo",  // 27-39
    "K9o", "A5o", "A6o", "Q9s", "K7s", "JTs", "A2s", "QTo", "44", "A4o", "K6s", "K8o", "Q8s",  // 40-52
    "A3o", "K5s", "J9s", "Q9o", "JTo", "K7o", "A2o", "K4s", "Q7s", "K6o", "K3s", "T9s", "J8s",  // 53-65
    "33", "Q6s", "Q8o", "K5o", "J9o", "K2s", "Q5s", "T8s", "K4o", "J7s", "Q4s", "Q7o", "T9o",  // 66-78
    "J8o", "K3o", "Q6o", "Q3s", "98s", "T7s", "J6s", "K2o", "22", "Q2s", "Q5o", "J5s", "T8o",  // 79-91
    "J7o", "Q4o", "97s", "J4s", "T6s", "J3s", "Q3o", "98o", "87s", "T7o", "J6o", "96s", "J2s",  // 92-104
    "Q2o", "T5s", "J5o", "T4s", "97o", "86s", "J4o", "T6o", "95s", "T3s", "76s", "J3o", "87o",  // 105-117
    "T2s", "85s", "96o", "J2o", "T5o", "94s", "75s", "T4o", "93s", "86o", "65s", "84s", "95o",  // 118-130
    "T3o", "92s", "76o", "74s", "T2o", "54s", "85o", "64s", "83s", "94o", "75o", "82s", "73s",  // 131-143
    "93o", "65o", "53s", "63s", "84o", "92o", "43s", "74o", "72s", "54o", "64o", "52s", "62s",  // 144-156
    "83o", "42s", "82o", "73o", "53o", "63o", "32s", "43o", "72o", "52o", "62o", "42o", "32o",  // 157-169
};

// The ranking table covers two-card hands only, so PLO is refused before a percentage is looked
// at.
void require_holdem_ranking(GameType game, const char* operation) {
  if (game == GameType::Plo) {
    throw std::invalid_argument(
        std::string(operation) +
        ": only Hold'em starting hands are ranked in kelbo 0.1 (PLO percentile selection needs a versioned "
        "ranking table, deferred to 0.2); pass game=GameType::Holdem or build the range with "
        "Range::from_string(text, GameType::Plo)");
  }
}

// Hands the value back so that a call can be nested in an expression. The bounds are a fraction,
// so ten percent is 0.1 and a 10 is rejected.
double validate_top_percent(double top_percent, const char* operation) {
  if (!(top_percent > 0.0 && top_percent <= 1.0)) {  // written so that NaN fails too
    // std::to_string prints a NaN with its sign bit as "-nan"; every NaN reads "nan" here.
    const std::string shown = std::isnan(top_percent) ? "nan" : std::to_string(top_percent);
    throw std::invalid_argument(std::string(operation) + ": top_percent must be in (0.0, 1.0], got " + shown);
  }
  return top_percent;
}

// trunc(top_percent * 169), top_percent already validated.
std::size_t class_count(double top_percent) noexcept {
  // Rounds down: 0.1 * 169 = 16.9 gives 16 classes, and 0.005 * 169 = 0.845 gives none. The upper
  // bound of 1.0 caps the result at 169, which keeps the slice in rank_starting_hands inside the
  // table.
  return static_cast<std::size_t>(top_percent * 169.0);
}

}  // namespace

// Returns the class names from the front of the table, strongest first. A very small fraction
// gives an empty list, not an error.
std::vector<std::string> rank_starting_hands(double top_percent, GameType game) {
  require_holdem_ranking(game, "rank_starting_hands");
  const std::size_t n = class_count(validate_top_percent(top_percent, "rank_starting_hands"));
  return {kPreflopRankTable.begin(), kPreflopRankTable.begin() + static_cast<std::ptrdiff_t>(n)};
}

// The fraction counts classes, not combos. At 0.1 the 16 classes are 8 pairs of 6 combos, 5 suited
// hands of 4 and 3 offsuit hands of 12, together 104 of 1,326 combos, or about 7.8 percent.
Range generate_top_percent_range(double top_percent, GameType game) {
  require_holdem_ranking(game, "generate_top_percent_range");
  // rank_starting_hands repeats both checks, but under its own name. Running them here first makes
  // the error name the function the user called.
  validate_top_percent(top_percent, "generate_top_percent_range");
  std::vector<Combo> combos;
  for (const std::string& name : rank_starting_hands(top_percent, game)) {
    // Each class name is itself valid Hold'em notation, so the parser does the expansion into
    // suits. Different classes share no combo, so joining the lists creates no duplicates.
    const std::vector<Combo> class_combos = internal::parse_holdem_range(name);
    combos.insert(combos.end(), class_combos.begin(), class_combos.end());
  }
  // The joined list follows hand strength, so it has to be sorted to come out in ascending mask
  // order.
  std::sort(combos.begin(), combos.end(), [](const Combo& a, const Combo& b) { return a.mask < b.mask; });
  return Range(std::move(combos), game);
}

}  // namespace kelbo
