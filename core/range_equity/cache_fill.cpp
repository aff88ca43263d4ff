#include <algorithm>
#include <bit>
#include <cstddef>
#include <vector>

#include "cards/rank_bits.hpp"
#include "dispatch/dispatch.hpp"
#include "eval/plo_kernel.hpp"
#include "eval/slot_gather.hpp"
#include "eval/strength.hpp"
#include "eval/tables.hpp"
#include "parallel/control.hpp"
#include "parallel/runner.hpp"
#include "range_equity/board_engine.hpp"

#if KELBO_SIMD_AVX512
#include <immintrin.h>
#endif

namespace kelbo::internal {
namespace {

// Below this many evaluations (a PLO entry counts as 60) the cache is filled
// on the calling thread when the thread count is automatic.
constexpr std::uint64_t kParallelFillWork = 10000000;
constexpr std::uint64_t kPloEvaluationsPerEntry = 60;

// Boards are visited in tiles so that the prepared PLO boards of a tile stay
// in the first-level cache while every combo of a block runs over them.
constexpr std::size_t kBoardTile = 64;
constexpr std::size_t kRowsPerCheck = 128;

// A hand's rank key without the flush flag (the sum of its cards' rank keys,
// tables.hpp) and its card count of each suit in four 4-bit fields. Both add
// up over disjoint cards, so a combo's key plus a board's is the key of the
// seven cards.
struct HandKey {
  std::uint32_t ranks = 0;
  std::uint32_t suits = 0;
};

HandKey hand_key(CardMask mask) noexcept {
  HandKey key;
  for (int suit = 0; suit < 4; ++suit) {
    const std::uint32_t set = suit_ranks(mask, suit);
    key.suits |= static_cast<std::uint32_t>(bit_count(set)) << (4 * suit);
    for (std::uint32_t r = set; r != 0; r &= r - 1) key.ranks += rank_key(std::countr_zero(r));
  }
  return key;
}

// Fields of at most 7 cards: adding 3 carries into a field's top bit exactly
// when it holds 5 or more, a flush.
constexpr std::uint32_t kFlushCarry = 0x3333;
constexpr std::uint32_t kFieldTops = 0x8888;

// Keys of the boards of a slice, one array per field.
struct BoardKeys {
  std::vector<std::uint32_t> ranks;
  std::vector<std::uint32_t> suits;
};

// Hold'em entries of boards [begin, end) of one row from summed keys: a combo
// of two cards and a complete board are seven cards, whose key needs no
// per-suit lookups; flushes, a few boards in a hundred, take the full
// evaluation. `keys` and `boards` start at the slice's first board.
void fill_holdem_entries(const StrengthTables& strength, CardMask combo, const HandKey& combo_key,
                         const BoardKeys& keys, const CardMask* boards, std::size_t begin, std::size_t end,
                         std::uint16_t* row) noexcept {
  const EvalTables& t = kEvalTables;
  for (std::size_t j = begin; j < end; ++j) {
    const CardMask board = boards[j];
    const std::uint32_t key = combo_key.ranks + keys.ranks[j];
    std::uint16_t entry = 0;
    if ((combo & board) != 0) {
      entry = 0;
    } else if (((combo_key.suits + keys.suits[j] + kFlushCarry) & kFieldTops) != 0) [[unlikely]] {
      entry = eval_strength7(strength, combo | board);
    } else {
      entry = strength.score[t.low_base[key & 0xFFFF] + t.high_slot[key >> 16]];
    }
    row[j] = entry;
  }
}

#if KELBO_SIMD_AVX512
// The rank rows read 16-bit strengths as 32-bit words at 2-byte steps with
// the upper half dropped; the word of the last entry ends inside the next
// member of the same struct.
static_assert(offsetof(StrengthTables, score) < offsetof(StrengthTables, flush_score));

// The ranks a board holds three or four times (bits 0-12) and four times
// (bits 16-28): with a combo's crowding (below) they tell the rank keys that
// would hold five of a rank, which no real hand has.
std::uint32_t board_crowding(CardMask board) noexcept {
  const std::uint32_t a = suit_ranks(board, 0);
  const std::uint32_t b = suit_ranks(board, 1);
  const std::uint32_t c = suit_ranks(board, 2);
  const std::uint32_t d = suit_ranks(board, 3);
  const std::uint32_t three = (a & b & (c | d)) | (c & d & (a | b));
  return three | (a & b & c & d) << 16;
}

// A two-card combo's side of the test: its pair's rank (bits 0-12) and its
// ranks (bits 16-28). Five of a rank is a pair with three on the board or
// any card with four.
std::uint32_t combo_crowding(CardMask combo) noexcept {
  const std::uint32_t a = suit_ranks(combo, 0);
  const std::uint32_t b = suit_ranks(combo, 1);
  const std::uint32_t c = suit_ranks(combo, 2);
  const std::uint32_t d = suit_ranks(combo, 3);
  const std::uint32_t pair = (a & (b | c | d)) | (b & (c | d)) | (c & d);
  return pair | (a | b | c | d) << 16;
}

// Combos of the same ranks have the same rank-only strengths on every
// board; they differ only where they share a card with it (0) or make a
// flush. So each rank key met is looked up once, into `rank_row`, and every
// combo's row is that row with its own dead and flush entries. The lanes
// whose key would hold five of a rank (every combo of those ranks shares a
// card with that board) read nothing and hold 0.
KELBO_TARGET_AVX512 void rank_row_avx512(const StrengthTables& strength, std::uint32_t combo_ranks,
                                         std::uint32_t crowding, const std::uint32_t* board_ranks,
                                         const std::uint32_t* crowded, std::size_t count,
                                         std::uint16_t* rank_row) noexcept {
  const __m512i ranks = _mm512_set1_epi32(static_cast<int>(combo_ranks));
  const __m512i crowd = _mm512_set1_epi32(static_cast<int>(crowding));
  const __m512i low_half = _mm512_set1_epi32(0xFFFF);
  const __m512i zero = _mm512_setzero_si512();
  constexpr auto kAll = static_cast<__mmask16>(0xFFFF);
  std::size_t j = 0;
  for (; j + 16 <= count; j += 16) {
    const __m512i key = _mm512_add_epi32(ranks, _mm512_loadu_si512(board_ranks + j));
    const __mmask16 possible = _mm512_testn_epi32_mask(_mm512_loadu_si512(crowded + j), crowd);
    const __m512i slot = rank_key_slots(possible, key);
    const __m512i entry =
        _mm512_and_si512(_mm512_mask_i32gather_epi32(zero, possible, slot, strength.score.data(), 2), low_half);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(rank_row + j), _mm512_maskz_cvtepi32_epi16(kAll, entry));
  }
  for (; j < count; ++j) {
    rank_row[j] = (crowded[j] & crowding) != 0 ? 0 : strength.score[rank_key_slot(combo_ranks + board_ranks[j])];
  }
}

// A combo's row from its ranks' row, sixteen boards a step; returns the
// boards done.
KELBO_TARGET_AVX512 std::size_t combo_row_avx512(const StrengthTables& strength, CardMask combo,
                                                 const HandKey& combo_key, const std::uint32_t* board_suits,
                                                 const CardMask* boards, const std::uint16_t* rank_row,
                                                 std::size_t end, std::uint16_t* row) noexcept {
  const __m512i combo_suits = _mm512_set1_epi32(static_cast<int>(combo_key.suits + kFlushCarry));
  const __m512i field_tops = _mm512_set1_epi32(static_cast<int>(kFieldTops));
  const __m512i combo_mask = _mm512_set1_epi64(static_cast<long long>(combo));
  std::size_t j = 0;
  for (; j + 16 <= end; j += 16) {
    const __m512i suits = _mm512_add_epi32(combo_suits, _mm512_loadu_si512(board_suits + j));
    const __mmask16 flush = _mm512_test_epi32_mask(suits, field_tops);
    const auto shared_low = static_cast<__mmask16>(_mm512_test_epi64_mask(_mm512_loadu_si512(boards + j), combo_mask));
    const auto shared_high =
        static_cast<__mmask16>(_mm512_test_epi64_mask(_mm512_loadu_si512(boards + j + 8), combo_mask));
    const auto shared = static_cast<__mmask16>(shared_low | (shared_high << 8));
    const auto plain = static_cast<__mmask16>(~(shared | flush));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + j), _mm256_maskz_loadu_epi16(plain, rank_row + j));
    for (auto f = static_cast<unsigned>(flush & ~shared); f != 0; f &= f - 1) {
      const std::size_t lane = j + static_cast<std::size_t>(std::countr_zero(f));
      row[lane] = eval_strength7(strength, combo | boards[lane]);
    }
  }
  return j;
}

// The rows of two-card combos by rank rows, in tiles of boards: the rank
// rows of one tile (one per rank key of the slice) stay small and in cache
// however many boards the list has. `keys` and `slice` start at the slice's
// first board, and entries hold whole rows of `width`.
constexpr std::size_t kRankTile = 4096;

void fill_holdem_by_ranks(const StrengthTables& strength, std::uint16_t* entries, std::size_t width,
                          std::span<const CardMask> distinct, const BoardKeys& keys, const CardMask* slice,
                          std::size_t row_begin, std::size_t row_end, std::size_t board_begin, std::size_t count) {
  // The rank keys of the slice's combos and each combo's among them.
  std::vector<std::uint32_t> rank_keys;
  std::vector<std::uint32_t> crowding;
  std::vector<std::size_t> key_of(row_end - row_begin);
  std::vector<HandKey> combo_keys(row_end - row_begin);
  for (std::size_t r = row_begin; r < row_end; ++r) {
    combo_keys[r - row_begin] = hand_key(distinct[r]);
    const std::uint32_t ranks = combo_keys[r - row_begin].ranks;
    const auto known = std::find(rank_keys.begin(), rank_keys.end(), ranks);
    key_of[r - row_begin] = static_cast<std::size_t>(known - rank_keys.begin());
    if (known == rank_keys.end()) {
      rank_keys.push_back(ranks);
      crowding.push_back(combo_crowding(distinct[r]));
    }
  }
  std::vector<std::uint16_t> rank_rows(rank_keys.size() * kRankTile);
  std::vector<std::uint32_t> crowded(kRankTile);
  for (std::size_t tile = 0; tile < count; tile += kRankTile) {
    const std::size_t size = std::min(kRankTile, count - tile);
    for (std::size_t j = 0; j < size; ++j) crowded[j] = board_crowding(slice[tile + j]);
    for (std::size_t k = 0; k < rank_keys.size(); ++k) {
      rank_row_avx512(strength, rank_keys[k], crowding[k], keys.ranks.data() + tile, crowded.data(), size,
                      &rank_rows[k * kRankTile]);
    }
    for (std::size_t r = row_begin; r < row_end; ++r) {
      poll_stop();
      const HandKey& combo_key = combo_keys[r - row_begin];
      std::uint16_t* row = entries + r * width + board_begin;
      const std::size_t done =
          combo_row_avx512(strength, distinct[r], combo_key, keys.suits.data() + tile, slice + tile,
                           &rank_rows[key_of[r - row_begin] * kRankTile], size, row + tile);
      fill_holdem_entries(strength, distinct[r], combo_key, keys, slice, tile + done, tile + size, row);
      add_done(size);
    }
  }
}
#endif

void fill_holdem(const StrengthTables& strength, std::uint16_t* entries, std::size_t width,
                 std::span<const CardMask> distinct, std::span<const CardMask> boards, std::size_t row_begin,
                 std::size_t row_end, std::size_t board_begin, std::size_t board_end) {
  const std::size_t count = board_end - board_begin;
  BoardKeys keys;
  keys.ranks.resize(count);
  keys.suits.resize(count);
  for (std::size_t j = 0; j < count; ++j) {
    const HandKey key = hand_key(boards[board_begin + j]);
    keys.ranks[j] = key.ranks;
    keys.suits[j] = key.suits;
  }
  const CardMask* slice = boards.data() + board_begin;
#if KELBO_SIMD_AVX512
  // Hold'em combos are two cards (filter_combos), which the rank rows
  // assume; anything else takes the plain loop below.
  const bool two_cards = std::all_of(distinct.begin() + static_cast<std::ptrdiff_t>(row_begin),
                                     distinct.begin() + static_cast<std::ptrdiff_t>(row_end),
                                     [](CardMask c) { return bit_count(c & kFullDeckMask) == 2; });
  if (dispatch::simd_isa() == dispatch::Isa::Avx512 && two_cards) {
    fill_holdem_by_ranks(strength, entries, width, distinct, keys, slice, row_begin, row_end, board_begin, count);
    return;
  }
#endif
  for (std::size_t r = row_begin; r < row_end; ++r) {
    poll_stop();
    const CardMask combo = distinct[r];
    const HandKey combo_key = hand_key(combo);
    std::uint16_t* row = entries + r * width + board_begin;
    fill_holdem_entries(strength, combo, combo_key, keys, slice, 0, count, row);
    add_done(count);
  }
}

void fill_plo(const StrengthTables& strength, std::uint16_t* entries, std::size_t width,
              std::span<const CardMask> distinct, std::span<const CardMask> boards, std::size_t row_begin,
              std::size_t row_end, std::size_t board_begin, std::size_t board_end) {
  std::vector<PloBoard> prepared;
  prepared.reserve(kBoardTile);
  for (std::size_t tile = board_begin; tile < board_end; tile += kBoardTile) {
    const std::size_t tile_end = std::min(board_end, tile + kBoardTile);
    prepared.clear();
    for (std::size_t j = tile; j < tile_end; ++j) prepared.emplace_back(boards[j]);
    for (std::size_t r = row_begin; r < row_end; ++r) {
      // A PLO entry is 60 evaluations: a tile of 64 boards over a few
      // hundred rows is already milliseconds of work.
      if ((r - row_begin) % kRowsPerCheck == 0) {
        poll_stop();
        add_done(std::min(kRowsPerCheck, row_end - r) * (tile_end - tile));
      }
      const CardMask combo = distinct[r];
      std::uint16_t* row = entries + r * width;
      for (std::size_t j = tile; j < tile_end; ++j) {
        row[j] = (combo & boards[j]) != 0 ? 0 : strength_of_score(strength, prepared[j - tile].score(combo));
      }
    }
  }
}

}  // namespace

EvalCache fill_eval_cache(std::span<const CardMask> distinct, std::span<const CardMask> boards, GameType game,
                          std::int32_t threads) {
  EvalCache cache;
  cache.rows = distinct.size();
  cache.boards = boards.size();
  cache.stride = (cache.boards + kCacheLanes - 1) / kCacheLanes * kCacheLanes;
  // Every entry up to `boards` is written below, so only the padding is zeroed here.
  cache.entries = std::make_unique_for_overwrite<std::uint16_t[]>(cache.rows * cache.stride);
  for (std::size_t r = 0; r < cache.rows; ++r) {
    std::fill(cache.entries.get() + r * cache.stride + cache.boards, cache.entries.get() + (r + 1) * cache.stride,
              std::uint16_t{0});
  }
  const StrengthTables& strength = strength_tables();
  const bool plo = game == GameType::Plo;
  auto fill = [&strength, plo, width = cache.stride](std::uint16_t* entries, std::span<const CardMask> combos,
                                                     std::span<const CardMask> board_list, std::size_t row_begin,
                                                     std::size_t row_end, std::size_t board_begin,
                                                     std::size_t board_end) {
    dispatch::run([&] {
      if (plo) {
        fill_plo(strength, entries, width, combos, board_list, row_begin, row_end, board_begin, board_end);
      } else {
        fill_holdem(strength, entries, width, combos, board_list, row_begin, row_end, board_begin, board_end);
      }
    });
  };

  const std::uint64_t work = std::uint64_t{cache.rows} * cache.boards * (plo ? kPloEvaluationsPerEntry : 1);
  const std::int32_t requested = choose_workers(threads, work, kParallelFillWork, kNoWorkerCap);
  const bool split_boards = cache.rows < static_cast<std::size_t>(requested);
  const std::size_t dimension = split_boards ? cache.boards : cache.rows;
  const auto workers = std::min<std::size_t>(static_cast<std::size_t>(requested), dimension);
  add_work(std::uint64_t{cache.rows} * cache.boards);  // progress in cache entries
  run_slices(dimension, workers, [&](std::size_t begin, std::size_t end) {
    if (split_boards) {
      fill(cache.entries.get(), distinct, boards, 0, cache.rows, begin, end);
    } else {
      fill(cache.entries.get(), distinct, boards, begin, end, 0, cache.boards);
    }
  });
  return cache;
}

}  // namespace kelbo::internal
