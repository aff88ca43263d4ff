// The hand-strength engines. Work is split by board class: the situations of
// one class are one contiguous index range (board_classes.hpp), so a range of
// situations is a range of board classes, and each class is computed on its
// own from the river kernel (river_board.hpp):
//  - river: one kernel run on the class's board;
//  - turn: one run per river card, 48 in all;
//  - flop: one run per turn-and-river pair, 1176 in all;
// the per-hand river points of each run are summed into per-hand tallies, and
// each hero class of the board reads its hand's tallies.
#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "parallel/control.hpp"
#include "parallel/runner.hpp"
#include "parallel/workers.hpp"
#include "tables/board_classes.hpp"
#include "tables/river_board.hpp"

namespace kelbo {
namespace internal {
namespace {

// Position of a two-card hand in 52 x 52 tallies.
constexpr std::size_t pair_slot(int a, int b) noexcept { return static_cast<std::size_t>(a * 52 + b); }

// threads > 0: at most that many workers; otherwise the hardware's. Never
// more than there are chunks.
std::int32_t table_workers(std::int32_t threads, std::uint64_t chunks) {
  return choose_workers(std::max(threads, 0), chunks, 0, chunks);
}

// The board classes overlapping situations [begin, end), cut into chunks of
// `per_chunk` classes, each chunk run by fn(first_class, stop_class).
template <class Fn>
void run_board_chunks(const StreetTables& t, std::uint64_t begin, std::uint64_t end, std::uint32_t per_chunk,
                      std::int32_t threads, Fn&& fn) {
  if (begin >= end) return;
  const std::uint32_t first = t.board_of(begin);
  const std::uint32_t stop = t.board_of(end - 1) + 1;
  const std::uint64_t chunks = (stop - first + per_chunk - 1) / per_chunk;
  run_chunks_parallel(chunks, table_workers(threads, chunks), [&](std::uint64_t chunk) {
    const auto lo = static_cast<std::uint32_t>(first + chunk * per_chunk);
    fn(lo, std::min(stop, lo + per_chunk));
  });
}

void check_range(const StreetTables& t, std::uint64_t begin, std::uint64_t end, const char* context) {
  if (begin > end || end > t.situations()) {
    throw std::out_of_range(std::string(context) + ": situation range [" + std::to_string(begin) + ", " +
                            std::to_string(end) + ") outside [0, " + std::to_string(t.situations()) + ")");
  }
}

HeroGroups groups_of(CardMask board) noexcept {
  return HeroGroups({suit_ranks(board, 0), suit_ranks(board, 1), suit_ranks(board, 2), suit_ranks(board, 3)});
}

// Calls row(index, card_a, card_b) for every hero class of board class b
// whose index lies in [begin, end).
template <class Row>
void for_each_row(const StreetTables& t, std::uint32_t b, std::uint64_t begin, std::uint64_t end, Row&& row) {
  std::uint64_t index = t.offsets[b];
  for_each_hero_class(groups_of(t.boards[b]), [&](int a, int c) {
    if (index >= begin && index < end) row(index, a, c);
    ++index;
  });
}

// Per-hand sums over the runouts of one flop or turn board.
class RunoutTallies {
 public:
  explicit RunoutTallies(std::int32_t bins) : bins_(bins), histogram_(bins > 0 ? 52 * 52 * static_cast<std::size_t>(bins) : 0) {
    for (std::uint32_t p = 0; bins > 0 && p <= kRiverPointsMax; ++p) {
      bin_of_[p] = static_cast<std::uint16_t>(std::min<std::uint32_t>(p * static_cast<std::uint32_t>(bins) / kRiverPointsMax,
                                                                      static_cast<std::uint32_t>(bins - 1)));
    }
  }

  void clear() noexcept {
    points_.fill(0);
    squares_.fill(0);
    std::fill(histogram_.begin(), histogram_.end(), std::uint16_t{0});
  }

  void add(int a, int b, std::uint32_t points) noexcept {
    const std::size_t slot = pair_slot(a, b);
    points_[slot] += points;
    squares_[slot] += std::uint64_t{points} * points;
    if (!histogram_.empty()) ++histogram_[slot * static_cast<std::size_t>(bins_) + bin_of_[points]];
  }

  std::uint32_t points(int a, int b) const noexcept { return points_[pair_slot(a, b)]; }
  std::uint64_t squares(int a, int b) const noexcept { return squares_[pair_slot(a, b)]; }
  const std::uint16_t* histogram(int a, int b) const noexcept {
    return histogram_.data() + pair_slot(a, b) * static_cast<std::size_t>(bins_);
  }

 private:
  std::int32_t bins_;
  std::array<std::uint32_t, 52 * 52> points_{};
  std::array<std::uint64_t, 52 * 52> squares_{};
  std::vector<std::uint16_t> histogram_;
  std::array<std::uint16_t, kRiverPointsMax + 1> bin_of_{};
};

// The hands of one kernel run and their river points.
struct RunHands {
  std::array<std::uint8_t, kRiverHands> a{};
  std::array<std::uint8_t, kRiverHands> b{};
  std::array<std::uint16_t, kRiverHands> points{};
  std::size_t count = 0;
  void add(int x, int y, std::uint32_t p) noexcept {
    a[count] = static_cast<std::uint8_t>(x);
    b[count] = static_cast<std::uint8_t>(y);
    points[count++] = static_cast<std::uint16_t>(p);
  }
};

// The relabellings of suits that leave a board unchanged (permutations among
// suits with equal board rank sets), as card maps; the identity comes first.
class BoardSymmetries {
 public:
  explicit BoardSymmetries(CardMask board) noexcept {
    std::array<int, 4> perm = {0, 1, 2, 3};
    do {
      if (relabel_mask(board, perm) != board) continue;
      auto& to = maps_[count_++];
      for (int id = 0; id < 52; ++id) to[static_cast<std::size_t>(id)] = static_cast<std::uint8_t>(13 * perm[static_cast<std::size_t>(id / 13)] + id % 13);
    } while (std::next_permutation(perm.begin(), perm.end()));
  }

  // True when no symmetry maps `cards` to a smaller mask: one runout per orbit.
  bool is_least(CardMask cards) const noexcept {
    for (std::size_t g = 1; g < count_; ++g) {
      if (image(cards, g) < cards) return false;
    }
    return true;
  }

  // Calls fn(map) once for every distinct image of `cards`, with a map that
  // carries `cards` there.
  template <class Fn>
  void for_each_image(CardMask cards, Fn&& fn) const {
    std::array<CardMask, 24> seen{};
    std::size_t n = 0;
    for (std::size_t g = 0; g < count_; ++g) {
      const CardMask to = image(cards, g);
      if (std::find(seen.begin(), seen.begin() + static_cast<std::ptrdiff_t>(n), to) != seen.begin() + static_cast<std::ptrdiff_t>(n)) continue;
      seen[n++] = to;
      fn(maps_[g]);
    }
  }

 private:
  // Moves the cards of suit s to suit perm[s].
  static CardMask relabel_mask(CardMask mask, const std::array<int, 4>& perm) noexcept {
    CardMask out = 0;
    for (int s = 0; s < 4; ++s) out |= CardMask{suit_ranks(mask, s)} << (13 * perm[static_cast<std::size_t>(s)]);
    return out;
  }
  CardMask image(CardMask cards, std::size_t g) const noexcept {
    CardMask out = 0;
    for (CardMask rest = cards; rest != 0; rest &= rest - 1) out |= CardMask{1} << maps_[g][static_cast<std::size_t>(std::countr_zero(rest))];
    return out;
  }

  std::array<std::array<std::uint8_t, 52>, 24> maps_{};
  std::size_t count_ = 0;
};

}  // namespace
}  // namespace internal

std::uint32_t runout_count(Street street) {
  switch (static_cast<std::int32_t>(street)) {
    case 3: return 1081;
    case 4: return 46;
    case 5: return 1;
    default: throw std::invalid_argument("runout_count: street must be 3 (flop), 4 (turn) or 5 (river)");
  }
}

void river_strength(std::uint64_t begin, std::uint64_t end, std::span<std::uint16_t> wins,
                    std::span<std::uint16_t> ties, std::int32_t threads) {
  using namespace internal;
  const StreetTables& t = street_tables(Street::River, "river_strength");
  check_range(t, begin, end, "river_strength");
  if (wins.size() < end - begin || ties.size() < end - begin) {
    throw std::invalid_argument("river_strength: outputs shorter than the situation range");
  }
  run_board_chunks(t, begin, end, 64, threads, [&](std::uint32_t first, std::uint32_t stop) {
    auto kernel = std::make_unique<RiverBoard>();
    auto by_hand = std::make_unique<std::array<std::uint32_t, 52 * 52>>();
    for (std::uint32_t b = first; b < stop; ++b) {
      poll_stop();  // a flop class is tens of milliseconds of work
      kernel->run(t.boards[b], [&](int a, int c, std::uint32_t w, std::uint32_t s) {
        (*by_hand)[pair_slot(a, c)] = w << 16 | s;
      });
      for_each_row(t, b, begin, end, [&](std::uint64_t index, int a, int c) {
        const std::uint32_t packed = (*by_hand)[pair_slot(a, c)];
        wins[index - begin] = static_cast<std::uint16_t>(packed >> 16);
        ties[index - begin] = static_cast<std::uint16_t>(packed & 0xFFFF);
      });
    }
  });
}

void runout_strength(Street street, std::uint64_t begin, std::uint64_t end, std::int32_t bins,
                     std::span<std::uint32_t> hs_points, std::span<std::uint64_t> ehs2_points,
                     std::span<std::uint16_t> histogram, std::int32_t threads) {
  using namespace internal;
  const auto k = static_cast<std::int32_t>(street);
  if (k != 3 && k != 4) throw std::invalid_argument("runout_strength: street must be 3 (flop) or 4 (turn)");
  if (bins < 1 || bins > kMaxHistogramBins) {
    throw std::invalid_argument("runout_strength: bins must lie in 1.." + std::to_string(kMaxHistogramBins));
  }
  const StreetTables& t = street_tables(street, "runout_strength");
  check_range(t, begin, end, "runout_strength");
  const std::uint64_t rows = end - begin;
  const bool with_histogram = !histogram.empty();
  if (hs_points.size() < rows || ehs2_points.size() < rows ||
      (with_histogram && histogram.size() / static_cast<std::size_t>(bins) < rows)) {
    throw std::invalid_argument("runout_strength: outputs shorter than the situation range");
  }
  const auto width = static_cast<std::size_t>(bins);
  run_board_chunks(t, begin, end, k == 3 ? 1 : 4, threads, [&](std::uint32_t first, std::uint32_t stop) {
    auto kernel = std::make_unique<RiverBoard>();
    auto tallies = std::make_unique<RunoutTallies>(with_histogram ? bins : 0);
    auto hands = std::make_unique<RunHands>();
    for (std::uint32_t b = first; b < stop; ++b) {
      poll_stop();  // a flop class is tens of milliseconds of work
      tallies->clear();
      const CardMask board = t.boards[b];
      const BoardSymmetries symmetries(board);
      // One kernel run per orbit of runouts under the board's symmetries; its
      // hands' points are credited to every runout of the orbit through the
      // relabelling that carries the run's runout there.
      auto runout = [&](CardMask cards) {
        if (!symmetries.is_least(cards)) return;
        hands->count = 0;
        kernel->run(board | cards, [&](int a, int c, std::uint32_t w, std::uint32_t s) { hands->add(a, c, 2 * w + s); });
        symmetries.for_each_image(cards, [&](const std::array<std::uint8_t, 52>& to) {
          for (std::size_t h = 0; h < hands->count; ++h) {
            const int x = to[hands->a[h]], y = to[hands->b[h]];
            tallies->add(std::min(x, y), std::max(x, y), hands->points[h]);
          }
        });
      };
      for (CardMask rest = ~board & kFullDeckMask; rest != 0; rest &= rest - 1) {
        const CardMask first_card = rest & (0 - rest);  // the lowest unseen card
        if (k == 4) {
          runout(first_card);
        } else {
          for (CardMask later = rest & (rest - 1); later != 0; later &= later - 1) runout(first_card | (later & (0 - later)));
        }
      }
      for_each_row(t, b, begin, end, [&](std::uint64_t index, int a, int c) {
        const std::size_t row = index - begin;
        hs_points[row] = tallies->points(a, c);
        ehs2_points[row] = tallies->squares(a, c);
        if (with_histogram) std::copy_n(tallies->histogram(a, c), width, histogram.begin() + static_cast<std::ptrdiff_t>(row * width));
      });
    }
  });
}

}  // namespace kelbo
