// The list of canonical (hero, board) situations. Every hero hand is paired with
// every board of the remaining deck, each pair is reduced to its strict
// canonical form and the distinct forms are collected in open-addressing sets,
// one per worker thread, merged at the end.
#include <algorithm>
#include <bit>
#include <cstddef>
#include <stdexcept>
#include <utility>
#include <vector>

#include "canon/hero_symmetry.hpp"
#include "canon/suit_sort.hpp"
#include "canon/zeroed_slots.hpp"
#include "parallel/control.hpp"
#include "parallel/runner.hpp"

namespace kelbo {
namespace {

// Each worker fills a set of its own, so the worker count bounds peak memory.
constexpr std::uint64_t kMaxSituationWorkers = 4;

// Two card ids, lower first.
struct HeroPair {
  std::int32_t low;
  std::int32_t high;
};

// The 64-bit finaliser of MurmurHash3: spreads every key bit over the whole word.
constexpr std::uint64_t mix64(std::uint64_t k) noexcept {
  k ^= k >> 33;
  k *= 0xff51afd7ed558ccdULL;
  k ^= k >> 33;
  k *= 0xc4ceb9fe1a85ec53ULL;
  k ^= k >> 33;
  return k;
}

// Insert-only open-addressing set of non-zero keys with linear probing; 0 marks
// an empty slot. The slot count is fixed at creation and the set never grows,
// so callers size it well above the number of keys it will hold. Aligned to a
// cache line so that sets of different threads never share one.
class alignas(64) FlatU64Set {
 public:
  explicit FlatU64Set(std::uint64_t capacity_hint) {
    std::uint64_t slot_count = 1;
    while (slot_count < capacity_hint) slot_count *= 2;
    slots_ = internal::ZeroedSlots(static_cast<std::size_t>(slot_count));
    mask_ = slot_count - 1;
  }

  // Pulls the home slot of `key` towards the cache ahead of its insert.
  void prefetch([[maybe_unused]] std::uint64_t key) const noexcept {
#if defined(__GNUC__)
    __builtin_prefetch(&slots_[static_cast<std::size_t>(mix64(key) & mask_)], 1);
#endif
  }

  void insert(std::uint64_t key) noexcept {
    for (std::uint64_t i = mix64(key) & mask_;; i = (i + 1) & mask_) {
      std::uint64_t& slot = slots_[static_cast<std::size_t>(i)];
      if (slot == key) return;
      if (slot == 0) {
        slot = key;
        ++count_;
        return;
      }
    }
  }

  // Faults in every page of the slots, with stop checks in between. The
  // kernel clears the pages of a fresh mapping on first touch, 2 MiB at a
  // time where it grants huge pages; done here, the clearing runs in steps a
  // stop check separates, instead of inside random inserts.
  void fault_in() {
    constexpr std::size_t kSlotsPerPage = 4096 / sizeof(std::uint64_t);
    constexpr std::size_t kPagesPerCheck = 2048;  // 8 MiB
    const std::size_t count = static_cast<std::size_t>(mask_) + 1;
    for (std::size_t i = 0, pages = 0; i < count; i += kSlotsPerPage) {
      slots_[i] = 0;  // the slot is still empty: only the touch matters
      if (++pages == kPagesPerCheck) {
        pages = 0;
        internal::poll_stop();
      }
    }
  }

  // Frees the slots; the set is empty and unusable afterwards.
  void release() noexcept {
    slots_ = internal::ZeroedSlots();
    mask_ = 0;
    count_ = 0;
  }

  std::uint64_t size() const noexcept { return count_; }
  const internal::ZeroedSlots& slots() const noexcept { return slots_; }

 private:
  internal::ZeroedSlots slots_;
  std::uint64_t mask_ = 0;
  std::uint64_t count_ = 0;
};

// Inserts keys into a set in the order given, prefetching each home slot a
// batch ahead: the slots are scattered over far more memory than the caches
// hold, and this lets the misses of one batch overlap.
class BatchedInserter {
 public:
  explicit BatchedInserter(FlatU64Set& set) noexcept : set_(set) {}
  ~BatchedInserter() { flush(); }
  BatchedInserter(const BatchedInserter&) = delete;
  BatchedInserter& operator=(const BatchedInserter&) = delete;

  void add(std::uint64_t key) noexcept {
    set_.prefetch(key);
    pending_[used_++] = key;
    if (used_ == kBatch) flush();
  }

  void flush() noexcept {
    for (std::size_t i = 0; i < used_; ++i) set_.insert(pending_[i]);
    used_ = 0;
  }

 private:
  static constexpr std::size_t kBatch = 16;
  FlatU64Set& set_;
  std::uint64_t pending_[kBatch] = {};
  std::size_t used_ = 0;
};

// Situation key: bits 0-51 hero | board, bits 52-57 the hero's lower card id,
// bits 58-63 its higher one. Never 0, since the hero has two cards.
constexpr std::uint64_t situation_key(CardMask hero, CardMask board) noexcept {
  const auto low = static_cast<std::uint64_t>(std::countr_zero(hero));
  const auto high = static_cast<std::uint64_t>(63 - std::countl_zero(hero));
  return (hero | board) | low << 52 | high << 58;
}

constexpr std::pair<CardMask, CardMask> decode_situation(std::uint64_t key) noexcept {
  const CardMask hero = CardMask{1} << (key >> 58) | CardMask{1} << ((key >> 52) & 63);
  return {hero, (key & kFullDeckMask) ^ hero};
}

// Slot-count hints by board size. Rounded up to powers of two (4, 32 and 256 Mi
// slots) they keep every set below half full: the largest result has
// 13,960,050 turn and 123,156,254 river situations.
// Boards (or set slots) between two stop checks: a check is a thread-local
// load and a compare, next to some 50 ns a board.
constexpr std::uint32_t kBoardsPerCheck = 512;

constexpr std::uint64_t capacity_hint(std::int32_t board_size) noexcept {
  switch (board_size) {
    case 3: return 2'700'000;
    case 4: return 29'000'000;
    default: return 260'000'000;
  }
}

// All 1326 two-card hands in lexicographic order.
std::vector<HeroPair> all_hero_pairs() {
  std::vector<HeroPair> heroes;
  heroes.reserve(1326);
  for (std::int32_t d = 0; d < 52; ++d) {
    for (std::int32_t e = d + 1; e < 52; ++e) heroes.push_back({d, e});
  }
  return heroes;
}

}  // namespace

std::vector<std::pair<CardMask, CardMask>> generate_canonical_situations(std::int32_t board_size,
                                                                         CanonVersion version) {
  if (board_size < 3 || board_size > 5) {
    throw std::invalid_argument(
        "generate_canonical_situations: board_size must be 3 (flop), 4 (turn), or 5 (river)");
  }
  canon_version_from_u32(static_cast<std::uint32_t>(version));

  const std::uint64_t hint = capacity_hint(board_size);
  const std::vector<HeroPair> heroes = all_hero_pairs();

  const auto workers =
      static_cast<std::size_t>(internal::choose_workers(0, heroes.size(), 0, kMaxSituationWorkers));
  std::vector<FlatU64Set> sets;
  sets.reserve(workers);
  for (std::size_t w = 0; w < workers; ++w) sets.emplace_back(hint);
  // Heroes and boards whose keys the worker's set already holds are skipped
  // (see hero_symmetry.hpp); the sets end up exactly as if all were run.
  auto work = [&sets, &heroes, board_size](std::int32_t w, std::size_t begin, std::size_t end) {
    sets[static_cast<std::size_t>(w)].fault_in();
    BatchedInserter inserter(sets[static_cast<std::size_t>(w)]);
    std::vector<int> selection(static_cast<std::size_t>(board_size));
    std::array<CardMask, 50> remaining{};
    std::array<bool, 52 * 52> class_seen{};
    for (std::size_t p = begin; p < end; ++p) {
      internal::poll_stop();
      internal::add_done(1);
      const HeroPair pair = heroes[p];
      const CardMask hero = CardMask{1} << pair.low | CardMask{1} << pair.high;
      if (!internal::first_of_class(hero, class_seen)) continue;
      const internal::HeroSymmetries symmetries(hero);
      std::size_t n = 0;
      for (std::int32_t id = 0; id < 52; ++id) {
        if (id != pair.low && id != pair.high) remaining[n++] = CardMask{1} << id;
      }
      for (std::size_t i = 0; i < selection.size(); ++i) selection[i] = static_cast<int>(i);
      std::uint32_t until_check = 0;
      do {
        // A river hero runs through 2 million boards: check now and then on the
        // way. Often, since while the set is young an insert may first fault
        // in (and the kernel clear) a 2 MiB page.
        if (++until_check == kBoardsPerCheck) {
          until_check = 0;
          internal::poll_stop();
        }
        CardMask board = 0;
        for (const int i : selection) board |= remaining[static_cast<std::size_t>(i)];
        if (symmetries.met_earlier(board)) continue;
        const internal::HeroBoard c = internal::strict_hero_and_board(hero, board);
        inserter.add(situation_key(c.hero, c.board));
      } while (next_combination(selection, 50));
    }
  };

  internal::add_work(heroes.size());
  // Worker j takes heroes [j * n / W, (j + 1) * n / W), rounded so that the
  // first n mod W workers take one more, and fills set j.
  internal::run_chunks_parallel(workers, static_cast<std::int32_t>(workers), [&](std::uint64_t chunk) {
    const auto j = static_cast<std::size_t>(chunk);
    const std::size_t extra = heroes.size() % workers;
    const std::size_t begin = j * (heroes.size() / workers) + std::min(j, extra);
    const std::size_t end = begin + heroes.size() / workers + (j < extra ? 1 : 0);
    work(static_cast<std::int32_t>(j), begin, end);
  });

  FlatU64Set merged(hint);
  merged.fault_in();
  {
    BatchedInserter inserter(merged);
    for (FlatU64Set& set : sets) {
      std::uint32_t until_check = 0;
      for (const std::uint64_t key : set.slots()) {
        if (++until_check == kBoardsPerCheck) {
          until_check = 0;
          internal::poll_stop();
        }
        if (key != 0) inserter.add(key);
      }
      inserter.flush();
      set.release();  // give the worker's slots back right after merging them
    }
  }

  std::vector<std::pair<CardMask, CardMask>> situations;
  situations.reserve(static_cast<std::size_t>(merged.size()));
  std::uint32_t until_check = 0;
  for (const std::uint64_t key : merged.slots()) {
    if (++until_check == kBoardsPerCheck) {
      until_check = 0;
      internal::poll_stop();
    }
    if (key != 0) situations.push_back(decode_situation(key));
  }
  return situations;
}

}  // namespace kelbo
