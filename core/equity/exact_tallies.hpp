// Outcome counters of the exact enumeration (board_classes.hpp). Each adds
// or takes back `weight` boards with the given per-player scores; unsigned
// wrap-around keeps intermediate take-backs exact.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace kelbo::internal {

struct HeadsUpTally {
  std::uint64_t wins = 0;
  std::uint64_t ties = 0;
  std::uint64_t trials = 0;

  void add(const std::uint32_t* s, std::uint64_t weight) noexcept {
    wins += s[0] > s[1] ? weight : 0;
    ties += s[0] == s[1] ? weight : 0;
    trials += weight;
  }
  void remove(const std::uint32_t* s, std::uint64_t weight) noexcept {
    wins -= s[0] > s[1] ? weight : 0;
    ties -= s[0] == s[1] ? weight : 0;
    trials -= weight;
  }
  // remove(old, weight) and add(now, weight) in one, without a branch: the
  // outcome's change is weight times the difference of two comparisons,
  // carried through unsigned arithmetic.
  void replace(const std::uint32_t* old, const std::uint32_t* now, std::uint64_t weight) noexcept {
    wins += weight * (static_cast<std::uint64_t>(now[0] > now[1]) - static_cast<std::uint64_t>(old[0] > old[1]));
    ties += weight * (static_cast<std::uint64_t>(now[0] == now[1]) - static_cast<std::uint64_t>(old[0] == old[1]));
  }
};

// splits[k * n + i]: boards on which player i held the best hand with k - 1
// others (k = 1: alone). Boards without any score are not counted.
class MultiwayTally {
 public:
  explicit MultiwayTally(std::size_t players) : n_(players), splits_((players + 1) * players, 0) {}

  void add(const std::uint32_t* s, std::uint64_t weight) noexcept { count(s, weight); }
  void remove(const std::uint32_t* s, std::uint64_t weight) noexcept { count(s, 0 - weight); }

  std::size_t players() const noexcept { return n_; }
  std::uint64_t splits(std::size_t k, std::size_t player) const noexcept { return splits_[k * n_ + player]; }
  std::uint64_t chops() const noexcept { return chops_; }
  std::uint64_t trials() const noexcept { return trials_; }

 private:
  void count(const std::uint32_t* s, std::uint64_t weight) noexcept {
    if (n_ == 2) {
      // Heads-up (PLO): the same counts as below without the general loops.
      const std::uint32_t a = s[0];
      const std::uint32_t b = s[1];
      if ((a | b) == 0) return;
      if (a != b) {
        splits_[2 + (a > b ? 0 : 1)] += weight;  // k = 1: row 1 of n = 2
      } else {
        splits_[4] += weight;  // k = 2: row 2
        splits_[5] += weight;
        chops_ += weight;
      }
      trials_ += weight;
      return;
    }
    const std::uint32_t best = *std::max_element(s, s + n_);
    if (best == 0) return;
    std::size_t k = 0;
    for (std::size_t i = 0; i < n_; ++i) k += s[i] == best;
    for (std::size_t i = 0; i < n_; ++i) {
      if (s[i] == best) splits_[k * n_ + i] += weight;
    }
    chops_ += k > 1 ? weight : 0;
    trials_ += weight;
  }

  std::size_t n_;
  std::vector<std::uint64_t> splits_;
  std::uint64_t chops_ = 0;
  std::uint64_t trials_ = 0;
};

}  // namespace kelbo::internal
