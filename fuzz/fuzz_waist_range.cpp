// C ABI range functions: ranges built from combo arrays, counts and games
// drawn from the input (or from notation, the full range or a top fraction),
// read back through buffers of exactly the stated capacity, and combined with
// the set operations, whose results are checked against a plain mask-to-weight
// model.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>

#include "fuzz_support.hpp"

namespace {

struct Combos {
  std::vector<std::uint64_t> masks;
  std::vector<double> weights;
};

struct Owned {
  kelbo_range* handle = nullptr;
  Owned() = default;
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  ~Owned() { kelbo_range_destroy(handle); }
};

// A handle never changes after creation, so its combos and their model are read once.
struct Held {
  Owned owned;
  int game = 0;
  Combos combos;
  // The model, made on first use: (mask, weight) sorted by mask.
  bool modelled = false;
  std::vector<std::pair<std::uint64_t, double>> sorted;
  bool repeated = false;
  bool nan = false;
};

constexpr int kMaxHeldCombos = 4096;

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

double weight(FuzzedDataProvider& in) {
  switch (in.ConsumeIntegralInRange(0, 9)) {
    case 0: return in.ConsumeFloatingPoint<double>();
    case 1: return 0.0;
    case 2: return -in.ConsumeProbability<double>();
    case 3: return NAN;
    default: return static_cast<double>(in.ConsumeIntegralInRange(1, 8)) / 8.0;
  }
}

Combos read_all(const kelbo_range* range) {
  int total = -1;
  FUZZ_REQUIRE(kelbo_range_combos(range, nullptr, nullptr, 0, &total) == KELBO_OK && total >= 0);
  Combos c;
  c.masks.resize(static_cast<std::size_t>(total));
  c.weights.resize(static_cast<std::size_t>(total));
  fuzz::Exact<std::uint64_t> masks(total);
  fuzz::Exact<double> weights(total);
  int again = -1;
  FUZZ_REQUIRE(kelbo_range_combos(range, masks.get(), weights.get(), total, &again) == KELBO_OK && again == total);
  for (std::size_t i = 0; i < c.masks.size(); ++i) c.masks[i] = masks[i], c.weights[i] = weights[i];
  int size = -1, empty = -1;
  FUZZ_REQUIRE(kelbo_range_size(range, &size) == KELBO_OK && size == total);
  FUZZ_REQUIRE(kelbo_range_empty(range, &empty) == KELBO_OK && empty == (total == 0 ? 1 : 0));
  return c;
}

int game_of(const kelbo_range* range) {
  int game = -1;
  FUZZ_REQUIRE(kelbo_range_game(range, &game) == KELBO_OK && (game == 0 || game == 1));
  return game;
}

// Makes a range in one of several ways; returns false when creation was (rightly) refused.
bool make(FuzzedDataProvider& in, Owned& out) {
  switch (in.ConsumeIntegralInRange(0, 6)) {
    case 0: {
      const int n = in.ConsumeIntegralInRange(0, 15) == 0 ? fuzz::count(in) : in.ConsumeIntegralInRange(0, 24);
      const int game = fuzz::game(in);
      const bool plo = game == KELBO_GAME_PLO;
      const bool with_weights = in.ConsumeIntegralInRange(0, 3) != 0;
      Combos c;
      for (int i = 0; i < n && in.remaining_bytes() > 0; ++i) {
        // Mostly right-sized hands, often repeating an earlier one.
        const bool repeat = !c.masks.empty() && in.ConsumeIntegralInRange(0, 5) == 0;
        c.masks.push_back(repeat ? c.masks[in.ConsumeIntegralInRange<std::size_t>(0, c.masks.size() - 1)]
                          : in.ConsumeIntegralInRange(0, 11) == 0 ? fuzz::mask(in, plo ? 4 : 2)
                                                                  : fuzz::mask_of(in, plo ? 4 : 2));
        c.weights.push_back(weight(in));
      }
      const int count = n < 0 ? n : static_cast<int>(c.masks.size());
      const int status = kelbo_range_create_from_combos(c.masks.data(), with_weights ? c.weights.data() : nullptr,
                                                        count, game, &out.handle);
      bool sized = true;
      for (const std::uint64_t m : c.masks) sized = sized && std::popcount(m) == (plo ? 4 : 2);
      if (count < 0 || (game != 0 && game != 1) || !sized) {
        FUZZ_REQUIRE(status == KELBO_EINVAL && out.handle == nullptr);
        return false;
      }
      FUZZ_REQUIRE(status == KELBO_OK && out.handle != nullptr && game_of(out.handle) == game);
      const Combos back = read_all(out.handle);
      FUZZ_REQUIRE(back.masks == c.masks);  // kept as given: order, repeats and all
      for (std::size_t i = 0; i < back.weights.size(); ++i) {
        FUZZ_REQUIRE(same_bits(back.weights[i], with_weights ? c.weights[i] : 1.0));
      }
      return true;
    }
    case 1: {
      const std::string text = in.ConsumeRandomLengthString(48);
      const int game = fuzz::game(in);
      const int status = kelbo_range_create_from_string(text.c_str(), game, &out.handle);
      FUZZ_REQUIRE(fuzz::one_of(status, {KELBO_OK, KELBO_EINVAL}));
      FUZZ_REQUIRE((status == KELBO_OK) == (out.handle != nullptr));
      if (status == KELBO_OK) FUZZ_REQUIRE(game_of(out.handle) == game);
      // The non-throwing Hold'em parse agrees with the throwing one.
      kelbo_range* tried = reinterpret_cast<kelbo_range*>(std::uintptr_t{1});
      FUZZ_REQUIRE(kelbo_try_parse_range(text.c_str(), &tried) == KELBO_OK);
      if (game == KELBO_GAME_HOLDEM) FUZZ_REQUIRE((tried != nullptr) == (status == KELBO_OK));
      kelbo_range_destroy(tried);
      if (status != KELBO_OK) return false;
      // A PLO notation may hold up to 270,725 combos; such a range is checked
      // here and kept out of the later steps, which would walk all of them
      // under the sanitizers at every step.
      int size = -1;
      FUZZ_REQUIRE(kelbo_range_size(out.handle, &size) == KELBO_OK && size >= 0);
      return size <= kMaxHeldCombos;
    }
    case 2:
      // Hold'em only: the 270725 PLO combos would make every input slow to check.
      FUZZ_REQUIRE(kelbo_range_create_all(KELBO_GAME_HOLDEM, &out.handle) == KELBO_OK);
      return true;
    case 3: {
      const double top = in.ConsumeBool() ? in.ConsumeProbability<double>() * 1.2 : in.ConsumeFloatingPoint<double>();
      const int game = fuzz::game(in);
      const int status = kelbo_generate_top_percent_range(top, game, &out.handle);
      const bool valid = game == KELBO_GAME_HOLDEM && top > 0.0 && top <= 1.0;
      FUZZ_REQUIRE(valid ? status == KELBO_OK : (status == KELBO_EINVAL && out.handle == nullptr));
      return valid;
    }
    default:
      FUZZ_REQUIRE(kelbo_range_create(&out.handle) == KELBO_OK && game_of(out.handle) == KELBO_GAME_HOLDEM);
      return true;
  }
}

void hold(Held& held) {
  held.game = game_of(held.owned.handle);
  held.combos = read_all(held.owned.handle);
}

void model(Held& held) {
  if (held.modelled) return;
  held.modelled = true;
  for (std::size_t i = 0; i < held.combos.masks.size(); ++i) {
    held.sorted.emplace_back(held.combos.masks[i], held.combos.weights[i]);
    held.nan = held.nan || std::isnan(held.combos.weights[i]);
  }
  std::sort(held.sorted.begin(), held.sorted.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
  for (std::size_t i = 1; i < held.sorted.size(); ++i) {
    held.repeated = held.repeated || held.sorted[i - 1].first == held.sorted[i].first;
  }
}

using SetOperation = int (*)(const kelbo_range*, const kelbo_range*, kelbo_range**);

// `done` records the operations already checked: an operation's result
// depends only on its operands, so each runs once per input.
void set_operation(FuzzedDataProvider& in, Held& a, Held& b, unsigned& done) {
  const int which = in.ConsumeIntegralInRange(0, 2);
  if ((done >> which & 1u) != 0) return;
  done |= 1u << which;
  const SetOperation op = which == 0 ? kelbo_range_union : which == 1 ? kelbo_range_intersection
                                                                      : kelbo_range_difference;
  Owned result;
  result.handle = reinterpret_cast<kelbo_range*>(std::uintptr_t{1});
  const int status = op(a.owned.handle, b.owned.handle, &result.handle);
  model(a);
  model(b);
  if (a.game != b.game || a.repeated || b.repeated) {
    FUZZ_REQUIRE(status == KELBO_EINVAL && result.handle == nullptr);
    return;
  }
  FUZZ_REQUIRE(status == KELBO_OK && result.handle != nullptr && game_of(result.handle) == a.game);
  const Combos got = read_all(result.handle);
  for (std::size_t i = 0; i < got.masks.size(); ++i) {
    FUZZ_REQUIRE(got.weights[i] > 0.0 && (i == 0 || got.masks[i - 1] < got.masks[i]));
  }
  if (a.nan || b.nan) return;  // how NaN compares is not part of the contract: only the shape is checked

  // Merge walk of the two sorted operands: union keeps the larger weight,
  // intersection the smaller, difference subtracts; non-positive results go.
  std::vector<std::pair<std::uint64_t, double>> expected;
  const auto keep = [&](std::uint64_t mask, double w) {
    if (w > 0.0) expected.emplace_back(mask, w);
  };
  std::size_t i = 0, j = 0;
  const auto& l = a.sorted;
  const auto& r = b.sorted;
  while (i < l.size() || j < r.size()) {
    if (j == r.size() || (i < l.size() && l[i].first < r[j].first)) {
      if (which != 1) keep(l[i].first, l[i].second);
      ++i;
    } else if (i == l.size() || r[j].first < l[i].first) {
      if (which == 0) keep(r[j].first, r[j].second);
      ++j;
    } else {
      const double x = l[i].second, y = r[j].second;
      keep(l[i].first, which == 0 ? std::max(x, y) : which == 1 ? std::min(x, y) : x - y);
      ++i, ++j;
    }
  }
  FUZZ_REQUIRE(got.masks.size() == expected.size());
  for (std::size_t k = 0; k < expected.size(); ++k) {
    FUZZ_REQUIRE(got.masks[k] == expected[k].first && same_bits(got.weights[k], expected[k].second));
  }
}

void dead_cards(FuzzedDataProvider& in, const Held& held) {
  const kelbo_range* range = held.owned.handle;
  const Combos& all = held.combos;
  const std::uint64_t dead = fuzz::mask(in, in.ConsumeIntegralInRange(0, 6));
  Combos live;
  double sum = 0.0;
  for (std::size_t i = 0; i < all.masks.size(); ++i) {
    if ((all.masks[i] & dead) != 0) continue;
    live.masks.push_back(all.masks[i]);
    live.weights.push_back(all.weights[i]);
    sum += all.weights[i];
  }
  const int total = static_cast<int>(live.masks.size());
  const int capacity = fuzz::capacity(in, total);
  fuzz::Exact<std::uint64_t> masks(capacity);
  fuzz::Exact<double> weights(capacity);
  const bool masks_only = in.ConsumeBool();
  int reported = -1;
  FUZZ_REQUIRE(kelbo_range_valid_combos(range, dead, masks.get(), masks_only ? nullptr : weights.get(), capacity,
                                        &reported) == KELBO_OK);
  FUZZ_REQUIRE(reported == total);
  for (std::size_t i = 0; i < masks.size() && i < live.masks.size(); ++i) {
    FUZZ_REQUIRE(masks[i] == live.masks[i]);
    if (!masks_only) FUZZ_REQUIRE(same_bits(weights[i], live.weights[i]));
  }
  double got = -1.0;
  FUZZ_REQUIRE(kelbo_range_total_weight(range, dead, &got) == KELBO_OK);
  FUZZ_REQUIRE(same_bits(got, sum) || (std::isnan(got) && std::isnan(sum)));
}

void ranking(FuzzedDataProvider& in) {
  const double top = in.ConsumeBool() ? in.ConsumeProbability<double>() * 1.1 : in.ConsumeFloatingPoint<double>();
  const int game = fuzz::game(in);
  int total = -1;
  const int status = kelbo_rank_starting_hands(top, game, nullptr, 0, &total);
  const bool valid = game == KELBO_GAME_HOLDEM && top > 0.0 && top <= 1.0;
  if (!valid) {
    FUZZ_REQUIRE(status == KELBO_EINVAL && total == -1);
    return;
  }
  FUZZ_REQUIRE(status == KELBO_OK && total == static_cast<int>(top * 169.0));
  const int capacity = fuzz::capacity(in, total);
  fuzz::Exact<char> slots(capacity > 0 ? 4 * capacity : capacity);
  int again = -1;
  FUZZ_REQUIRE(kelbo_rank_starting_hands(top, game, slots.get(), capacity, &again) == KELBO_OK && again == total);
  for (std::size_t i = 0; i + 3 < slots.size() && i / 4 < static_cast<std::size_t>(total); i += 4) {
    FUZZ_REQUIRE(slots[i + 3] == '\0' && slots[i] != '\0');
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  Held a, b;
  const bool have_a = make(in, a.owned);
  const bool have_b = make(in, b.owned);
  if (have_a) hold(a);
  if (have_b) hold(b);
  // A bounded number of steps, each of which walks the operands' combos.
  constexpr int kMaxSteps = 12;
  unsigned done = 0;
  for (int step = 0; step < kMaxSteps && in.remaining_bytes() > 0; ++step) {
    switch (in.ConsumeIntegralInRange(0, 3)) {
      case 0:
        if (have_a && have_b) set_operation(in, a, b, done);
        break;
      case 1:
        if (have_a) dead_cards(in, a);
        break;
      case 2: ranking(in); break;
      default:
        if (have_b) dead_cards(in, b);
        break;
    }
  }
  return 0;
}
