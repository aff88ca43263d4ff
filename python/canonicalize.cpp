/*
 * Exposes suit canonicalization to Python, mostly as pairs of functions: one takes Card lists, the
 * other 64-bit card masks. Inputs become masks or id bytes, go through one C ABI call, and the
 * result is converted back, with check raising on a failing status. The situation generator
 * differs: it keeps a C handle to the whole result, then copies it batch by batch into a Python
 * list of (hero, board) integer pairs.
 */
#include <cstdint>
#include <string>
#include <vector>

#include "common.hpp"
#include "interrupt.hpp"

namespace kelbo_py {
namespace {

// Releases a situation list when the binding function ends, however it ends.
struct SituationsOwner {
  kelbo_canonical_situations* handle = nullptr;
  SituationsOwner() = default;
  SituationsOwner(const SituationsOwner&) = delete;
  SituationsOwner& operator=(const SituationsOwner&) = delete;
  ~SituationsOwner() { kelbo_canonical_situations_destroy(handle); }
};

py::list generate_canonical_situations(int board_size, py::object progress) {
  SituationsOwner owner;
  {
    Interruptible watch(std::move(progress));
    int status = KELBO_OK;
    std::string message;
    {
      // The progress callback takes the interpreter lock during this call, so the lock has to be
      // free here.
      py::gil_scoped_release release;
      status = kelbo_generate_canonical_situations(board_size, 2, &owner.handle);
      // Copied at once, because finish makes further C ABI calls and may run Python code before
      // the text is used.
      if (status != KELBO_OK) message = kelbo_last_error_message();
    }
    // Goes before the status test, so a KeyboardInterrupt or an error from the progress callable
    // is raised in place of the cancellation status it caused.
    watch.finish();
    if (status != KELBO_OK) raise_status_message(status, message.c_str());
  }
  std::int64_t total = 0;
  check(kelbo_canonical_situations_count(owner.handle, &total));

  constexpr std::int64_t kBatch = 8192;
  std::vector<std::uint64_t> heroes(kBatch);
  std::vector<std::uint64_t> boards(kBatch);
  // Starts with total empty slots, which the loop fills by index. With total 10000 and full
  // batches, the second pass starts at offset 8192 and its last pair lands in slot 8192 + 1807 =
  // 9999.
  py::list out(static_cast<py::size_t>(total));
  std::int64_t offset = 0;
  while (offset < total) {
    std::int64_t written = 0;
    check(kelbo_canonical_situations_fill(owner.handle, offset, kBatch, heroes.data(), boards.data(), &written));
    // With nothing written the offset would stay put and the loop would not end.
    if (written <= 0) raise_runtime_error("canonical situations fill stalled");
    // Building millions of tuples takes seconds: let Ctrl-C through between batches.
    if (PyErr_CheckSignals() != 0) throw py::error_already_set();
    for (std::int64_t i = 0; i < written; ++i) {
      const auto k = static_cast<std::size_t>(i);
      // Built with the plain C API: for millions of pairs the generic casters cost more than the generation.
      py::object hero = py::reinterpret_steal<py::object>(PyLong_FromUnsignedLongLong(heroes[k]));
      py::object board = py::reinterpret_steal<py::object>(PyLong_FromUnsignedLongLong(boards[k]));
      PyObject* pair = PyTuple_New(2);
      // Any of the three allocations may have failed. The two integers free themselves, while the
      // tuple is a raw pointer whose reference is dropped by hand.
      if (!hero || !board || pair == nullptr) {
        Py_XDECREF(pair);
        throw py::error_already_set();
      }
      // SET_ITEM takes over the reference, so release gives it up without lowering the count.
      PyTuple_SET_ITEM(pair, 0, hero.release().ptr());
      PyTuple_SET_ITEM(pair, 1, board.release().ptr());
      // Does not release an old value, which is right only because each slot is written once.
      PyList_SET_ITEM(out.ptr(), static_cast<Py_ssize_t>(offset + i), pair);
    }
    offset += written;
  }
  return out;
}

std::string canonicalize_hand(const std::vector<PyCard>& hand) {
  const IdBuffer ids(hand);
  return read_text(
      [&](char* b, int n, int* len) { return kelbo_canonicalize_hand_ids(ids.data(), ids.count(), b, n, len); });
}

}  // namespace

void register_canonicalize_module(py::module_& m) {
  py::module_ canon = m.def_submodule("canonicalize", "Suit canonicalization");

  canon.def(
      "canonicalize_hero_and_board",
      [](const std::vector<PyCard>& hero_hand, const std::vector<PyCard>& board) {
        const std::uint64_t hero_mask = py_cards_to_mask(hero_hand);
        const std::uint64_t board_mask = py_cards_to_mask(board);
        std::uint64_t hero = 0, out_board = 0;
        check(kelbo_canonicalize_hero_and_board(hero_mask, board_mask, &hero, &out_board));
        return py::make_tuple(mask_to_py_cards(hero), mask_to_py_cards(out_board));
      },
      py::arg("hero_hand"), py::arg("board"));

  canon.def(
      "canonicalize_hero_and_board_masks",
      [](std::uint64_t hero_mask, std::uint64_t board_mask) {
        std::uint64_t hero = 0, board = 0;
        check(kelbo_canonicalize_hero_and_board(hero_mask, board_mask, &hero, &board));
        return py::make_tuple(hero, board);
      },
      py::arg("hero_mask"), py::arg("board_mask"));

  canon.def(
      "canonicalize_board",
      [](const std::vector<PyCard>& board) {
        std::uint64_t out = 0;
        check(kelbo_canonicalize_board(py_cards_to_mask(board), &out));
        return mask_to_py_cards(out);
      },
      py::arg("board"));

  canon.def(
      "canonicalize_board_mask",
      [](std::uint64_t board_mask) {
        std::uint64_t out = 0;
        check(kelbo_canonicalize_board(board_mask, &out));
        return out;
      },
      py::arg("board_mask"));

  canon.def("canonicalize_hand", &canonicalize_hand, py::arg("hand"));

  canon.def(
      "canonicalize_hand_mask",
      [](std::uint64_t hero_mask) {
        return read_text([&](char* b, int n, int* len) { return kelbo_canonicalize_hand_mask(hero_mask, b, n, len); });
      },
      py::arg("hero_mask"));

  canon.def("generate_canonical_situations", &generate_canonical_situations, py::arg("board_size"), py::kw_only(),
             py::arg("progress") = py::none());
}

}  // namespace kelbo_py
