#include "range_equity/cache_ranks.hpp"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstddef>
#include <memory>
#include <vector>

#include "cards/rank_bits.hpp"
#include "parallel/control.hpp"
#include "range_equity/holdem_keys.hpp"

#if KELBO_SIMD_AVX512
#include <immintrin.h>
#endif

namespace kelbo::internal {

#if KELBO_SIMD_AVX512
namespace {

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

// Boards are ranked in tiles of kTile, whose sets of boards are bit arrays
// of kTileWords words.
constexpr std::size_t kTile = 1024;
constexpr std::size_t kTileWords = kTile / 64;
// The rank rows of a tile are written a column at a time, one board across
// every key: a stride of one line more than the tile spreads a column over
// the cache's sets.
constexpr std::size_t kRankRowStride = kTile + 64;

// The strengths met on one board are a bitmap of this many words: strengths
// are below 2^15.
constexpr std::size_t kMaxStrengthWords = 512;

// Numbers the strengths of `values` (0 = dead, not numbered) in order from 1
// and writes each value's rank to `ranks`; `extra` values take part in the
// order and are replaced by their ranks. The strengths met are a bitmap, and
// a second bitmap marks its words in use: only those are counted and then
// cleared again, so a call costs in the values, not in the bitmap's size.
class BoardRanking {
 public:
  explicit BoardRanking(std::size_t strengths) : used_words_(strengths / 64 / 64 + 1) {}

  void rank(const std::uint16_t* values, std::size_t count, std::uint8_t* ranks, std::uint16_t* const* extra,
            std::size_t extra_count) noexcept {
    for (std::size_t i = 0; i < count; ++i) mark(values[i]);
    for (std::size_t i = 0; i < extra_count; ++i) mark(*extra[i]);
    met_[0] &= ~std::uint64_t{1};  // 0 is a dead entry, not a strength
    unsigned total = 0;
    for (std::size_t u = 0; u < used_words_; ++u) {
      for (std::uint64_t words = used_[u]; words != 0; words &= words - 1) {
        const std::size_t w = u * 64 + static_cast<std::size_t>(std::countr_zero(words));
        below_[w] = static_cast<std::uint8_t>(total);
        total += static_cast<unsigned>(bit_count(met_[w]));
      }
    }
    assert(total <= kMaxBoardRanks);
    for (std::size_t i = 0; i < count; ++i) ranks[i] = rank_of(values[i]);
    for (std::size_t i = 0; i < extra_count; ++i) *extra[i] = rank_of(*extra[i]);
    for (std::size_t u = 0; u < used_words_; ++u) {
      for (std::uint64_t words = used_[u]; words != 0; words &= words - 1) {
        met_[u * 64 + static_cast<std::size_t>(std::countr_zero(words))] = 0;
      }
      used_[u] = 0;
    }
  }

 private:
  static constexpr std::size_t kUsedWords = kMaxStrengthWords / 64;

  void mark(std::uint16_t s) noexcept {
    met_[s >> 6] |= std::uint64_t{1} << (s & 63);
    used_[s >> 12] |= std::uint64_t{1} << ((s >> 6) & 63);
  }

  // The strengths met below s, plus one; 0 for 0.
  std::uint8_t rank_of(std::uint16_t s) const noexcept {
    const std::uint64_t lower = met_[s >> 6] & ((std::uint64_t{1} << (s & 63)) - 1);
    const unsigned r = below_[s >> 6] + static_cast<unsigned>(bit_count(lower)) + 1;
    return static_cast<std::uint8_t>(s == 0 ? 0 : r);
  }

  std::size_t used_words_;  // the words of used_ that strengths reach
  std::uint64_t met_[kMaxStrengthWords] = {};
  std::uint64_t used_[kUsedWords] = {};
  std::uint8_t below_[kMaxStrengthWords] = {};  // strengths met in the words before
};

// The rank keys of the rows: each distinct key once, and each row's.
struct RowKeys {
  std::vector<std::uint32_t> ranks;     // distinct rank keys
  std::vector<std::uint32_t> crowding;  // combo_crowding of a combo of each
  std::vector<std::uint32_t> key_of;    // per row: its key's place in `ranks`
};

RowKeys row_keys(std::span<const CardMask> distinct) {
  RowKeys keys;
  for (const CardMask combo : distinct) {
    const std::uint32_t ranks = hand_key(combo).ranks;
    const auto known = std::find(keys.ranks.begin(), keys.ranks.end(), ranks);
    keys.key_of.push_back(static_cast<std::uint32_t>(known - keys.ranks.begin()));
    if (known == keys.ranks.end()) {
      keys.ranks.push_back(ranks);
      keys.crowding.push_back(combo_crowding(combo));
    }
  }
  return keys;
}

// A flush of a row on a board of the tile: the rank keys do not know it.
struct FlushEntry {
  std::uint32_t row = 0;
  std::uint16_t board = 0;  // within the tile
  std::uint16_t value = 0;  // the strength, then its rank on the board
};

// Where the rank-key strengths of a board come from. Boards of the same
// ranks share them (a class), and where no row makes a flush they share
// their ranks too; a board with flushes is ranked on its own.
struct TileBoards {
  std::vector<std::uint32_t> class_of;     // per board
  std::vector<std::uint32_t> class_ranks;  // per class: the board rank key
  std::vector<CardMask> class_board;       // per class: a board of it
  std::vector<std::uint64_t> with_card;    // [card][word]: boards holding the card
  // [suit][n - 3][word]: boards with at least n cards of the suit, n = 3, 4, 5.
  std::vector<std::uint64_t> suit_at_least;
};

// One tile: the rank-key strengths of each class, the flushes of each row,
// ranked by class or by board, and then the rows.
class TileRanker {
 public:
  TileRanker(const StrengthTables& strength, std::span<const CardMask> distinct)
      : strength_(strength), distinct_(distinct), keys_(row_keys(distinct)), ranking_(strength.scores.size()) {
    tile_.with_card.resize(52 * kTileWords);
    tile_.suit_at_least.resize(4 * 3 * kTileWords);
    row_flushes_.resize(distinct.size() + 1);
  }

  // Boards `boards[0, size)` into entries [0, size) of the rows at `first`.
  void run(const CardMask* boards, std::size_t size, std::uint8_t* first, std::size_t width) {
    group_boards(boards, size);
    const std::size_t key_count = keys_.ranks.size();
    // Each class's rank-key strengths; keys that would hold five of a rank
    // stay 0 (every combo of them shares a card with those boards).
    const std::size_t classes = tile_.class_ranks.size();
    class_strengths_.resize(classes * key_count);
    columns_.resize(classes * key_count);
    for (std::size_t c = 0; c < classes; ++c) {
      const std::uint32_t crowded = board_crowding(tile_.class_board[c]);
      for (std::size_t k = 0; k < key_count; ++k) {
        class_strengths_[c * key_count + k] =
            (crowded & keys_.crowding[k]) != 0
                ? std::uint16_t{0}
                : strength_.score[rank_key_slot(keys_.ranks[k] + tile_.class_ranks[c])];
      }
      ranking_.rank(&class_strengths_[c * key_count], key_count, &columns_[c * key_count], nullptr, 0);
    }
    collect_flushes(boards, size);
    rank_flush_boards(size);
    build_rank_rows(size);
    for (std::size_t r = 0; r < distinct_.size(); ++r) {
      poll_stop();
      std::uint8_t* row = first + r * width;
      copy_rank_row(distinct_[r], &rank_rows_[keys_.key_of[r] * kRankRowStride], size, row);
      for (std::size_t e = row_flushes_[r]; e < row_flushes_[r + 1]; ++e) {
        row[flushes_[e].board] = static_cast<std::uint8_t>(flushes_[e].value);
      }
      add_done(size);
    }
  }

 private:
  // Classes by board rank key, through a small open-addressing table, and
  // the bit arrays of cards and suit counts.
  void group_boards(const CardMask* boards, std::size_t size) {
    constexpr std::size_t kSlots = 2 * kTile;  // at most half full
    constexpr unsigned kSlotBits = 11;
    static_assert(kSlots == std::size_t{1} << kSlotBits);
    constexpr std::uint32_t kEmpty = ~std::uint32_t{0};
    slots_.assign(kSlots, kEmpty);
    tile_.class_of.resize(size);
    tile_.class_ranks.clear();
    tile_.class_board.clear();
    std::fill(tile_.with_card.begin(), tile_.with_card.end(), std::uint64_t{0});
    std::fill(tile_.suit_at_least.begin(), tile_.suit_at_least.end(), std::uint64_t{0});
    for (std::size_t j = 0; j < size; ++j) {
      const CardMask board = boards[j];
      const HandKey key = hand_key(board);
      // A multiplicative hash of the rank key picks the first slot.
      std::size_t slot = (key.ranks * 0x9E3779B1u) >> (32 - kSlotBits);
      while (slots_[slot] != kEmpty && tile_.class_ranks[slots_[slot]] != key.ranks) slot = (slot + 1) % kSlots;
      if (slots_[slot] == kEmpty) {
        slots_[slot] = static_cast<std::uint32_t>(tile_.class_ranks.size());
        tile_.class_ranks.push_back(key.ranks);
        tile_.class_board.push_back(board);
      }
      tile_.class_of[j] = slots_[slot];
      const std::uint64_t bit = std::uint64_t{1} << (j % 64);
      for (CardMask cards = board & kFullDeckMask; cards != 0; cards &= cards - 1) {
        tile_.with_card[static_cast<std::size_t>(std::countr_zero(cards)) * kTileWords + j / 64] |= bit;
      }
      for (std::size_t suit = 0; suit < 4; ++suit) {
        const unsigned n = (key.suits >> (4 * suit)) & 0xF;
        for (unsigned at_least = 3; at_least <= std::min(n, 5u); ++at_least) {
          tile_.suit_at_least[(suit * 3 + at_least - 3) * kTileWords + j / 64] |= bit;
        }
      }
    }
  }

  // The boards of word w of the tile where combo `combo` shares a card.
  std::uint64_t shared_boards(CardMask combo, std::size_t w) const noexcept {
    std::uint64_t shared = 0;
    for (CardMask cards = combo & kFullDeckMask; cards != 0; cards &= cards - 1) {
      shared |= tile_.with_card[static_cast<std::size_t>(std::countr_zero(cards)) * kTileWords + w];
    }
    return shared;
  }

  // A seven-card hand has a flush where the board holds 5 - n cards of a
  // suit of which the combo holds n; the flushes of each row, in row order.
  void collect_flushes(const CardMask* boards, std::size_t size) {
    flushes_.clear();
    const std::size_t words = (size + 63) / 64;
    for (std::size_t r = 0; r < distinct_.size(); ++r) {
      row_flushes_[r] = flushes_.size();
      const CardMask combo = distinct_[r];
      const std::uint32_t suits = hand_key(combo).suits;
      for (std::size_t w = 0; w < words; ++w) {
        std::uint64_t flush = 0;
        for (std::size_t suit = 0; suit < 4; ++suit) {
          const unsigned held = (suits >> (4 * suit)) & 0xF;  // 0, 1 or 2
          flush |= tile_.suit_at_least[(suit * 3 + 2 - held) * kTileWords + w];
        }
        for (flush &= ~shared_boards(combo, w); flush != 0; flush &= flush - 1) {
          const std::size_t j = w * 64 + static_cast<std::size_t>(std::countr_zero(flush));
          flushes_.push_back(
              {static_cast<std::uint32_t>(r), static_cast<std::uint16_t>(j), eval_strength7(strength_, combo | boards[j])});
        }
      }
    }
    row_flushes_[distinct_.size()] = flushes_.size();
  }

  // Each board where some row has a flush is ranked with its class's
  // strengths and its flushes, into a column of its own.
  void rank_flush_boards(std::size_t size) {
    board_first_.assign(size + 1, 0);
    for (const FlushEntry& e : flushes_) ++board_first_[e.board + 1u];
    for (std::size_t j = 0; j < size; ++j) board_first_[j + 1] += board_first_[j];
    by_board_.resize(flushes_.size());
    std::vector<std::size_t> next(board_first_.begin(), board_first_.end() - 1);
    for (FlushEntry& e : flushes_) by_board_[next[e.board]++] = &e.value;
    const std::size_t key_count = keys_.ranks.size();
    column_of_.assign(tile_.class_of.begin(), tile_.class_of.end());
    for (std::size_t j = 0; j < size; ++j) {
      const std::size_t count = board_first_[j + 1] - board_first_[j];
      if (count == 0) continue;
      column_of_[j] = static_cast<std::uint32_t>(columns_.size() / key_count);
      columns_.resize(columns_.size() + key_count);
      ranking_.rank(&class_strengths_[tile_.class_of[j] * key_count], key_count,
                    &columns_[columns_.size() - key_count], &by_board_[board_first_[j]], count);
    }
  }

  // The rank rows, key by key: each board's rank from its column, sixteen
  // boards a gather. The columns are turned to key-major order first, with
  // three bytes to spare for the gathers' 32-bit reads.
  KELBO_TARGET_AVX512 void build_rank_rows(std::size_t size) {
    const std::size_t key_count = keys_.ranks.size();
    const std::size_t column_count = columns_.size() / key_count;
    by_key_.resize(columns_.size() + 3);
    for (std::size_t c = 0; c < column_count; ++c) {
      for (std::size_t k = 0; k < key_count; ++k) by_key_[k * column_count + c] = columns_[c * key_count + k];
    }
    rank_rows_.resize(key_count * kRankRowStride);
    const __m512i low_byte = _mm512_set1_epi32(0xFF);
    for (std::size_t k = 0; k < key_count; ++k) {
      const std::uint8_t* ranks = &by_key_[k * column_count];
      std::uint8_t* out = &rank_rows_[k * kRankRowStride];
      for (std::size_t j = 0; j < size; j += 16) {
        const __mmask16 live = static_cast<__mmask16>(size - j >= 16 ? 0xFFFF : (1u << (size - j)) - 1);
        const __m512i column = _mm512_maskz_loadu_epi32(live, &column_of_[j]);
        const __m512i rank = _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), live, column, ranks, 1);
        _mm_mask_storeu_epi8(out + j, live, _mm512_maskz_cvtepi32_epi8(live, _mm512_and_si512(rank, low_byte)));
      }
    }
  }

  // A combo's row of a tile: its rank row's ranks, 0 where it shares a card
  // with the board (its flushes are written after).
  KELBO_TARGET_AVX512 void copy_rank_row(CardMask combo, const std::uint8_t* rank_row, std::size_t size,
                                         std::uint8_t* row) const noexcept {
    for (std::size_t j = 0; j < size; j += 64) {
      const std::size_t left = size - j;
      const auto live = static_cast<__mmask64>(left >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << left) - 1);
      const auto plays = static_cast<__mmask64>(live & ~shared_boards(combo, j / 64));
      _mm512_mask_storeu_epi8(row + j, live, _mm512_maskz_loadu_epi8(plays, rank_row + j));
    }
  }

  const StrengthTables& strength_;
  std::span<const CardMask> distinct_;
  RowKeys keys_;
  BoardRanking ranking_;
  TileBoards tile_;
  std::vector<std::uint32_t> slots_;
  std::vector<std::uint16_t> class_strengths_;  // [class][key]
  std::vector<std::uint8_t> columns_;           // [column][key]: the classes', then boards' own
  std::vector<std::uint32_t> column_of_;        // per board
  std::vector<std::uint8_t> by_key_;            // [key][column]
  std::vector<FlushEntry> flushes_;             // in row order
  std::vector<std::size_t> row_flushes_;        // first flush of each row
  std::vector<std::size_t> board_first_;        // first of each board in by_board_
  std::vector<std::uint16_t*> by_board_;        // the flushes' values, board by board
  std::vector<std::uint8_t> rank_rows_;         // [key][board], kRankRowStride apart
};

}  // namespace

void fill_holdem_ranks(const StrengthTables& strength, std::uint8_t* entries, std::size_t width,
                       std::span<const CardMask> distinct, std::span<const CardMask> boards,
                       std::size_t board_begin, std::size_t board_end) {
  const auto ranker = std::make_unique<TileRanker>(strength, distinct);
  for (std::size_t tile = board_begin; tile < board_end; tile += kTile) {
    ranker->run(boards.data() + tile, std::min(kTile, board_end - tile), entries + tile, width);
  }
}
#endif

}  // namespace kelbo::internal
