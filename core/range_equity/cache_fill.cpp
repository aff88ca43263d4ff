#include <algorithm>
#include <cstddef>
#include <vector>

#include "cards/rank_bits.hpp"
#include "dispatch/dispatch.hpp"
#include "eval/plo_kernel.hpp"
#include "eval/strength.hpp"
#include "eval/tables.hpp"
#include "parallel/control.hpp"
#include "parallel/runner.hpp"
#include "range_equity/board_engine.hpp"
#include "range_equity/cache_ranks.hpp"
#include "range_equity/holdem_keys.hpp"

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

// Hold'em caches of two-card combos are filled as ranks where the AVX-512
// kernels run; anything else as strengths.
bool fills_ranks(std::span<const CardMask> distinct, GameType game) {
#if KELBO_SIMD_AVX512
  return game == GameType::Holdem && dispatch::simd_isa() == dispatch::Isa::Avx512 &&
         std::all_of(distinct.begin(), distinct.end(), [](CardMask c) { return card_count(c) == 2; });
#else
  (void)distinct;
  (void)game;
  return false;
#endif
}

}  // namespace

EvalCache fill_eval_cache(std::span<const CardMask> distinct, std::span<const CardMask> boards, GameType game,
                          std::int32_t threads) {
  EvalCache cache;
  const bool ranked = fills_ranks(distinct, game);
  const std::size_t lanes = ranked ? kRankCacheLanes : kCacheLanes;
  cache.rows = distinct.size();
  cache.boards = boards.size();
  cache.stride = (cache.boards + lanes - 1) / lanes * lanes;
  // Every entry up to `boards` is written below, so only the padding is zeroed here.
  auto allocate = [&cache]<class Entry>(std::unique_ptr<Entry[]>& entries) {
    entries = std::make_unique_for_overwrite<Entry[]>(cache.rows * cache.stride);
    for (std::size_t r = 0; r < cache.rows; ++r) {
      std::fill(entries.get() + r * cache.stride + cache.boards, entries.get() + (r + 1) * cache.stride, Entry{0});
    }
  };
  if (ranked) {
    allocate(cache.ranks);
  } else {
    allocate(cache.entries);
  }
  const StrengthTables& strength = strength_tables();
  const bool plo = game == GameType::Plo;
  auto fill = [&](std::size_t row_begin, std::size_t row_end, std::size_t board_begin, std::size_t board_end) {
#if KELBO_SIMD_AVX512
    if (ranked) {
      return fill_holdem_ranks(strength, cache.ranks.get(), cache.stride, distinct, boards, board_begin, board_end);
    }
#endif
    dispatch::run([&] {
      if (plo) {
        fill_plo(strength, cache.entries.get(), cache.stride, distinct, boards, row_begin, row_end, board_begin,
                 board_end);
      } else {
        fill_holdem(strength, cache.entries.get(), cache.stride, distinct, boards, row_begin, row_end, board_begin,
                    board_end);
      }
    });
  };

  const std::uint64_t work = std::uint64_t{cache.rows} * cache.boards * (plo ? kPloEvaluationsPerEntry : 1);
  const std::int32_t requested = choose_workers(threads, work, kParallelFillWork, kNoWorkerCap);
  // The ranks of a board count every row, so a ranked fill splits the boards.
  const bool split_boards = ranked || cache.rows < static_cast<std::size_t>(requested);
  const std::size_t dimension = split_boards ? cache.boards : cache.rows;
  const auto workers = std::min<std::size_t>(static_cast<std::size_t>(requested), dimension);
  add_work(std::uint64_t{cache.rows} * cache.boards);  // progress in cache entries
  run_slices(dimension, workers, [&](std::size_t begin, std::size_t end) {
    if (split_boards) {
      fill(0, cache.rows, begin, end);
    } else {
      fill(begin, end, 0, cache.boards);
    }
  });
  return cache;
}

}  // namespace kelbo::internal
