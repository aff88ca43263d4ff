#include <algorithm>
#include <bit>
#include <vector>

#include "cards/rank_bits.hpp"
#include "dispatch/dispatch.hpp"
#include "eval/plo_kernel.hpp"
#include "eval/strength.hpp"
#include "eval/tables.hpp"
#include "parallel/control.hpp"
#include "parallel/runner.hpp"
#include "range_equity/board_engine.hpp"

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

// Hold'em entries from summed keys: a combo of two cards and a complete board
// are seven cards, whose key needs no per-suit lookups; flushes, a few boards
// in a hundred, take the full evaluation.
void fill_holdem(const StrengthTables& strength, std::uint16_t* entries, std::size_t width,
                 std::span<const CardMask> distinct, std::span<const CardMask> boards, std::size_t row_begin,
                 std::size_t row_end, std::size_t board_begin, std::size_t board_end) {
  const EvalTables& t = kEvalTables;
  std::vector<HandKey> board_keys(board_end - board_begin);
  for (std::size_t j = board_begin; j < board_end; ++j) board_keys[j - board_begin] = hand_key(boards[j]);
  for (std::size_t r = row_begin; r < row_end; ++r) {
    poll_stop();
    const CardMask combo = distinct[r];
    const HandKey combo_key = hand_key(combo);
    std::uint16_t* row = entries + r * width;
    for (std::size_t j = board_begin; j < board_end; ++j) {
      const CardMask board = boards[j];
      const HandKey& board_key = board_keys[j - board_begin];
      const std::uint32_t key = combo_key.ranks + board_key.ranks;
      std::uint16_t entry = 0;
      if ((combo & board) != 0) {
        entry = 0;
      } else if (((combo_key.suits + board_key.suits + kFlushCarry) & kFieldTops) != 0) [[unlikely]] {
        entry = eval_strength7(strength, combo | board);
      } else {
        entry = strength.score[t.low_base[key & 0xFFFF] + t.high_slot[key >> 16]];
      }
      row[j] = entry;
    }
    add_done(board_end - board_begin);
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
