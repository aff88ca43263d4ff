// The `tables` submodule: the canonical index and the hand-strength engines.
// Bulk functions write into caller-provided buffers (numpy arrays, say) of
// the right item size, so the module needs no numpy of its own.
#include <algorithm>
#include <optional>
#include <string>

#include "bulk_buffers.hpp"
#include "common.hpp"
#include "interrupt.hpp"

namespace kelbo_py {
namespace {

// A writable, C-contiguous buffer of integers of `itemsize` bytes.
template <class T>
struct Writable {
  // Points into memory owned by the exporting object. It is valid only while info keeps the buffer
  // view open, so it must not outlive this struct.
  T* data = nullptr;
  // Counts items over all dimensions, not bytes: a 3 x 4 array gives 12.
  std::size_t size = 0;
  py::buffer_info info;

  // Tests buffer support, writability, item type, item size and layout in turn, and sets data and
  // size only when all of them pass. Each failure becomes a TypeError that names the function and
  // the argument.
  Writable(const py::handle& source, const char* function, const char* name) {
    const std::string where = std::string(function) + ": " + name;
    if (PyObject_CheckBuffer(source.ptr()) == 0) throw py::type_error(where + " must be a writable buffer");
    try {
      // Passing true requests a writable view, so a read-only object such as bytes fails here. The
      // handler replaces that error with one that names the argument.
      info = py::reinterpret_borrow<py::buffer>(source).request(true);
    } catch (const py::error_already_set&) {
      throw py::type_error(where + " must be a writable buffer");
    }
    // The last character is taken as the item type, so '<q' reads as 'q'. An empty format becomes
    // '?', which is not in the integer list and is rejected.
    const char kind = info.format.empty() ? '?' : info.format.back();
    const bool integer = std::string("bBhHiIlLqQ").find(kind) != std::string::npos;
    // The item size decides the width because a letter alone does not: 'l' is 4 or 8 bytes
    // depending on the platform. Signed and unsigned letters both pass.
    if (!integer || info.itemsize != static_cast<py::ssize_t>(sizeof(T))) {
      throw py::type_error(where + " must hold " + std::to_string(8 * sizeof(T)) + "-bit integers, got format '" +
                           info.format + "'");
    }
    // Walks from the last dimension to the first; each stride must equal the bytes covered by the
    // dimensions inside it. For a 3 x 4 array of 8-byte items, expect is 8 for the inner stride
    // and 8 * 4 = 32 for the outer one. A transposed or sliced view with gaps fails.
    py::ssize_t expect = info.itemsize;
    for (py::ssize_t d = info.ndim - 1; d >= 0; --d) {
      if (info.strides[static_cast<std::size_t>(d)] != expect) throw py::type_error(where + " must be C-contiguous");
      expect *= info.shape[static_cast<std::size_t>(d)];
    }
    data = static_cast<T*>(info.ptr);
    size = static_cast<std::size_t>(info.size);
  }
};

// Extra room is accepted; only a short buffer raises. This has to run before the C call, which
// gets bare output pointers without their capacity.
void need(std::size_t have, std::size_t want, const char* function, const char* name) {
  if (have < want) {
    const std::string text = std::string(function) + ": " + name + " holds " + std::to_string(have) +
                             " entries, needs " + std::to_string(want);
    raise_value_error(text.c_str());
  }
}

// Runs a C ABI call without the interpreter lock, stopped by Ctrl-C, and
// raises on failure.
template <class Call>
void call_unlocked(Call&& call) {
  // The watch is created before the lock is released and finished after it is taken back. None
  // means there is no progress callback.
  Interruptible watch{py::none()};
  int status = KELBO_OK;
  std::string message;
  {
    py::gil_scoped_release unlocked;
    status = call();
    // Copied straight after the call, on the same thread. Raising has to wait until the lock is
    // held again.
    if (status != KELBO_OK) message = kelbo_last_error_message();
  }
  watch.finish();
  if (status != KELBO_OK) raise_status_message(status, message.c_str());
}

std::int64_t situation_count(int street) {
  std::int64_t total = 0;
  check(kelbo_canonical_situation_count(street, &total));
  return total;
}

std::int64_t canonical_index(std::uint64_t hero_mask, std::uint64_t board_mask) {
  std::int64_t index = 0;
  check(kelbo_canonical_index(hero_mask, board_mask, &index));
  return index;
}

py::tuple canonical_situation(int street, std::int64_t index) {
  std::uint64_t hero = 0, board = 0;
  check(kelbo_canonical_situation(street, index, &hero, &board));
  return py::make_tuple(hero, board);
}

void canonical_indices(const py::handle& hero_masks, const py::handle& board_masks, const py::handle& out) {
  constexpr const char* f = "canonical_indices";
  const U64Input heroes(hero_masks, f);
  const U64Input boards(board_masks, f);
  if (heroes.size() != boards.size()) raise_value_error("canonical_indices: hero_masks and board_masks differ in length");
  Writable<std::int64_t> o(out, f, "out");
  need(o.size, heroes.size(), f, "out");
  // The input and output wrappers are locals of the enclosing function, so the pointers they hand
  // out outlast the unlocked call. The lambda itself must not touch Python objects.
  call_unlocked([&] {
    return kelbo_canonical_indices(heroes.data(), boards.data(), static_cast<std::int64_t>(heroes.size()), o.data);
  });
}

void canonical_situations(int street, const py::handle& indices, const py::handle& out_hero_masks,
                          const py::handle& out_board_masks) {
  constexpr const char* f = "canonical_situations";
  const U64Input in(indices, f);
  Writable<std::uint64_t> heroes(out_hero_masks, f, "out_hero_masks");
  Writable<std::uint64_t> boards(out_board_masks, f, "out_board_masks");
  need(heroes.size, in.size(), f, "out_hero_masks");
  need(boards.size, in.size(), f, "out_board_masks");
  call_unlocked([&] {
    // The indices are held as unsigned 64-bit words while the C function takes signed ones. C++
    // allows reading an integer through its signed counterpart, and values below 2^63 keep their
    // meaning.
    return kelbo_canonical_situations_at(street, reinterpret_cast<const std::int64_t*>(in.data()),
                                         static_cast<std::int64_t>(in.size()), heroes.data, boards.data);
  });
}

void river_strength(std::int64_t begin, std::int64_t end, const py::handle& wins, const py::handle& ties,
                    int threads) {
  constexpr const char* f = "river_strength";
  Writable<std::uint16_t> w(wins, f, "wins");
  Writable<std::uint16_t> t(ties, f, "ties");
  // A reversed range counts as zero rows; without the clamp, begin 10 and end 4 would give -6,
  // which turns into a huge size_t. Such a range passes the size checks and is left for the C call
  // to judge.
  const auto rows = static_cast<std::size_t>(std::max<std::int64_t>(0, end - begin));
  need(w.size, rows, f, "wins");
  need(t.size, rows, f, "ties");
  call_unlocked([&] { return kelbo_river_strength(begin, end, threads, w.data, t.data); });
}

void runout_strength(int street, std::int64_t begin, std::int64_t end, int bins, const py::handle& hs_points,
                     const py::handle& ehs2_points, const py::handle& histogram, int threads) {
  constexpr const char* f = "runout_strength";
  Writable<std::uint32_t> hs(hs_points, f, "hs_points");
  Writable<std::uint64_t> ehs2(ehs2_points, f, "ehs2_points");
  const auto rows = static_cast<std::size_t>(std::max<std::int64_t>(0, end - begin));
  need(hs.size, rows, f, "hs_points");
  need(ehs2.size, rows, f, "ehs2_points");
  std::uint16_t* hist = nullptr;
  // Declared outside the if so that the buffer view stays open until the C call has returned.
  // Without a histogram, h stays empty and hist stays null.
  std::optional<Writable<std::uint16_t>> h;
  if (!histogram.is_none()) {
    h.emplace(histogram, f, "histogram");
    // The histogram needs bins items per row: 100 rows with 50 bins need 5000. A negative bins
    // counts as 0 here, before the cast, and reaches the C call unchanged.
    need(h->size, rows * static_cast<std::size_t>(std::max(bins, 0)), f, "histogram");
    hist = h->data;
  }
  call_unlocked([&] {
    return kelbo_runout_strength(street, begin, end, bins, threads, hs.data, ehs2.data, hist);
  });
}

}  // namespace

void register_tables_module(py::module_& m) {
  // Every threads argument below is keyword-only, and its default of 0 is passed to the C call as
  // it is.
  py::module_ t = m.def_submodule("tables", "Canonical index and hand-strength tables");
  t.def("situation_count", &situation_count, py::arg("street"),
        "Number of canonical situations of a street (3 flop, 4 turn, 5 river).");
  t.def("canonical_index", &canonical_index, py::arg("hero_mask"), py::arg("board_mask"),
        "Number in [0, situation_count) of a (hero, board) situation; equal up to suit relabelling.");
  t.def("canonical_situation", &canonical_situation, py::arg("street"), py::arg("index"),
        "The (hero_mask, board_mask) with this number, in strict canonical form.");
  t.def("canonical_indices", &canonical_indices, py::arg("hero_masks"), py::arg("board_masks"), py::arg("out"),
        "Writes the numbers of many situations into `out` (a writable buffer of 64-bit integers).");
  t.def("canonical_situations", &canonical_situations, py::arg("street"), py::arg("indices"),
        py::arg("out_hero_masks"), py::arg("out_board_masks"),
        "Writes the situations with the given numbers into two writable buffers of 64-bit integers.");
  t.def("river_strength", &river_strength, py::arg("begin"), py::arg("end"), py::arg("wins"), py::arg("ties"),
        py::kw_only(), py::arg("threads") = 0,
        "Wins and ties out of 990 opponent hands of the river situations [begin, end), into uint16 buffers.");
  t.def("runout_strength", &runout_strength, py::arg("street"), py::arg("begin"), py::arg("end"), py::arg("bins"),
        py::arg("hs_points"), py::arg("ehs2_points"), py::arg("histogram") = py::none(), py::kw_only(),
        py::arg("threads") = 0,
        "Sums over the runouts of river points (hs_points: uint32, ehs2_points: uint64) and the river-HS\n"
        "histogram (uint16, rows x bins) of the flop or turn situations [begin, end).");
}

}  // namespace kelbo_py
