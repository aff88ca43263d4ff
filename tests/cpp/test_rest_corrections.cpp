// The batched flush corrections of the heads-up enumeration against the
// tally's own replace(), one correction at a time, on every path this
// processor runs (the plain loop where the vector kernel does not).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "dispatch/dispatch.hpp"
#include "equity/board_classes.hpp"
#include "equity/exact_tallies.hpp"
#include "equity/rest_corrections.hpp"
#include "eval/tables.hpp"

namespace {

using kelbo::CardMask;
using kelbo::internal::dispatch::Isa;

CardMask random_cards(std::mt19937_64& rng, int count, CardMask taken) {
  CardMask cards = 0;
  while (std::popcount(cards) < count) {
    const CardMask card = CardMask{1} << (rng() % 52);
    if ((card & taken) == 0) cards |= card;
  }
  return cards;
}

// No flush, a flush for one player, or the same flush for both (the board's
// own, a split).
std::array<std::uint32_t, 2> random_flushes(std::mt19937_64& rng) {
  const std::uint32_t flush_score = kelbo::internal::kEvalTables.flush_score[std::size_t{0x1F} << (rng() % 9)];
  switch (rng() % 4) {
    case 1: return {flush_score, 0};
    case 2: return {0, flush_score};
    case 3: return {flush_score, flush_score};
    default: return {0, 0};
  }
}

// One correction made the plain way: the tally's replace() of the rank-only
// scores by the scores with flushes.
void correct(kelbo::internal::HeadsUpTally& tally, const std::array<std::uint32_t, 2>& hole_keys,
             std::uint32_t board_key, std::uint32_t weight, const std::array<std::uint32_t, 2>& flush) {
  namespace in = kelbo::internal;
  const std::array<std::uint32_t, 2> ranks = {in::rank_key_score(hole_keys[0] + board_key),
                                              in::rank_key_score(hole_keys[1] + board_key)};
  const std::array<std::uint32_t, 2> best = {std::max(ranks[0], flush[0]), std::max(ranks[1], flush[1])};
  tally.replace(ranks.data(), best.data(), weight);
}

class RestCorrections : public testing::TestWithParam<Isa> {
 protected:
  void SetUp() override {
    namespace dispatch = kelbo::internal::dispatch;
    if (!dispatch::isa_supported(GetParam())) GTEST_SKIP() << dispatch::isa_name(GetParam()) << " not supported here";
    ASSERT_TRUE(dispatch::force_isa(GetParam()));
  }
  void TearDown() override { kelbo::internal::dispatch::force_isa(kelbo::internal::dispatch::detected_isa()); }
};

TEST_P(RestCorrections, BatchesMatchTheTallyCorrectionByCorrection) {
  namespace in = kelbo::internal;
  std::mt19937_64 rng(31);
  for (int deal = 0; deal < 300; ++deal) {
    const CardMask hero = random_cards(rng, 2, 0);
    const CardMask villain = random_cards(rng, 2, hero);
    const std::array<std::uint32_t, 2> hole_keys = {in::rank_key_of(hero), in::rank_key_of(villain)};
    // Counts from none through several batches and a partial one; the
    // tallies start anywhere, as the enumeration's running counts do.
    const auto count = static_cast<int>(rng() % 600);
    in::HeadsUpTally reference;
    reference.wins = rng();
    reference.ties = rng();
    in::HeadsUpTally batched = reference;
    in::HeadsUpCorrections batch(hole_keys.data(), batched);
    for (int k = 0; k < count; ++k) {
      const std::uint32_t board_key = in::rank_key_of(random_cards(rng, 5, hero | villain));
      const auto weight = static_cast<std::uint32_t>(1 + rng() % 16);
      const std::array<std::uint32_t, 2> flush = random_flushes(rng);
      correct(reference, hole_keys, board_key, weight, flush);
      batch.add(board_key, weight, flush.data());
    }
    batch.finish();
    ASSERT_EQ(batched.wins, reference.wins) << "deal " << deal << ", " << count << " corrections";
    ASSERT_EQ(batched.ties, reference.ties) << "deal " << deal << ", " << count << " corrections";
  }
}

// Lists of boards sharing their flush scores, between single corrections:
// lists of every length around the vector width, lanes carrying changes
// from list to list until finish().
TEST_P(RestCorrections, ListsMatchTheTallyCorrectionByCorrection) {
  namespace in = kelbo::internal;
  std::mt19937_64 rng(47);
  for (int deal = 0; deal < 200; ++deal) {
    const CardMask hero = random_cards(rng, 2, 0);
    const CardMask villain = random_cards(rng, 2, hero);
    const std::array<std::uint32_t, 2> hole_keys = {in::rank_key_of(hero), in::rank_key_of(villain)};
    in::HeadsUpTally reference;
    reference.wins = rng();
    reference.ties = rng();
    in::HeadsUpTally batched = reference;
    in::HeadsUpCorrections batch(hole_keys.data(), batched);
    const auto lists = static_cast<int>(rng() % 12);
    for (int l = 0; l < lists; ++l) {
      // A base of three board cards and rests of two more, as the enumeration lists them.
      const CardMask base_cards = random_cards(rng, 3, hero | villain);
      const std::uint32_t base_key = in::rank_key_of(base_cards);
      const std::size_t count = rng() % 40;
      std::vector<std::uint32_t> keys(count), weights(count);
      for (std::size_t k = 0; k < count; ++k) {
        keys[k] = in::rank_key_of(random_cards(rng, 2, hero | villain | base_cards));
        weights[k] = static_cast<std::uint32_t>(1 + rng() % 36);
      }
      const std::array<std::uint32_t, 2> flush = random_flushes(rng);
      for (std::size_t k = 0; k < count; ++k) correct(reference, hole_keys, base_key + keys[k], weights[k], flush);
      batch.add_list(base_key, flush.data(), keys.data(), weights.data(), count);
      if (count > 0 && rng() % 2 == 0) {
        // A single correction queued between lists.
        correct(reference, hole_keys, base_key + keys[0], weights[0], flush);
        batch.add(base_key + keys[0], weights[0], flush.data());
      }
    }
    batch.finish();
    ASSERT_EQ(batched.wins, reference.wins) << "deal " << deal << ", " << lists << " lists";
    ASSERT_EQ(batched.ties, reference.ties) << "deal " << deal << ", " << lists << " lists";
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, RestCorrections, testing::Values(Isa::Baseline, Isa::X86_64_V3, Isa::Avx512),
                         [](const testing::TestParamInfo<Isa>& path) {
                           std::string name = kelbo::internal::dispatch::isa_name(path.param);
                           for (char& c : name) c = c == '-' ? '_' : c;
                           return name;
                         });

}  // namespace
