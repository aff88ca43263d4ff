// The flush corrections of the heads-up Hold'em enumeration
// (board_classes.hpp), made sixteen at a time where the processor has
// AVX-512: single corrections gathered into batches, and whole lists of
// boards that share their flush scores as they come.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "equity/exact_tallies.hpp"

namespace kelbo::internal {

// A correction: the boards whose rank key is board_key, weight of them, on
// which player i's true score is the larger of the evaluator's rank-only
// score of hole_keys[i] + board_key and flush[i]. Each is the tally's
// replace(rank-only scores, true scores, weight).
class HeadsUpCorrections {
 public:
  // Whether the vector kernel runs in this build and on this processor.
  // Without it the batches are made one correction at a time, which is
  // correct but no faster than correcting in place.
  static bool available() noexcept;

  HeadsUpCorrections(const std::uint32_t* hole_keys, HeadsUpTally& tally) noexcept
      : hero_key_(hole_keys[0]), villain_key_(hole_keys[1]), tally_(tally) {}
  HeadsUpCorrections(const HeadsUpCorrections&) = delete;
  HeadsUpCorrections& operator=(const HeadsUpCorrections&) = delete;

  void add(std::uint32_t board_key, std::uint32_t weight, const std::uint32_t* flush) noexcept {
    keys_[size_] = board_key;
    weights_[size_] = weight;
    hero_flush_[size_] = flush[0];
    villain_flush_[size_] = flush[1];
    if (++size_ == kCapacity) run();
  }

  // The corrections of the boards base_key + keys[k], weights[k] (k < count),
  // all with these flush scores: made right away, sixteen at a time.
  void add_list(std::uint32_t base_key, const std::uint32_t* flush, const std::uint32_t* keys,
                const std::uint32_t* weights, std::size_t count) noexcept;

  // Makes the corrections still waiting; call before reading the counts.
  void finish() noexcept {
    if (size_ != 0) run();
    flush_lists();
  }

 private:
  static constexpr std::size_t kCapacity = 256;

  void run() noexcept;
  void flush_lists() noexcept;

  std::uint32_t hero_key_;
  std::uint32_t villain_key_;
  HeadsUpTally& tally_;
  std::size_t size_ = 0;
  alignas(64) std::array<std::uint32_t, kCapacity> keys_{};
  alignas(64) std::array<std::uint32_t, kCapacity> weights_{};
  alignas(64) std::array<std::uint32_t, kCapacity> hero_flush_{};
  alignas(64) std::array<std::uint32_t, kCapacity> villain_flush_{};
  // The lists' changes of wins and ties, lane by lane, until finish().
  alignas(64) std::array<std::int32_t, 16> list_wins_{};
  alignas(64) std::array<std::int32_t, 16> list_ties_{};
};

}  // namespace kelbo::internal
