// The Monte-Carlo board completion shared by the equity engines: a partial
// Fisher-Yates shuffle of the chunk's working deck. For each missing card j
// a bounded draw r in [0, d - j) swaps work[j] with work[j + r], and the card
// now at work[j] joins the board. The deck is never restored between trials,
// so the cards drawn are fixed by the generator's stream alone.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

#include "equity/hand_sums.hpp"
#include "equity/rng_lanes.hpp"
#include "kelbo/kelbo.hpp"
#include "parallel/runner.hpp"

namespace kelbo::internal {

class WorkingDeck {
 public:
  WorkingDeck() noexcept = default;
  explicit WorkingDeck(std::span<const std::uint8_t> deck) noexcept : size_(static_cast<std::uint32_t>(deck.size())) {
    for (std::size_t i = 0; i < deck.size(); ++i) cards_[i] = deck[i];
  }

  // One step of the shuffle: moves a random card of work[j..size) to work[j]
  // and returns it.
  std::uint32_t draw_card(FastRng& rng, int j) noexcept { return take(j, rng.bounded(bound(j))); }

  // The bound of draw j: the cards of work[j..size).
  std::uint32_t bound(int j) const noexcept { return size_ - static_cast<std::uint32_t>(j); }

  // The step of the shuffle for a draw r in [0, bound(j)) made elsewhere.
  std::uint32_t take(int j, std::uint32_t r) noexcept {
    const auto u = static_cast<std::size_t>(j);
    const std::uint32_t card = cards_[u + r];
    cards_[u + r] = cards_[u];
    cards_[u] = card;
    return card;
  }

  // Draws `kMissing` cards: returns their hand sum and sets `mask` to them.
  template <int kMissing>
  std::uint64_t draw(FastRng& rng, const CardSums& sums, CardMask& mask) noexcept {
    // The size in a local: the swaps store 32-bit words, which could be it,
    // and it would be reloaded after each of them.
    const std::uint32_t size = size_;
    std::uint64_t sum = 0;
    CardMask cards = 0;
    // Unrolled, each draw's deck slot is a constant offset and the bound a
    // constant difference: no counter, compare or branch between draws.
#pragma GCC unroll 5
    for (int j = 0; j < kMissing; ++j) {
      const std::uint32_t card = take(j, rng.bounded(size - static_cast<std::uint32_t>(j)));
      sum += sums[static_cast<int>(card)];
      cards |= CardMask{1} << card;
    }
    mask = cards;
    return sum;
  }

  // Draws `missing` cards and returns them as a mask.
  CardMask draw_mask(FastRng& rng, int missing) noexcept {
    CardMask mask = 0;
    for (int j = 0; j < missing; ++j) mask |= CardMask{1} << draw_card(rng, j);
    return mask;
  }

 private:
  // Card ids as 32-bit words: byte stores could alias anything, and the
  // compiler would then keep reloading the generator and tables around them.
  std::array<std::uint32_t, 52> cards_{};
  std::uint32_t size_ = 0;
};

// Boards drawn ahead of their evaluation. Drawing is a chain of generator
// steps; evaluating is independent table lookups. Done in batches, the
// lookups of many boards are in flight at once instead of each trial's
// lookups waiting behind the next trial's draws.
inline constexpr std::size_t kDrawBatch = 64;

struct DrawnBoards {
  std::array<std::uint64_t, kDrawBatch> sums;
  std::array<CardMask, kDrawBatch> masks;

  // Draws `count` (at most kDrawBatch) boards in trial order.
  template <int kMissing>
  void draw(WorkingDeck& work, FastRng& rng, const CardSums& card_sums, std::size_t count) noexcept {
    // The generator in a local for the batch, so that its state stays in
    // registers instead of going back to memory after every step.
    FastRng local = rng;
    for (std::size_t t = 0; t < count; ++t) {
      sums[t] = work.draw<kMissing>(local, card_sums, masks[t]);
    }
    rng = local;
  }
};

// Calls fn.template operator()<M>() with M = missing (1..5).
template <class Fn>
decltype(auto) with_missing(int missing, Fn&& fn) {
  switch (missing) {
    case 1: return fn.template operator()<1>();
    case 2: return fn.template operator()<2>();
    case 3: return fn.template operator()<3>();
    case 4: return fn.template operator()<4>();
    default: return fn.template operator()<5>();
  }
}

// The Monte-Carlo chunk loop of the equity engines: `count` boards completing
// a board that misses `missing` cards, drawn from a working copy of `deck` in
// batches of kDrawBatch. visit_batch(sums, masks, size) sees each batch's
// hand sums and cards in trial order.
template <class VisitBatch>
void for_each_drawn_batch(std::span<const std::uint8_t> deck, int missing, std::uint64_t count, FastRng& rng,
                          const CardSums& sums, VisitBatch&& visit_batch) {
  with_missing(missing, [&]<int kMissing>() {
    WorkingDeck work(deck);
    FastRng local = rng;  // in registers for the whole chunk
    DrawnBoards drawn;
    for (std::uint64_t done = 0; done < count; done += kDrawBatch) {
      const auto batch = static_cast<std::size_t>(std::min<std::uint64_t>(kDrawBatch, count - done));
      drawn.draw<kMissing>(work, local, sums, batch);
      visit_batch(drawn.sums.data(), drawn.masks.data(), batch);
    }
  });
}

// The same, board by board: visit(sum, mask) sees each drawn board in trial order.
template <class Visit>
void for_each_drawn_board(std::span<const std::uint8_t> deck, int missing, std::uint64_t count, FastRng& rng,
                          const CardSums& sums, Visit&& visit) {
  for_each_drawn_batch(deck, missing, count, rng, sums,
                       [&](const std::uint64_t* board_sums, const CardMask* masks, std::size_t size)
                           __attribute__((always_inline)) {
                             for (std::size_t t = 0; t < size; ++t) visit(board_sums[t], masks[t]);
                           });
}

// for_each_drawn_batch for a group of chunks at once, their generators
// stepped side by side by `draw` (rng_lanes.hpp): lane l is a chunk with
// generator lanes[l] that draws counts[l] boards from its own working copy of
// `deck`, exactly the boards for_each_drawn_batch would give it.
// visit_batch(lane, sums, masks, size) sees each lane's boards in trial order.
template <class VisitBatch>
void for_each_drawn_batch_lanes(DrawLanes draw, std::span<const std::uint8_t> deck, int missing,
                                std::span<const std::uint64_t> counts, RngLanes& lanes, const CardSums& sums,
                                VisitBatch&& visit_batch) {
  with_missing(missing, [&]<int kMissing>() {
    std::array<WorkingDeck, kRngLanes> work;
    for (std::size_t lane = 0; lane < counts.size(); ++lane) work[lane] = WorkingDeck(deck);
    const std::uint64_t longest = *std::max_element(counts.begin(), counts.end());
    // The draws of one batch: drawn[(t * kMissing + j) * kRngLanes + lane].
    alignas(64) std::array<std::uint32_t, kDrawBatch * kMissing * kRngLanes> drawn;
    DrawnBoards boards;
    for (std::uint64_t done = 0; done < longest; done += kDrawBatch) {
      const auto batch = static_cast<std::size_t>(std::min<std::uint64_t>(kDrawBatch, longest - done));
      // Lanes past their own count draw on unused; their results are dropped.
      draw(lanes, work[0].bound(0), kMissing, batch, drawn.data());
      for (std::size_t lane = 0; lane < counts.size(); ++lane) {
        if (done >= counts[lane]) continue;
        const auto mine = static_cast<std::size_t>(std::min<std::uint64_t>(batch, counts[lane] - done));
        WorkingDeck& w = work[lane];
        for (std::size_t t = 0; t < mine; ++t) {
          std::uint64_t sum = 0;
          CardMask mask = 0;
          for (int j = 0; j < kMissing; ++j) {
            const std::uint32_t r = drawn[(t * kMissing + static_cast<std::size_t>(j)) * kRngLanes + lane];
            const std::uint32_t card = w.take(j, r);
            sum += sums[static_cast<int>(card)];
            mask |= CardMask{1} << card;
          }
          boards.sums[t] = sum;
          boards.masks[t] = mask;
        }
        visit_batch(lane, boards.sums.data(), boards.masks.data(), mine);
      }
    }
  });
}

// The same, board by board: visit(lane, sum, mask) sees each lane's boards in trial order.
template <class Visit>
void for_each_drawn_board_lanes(DrawLanes draw, std::span<const std::uint8_t> deck, int missing,
                                std::span<const std::uint64_t> counts, RngLanes& lanes, const CardSums& sums,
                                Visit&& visit) {
  for_each_drawn_batch_lanes(draw, deck, missing, counts, lanes, sums,
                             [&](std::size_t lane, const std::uint64_t* board_sums, const CardMask* masks,
                                 std::size_t size) __attribute__((always_inline)) {
                               for (std::size_t t = 0; t < size; ++t) visit(lane, board_sums[t], masks[t]);
                             });
}

// A Monte-Carlo run whose chunks draw boards: chunk by chunk through
// chunk_fn(count, rng) (as run_mc_chunks), or, where the generators of several
// chunks can step side by side, a group at a time through
// lane_fn(draw, lanes, counts, results), whose lane l is the chunk with
// generator lanes[l] and counts[l] trials. Both must give a chunk the same
// result, so the totals are the same on every path.
template <class ChunkResult, class ChunkFn, class LaneFn, class MergeFn>
void run_mc_chunks_on_lanes(std::uint64_t iterations, std::int32_t threads, std::uint64_t master_seed,
                            ChunkFn&& chunk_fn, LaneFn&& lane_fn, MergeFn&& merge_fn) {
  const DrawLanes draw = draw_lanes();
  if (draw == nullptr) {
    run_mc_chunks<ChunkResult>(iterations, threads, master_seed, chunk_fn, merge_fn);
    return;
  }
  run_mc_chunk_groups<ChunkResult, kRngLanes>(
      iterations, threads, master_seed,
      [&](std::span<const std::uint64_t> seeds, std::span<const std::uint64_t> counts, std::span<ChunkResult> out) {
        if (seeds.size() == 1) {
          FastRng rng(seeds[0]);
          out[0] = chunk_fn(counts[0], rng);
          return;
        }
        RngLanes lanes;
        for (std::size_t lane = 0; lane < seeds.size(); ++lane) lanes.set(lane, FastRng(seeds[lane]));
        lane_fn(draw, lanes, counts, out);
      },
      merge_fn);
}

}  // namespace kelbo::internal
