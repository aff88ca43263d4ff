// Every instruction-set path of the dispatched kernels gives exactly the
// baseline path's results.
#include <gtest/gtest.h>

#include <bit>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "dispatch/dispatch.hpp"
#include "kelbo/kelbo.hpp"
#include "kelbo/tables.hpp"
#include "test_util.hpp"

using kelbo::CardMask;
using kelbo::GameType;
using kelbo::SimulationOptions;
using kelbo::internal::dispatch::Isa;

namespace {

// Turns text such as "AhAs" into a mask, two characters to a card; a trailing single character is
// dropped.
CardMask hand(const std::string& text) {
  CardMask mask = 0;
  for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
    mask |= kelbo::card_to_mask(kelbo::Card::from_string(text.substr(i, 2)));
  }
  return mask;
}

// Everything the dispatched kernels compute, gathered in one run.
struct Outputs {
  std::vector<std::uint32_t> scores;
  std::vector<std::uint32_t> plo;
  std::vector<double> equities;
  std::vector<std::uint64_t> trials;
  std::vector<std::uint64_t> indices;
  std::vector<CardMask> situations;
};

// Flattens one result to three figures per player followed by the chop rate. A heads-up request
// therefore fills 7 slots, and "figure 6" in a failure message is the chop rate of the first
// request.
void add(Outputs& out, const kelbo::EquityResult& r) {
  for (const auto& p : r.players) out.equities.insert(out.equities.end(), {p.winrate, p.equity, p.std_error});
  out.equities.push_back(r.chop_rate);
  out.trials.push_back(r.trials);
}

// Appends equity and weight for each listed combo, hero's side first, then the three aggregate
// figures. The number of slots depends on the ranges and the mode, so later figure numbers shift
// when a range changes.
void add(Outputs& out, const kelbo::RangeEquityResult& r) {
  for (const auto* side : {&r.hero, &r.villain}) {
    for (const auto& e : *side) out.equities.insert(out.equities.end(), {e.equity, e.weight});
  }
  out.equities.insert(out.equities.end(), {r.hero_aggregate_equity, r.villain_aggregate_equity, r.aggregate_std_error});
  out.trials.push_back(r.trials);
}

// Runs the same work each time it is called: generators and sampling requests have fixed seeds, so
// two calls may differ only through the active path. A new case must not depend on time, on
// unseeded sampling or on state left by an earlier call.
Outputs run_all_kernels() {
  Outputs out;
  std::mt19937_64 rng(2024);
  std::vector<CardMask> masks(50000);
  // i % 3 cycles through 0, 1 and 2, so hands of 5, 6 and 7 cards alternate in one batch.
  for (std::size_t i = 0; i < masks.size(); ++i) masks[i] = random_mask(rng, 5 + static_cast<int>(i % 3));
  out.scores.resize(masks.size());
  kelbo::evaluate_masks(masks, out.scores, 2);

  std::vector<CardMask> holes(20000), boards(20000);
  for (std::size_t i = 0; i < holes.size(); ++i) {
    holes[i] = random_mask(rng, 4);
    // The boards alternate in the same way between 3, 4 and 5 cards, which mixes flop, turn and
    // river within a single call.
    boards[i] = random_mask(rng, 3 + static_cast<int>(i % 3), holes[i]);
  }
  out.plo.resize(holes.size());
  kelbo::plo_scores(holes, boards, out.plo, 2);

  // Canonical indices of Hold'em situations on every street, and back.
  std::mt19937_64 situation_rng(99);
  std::vector<CardMask> heroes(20000), hero_boards(20000);
  for (std::size_t i = 0; i < heroes.size(); ++i) {
    heroes[i] = random_mask(situation_rng, 2);
    // Situation i gets 3 + i % 3 board cards. The loop over k below relies on this pattern to find
    // the street of an index again.
    hero_boards[i] = random_mask(situation_rng, 3 + static_cast<int>(i % 3), heroes[i]);
  }
  out.indices.resize(heroes.size());
  kelbo::canonical_indices(heroes, hero_boards, out.indices);
  for (const int k : {3, 4, 5}) {
    std::vector<std::uint64_t> street_indices;
    // canonical_situations takes one street per call, so the indices are first sorted out by
    // street. For k = 4 the loop takes i = 1, 4, 7 and so on, where 3 + i % 3 is 4. The three
    // passes collect 6667, 6667 and 6666 indices, together all 20000.
    for (std::size_t i = static_cast<std::size_t>(k - 3); i < heroes.size(); i += 3) street_indices.push_back(out.indices[i]);
    std::vector<CardMask> h(street_indices.size()), b(street_indices.size());
    kelbo::canonical_situations(static_cast<kelbo::Street>(k), street_indices, h, b);
    out.situations.insert(out.situations.end(), h.begin(), h.end());
    out.situations.insert(out.situations.end(), b.begin(), b.end());
  }

  const auto exact = SimulationOptions::exact();
  // 40000 trials are far fewer than the boards of the preflop requests below, so those requests
  // sample instead of enumerating.
  auto seeded = SimulationOptions::mc_seeded(40000, 7);
  seeded.threads = 2;
  const CardMask flop = hand("2c7d9h");
  add(out, kelbo::calculate_equity({hand("AhAs"), hand("KdKc")}, 0, exact, GameType::Holdem));
  // A dead card keeps the preflop table out: the heads-up enumeration itself,
  // whose flush corrections the AVX-512 path makes in vector batches.
  add(out, kelbo::calculate_equity({hand("AsKs"), hand("QsJs")}, 0, exact, GameType::Holdem, hand("2s")));
  // A flush draw with a heart out of play: five hearts are accounted for (9h, 8h, 7h, 2h and the
  // dead Qh), which leaves 8 that can complete it.
  add(out, kelbo::calculate_equity({hand("9h8h"), hand("AdKc")}, hand("7h2h4c"), exact, GameType::Holdem, hand("Qh")));
  add(out, kelbo::calculate_equity({hand("AhAs"), hand("KdKc")}, 0, seeded, GameType::Holdem));
  add(out, kelbo::calculate_equity({hand("AhAs"), hand("KdKc"), hand("QsJs")}, flop, exact, GameType::Holdem));
  add(out, kelbo::calculate_equity({hand("AhAs"), hand("KdKc"), hand("QsJs"), hand("8c8d")}, 0, seeded,
                                   GameType::Holdem));
  add(out, kelbo::calculate_equity({hand("AhAsKdQc"), hand("QsJsTh8h")}, flop, exact, GameType::Plo));
  add(out, kelbo::calculate_equity({hand("AhAsKdQc"), hand("QsJsTh8h"), hand("8c8d7s6s")}, 0, seeded, GameType::Plo));
  // Enough trials for several chunks, which the AVX-512 path runs side by side.
  auto many = SimulationOptions::mc_seeded(300000, 11);
  many.threads = 2;
  add(out, kelbo::calculate_equity({hand("AhKh"), hand("7c7d")}, 0, many, GameType::Holdem));
  add(out, kelbo::calculate_equity({hand("AhAs"), hand("KdKc"), hand("QsJs"), hand("8c8d"), hand("Td9d"), hand("5h4h")},
                                   0, many, GameType::Holdem));
  add(out, kelbo::calculate_equity({hand("AhAsKdQc"), hand("QsJsTh8h"), hand("8c8d7s6s")}, 0, many, GameType::Plo));

  const auto hero = kelbo::Range::from_string("22+, A2s+, KTo+");
  const auto villain = kelbo::generate_top_percent_range(0.1, GameType::Holdem);
  add(out, kelbo::calculate_range_equity(hero, villain, flop, exact, kelbo::RangeEquityMode::PerCombo));
  add(out, kelbo::calculate_range_equity(hero, villain, 0, seeded, kelbo::RangeEquityMode::AggregateOnly));
  const auto plo_hero = kelbo::Range::from_string("AA**ds", GameType::Plo);
  const auto plo_villain = kelbo::Range::from_string("KKQQ, JT98+", GameType::Plo);
  add(out, kelbo::calculate_range_equity(plo_hero, plo_villain, hand("2c7d9hTs"), exact,
                                         kelbo::RangeEquityMode::PerCombo));
  return out;
}

class Dispatch : public ::testing::TestWithParam<Isa> {
 protected:
  // The forced path outlives a single test, so it is put back here. TearDown also runs after a
  // failed ASSERT or a skip, so later tests do not inherit a forced path.
  void TearDown() override { kelbo::internal::dispatch::force_isa(kelbo::internal::dispatch::detected_isa()); }
};

TEST_P(Dispatch, EveryKernelMatchesTheBaselinePathExactly) {
  namespace dispatch = kelbo::internal::dispatch;
  if (!dispatch::isa_supported(GetParam())) GTEST_SKIP() << dispatch::isa_name(GetParam()) << " not supported here";
  ASSERT_TRUE(dispatch::force_isa(Isa::Baseline));
  // The reference is computed afresh on the same machine, not stored, so the test claims that the
  // paths agree, not that the figures have certain values.
  const Outputs baseline = run_all_kernels();
  ASSERT_TRUE(dispatch::force_isa(GetParam()));
  // Makes sure the switch took effect; if it had not, the baseline would be compared with itself
  // and everything would match.
  ASSERT_EQ(dispatch::active_isa(), GetParam());
  const Outputs other = run_all_kernels();
  EXPECT_EQ(other.scores, baseline.scores);
  EXPECT_EQ(other.plo, baseline.plo);
  EXPECT_EQ(other.trials, baseline.trials);
  EXPECT_EQ(other.indices, baseline.indices);
  EXPECT_EQ(other.situations, baseline.situations);
  ASSERT_EQ(other.equities.size(), baseline.equities.size());
  // Comparing bits is stricter than == on doubles: it tells 0.0 from -0.0, and it lets two
  // identical NaNs match, which == would refuse. The size check above keeps the index within both
  // vectors.
  for (std::size_t i = 0; i < baseline.equities.size(); ++i) {
    // Bit for bit, not merely close.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(other.equities[i]), std::bit_cast<std::uint64_t>(baseline.equities[i]))
        << "figure " << i << ": " << other.equities[i] << " vs " << baseline.equities[i];
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, Dispatch, ::testing::Values(Isa::X86_64_V3, Isa::Avx512),
                         [](const ::testing::TestParamInfo<Isa>& path) {
                           std::string name = kelbo::internal::dispatch::isa_name(path.param);
                           // GoogleTest names may not contain a hyphen, so a name like x86-64-v3
                           // is turned into x86_64_v3.
                           for (char& c : name) c = c == '-' ? '_' : c;
                           return name;
                         });

TEST(DispatchChoice, BaselineIsAlwaysSupportedAndTheDetectedPathIsTheBestSupported) {
  namespace dispatch = kelbo::internal::dispatch;
  EXPECT_TRUE(dispatch::isa_supported(Isa::Baseline));
  EXPECT_TRUE(dispatch::isa_supported(dispatch::detected_isa()));
  // A processor with AVX-512 also runs x86-64-v3.
  if (dispatch::isa_supported(Isa::Avx512)) {
    EXPECT_TRUE(dispatch::isa_supported(Isa::X86_64_V3));
  }
  // The variable can lower the choice, so "the best supported path" is only required when it is
  // not set.
  if (std::getenv("KELBO_ISA") == nullptr) {
    for (const Isa isa : dispatch::kAllIsas) {
      if (dispatch::isa_supported(isa)) {
        // Compares the enumerators as numbers, so Isa has to stay declared from the weakest path
        // to the strongest.
        EXPECT_GE(static_cast<int>(dispatch::detected_isa()), static_cast<int>(isa));
      }
    }
  }
}

struct CapCase {
  Isa best;
  // May be null, which is what std::getenv returns for a variable that is not set.
  const char* request;
  Isa chosen;
};

class DispatchCap : public ::testing::TestWithParam<CapCase> {};

TEST_P(DispatchCap, TheEnvironmentCanOnlyLowerThePath) {
  const CapCase& c = GetParam();
  // The outcome is the lower of the two paths: best Avx512 with "x86-64-v3" gives X86_64_V3, while
  // best X86_64_V3 with "avx512" stays X86_64_V3. A null request or an unknown name such as "sse2"
  // leaves best as it is.
  EXPECT_EQ(kelbo::internal::dispatch::cap_isa(c.best, c.request), c.chosen);
}

INSTANTIATE_TEST_SUITE_P(Requests, DispatchCap,
                         ::testing::Values(CapCase{Isa::Avx512, nullptr, Isa::Avx512},
                                           CapCase{Isa::Avx512, "baseline", Isa::Baseline},
                                           CapCase{Isa::Avx512, "x86-64-v3", Isa::X86_64_V3},
                                           CapCase{Isa::X86_64_V3, "avx512", Isa::X86_64_V3},
                                           CapCase{Isa::Baseline, "x86-64-v3", Isa::Baseline},
                                           CapCase{Isa::Avx512, "AVX512", Isa::Avx512},
                                           CapCase{Isa::X86_64_V3, "", Isa::X86_64_V3},
                                           CapCase{Isa::X86_64_V3, "sse2", Isa::X86_64_V3}));

}  // namespace
