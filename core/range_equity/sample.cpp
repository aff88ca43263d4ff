#include <algorithm>
#include <bit>
#include <cmath>
#include <stdexcept>
#include <utility>

#include "cards/rank_bits.hpp"
#include "dispatch/dispatch.hpp"
#include "eval/plo_kernel.hpp"
#include "eval/tables.hpp"
#include "parallel/runner.hpp"
#include "range_equity/alias_picker.hpp"
#include "range_equity/deck_view.hpp"
#include "range_equity/engine.hpp"

namespace kelbo::internal {
namespace {

constexpr int kMaxPairDraws = 10000;

// One side of the deal: a picker, or the single combo of a one-combo list,
// which is taken without drawing.
class Side {
 public:
  explicit Side(std::span<const FilteredCombo> list) : picker_(make_picker(list)), fixed_(picker_.size() == 1) {}

  // Takes this side's random numbers and starts fetching the chosen slot.
  AliasPicker::Slot draw(FastRng& rng) const noexcept {
    if (fixed_) return {};
    const AliasPicker::Slot slot = picker_.draw_slot(rng);
    __builtin_prefetch(picker_.slot_address(slot));
    return slot;
  }

  CardMask combo(AliasPicker::Slot slot) const noexcept { return fixed_ ? picker_.first() : picker_.resolve(slot); }

 private:
  static AliasPicker make_picker(std::span<const FilteredCombo> list) {
    std::vector<std::uint64_t> masks(list.size());
    std::vector<double> weights(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
      masks[i] = list[i].mask;
      weights[i] = list[i].weight;
    }
    return AliasPicker(masks.data(), weights.data(), list.size());
  }

  AliasPicker picker_;
  bool fixed_;
};

struct ChunkResult {
  double sum = 0.0;          // S: outcomes of the hero
  double sum_squares = 0.0;  // Q: their squares
};

template <bool Plo>
std::pair<std::uint32_t, std::uint32_t> showdown(CardMask hero, CardMask villain, CardMask board) noexcept {
  if constexpr (Plo) {
    const PloBoard prepared(board);
    return {prepared.score(hero), prepared.score(villain)};
  } else {
    return {eval_score7(hero | board), eval_score7(villain | board)};
  }
}

}  // namespace

template <bool Plo>
SampledEquity sample_range_equity(std::span<const FilteredCombo> hero, std::span<const FilteredCombo> villain,
                                  CardMask board, std::uint64_t iterations, std::uint64_t master_seed,
                                  std::int32_t threads, CardMask dead) {
  const Side hero_side(hero);
  const Side villain_side(villain);
  board &= kFullDeckMask;
  const RemainingDeck deck(board, dead & kFullDeckMask);
  const int d = deck.size;
  const int m = 5 - bit_count(board);

  // A wide range's table is larger than the processor caches, so reading the
  // drawn slot usually misses. The next trial's slots are therefore drawn as
  // soon as this trial's board is complete and fetched while this trial is
  // scored. Scoring takes no random numbers, so the generator is consumed in
  // exactly the order of one trial after the other.
  auto chunk = [&](std::uint64_t trials, FastRng& rng) {
    return dispatch::run([&] {
      ChunkResult result;
      std::array<std::uint8_t, 52> work = deck.ids;
      AliasPicker::Slot hero_slot = hero_side.draw(rng);
      AliasPicker::Slot villain_slot = villain_side.draw(rng);
      for (std::uint64_t t = 0; t < trials; ++t) {
        CardMask h = hero_side.combo(hero_slot);
        CardMask v = villain_side.combo(villain_slot);
        for (int attempts = 0; (h & v) != 0;) {
          if (++attempts == kMaxPairDraws) {
            throw std::runtime_error(
                "calculate_range_equity: no card-compatible hero/villain combo pair found after 10000 draws; the "
                "two ranges appear to block each other");
          }
          h = hero_side.combo(hero_side.draw(rng));
          v = villain_side.combo(villain_side.draw(rng));
        }
        // Complete the board from the working deck, redrawing (without
        // touching the deck) whenever the card belongs to one of the hands.
        const CardMask held = h | v;
        CardMask full = board;
        for (int j = 0; j < m; ++j) {
          const auto bound = static_cast<std::uint32_t>(d - j);
          std::size_t at = 0;
          do {
            at = static_cast<std::size_t>(j) + rng.bounded(bound);
          } while ((held >> work[at]) & 1);
          std::swap(work[static_cast<std::size_t>(j)], work[at]);
          full |= CardMask{1} << work[static_cast<std::size_t>(j)];
        }
        if (t + 1 < trials) {
          hero_slot = hero_side.draw(rng);
          villain_slot = villain_side.draw(rng);
        }
        const auto [a, b] = showdown<Plo>(h, v, full);
        const double x = a > b ? 1.0 : a == b ? 0.5 : 0.0;
        result.sum += x;
        result.sum_squares += x * x;
      }
      return result;
    });
  };

  ChunkResult total;
  run_mc_chunks<ChunkResult>(iterations, threads, master_seed, chunk, [&](const ChunkResult& part) {
    total.sum += part.sum;
    total.sum_squares += part.sum_squares;
  });

  const auto n = static_cast<double>(iterations);
  SampledEquity out;
  out.mean = total.sum / n;
  out.std_error = std::sqrt(std::max(0.0, total.sum_squares / n - out.mean * out.mean) / n);
  return out;
}

template SampledEquity sample_range_equity<true>(std::span<const FilteredCombo>, std::span<const FilteredCombo>,
                                                 CardMask, std::uint64_t, std::uint64_t, std::int32_t, CardMask);
template SampledEquity sample_range_equity<false>(std::span<const FilteredCombo>, std::span<const FilteredCombo>,
                                                  CardMask, std::uint64_t, std::uint64_t, std::int32_t, CardMask);

}  // namespace kelbo::internal
