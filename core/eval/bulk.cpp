#include <algorithm>
#include <atomic>
#include <bit>
#include <stdexcept>
#include <string>

#include "cards/rank_bits.hpp"
#include "dispatch/dispatch.hpp"
#include "eval/plo_kernel.hpp"
#include "eval/score_blocks.hpp"
#include "eval/tables.hpp"
#include "kelbo/kelbo.hpp"
#include "parallel/control.hpp"
#include "parallel/runner.hpp"

namespace kelbo {
namespace {

// Below this many hands per worker a thread costs more than it saves.
constexpr std::size_t kMinPerWorker = std::size_t{1} << 16;

using internal::card_count;

[[noreturn]] void fail_at(const char* what, std::size_t index) {
  throw std::runtime_error(std::string(what) + " (index " + std::to_string(index) + ")");
}

void check_output(std::size_t inputs, std::size_t outputs, const char* function) {
  if (outputs < inputs) throw std::invalid_argument(std::string(function) + ": output is shorter than the input");
}

// Hands between two checks of the run control (about a millisecond of work).
constexpr std::size_t kHandsPerCheck = std::size_t{1} << 18;

// Runs body(begin, end) over [0, n) in contiguous slices on up to `threads`
// workers (an automatic count when threads <= 0), never more than one per
// kMinPerWorker hands. Each slice is handed over in blocks of kHandsPerCheck
// with a stop check and a progress count between blocks.
template <class Body>
void for_slices(std::size_t n, int threads, Body body) {
  const std::size_t cap = std::max<std::size_t>(1, n / kMinPerWorker);
  const std::int32_t workers = internal::choose_workers(std::max(threads, 0), n, 0, cap);
  internal::add_work((n + kHandsPerCheck - 1) / kHandsPerCheck);
  internal::run_slices(n, static_cast<std::size_t>(workers), [&body](std::size_t begin, std::size_t end) {
    for (std::size_t at = begin; at < end; at += kHandsPerCheck) {
      internal::poll_stop();
      body(at, std::min(end, at + kHandsPerCheck));
      internal::add_done(1);
    }
  });
}

}  // namespace

void evaluate_masks(std::span<const CardMask> masks, std::span<std::uint32_t> out, int threads) {
  check_output(masks.size(), out.size(), "evaluate_masks");
  // Score and check in one pass: a bad count is rare, so it only sets a flag
  // here and the first bad index is looked up afterwards.
  const internal::ScoreBlocks score_blocks = internal::score_blocks();
  std::atomic<bool> any_bad{false};
  for_slices(masks.size(), threads, [&](std::size_t begin, std::size_t end) {
    if (score_blocks(masks.data() + begin, out.data() + begin, end - begin) != 0) {
      any_bad.store(true, std::memory_order_relaxed);
    }
  });
  if (!any_bad.load()) return;
  for (std::size_t i = 0; i < masks.size(); ++i) {
    const int cards = card_count(masks[i]);
    if (cards < 5 || cards > 7) fail_at("evaluate_masks requires 5 to 7 cards", i);
  }
}

void plo_scores(std::span<const CardMask> holes, std::span<const CardMask> boards, std::span<std::uint32_t> out,
                int threads) {
  if (holes.size() != boards.size()) {
    throw std::invalid_argument("plo_scores: holes and boards differ in length (" + std::to_string(holes.size()) +
                                " and " + std::to_string(boards.size()) + ")");
  }
  check_output(holes.size(), out.size(), "plo_scores");
  // The checks count cards too, so they run on the dispatched path as well.
  internal::dispatch::run([&] {
    for (std::size_t i = 0; i < holes.size(); ++i) {
      const int board_cards = card_count(boards[i]);
      if (board_cards < 3 || board_cards > 5) fail_at("plo_scores requires 3 to 5 board cards", i);
      if (card_count(holes[i]) != 4) fail_at("plo_scores requires exactly 4 hole cards", i);
      if ((holes[i] & boards[i] & kFullDeckMask) != 0) fail_at("plo_scores: board and hole overlap", i);
    }
  });
  for_slices(holes.size(), threads, [&](std::size_t begin, std::size_t end) {
    internal::dispatch::run([&] {
      // internal::plo_score, inline here so that it is compiled with the kernel.
      for (std::size_t i = begin; i < end; ++i) {
        out[i] = internal::PloBoard(boards[i] & kFullDeckMask).score(holes[i] & kFullDeckMask);
      }
    });
  });
}

}  // namespace kelbo
