// The preflop table: its classes against a brute-force suit canonicaliser, its
// counts against the plain exact engine, and its uses (calculate_equity, the
// preflop range engine, the matrices) against the engines they replace.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <map>
#include <span>
#include <utility>
#include <vector>

#include "equity/engine.hpp"
#include "kelbo/kelbo.hpp"
#include "preflop/matchup_counts.hpp"
#include "test_util.hpp"

namespace {

using kelbo::CardMask;
using kelbo::GameType;
using kelbo::Range;
using kelbo::RangeEquityMode;
using kelbo::SimulationOptions;
namespace preflop = kelbo::internal::preflop;

// The text has to name at least one combo: at(0) throws on an empty range, and when the text
// covers several combos only the first is used. The tests therefore pass single hands such as
// "AhAs".
CardMask hand(const char* text) {
  const Range r = Range::from_string(text);
  return r.combos.at(0).mask;
}

// Moves every card to suit perm[suit].
CardMask relabel(CardMask mask, const std::array<int, 4>& perm) {
  // The mask is read as four groups of 13 bits, one group per suit, and 0x1FFF is 13 ones. With
  // perm {1, 0, 2, 3}, bit 0 moves to bit 13 and bit 13 to bit 0, while the upper two groups stay
  // put. perm must hold each of 0 to 3 once, or two suits would be merged by the OR. Bits from 52
  // up are dropped.
  CardMask out = 0;
  for (int s = 0; s < 4; ++s) out |= ((mask >> (13 * s)) & 0x1FFF) << (13 * perm[static_cast<std::size_t>(s)]);
  return out;
}

std::vector<std::array<int, 4>> suit_permutations() {
  // The start has to be the sorted order. next_permutation steps through lexicographic order and
  // returns false after the last one, so starting anywhere else would leave permutations out. The
  // do loop stores the identity before the first step, which gives 24 entries.
  std::array<int, 4> p = {0, 1, 2, 3};
  std::vector<std::array<int, 4>> all;
  do all.push_back(p);
  while (std::next_permutation(p.begin(), p.end()));
  return all;
}

// The plain exact engine's counts, without the table.
kelbo::PreflopCounts engine_counts(CardMask hero, CardMask villain) {
  // The complement sets every bit outside the two hands, also those above the deck, so it is cut
  // back with kFullDeckMask. Two disjoint two-card hands leave 48 cards, and these have
  // 48*47*46*45*44/120 = 1712304 five-card boards.
  std::array<std::uint8_t, 52> deck{};
  const int d = kelbo::internal::deck_indices_of(~(hero | villain) & kelbo::kFullDeckMask, deck.data(), 52);
  std::uint64_t trials = 0;
  bool exact = false;
  // The call returns the fractions of boards won and tied, and fills trials and exact. Both are
  // checked next, because the fractions can be turned back into counts only if every board was
  // visited.
  const auto [w, t] = kelbo::internal::simulate_heads_up(hero, villain, 0, 0,
                                                         std::span(deck.data(), static_cast<std::size_t>(d)), 0, 1,
                                                         trials, exact);
  EXPECT_EQ(trials, kelbo::kPreflopBoards);
  EXPECT_TRUE(exact);
  const auto n = static_cast<double>(trials);
  // w and t are counts divided by trials, so multiplying back lands within rounding error of a
  // whole number. llround restores that number, where a plain cast could cut 4.9999 down to 4. The
  // losses are what remains of the boards.
  const auto wins = static_cast<std::uint32_t>(std::llround(w * n));
  const auto ties = static_cast<std::uint32_t>(std::llround(t * n));
  return {wins, ties, kelbo::kPreflopBoards - wins - ties};
}

void expect_same_counts(const kelbo::PreflopCounts& a, const kelbo::PreflopCounts& b) {
  EXPECT_EQ(a.wins, b.wins);
  EXPECT_EQ(a.ties, b.ties);
  EXPECT_EQ(a.losses, b.losses);
}

// Checks the table's counts of `classes` against the plain engine, each on a
// random suit relabelling of its representative, hands in random order.
void check_classes_against_engine(const std::vector<int>& classes, kelbo::FastRng& rng) {
  // Each class is tested in two steps. The packed entry is compared with a fresh enumeration of
  // the representative, which checks the stored data; then the public lookup is given a disguised
  // form of the same matchup, which checks that the mapping from hands to classes finds that entry
  // and reads it from the right side.
  const preflop::MatchupClasses table = preflop::build_matchup_classes();
  const auto perms = suit_permutations();
  for (const int c : classes) {
    const preflop::Matchup m = table.representatives[static_cast<std::size_t>(c)];
    const preflop::MatchupCounts stored = preflop::unpack_counts(preflop::kClassCounts[c]);
    const kelbo::PreflopCounts expected = engine_counts(m.hero, m.villain);
    ASSERT_EQ(stored.wins, expected.wins) << "class " << c;
    ASSERT_EQ(stored.ties, expected.ties) << "class " << c;
    // Both hands must go through the same permutation. Relabelling them separately could change
    // which suits they share, and with that the flush chances, so the expected counts would no
    // longer apply.
    const auto& perm = perms[rng.bounded(24)];
    const CardMask hero = relabel(m.hero, perm);
    const CardMask villain = relabel(m.villain, perm);
    // With the hands exchanged, the first hand's wins are the other's losses, so the outer two
    // counts trade places and the ties stay.
    if (rng.bounded(2) == 0) {
      expect_same_counts(kelbo::preflop_matchup_counts(hero, villain), expected);
    } else {
      expect_same_counts(kelbo::preflop_matchup_counts(villain, hero),
                         {expected.losses, expected.ties, expected.wins});
    }
  }
}

// Brute-force classes of a matchup: the smallest relabelling over all 24
// suit permutations, of the ordered pair and of the unordered one.
std::pair<CardMask, CardMask> ordered_class(CardMask a, CardMask b, const std::vector<std::array<int, 4>>& perms) {
  // relabel sets no bit above 51, so the all-ones start is larger than every candidate and the
  // first permutation replaces it. Pairs compare by the first mask and then by the second, and two
  // ordered pairs get the same minimum exactly when some suit permutation turns one into the
  // other.
  std::pair<CardMask, CardMask> best{~CardMask{0}, ~CardMask{0}};
  for (const auto& p : perms) best = std::min(best, std::pair{relabel(a, p), relabel(b, p)});
  return best;
}

std::pair<CardMask, CardMask> brute_class(CardMask a, CardMask b, const std::vector<std::array<int, 4>>& perms) {
  // Taking the smaller key of both orders makes (a, b) and (b, a) give the same key, which matches
  // a table that stores a matchup once and marks the exchanged view as swapped.
  return std::min(ordered_class(a, b, perms), ordered_class(b, a, perms));
}

// The test shows a one-to-one match between brute-force classes and table classes. class_of
// catches a suit class spread over two table classes, and seen catches a table class that takes in
// two suit classes. Both directions are needed, since either fault could occur without the other.
TEST(ExhaustivePreflopClasses, SlotClassesAreExactlyTheSuitClassesOfEveryMatchup) {
  const preflop::MatchupClasses table = preflop::build_matchup_classes();
  ASSERT_EQ(table.representatives.size(), static_cast<std::size_t>(preflop::kClasses));
  const auto perms = suit_permutations();
  const Range all = Range::all(GameType::Holdem);
  std::map<std::pair<CardMask, CardMask>, int> class_of;  // brute-force class -> slot class
  std::vector<int> seen(preflop::kClasses, 0);
  std::size_t ordered = 0;
  for (const auto& h : all.combos) {
    for (const auto& v : all.combos) {
      // Hands that share a card cannot be dealt together, so they belong to no class and are left
      // out of the count as well.
      if ((h.mask & v.mask) != 0) continue;
      ++ordered;
      const int slot = preflop::slot_of(preflop::hand_key(h.mask), preflop::hand_key(v.mask));
      const preflop::SlotClass sc = table.slots[static_cast<std::size_t>(slot)];
      ASSERT_GE(sc.klass, 0);
      // emplace inserts only when the key is new. For a key met before, the iterator points to the
      // entry made by an earlier matchup, so the next check compares this slot's class with the
      // one recorded then.
      const auto [it, inserted] = class_of.emplace(brute_class(h.mask, v.mask, perms), sc.klass);
      ASSERT_EQ(it->second, sc.klass) << "one suit class split over two table classes";
      // Counting only on insertion makes seen hold the number of distinct suit classes per table
      // class, not the number of matchups.
      if (inserted) ++seen[static_cast<std::size_t>(sc.klass)];
      // Seen from the other hand, the same class, and the other side of it unless symmetric.
      const preflop::SlotClass back =
          table.slots[static_cast<std::size_t>(preflop::slot_of(preflop::hand_key(v.mask), preflop::hand_key(h.mask)))];
      // Exchanging the hands may change the side but not the class, since both orders are stored
      // under one entry.
      ASSERT_EQ(back.klass, sc.klass);
      // A matchup is symmetric when a suit permutation turns it into its own exchange. AhKh
      // against AsKs is one, by trading hearts and spades. Neither order can then be told from the
      // other, so both must carry the same swapped flag; in all other matchups the flags must
      // differ.
      const bool symmetric = ordered_class(h.mask, v.mask, perms) == ordered_class(v.mask, h.mask, perms);
      ASSERT_EQ(back.swapped == sc.swapped, symmetric);
      if (symmetric) {
        const auto c = preflop::unpack_counts(preflop::kClassCounts[sc.klass]);
        // Exchanging the hands of a symmetric matchup leaves its counts as they are, so wins equal
        // losses and wins + ties + losses becomes 2 * wins + ties.
        ASSERT_EQ(2 * c.wins + c.ties, preflop::kBoards) << "a symmetric class must split evenly";
      }
    }
  }
  // There are 52*51/2 = 1326 first hands, and each leaves 50 cards and so 50*49/2 = 1225 second
  // hands: 1326 * 1225 = 1624350.
  EXPECT_EQ(ordered, 1624350u);
  EXPECT_EQ(class_of.size(), static_cast<std::size_t>(preflop::kClasses));
  for (int c = 0; c < preflop::kClasses; ++c) EXPECT_EQ(seen[static_cast<std::size_t>(c)], 1) << "class " << c;
}

TEST(PreflopTable, RepresentativesAreTheirClassesCanonicalSlots) {
  const preflop::MatchupClasses table = preflop::build_matchup_classes();
  // Starting at -1 lets a first slot of 0 pass. Because the comparison is strict, it also rules
  // out two classes with the same representative slot.
  int previous = -1;
  for (std::size_t c = 0; c < table.representatives.size(); ++c) {
    const auto& m = table.representatives[c];
    // Four bits in the union mean that the two hands share no card, which the slot lookup below
    // relies on for a meaningful result.
    ASSERT_EQ(std::popcount(m.hero | m.villain), 4);
    const int slot = preflop::slot_of(preflop::hand_key(m.hero), preflop::hand_key(m.villain));
    EXPECT_GT(slot, previous) << "classes are numbered by ascending canonical slot";
    previous = slot;
    // A representative must lead back to its own class number, and unswapped, so that the stored
    // wins belong to its hero hand.
    EXPECT_EQ(table.slots[static_cast<std::size_t>(slot)].klass, static_cast<int>(c));
    EXPECT_FALSE(table.slots[static_cast<std::size_t>(slot)].swapped);
  }
}

TEST(PreflopTable, RandomClassesMatchThePlainEngine) {
  kelbo::FastRng rng(20261215);
  // The first and last class are fixed entries, so both ends of the table are read on every run.
  // The other 298 are drawn with replacement and may repeat. The constant seed keeps the sample
  // the same from run to run.
  std::vector<int> classes = {0, preflop::kClasses - 1};
  while (classes.size() < 300) classes.push_back(static_cast<int>(rng.bounded(preflop::kClasses)));
  check_classes_against_engine(classes, rng);
}

// Opt-in: KELBO_PREFLOP_FULL_CHECK=1 recomputes every class (about 20 s of CPU).
TEST(PreflopTable, EveryClassMatchesThePlainEngine) {
  const char* flag = std::getenv("KELBO_PREFLOP_FULL_CHECK");
  // getenv returns null for an unset variable, and building a std::string from null is undefined,
  // so the null test has to come first. Only the exact text "1" turns the check on, and GTEST_SKIP
  // leaves the test body at once.
  if (flag == nullptr || std::string(flag) != "1") GTEST_SKIP() << "set KELBO_PREFLOP_FULL_CHECK=1 to run";
  std::vector<int> classes(preflop::kClasses);
  for (int c = 0; c < preflop::kClasses; ++c) classes[static_cast<std::size_t>(c)] = c;
  kelbo::FastRng rng(7);
  check_classes_against_engine(classes, rng);
}

TEST(PreflopTable, KnownMatchups) {
  // Aces against kings of other suits, and a mirror match that always splits.
  const kelbo::PreflopCounts aces = kelbo::preflop_matchup_counts(hand("AhAs"), hand("KdKc"));
  expect_same_counts(aces, engine_counts(hand("AhAs"), hand("KdKc")));
  // The bounds are about 1369840 and 1404086 of the 1712304 boards. They are a rough check that
  // does not depend on the engine, which the comparison above does.
  EXPECT_GT(aces.wins, kelbo::kPreflopBoards / 100 * 80);  // aces win about 81 % of the boards
  EXPECT_LT(aces.wins, kelbo::kPreflopBoards / 100 * 82);
  const kelbo::PreflopCounts mirror = kelbo::preflop_matchup_counts(hand("AhKh"), hand("AsKs"));
  // Both players hold the same ranks, so a board splits unless it brings one of them a flush in
  // their own suit. Trading the two suits turns one player's winning boards into the other's, so
  // wins equal losses.
  EXPECT_EQ(mirror.wins, mirror.losses);
  EXPECT_GT(mirror.ties, kelbo::kPreflopBoards / 100 * 85);
}

TEST(PreflopTable, MatchupCountsCheckTheirHands) {
  EXPECT_EQ(runtime_message([] { kelbo::preflop_matchup_counts(hand("AhAs"), hand("AhKd")); }),
            "preflop_matchup_counts: overlapping cards between players or board");
  // Setting bit 0 gives the first hand a third card, while the next case passes a hand without
  // cards. The check has to refuse counts on both sides of two.
  EXPECT_EQ(runtime_message([] { kelbo::preflop_matchup_counts(hand("AhAs") | 1, hand("KdKc")); }),
            "preflop_matchup_counts: invalid hole mask card count");
  EXPECT_EQ(runtime_message([] { kelbo::preflop_matchup_counts(hand("AhAs"), 0); }),
            "preflop_matchup_counts: invalid hole mask card count");
  // Bits above the deck are ignored.
  expect_same_counts(kelbo::preflop_matchup_counts(hand("AhAs") | (CardMask{1} << 60), hand("KdKc")),
                     kelbo::preflop_matchup_counts(hand("AhAs"), hand("KdKc")));
}

// calculate_equity answers from the table exactly as the enumeration did.
struct EquityCase {
  const char* hero;
  const char* villain;
  // Zero asks for the full enumeration, and a count of at least 1712304 covers every board and
  // must give the same exact result.
  std::int32_t iterations;
};

class PreflopEquity : public testing::TestWithParam<EquityCase> {};

// Figures are compared with EXPECT_EQ on doubles, not with a tolerance, so the table's answer has
// to go through the same arithmetic in the same order as the enumeration's.
TEST_P(PreflopEquity, IdenticalToTheEnumeration) {
  const CardMask hero = hand(GetParam().hero);
  const CardMask villain = hand(GetParam().villain);
  const kelbo::EquityResult r = kelbo::calculate_equity({hero, villain}, 0, SimulationOptions::mc_seeded(
                                                            GetParam().iterations, 5), GameType::Holdem);
  // The result the enumeration gives, formed as calculate_equity forms it.
  std::array<std::uint8_t, 52> deck{};
  const int d = kelbo::internal::deck_indices_of(~(hero | villain) & kelbo::kFullDeckMask, deck.data(), 52);
  std::uint64_t trials = 0;
  bool exact = false;
  const auto [w, t] = kelbo::internal::simulate_heads_up(
      hero, villain, 0, 0, std::span(deck.data(), static_cast<std::size_t>(d)), 0, 1, trials, exact);
  // A tie is worth half the pot to each of two players. With 0.4 won and 0.2 tied, the equity is
  // 0.5.
  const double e = w + 0.5 * t;
  ASSERT_EQ(r.players.size(), 2u);
  EXPECT_EQ(r.players[0].winrate, w);
  EXPECT_EQ(r.players[0].equity, e);
  // Subtracting w and t in turn can end a hair below zero when the second hand never wins, so the
  // result is held at 0. Grouping it as 1.0 - (w + t) could differ in the last bit and fail the
  // exact comparison.
  EXPECT_EQ(r.players[1].winrate, std::max(0.0, 1.0 - w - t));
  // The second equity is taken as the complement of the first, not summed from its own wins and
  // ties, so the two add up to one and match bit for bit.
  EXPECT_EQ(r.players[1].equity, 1.0 - e);
  EXPECT_EQ(r.players[0].std_error, 0.0);
  EXPECT_EQ(r.players[1].std_error, 0.0);
  EXPECT_EQ(r.chop_rate, t);
  EXPECT_EQ(r.trials, trials);
  EXPECT_EQ(r.trials, kelbo::kPreflopBoards);
  EXPECT_TRUE(r.exact);
}

INSTANTIATE_TEST_SUITE_P(Matchups, PreflopEquity,
                         testing::Values(EquityCase{"AhAs", "KdKc", 0}, EquityCase{"KdKc", "AhAs", 0},
                                         EquityCase{"7c2d", "AsKs", 0}, EquityCase{"AhKh", "AsKs", 0},
                                         EquityCase{"TdTc", "Th9h", 0}, EquityCase{"5s4s", "5h4h", 1712304},
                                         EquityCase{"QhJd", "Jh3c", 2000000}));

TEST(PreflopEquityRouting, SampledAndPostflopRequestsKeepTheirEngines) {
  const std::vector<CardMask> holes = {hand("AhAs"), hand("KdKc")};
  // One trial fewer than the 1712304 boards is the largest request that must still be sampled, so
  // this pins the boundary from below. A sampled result shows itself by exact being false and by a
  // positive standard error.
  const auto sampled = kelbo::calculate_equity(holes, 0, SimulationOptions::mc_seeded(1712303, 3), GameType::Holdem);
  EXPECT_FALSE(sampled.exact);
  EXPECT_EQ(sampled.trials, 1712303u);
  EXPECT_GT(sampled.players[0].std_error, 0.0);
  const CardMask flop = kelbo::cards_to_mask({kelbo::Card::from_string("2c"), kelbo::Card::from_string("7d"),
                                              kelbo::Card::from_string("9h")});
  const auto on_flop = kelbo::calculate_equity(holes, flop, SimulationOptions::exact(), GameType::Holdem);
  // Two hands and a flop leave 45 cards for two more, so 45*44/2 = 990 boards. The three-handed
  // count below comes about the same way: 46 cards are left, and five of them can be chosen in
  // 1370754 ways.
  EXPECT_EQ(on_flop.trials, 990u);
  // Three players and bad input go where they always went.
  EXPECT_EQ(kelbo::calculate_equity({hand("AhAs"), hand("KdKc"), hand("QdQc")}, 0, SimulationOptions::exact(),
                                    GameType::Holdem).trials,
            1370754u);
  EXPECT_EQ(runtime_message([&] {
              kelbo::calculate_equity({hand("AhAs"), hand("AhKd")}, 0, SimulationOptions::exact(), GameType::Holdem);
            }),
            "calculate_equity: overlapping cards between players or board");
  EXPECT_EQ(runtime_message([&] {
              kelbo::calculate_equity(holes, 0, SimulationOptions::mc_random(-1), GameType::Holdem);
            }),
            "calculate_equity: iterations must be >= 0");
}

// The preflop range engine against the board-list engine, on ranges small
// enough for its evaluation cache.
struct RangeCase {
  std::vector<std::pair<const char*, double>> hero;  // range text and the weight of its combos
  std::vector<std::pair<const char*, double>> villain;
};

Range weighted(const std::vector<std::pair<const char*, double>>& parts) {
  std::vector<kelbo::Combo> combos;
  for (const auto& [text, weight] : parts) {
    for (const kelbo::Combo& c : Range::from_string(text).combos) combos.push_back({c.mask, weight});
  }
  return Range(std::move(combos));
}

class PreflopRangeEquity : public testing::TestWithParam<RangeCase> {};

void expect_same_entries(const std::vector<kelbo::RangeEquityEntry>& a, const std::vector<kelbo::RangeEquityEntry>& b) {
  // The size check must stop the function, since the loop indexes b by a's length. It leaves only
  // this helper, so the caller goes on to compare the remaining figures. Equities are compared
  // exactly, and a NaN would fail even against another NaN.
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].combo_mask, b[i].combo_mask);
    EXPECT_EQ(a[i].equity, b[i].equity) << i;
    EXPECT_EQ(a[i].weight, b[i].weight);
  }
}

void expect_same_result(const kelbo::RangeEquityResult& a, const kelbo::RangeEquityResult& b) {
  expect_same_entries(a.hero, b.hero);
  expect_same_entries(a.villain, b.villain);
  EXPECT_EQ(a.hero_aggregate_equity, b.hero_aggregate_equity);
  EXPECT_EQ(a.villain_aggregate_equity, b.villain_aggregate_equity);
  EXPECT_EQ(a.trials, b.trials);
  EXPECT_EQ(a.exact, b.exact);
  EXPECT_EQ(a.aggregate_std_error, b.aggregate_std_error);
}

// The general range engine serves as the reference, and both engines get the same ranges and
// options. The cases must stay small, since that engine refuses requests that need too much
// memory, as a later test shows.
TEST_P(PreflopRangeEquity, EqualsTheBoardListEngine) {
  const Range hero = weighted(GetParam().hero);
  const Range villain = weighted(GetParam().villain);
  const auto options = SimulationOptions::exact();
  const auto expected = kelbo::calculate_range_equity(hero, villain, 0, options, RangeEquityMode::PerCombo);
  const auto got = kelbo::calculate_preflop_range_equity(hero, villain, options, RangeEquityMode::PerCombo);
  expect_same_result(got, expected);
  // The reported trials are the five-card boards of the whole deck, 52*51*50*49*48/120 = 2598960,
  // and not the 1712304 boards open to a single matchup.
  EXPECT_EQ(got.trials, 2598960u);
  // AggregateOnly: the same figures, no entries.
  const auto aggregate = kelbo::calculate_preflop_range_equity(hero, villain, options, RangeEquityMode::AggregateOnly);
  EXPECT_TRUE(aggregate.hero.empty());
  EXPECT_TRUE(aggregate.villain.empty());
  EXPECT_EQ(aggregate.hero_aggregate_equity, expected.hero_aggregate_equity);
  EXPECT_EQ(aggregate.villain_aggregate_equity, expected.villain_aggregate_equity);
  EXPECT_EQ(aggregate.trials, expected.trials);
  EXPECT_TRUE(aggregate.exact);
}

// Weights, a repeated combo (the first one counts), a zero weight, combos
// blocked by every opposing combo, and more hero combos than rows of the pair loop.
INSTANTIATE_TEST_SUITE_P(
    Ranges, PreflopRangeEquity,
    testing::Values(RangeCase{{{"AhAs", 0.5}, {"KdKc", 1.0}, {"AhAs", 1.0}, {"7c2d", 0.0}}, {{"QQ", 0.25}, {"AKs", 1.0}}},
                    RangeCase{{{"AhKh", 1.0}}, {{"AsAd, AhAc, KhKs", 1.0}}},
                    RangeCase{{{"AhAs", 1.0}}, {{"AhAd, AsAc", 1.0}}},
                    RangeCase{{{"JJ, T9s", 1.0}, {"AKo", 0.3}}, {{"AhKd", 1.0}, {"QsJs", 2.0}}}));

// The one-thread result is the reference. The four-thread run must equal it exactly, so splitting
// the work may not change the order in which floating-point sums are formed or combined in a way
// that shows. The seeded request covers all 2598960 boards and so has to be answered exactly,
// whatever its seed.
TEST(PreflopRangeEquity, EveryThreadCountAndCoveringIterationsGiveTheSameResult) {
  const Range hero = kelbo::generate_top_percent_range(0.15, GameType::Holdem);
  const Range villain = kelbo::generate_top_percent_range(0.3, GameType::Holdem);
  SimulationOptions one = SimulationOptions::exact();
  one.threads = 1;
  SimulationOptions four = SimulationOptions::exact();
  four.threads = 4;
  const auto a = kelbo::calculate_preflop_range_equity(hero, villain, one, RangeEquityMode::PerCombo);
  expect_same_result(kelbo::calculate_preflop_range_equity(hero, villain, four, RangeEquityMode::PerCombo), a);
  expect_same_result(kelbo::calculate_preflop_range_equity(hero, villain, SimulationOptions::mc_seeded(2598960, 1),
                                                          RangeEquityMode::PerCombo),
                     a);
  EXPECT_GT(a.hero.size(), 64u);
  // Entries are weighted averages of the table's pot shares.
  const auto& first = a.hero.front();
  // Only opposing combos that share no card with the hero combo enter the sums, and they are left
  // out of both, so the quotient averages over what can really be dealt. With shares 0.8 at weight
  // 1 and 0.5 at weight 0.5, it is 1.05 / 1.5 = 0.7.
  double total = 0.0, weight = 0.0;
  for (const auto& v : villain.combos) {
    if ((v.mask & first.combo_mask) != 0) continue;
    const auto c = kelbo::preflop_matchup_counts(first.combo_mask, v.mask);
    total += v.weight * (c.wins + 0.5 * c.ties) / kelbo::kPreflopBoards;
    weight += v.weight;
  }
  // A small tolerance is used because this loop may add and divide in another order than the
  // engine, which can move the last bits.
  EXPECT_NEAR(first.equity, total / weight, 1e-12);
}

TEST(PreflopRangeEquity, RequestsTooLargeForTheCacheAreAnswered) {
  const Range hero = Range::from_string("QQ+, AK");
  const Range villain = Range::from_string("TT+, AQs+, KQs");
  // This confirms that the request really is one the general engine turns down for its memory
  // need. Otherwise the answer below would show nothing about the table's reach.
  EXPECT_NE(runtime_message([&] {
              kelbo::calculate_range_equity(hero, villain, 0, SimulationOptions::exact(), RangeEquityMode::PerCombo);
            }).find("would allocate"),
            std::string::npos);
  const auto r = kelbo::calculate_preflop_range_equity(hero, villain, SimulationOptions::exact(),
                                                      RangeEquityMode::PerCombo);
  // QQ+ is 3 pairs of 6 combos and AK is 16, which makes 34. On the other side TT+ gives 30, AQs+
  // gives 8 and KQs gives 4, which makes 42.
  EXPECT_EQ(r.hero.size(), 34u);
  EXPECT_EQ(r.villain.size(), 42u);
  EXPECT_GT(r.hero_aggregate_equity, 0.4);
  EXPECT_LT(r.hero_aggregate_equity, 0.6);
  const auto everything = kelbo::calculate_preflop_range_equity(Range::all(GameType::Holdem),
                                                               Range::all(GameType::Holdem), SimulationOptions::exact(),
                                                               RangeEquityMode::AggregateOnly);
  // With the same range on both sides, each matchup occurs in both orders and the two shares add
  // up to one, so the average must be one half.
  EXPECT_NEAR(everything.hero_aggregate_equity, 0.5, 1e-12);
}

TEST(PreflopRangeEquity, EmptyFilteredRangesGiveTheDriversEmptyResult) {
  // The only combo has weight zero, so nothing is left of the hero range after filtering. The
  // result must still equal the general engine's: exact, with no trials, and not an error or a
  // division by a zero total weight.
  const Range hero = weighted({{"AhAs", 0.0}});
  const Range villain = Range::from_string("KK");
  const auto r = kelbo::calculate_preflop_range_equity(hero, villain, SimulationOptions::exact(),
                                                      RangeEquityMode::PerCombo);
  expect_same_result(r, kelbo::calculate_range_equity(hero, villain, 0, SimulationOptions::exact(),
                                                      RangeEquityMode::PerCombo));
  EXPECT_TRUE(r.exact);
  EXPECT_EQ(r.trials, 0u);
}

TEST(PreflopRangeEquity, RefusalsAndSharedMessages) {
  const Range holdem = Range::from_string("AA");
  const Range plo = Range::from_string("AAKK", GameType::Plo);
  const auto exact = SimulationOptions::exact();
  // Runs one request through both engines and returns their messages, the general engine's first,
  // so that the wording can be compared without writing it out twice.
  auto both = [&](const Range& h, const Range& v, const SimulationOptions& o) {
    return std::pair{
        invalid_argument_message([&] { kelbo::calculate_range_equity(h, v, 0, o, RangeEquityMode::PerCombo); }),
        invalid_argument_message([&] { kelbo::calculate_preflop_range_equity(h, v, o, RangeEquityMode::PerCombo); })};
  };
  const auto mismatch = both(holdem, plo, exact);
  EXPECT_EQ(mismatch.first, mismatch.second);
  // Equal messages alone would not tell which refusal was met, so the text is checked too.
  EXPECT_NE(mismatch.first.find("both ranges must be the same game"), std::string::npos);
  // The message names calculate_range_equity although the preflop function was called, since both
  // share this check and its wording.
  EXPECT_EQ(runtime_message([&] {
              kelbo::calculate_preflop_range_equity(holdem, holdem, SimulationOptions::mc_random(-5),
                                                    RangeEquityMode::PerCombo);
            }),
            "calculate_range_equity: iterations must be >= 0");
  // Both ranges are PLO here, so the same-game check passes and the refusal comes from the table's
  // own limit to Hold'em.
  EXPECT_EQ(invalid_argument_message([&] {
              kelbo::calculate_preflop_range_equity(plo, plo, exact, RangeEquityMode::PerCombo);
            }),
            "calculate_preflop_range_equity: the preflop table holds Hold'em matchups; PLO ranges go to "
            "calculate_range_equity");
  const std::string sampled =
      "calculate_preflop_range_equity: the preflop table answers exact requests (iterations 0, or at least 2598960 "
      "in PerCombo mode); sampled requests go to calculate_range_equity";
  EXPECT_EQ(invalid_argument_message([&] {
              kelbo::calculate_preflop_range_equity(holdem, Range::from_string("KK"),
                                                    SimulationOptions::mc_seeded(2598959, 1), RangeEquityMode::PerCombo);
            }),
            sampled);
  // In AggregateOnly mode a positive iteration count stays a sampled request however large it is.
  // 5000000 is above 2598960 and is still refused, while the PerCombo case above fails only by
  // being one short.
  EXPECT_EQ(invalid_argument_message([&] {
              kelbo::calculate_preflop_range_equity(holdem, Range::from_string("KK"),
                                                    SimulationOptions::mc_seeded(5000000, 1),
                                                    RangeEquityMode::AggregateOnly);
            }),
            sampled);
}

struct ServesCase {
  GameType game;
  CardMask board;
  std::int32_t iterations;
  RangeEquityMode mode;
  bool serves;
};

class PreflopTableServes : public testing::TestWithParam<ServesCase> {};

TEST_P(PreflopTableServes, OnlyHoldemPreflopExactRequests) {
  const ServesCase& c = GetParam();
  // The game decides the answer here, so any valid range of it will do, and the same one is passed
  // for both players.
  const Range r = c.game == GameType::Plo ? Range::from_string("AAKK", GameType::Plo) : Range::from_string("AA");
  SimulationOptions o = SimulationOptions::mc_seeded(c.iterations, 1);
  EXPECT_EQ(kelbo::preflop_table_serves(r, r, c.board, o, c.mode), c.serves);
}

// The boundary cases come in pairs. 2598960 iterations are served in PerCombo mode but 2598959 are
// not, nor is the full number in AggregateOnly mode. A board bit at position 60 lies above the
// deck and counts as no board, while 0x1 and 0x7 set one and three real cards and are refused.
INSTANTIATE_TEST_SUITE_P(
    Requests, PreflopTableServes,
    testing::Values(ServesCase{GameType::Holdem, 0, 0, RangeEquityMode::PerCombo, true},
                    ServesCase{GameType::Holdem, 0, 0, RangeEquityMode::AggregateOnly, true},
                    ServesCase{GameType::Holdem, CardMask{1} << 60, 0, RangeEquityMode::PerCombo, true},
                    ServesCase{GameType::Holdem, 0, 2598960, RangeEquityMode::PerCombo, true},
                    ServesCase{GameType::Holdem, 0, 2598959, RangeEquityMode::PerCombo, false},
                    ServesCase{GameType::Holdem, 0, 2598960, RangeEquityMode::AggregateOnly, false},
                    ServesCase{GameType::Holdem, 0, -1, RangeEquityMode::PerCombo, false},
                    ServesCase{GameType::Holdem, 0x7, 0, RangeEquityMode::PerCombo, false},
                    ServesCase{GameType::Holdem, 0x1, 0, RangeEquityMode::PerCombo, false},
                    ServesCase{GameType::Plo, 0, 0, RangeEquityMode::PerCombo, false}));

TEST(PreflopMatrices, HandMatrixHoldsEveryMatchupsPotShare) {
  // The matrix is flat and row by row: m[i * n + j] is the share of hand i against hand j, with
  // hands numbered as in Range::all. The test depends on that shared numbering to find the cards
  // behind an index.
  const std::vector<double> m = kelbo::preflop_hand_matrix();
  const Range all = Range::all(GameType::Holdem);
  const std::size_t n = kelbo::kPreflopHandCount;
  ASSERT_EQ(m.size(), n * n);
  std::size_t blocked = 0;
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = 0; j < n; ++j) {
      const double x = m[i * n + j];
      if ((all.combos[i].mask & all.combos[j].mask) != 0) {
        ++blocked;
        // Impossible matchups, the diagonal among them, are marked with NaN. This needs isnan,
        // since NaN compares unequal even to itself.
        EXPECT_TRUE(std::isnan(x));
      } else {
        // The two entries of a matchup split one pot, so they add up to one, which ties every cell
        // above the diagonal to its mirror below.
        ASSERT_NEAR(x + m[j * n + i], 1.0, 1e-15);
      }
    }
  }
  EXPECT_EQ(blocked, n * 101);  // a hand blocks itself and the 100 others holding one of its cards
  kelbo::FastRng rng(11);
  for (int k = 0; k < 200; ++k) {
    // Draws whose hands overlap are skipped, so somewhat fewer than 200 cells are compared with
    // calculate_equity. This checks the values themselves, which the sum to one above cannot do.
    const std::size_t i = rng.bounded(1326), j = rng.bounded(1326);
    if ((all.combos[i].mask & all.combos[j].mask) != 0) continue;
    const auto r = kelbo::calculate_equity({all.combos[i].mask, all.combos[j].mask}, 0, SimulationOptions::exact(),
                                           GameType::Holdem);
    EXPECT_NEAR(m[i * n + j], r.players[0].equity, 1e-15);
  }
}

TEST(PreflopMatrices, ClassMatrixAveragesCompatibleCombosInGridOrder) {
  const std::vector<double> m = kelbo::preflop_class_matrix();
  ASSERT_EQ(m.size(), 169u * 169u);
  // A class has the number row * 13 + column, from 0 to 168, and the first class picks the matrix
  // row. For at(0, 1, 1, 0) the classes are 1 and 13, so the cell is 1 * 169 + 13 = 182.
  auto at = [&](int row, int column, int row2, int column2) {
    return m[static_cast<std::size_t>((row * 13 + column) * 169 + row2 * 13 + column2)];
  };
  const auto exact = SimulationOptions::exact();
  auto aggregate = [&](const char* a, const char* b) {
    return kelbo::calculate_preflop_range_equity(Range::from_string(a), Range::from_string(b), exact,
                                                 RangeEquityMode::AggregateOnly)
        .hero_aggregate_equity;
  };
  // Row and column 0 are the ace, 12 the deuce; suited above the diagonal, offsuit below.
  EXPECT_NEAR(at(0, 0, 1, 1), aggregate("AA", "KK"), 1e-12);
  EXPECT_NEAR(at(0, 1, 1, 0), aggregate("AKs", "AKo"), 1e-12);
  EXPECT_NEAR(at(12, 12, 0, 12), aggregate("22", "A2s"), 1e-12);
  // Row 6 is the eight and column 4 the ten, below the diagonal and so offsuit, which checks that
  // the grid is not transposed: T8s would sit at row 4, column 6.
  EXPECT_NEAR(at(6, 4, 3, 3), aggregate("T8o", "JJ"), 1e-12);
  // Within one class every compatible pair of combos is met in both orders with shares that add up
  // to one, so the diagonal is one half and, unlike the hand matrix, holds no NaN.
  for (std::size_t c = 0; c < 169; ++c) EXPECT_NEAR(m[c * 169 + c], 0.5, 1e-12);
}

}  // namespace
