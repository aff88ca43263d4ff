// The list of canonical (hero, board) situations. Every hero hand is paired with
// every board of the remaining deck, each pair is reduced to its strict
// canonical form and the distinct forms are collected in open-addressing sets,
// one per worker thread, merged at the end.
#include <algorithm>
#include <bit>
#include <cstddef>
#include <exception>
#include <new>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include "canon/suit_sort.hpp"

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace kelbo {
namespace {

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

// Zero-filled slot storage. On Linux large arrays come straight from anonymous
// memory mappings, which the kernel hands out zeroed page by page on first
// touch: no up-front memset, and each worker faults in its own set's pages in
// parallel. The mapping is aligned to 2 MiB and marked for transparent huge
// pages, since the sets are probed at random over hundreds of MiB and with
// 4 KiB pages nearly every probe would also miss the TLB.
class SlotArray {
 public:
  SlotArray() noexcept = default;
  explicit SlotArray(std::size_t count) : count_(count) {
    const std::size_t bytes = count * sizeof(std::uint64_t);
#if defined(__linux__)
    if (bytes >= kHugePage) {
      map_bytes_ = bytes + kHugePage;  // room to align the start to 2 MiB
      void* map = ::mmap(nullptr, map_bytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      if (map == MAP_FAILED) throw std::bad_alloc();
      map_ = map;
      const auto address = reinterpret_cast<std::uintptr_t>(map);
      const std::uintptr_t aligned = (address + kHugePage - 1) & ~std::uintptr_t{kHugePage - 1};
      data_ = reinterpret_cast<std::uint64_t*>(aligned);
#if defined(MADV_HUGEPAGE)
      ::madvise(data_, bytes, MADV_HUGEPAGE);  // a hint only; failure is harmless
#endif
      return;
    }
#endif
    data_ = new std::uint64_t[count]();
  }
  SlotArray(SlotArray&& other) noexcept { swap(other); }
  SlotArray& operator=(SlotArray&& other) noexcept {
    SlotArray(std::move(other)).swap(*this);
    return *this;
  }
  ~SlotArray() {
#if defined(__linux__)
    if (map_ != nullptr) {
      ::munmap(map_, map_bytes_);
      return;
    }
#endif
    delete[] data_;
  }

  void swap(SlotArray& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(count_, other.count_);
    std::swap(map_, other.map_);
    std::swap(map_bytes_, other.map_bytes_);
  }

  std::uint64_t& operator[](std::size_t i) noexcept { return data_[i]; }
  const std::uint64_t& operator[](std::size_t i) const noexcept { return data_[i]; }
  const std::uint64_t* begin() const noexcept { return data_; }
  const std::uint64_t* end() const noexcept { return data_ + count_; }

 private:
  static constexpr std::size_t kHugePage = std::size_t{2} << 20;
  std::uint64_t* data_ = nullptr;
  std::size_t count_ = 0;
  void* map_ = nullptr;  // the mapping behind data_, when there is one
  std::size_t map_bytes_ = 0;
};

// Insert-only open-addressing set of non-zero keys with linear probing; 0 marks
// an empty slot. The slot count is fixed at creation and the set never grows,
// so callers size it well above the number of keys it will hold. Aligned to a
// cache line so that sets of different threads never share one.
class alignas(64) FlatU64Set {
 public:
  explicit FlatU64Set(std::uint64_t capacity_hint) {
    std::uint64_t slot_count = 1;
    while (slot_count < capacity_hint) slot_count *= 2;
    slots_ = SlotArray(static_cast<std::size_t>(slot_count));
    mask_ = slot_count - 1;
  }

  // Pulls the home slot of `key` towards the cache ahead of its insert.
  void prefetch(std::uint64_t key) const noexcept {
    __builtin_prefetch(&slots_[static_cast<std::size_t>(mix64(key) & mask_)], 1);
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

  // Frees the slots; the set is empty and unusable afterwards.
  void release() noexcept {
    slots_ = SlotArray();
    mask_ = 0;
    count_ = 0;
  }

  std::uint64_t size() const noexcept { return count_; }
  const SlotArray& slots() const noexcept { return slots_; }

 private:
  SlotArray slots_;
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

// Slot-count hints: the smallest powers of two they round up to keep the load
// below one half for the largest result (123,156,254 river situations).
constexpr std::uint64_t capacity_hint(std::int32_t board_size) noexcept {
  switch (board_size) {
    case 3: return 2'700'000;
    case 4: return 29'000'000;
    default: return 260'000'000;
  }
}

// Work a worker may skip. A skipped hero or board is one whose every key is
// already in the worker's set when its turn comes, so each insert it would make
// leaves the set unchanged: the sets, and so the result and its order, come
// out exactly as if every hero and board were run, for a fraction of the work
// and of the random memory traffic.
//  - A hero that is a relabelling of a hero met earlier in the same range: the
//    same relabelling maps its boards onto that hero's boards, with the same
//    canonical keys. Only 169 of the 1326 heroes are first of their class.
//  - A board that a relabelling fixing the hero maps onto a board met earlier
//    for the same hero: both give the same key.

// True the first time a hero of this class (its canonical form) comes by.
bool first_of_class(CardMask hero, std::array<bool, 52 * 52>& seen) noexcept {
  const CardMask canonical = internal::strict_hero_and_board(hero, 0).hero;
  const auto low = static_cast<std::size_t>(std::countr_zero(canonical));
  const auto high = static_cast<std::size_t>(63 - std::countl_zero(canonical));
  bool& flag = seen[low * 52 + high];
  if (flag) return false;
  flag = true;
  return true;
}

// The relabellings other than the identity that leave a two-card hero
// unchanged: five for a suited hand, three for a pair, one for an offsuit hand.
class HeroSymmetries {
 public:
  explicit HeroSymmetries(CardMask hero) noexcept {
    std::array<int, 4> order{0, 1, 2, 3};
    while (std::next_permutation(order.begin(), order.end())) {  // skips the identity
      if (internal::relabel(hero, order) == hero) orders_[count_++] = order;
    }
  }

  // True when one of the relabellings maps `board` to a board enumerated
  // before it. Boards come as ascending id tuples in lexicographic order, so
  // of two boards the earlier one holds the lowest card in which they differ.
  bool met_earlier(CardMask board) const noexcept {
    for (std::size_t i = 0; i < count_; ++i) {
      const CardMask image = internal::relabel(board, orders_[i]);
      const CardMask diff = image ^ board;
      if ((diff & (0 - diff) & image) != 0) return true;  // diff & -diff isolates the lowest differing card
    }
    return false;
  }

 private:
  std::array<std::array<int, 4>, 23> orders_{};
  std::size_t count_ = 0;
};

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

  const unsigned hardware = std::thread::hardware_concurrency();
  const std::size_t workers = std::min<std::size_t>(std::max(hardware, 1U), 4);
  std::vector<FlatU64Set> sets;
  sets.reserve(workers);
  for (std::size_t w = 0; w < workers; ++w) sets.emplace_back(hint);
  std::vector<std::exception_ptr> failures(workers);

  auto work = [&sets, &heroes, board_size](std::int32_t w, std::size_t begin, std::size_t end) {
    BatchedInserter inserter(sets[static_cast<std::size_t>(w)]);
    std::vector<int> selection(static_cast<std::size_t>(board_size));
    std::array<CardMask, 50> remaining{};
    std::array<bool, 52 * 52> class_seen{};
    for (std::size_t p = begin; p < end; ++p) {
      const HeroPair pair = heroes[p];
      const CardMask hero = CardMask{1} << pair.low | CardMask{1} << pair.high;
      if (!first_of_class(hero, class_seen)) continue;
      const HeroSymmetries symmetries(hero);
      std::size_t n = 0;
      for (std::int32_t id = 0; id < 52; ++id) {
        if (id != pair.low && id != pair.high) remaining[n++] = CardMask{1} << id;
      }
      for (std::size_t i = 0; i < selection.size(); ++i) selection[i] = static_cast<int>(i);
      do {
        CardMask board = 0;
        for (const int i : selection) board |= remaining[static_cast<std::size_t>(i)];
        if (symmetries.met_earlier(board)) continue;
        const internal::HeroBoard c = internal::strict_hero_and_board(hero, board);
        inserter.add(situation_key(c.hero, c.board));
      } while (next_combination(selection, 50));
    }
  };

  if (hardware >= 2) {
    // jthread joins on destruction, so a failed thread start still waits for
    // the threads already running before the error leaves this function.
    std::vector<std::jthread> threads;
    threads.reserve(workers);
    std::size_t begin = 0;
    for (std::size_t j = 0; j < workers; ++j) {
      const std::size_t end = begin + heroes.size() / workers + (j < heroes.size() % workers ? 1 : 0);
      threads.emplace_back([&work, &failures, j, begin, end] {
        try {
          work(static_cast<std::int32_t>(j), begin, end);
        } catch (...) {
          failures[j] = std::current_exception();
        }
      });
      begin = end;
    }
    for (std::jthread& t : threads) t.join();
    for (const std::exception_ptr& failure : failures) {
      if (failure) std::rethrow_exception(failure);
    }
  } else {
    work(0, 0, heroes.size());
  }

  FlatU64Set merged(hint);
  {
    BatchedInserter inserter(merged);
    for (FlatU64Set& set : sets) {
      for (const std::uint64_t key : set.slots()) {
        if (key != 0) inserter.add(key);
      }
      inserter.flush();
      set.release();  // give the worker's slots back right after merging them
    }
  }

  std::vector<std::pair<CardMask, CardMask>> situations;
  situations.reserve(static_cast<std::size_t>(merged.size()));
  for (const std::uint64_t key : merged.slots()) {
    if (key != 0) situations.push_back(decode_situation(key));
  }
  return situations;
}

}  // namespace kelbo
