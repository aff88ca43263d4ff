/*
 * Builds the Python range submodule on top of the library's range handles. Functions that produce
 * a range go through make_range or adopt, which wrap a new handle in a PyRange that owns it and
 * settle its game, either from the caller or by asking the handle. Lists come back through a count
 * call followed by a fill call. The handle is the source of truth: copying, pickling and set
 * operations read it and not the cached combo list. Long or PLO texts are parsed without the
 * interpreter lock, which must be held again before a status is checked or a PyRange is built.
 */
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "range_object.hpp"

namespace kelbo_py {
namespace {

// Takes over a handle stored by a successful create call.
PyRange adopt(kelbo_range* handle, std::optional<PyGameType> recorded) {
  // A success status alone does not prove that a handle was stored, so null is refused before the
  // handle is asked for its game.
  if (handle == nullptr) raise_runtime_error("kelbo.range: waist returned a NULL range handle");
  PyRange range(handle, PyGameType::Holdem);  // releases the handle if reading the game fails
  if (recorded) {
    // The caller already knows the game, which saves a call into the library.
    range.game = *recorded;
  } else {
    int code = KELBO_GAME_HOLDEM;
    check(kelbo_range_game(handle, &code));
    range.game = game_from_code(code);
  }
  return range;
}

// `create(&handle)` calls one C ABI create function. Without a recorded game
// the game is read back from the new handle.
template <class Create>
PyRange make_range(Create&& create, std::optional<PyGameType> recorded) {
  kelbo_range* handle = nullptr;
  // A failing status raises here, so adopt sees only handles from calls that succeeded.
  check(create(&handle));
  return adopt(handle, recorded);
}

// Parses may take milliseconds (a PLO item, a long text) and run without the
// interpreter lock then; short Hold'em texts keep it, as giving it up and
// taking it back costs more than they do.
constexpr std::size_t kUnlockedParseFrom = 256;

// A Hold'em text of 255 bytes keeps the lock and one of 256 bytes gives it up; a PLO text gives it
// up at whatever length.
bool parse_unlocked(const std::string& text, int game) {
  return game == KELBO_GAME_PLO || text.size() >= kUnlockedParseFrom;
}

// Reads combos through the two-call array convention of `read(masks, weights, capacity, &total)`.
template <class Read>
std::vector<PyCombo> read_combos(Read&& read) {
  // The first call passes no arrays and capacity 0, and only learns how many combos there are.
  int total = 0;
  check(read(nullptr, nullptr, 0, &total));
  // An empty list needs no second call.
  if (total < 1) return {};
  std::vector<std::uint64_t> masks(static_cast<std::size_t>(total), 0);
  std::vector<double> weights(static_cast<std::size_t>(total), 0.0);
  int second = 0;
  check(read(masks.data(), weights.data(), total, &second));
  // Bounded by the space allocated and by what the second call reports. With total 10, a second
  // count of 8 yields 8 combos and one of 12 yields 10, so the loop stays inside both arrays.
  const int n = std::max(0, std::min(total, second));
  std::vector<PyCombo> combos(static_cast<std::size_t>(n));
  for (std::size_t i = 0; i < combos.size(); ++i) combos[i] = {masks[i], weights[i]};
  return combos;
}

// Reads the handle each time and leaves combos_cache alone, so it also works on a const range.
std::vector<PyCombo> combos_of(const PyRange& range) {
  return read_combos([&](std::uint64_t* masks, double* weights, int capacity, int* total) {
    return kelbo_range_combos(range.handle, masks, weights, capacity, total);
  });
}

// Splits the combos into the two parallel arrays the C ABI takes, where masks[i] belongs to
// weights[i]. The given game is recorded as it stands and not read back.
PyRange range_from_combos(const std::vector<PyCombo>& combos, PyGameType game) {
  std::vector<std::uint64_t> masks(combos.size());
  std::vector<double> weights(combos.size());
  for (std::size_t i = 0; i < combos.size(); ++i) {
    masks[i] = combos[i].mask;
    weights[i] = combos[i].weight;
  }
  // The lambda may capture the arrays by reference because make_range calls it before returning.
  return make_range(
      [&](kelbo_range** out) {
        return kelbo_range_create_from_combos(masks.data(), weights.data(), static_cast<int>(masks.size()),
                                              game_code(game), out);
      },
      game);
}

using SetOperation = int (*)(const kelbo_range*, const kelbo_range*, kelbo_range**);

// Both operands are passed as const handles and the result gets a handle of its own. The name
// serves only the error message.
PyRange apply_set_op(const PyRange& self, const PyRange& other, SetOperation operation, const char* name) {
  // Compared here so that the error can name both games. It also lets the result record the left
  // game without asking the new handle.
  if (self.game != other.game) {
    const std::string message = std::string(name) + ": left range is " + game_name(self.game) +
                                " but right range is " + game_name(other.game) + "; both ranges must be the same game";
    raise_value_error(message.c_str());
  }
  return make_range([&](kelbo_range** out) { return operation(self.handle, other.handle, out); }, self.game);
}

// Uses the same count-then-fill calls as read_combos, but the second call writes names into fixed
// slots of four chars.
std::vector<std::string> rank_starting_hands(double top_percent, PyGameType game) {
  int total = 0;
  check(kelbo_rank_starting_hands(top_percent, game_code(game), nullptr, 0, &total));
  if (total < 1) return {};
  // Three names need 12 bytes, with name i starting at byte 4 * i.
  std::vector<char> slots(4 * static_cast<std::size_t>(total), '\0');
  int second = 0;
  check(kelbo_rank_starting_hands(top_percent, game_code(game), slots.data(), total, &second));
  // Guards against the two calls reporting different counts, as in read_combos.
  const int n = std::max(0, std::min(total, second));
  std::vector<std::string> names;
  names.reserve(static_cast<std::size_t>(n));
  for (std::size_t i = 0; i < static_cast<std::size_t>(n); ++i) {
    const char* slot = slots.data() + 4 * i;
    // Stops at the first NUL or after three chars, so a slot holding AKs gives length 3 and one
    // holding AA gives 2. A slot without a terminator is still not read past its end.
    std::size_t length = 0;
    while (length < 3 && slot[length] != '\0') ++length;
    names.emplace_back(slot, length);
  }
  return names;
}

}  // namespace

void register_range_module(py::module_& m) {
  py::module_ range = m.def_submodule("range", "Range parsing");

  py::class_<PyCombo>(range, "Combo")
      .def(py::init<>())
      .def_readwrite("mask", &PyCombo::mask)
      .def_readwrite("weight", &PyCombo::weight)
      .def(py::pickle([](const PyCombo& c) { return py::make_tuple(c.mask, c.weight); },
                      [](const py::tuple& state) {
                        // The size is checked before the fields are read by index.
                        if (state.size() != 2) raise_value_error("kelbo.range: invalid pickled Combo state");
                        return PyCombo{state_field<std::uint64_t>(state, 0, "Combo", "mask"),
                                       state_field<double>(state, 1, "Combo", "weight")};
                      }));

  // PyRange can be moved but not copied, so the factories hand over a fresh object, and copying
  // from Python means building a second handle from the combos.
  py::class_<PyRange>(range, "Range")
      .def(py::init([] { return make_range(kelbo_range_create, PyGameType::Holdem); }))
      .def(py::init(&range_from_combos), py::arg("combos"), py::arg("game"))
      // A copy made inside the library, without a Python object per combo.
      .def(py::init([](const PyRange& other) { return range_from_combos(combos_of(other), other.game); }),
           py::arg("other"))
      // Pickles as the game and the combos in stored order, read from the handle.
      .def(py::pickle(
          [](const PyRange& self) {
            // Each combo becomes a plain (mask, weight) tuple, so the pickled list does not depend
            // on the Combo class.
            py::list items;
            for (const PyCombo& c : combos_of(self)) items.append(py::make_tuple(c.mask, c.weight));
            return py::make_tuple(self.game, items);
          },
          [](const py::tuple& state) {
            if (state.size() != 2) raise_value_error("kelbo.range: invalid pickled Range state");
            const auto game = state_field<PyGameType>(state, 0, "Range", "game");
            std::vector<PyCombo> combos;
            // Items are checked one by one, first for being a tuple and then for having two
            // fields, so a damaged state raises before any handle is created.
            for (const py::handle item : state_field<py::list>(state, 1, "Range", "combos")) {
              if (!py::isinstance<py::tuple>(item)) raise_state_type_error("Range", "combos", item);
              const auto pair = item.cast<py::tuple>();
              if (pair.size() != 2) raise_value_error("kelbo.range: invalid pickled Range state");
              combos.push_back({state_field<std::uint64_t>(pair, 0, "Range", "combos"),
                                state_field<double>(pair, 1, "Range", "combos")});
            }
            return range_from_combos(combos, game);
          }))
      .def_static(
          "from_string",
          [](const std::string& text, PyGameType game) {
            const char* c = c_text(text, "kelbo.range");
            // Converted while the lock is still held, because an unknown game raises a Python
            // error.
            const int code = game_code(game);
            return make_range(
                [&](kelbo_range** out) {
                  // Each branch makes the same call. In the unlocked one the guard ends with the
                  // lambda, so the lock is back before make_range checks the status.
                  if (!parse_unlocked(text, code)) return kelbo_range_create_from_string(c, code, out);
                  py::gil_scoped_release unlocked;
                  return kelbo_range_create_from_string(c, code, out);
                },
                std::nullopt);
          },
          py::arg("text"), py::arg("game") = PyGameType::Holdem)
      .def_static(
          "all",
          [](PyGameType game) {
            // The game is read back from the new handle, as for parsed texts.
            return make_range([&](kelbo_range** out) { return kelbo_range_create_all(game_code(game), out); },
                              std::nullopt);
          },
          py::arg("game") = PyGameType::Holdem)
      .def(
          "combos",
          [](PyRange& self) -> std::vector<PyCombo>& {
            // Python receives references into the vector stored in this range, so it is filled
            // once and not rebuilt on later calls, which would leave earlier results dangling. The
            // flag is set last: if reading raises, the next call tries again.
            if (!self.combos_cached) {
              self.combos_cache = combos_of(self);
              self.combos_cached = true;
            }
            return self.combos_cache;
          },
          py::return_value_policy::reference_internal)
      .def(
          "valid_combos",
          [](const PyRange& self, std::uint64_t dead_mask) {
            // The result depends on dead_mask, so it is read anew on each call and does not touch
            // the cache.
            return read_combos([&](std::uint64_t* masks, double* weights, int capacity, int* total) {
              return kelbo_range_valid_combos(self.handle, dead_mask, masks, weights, capacity, total);
            });
          },
          py::arg("dead_mask"))
      .def(
          "total_weight",
          [](const PyRange& self, std::uint64_t dead_mask) {
            // With the default dead_mask of 0 no card is excluded.
            double weight = 0.0;
            check(kelbo_range_total_weight(self.handle, dead_mask, &weight));
            return weight;
          },
          py::arg("dead_mask") = 0)
      .def("size",
           [](const PyRange& self) {
             int size = 0;
             check(kelbo_range_size(self.handle, &size));
             return size;
           })
      .def("empty",
           [](const PyRange& self) {
             int empty = 0;
             check(kelbo_range_empty(self.handle, &empty));
             return empty != 0;
           })
      .def_property_readonly("game", [](const PyRange& self) { return self.game; })
      .def("union", [](const PyRange& self, const PyRange& other) {
        return apply_set_op(self, other, kelbo_range_union, "range_union");
      }, py::arg("other"))
      .def("intersection", [](const PyRange& self, const PyRange& other) {
        return apply_set_op(self, other, kelbo_range_intersection, "range_intersection");
      }, py::arg("other"))
      .def("difference", [](const PyRange& self, const PyRange& other) {
        return apply_set_op(self, other, kelbo_range_difference, "range_difference");
      }, py::arg("other"))
      .def("__or__", [](const PyRange& self, const PyRange& other) {
        // The operators share the function and name of the matching methods, so mixed games raise
        // the same ValueError. py::is_operator makes an operand of another type return
        // NotImplemented instead of raising at once.
        return apply_set_op(self, other, kelbo_range_union, "range_union");
      }, py::is_operator())
      .def("__and__", [](const PyRange& self, const PyRange& other) {
        return apply_set_op(self, other, kelbo_range_intersection, "range_intersection");
      }, py::is_operator())
      .def("__sub__", [](const PyRange& self, const PyRange& other) {
        return apply_set_op(self, other, kelbo_range_difference, "range_difference");
      }, py::is_operator());

  range.def(
      "try_parse_range",
      [](const std::string& text) -> std::optional<PyRange> {
        // Stays null when the call succeeds without producing a range, which is how a text that
        // does not parse is told apart from a failing status.
        kelbo_range* handle = nullptr;
        const char* c = c_text(text, "kelbo.range");
        // The game is fixed to Hold'em here, so the length of the text alone decides.
        if (parse_unlocked(text, KELBO_GAME_HOLDEM)) {
          int status = KELBO_OK;
          {
            // The inner block ends before check runs, since raising needs the lock.
            py::gil_scoped_release unlocked;
            status = kelbo_try_parse_range(c, &handle);
          }
          check(status);
        } else {
          check(kelbo_try_parse_range(c, &handle));
        }
        // Must come before adopt, which would turn the null handle into a RuntimeError instead of
        // None.
        if (handle == nullptr) return std::nullopt;
        return adopt(handle, std::nullopt);
      },
      py::arg("text"));
  range.def("rank_starting_hands", &rank_starting_hands, py::arg("top_percent") = 1.0, py::kw_only(),
            py::arg("game") = PyGameType::Holdem);
  range.def(
      "generate_top_percent_range",
      [](double top_percent, PyGameType game) {
        // The percentage goes to the library unchanged, and a refusal comes back as a status that
        // make_range raises.
        return make_range(
            [&](kelbo_range** out) { return kelbo_generate_top_percent_range(top_percent, game_code(game), out); },
            std::nullopt);
      },
      py::arg("top_percent"), py::kw_only(), py::arg("game") = PyGameType::Holdem);
}

}  // namespace kelbo_py
