// kelbo_calculate_range_equity and the result-handle readers with small ranges
// (combo lists with odd weights and repeats, or short notations), boards,
// options, modes and capacities drawn from the input. A failure leaves no
// handle; a result holds only combos of its own side that miss the board, with
// equities that are probabilities, reads back through buffers of exactly the
// stated capacity, and is the same when a seeded request is repeated.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "fuzz_support.hpp"

namespace {

constexpr std::uint64_t kDeck = (std::uint64_t{1} << 52) - 1;

struct RangeHandle {
  const kelbo_range* handle = nullptr;
  kelbo_range* owned = nullptr;      // set when this input made the range
  std::vector<std::uint64_t> masks;  // what the range holds, for the checks
  RangeHandle() = default;
  RangeHandle(const RangeHandle&) = delete;
  RangeHandle& operator=(const RangeHandle&) = delete;
  ~RangeHandle() { kelbo_range_destroy(owned); }
};

// Ranges from notation, parsed once: a PLO parse walks every four-card hand,
// which would otherwise dominate every input.
const kelbo_range* parsed(const char* text, int game) {
  struct Entry {
    const char* text;
    int game;
    kelbo_range* range;
  };
  struct Cache {
    std::vector<Entry> entries;
    ~Cache() {
      for (const Entry& e : entries) kelbo_range_destroy(e.range);
    }
  };
  static Cache cache;
  for (const Entry& e : cache.entries) {
    if (e.game == game && std::strcmp(e.text, text) == 0) return e.range;
  }
  kelbo_range* range = nullptr;
  FUZZ_REQUIRE(kelbo_range_create_from_string(text, game, &range) == KELBO_OK);
  cache.entries.push_back({text, game, range});
  return range;
}

struct Entries {
  std::vector<std::uint64_t> masks;
  std::vector<double> equities, weights;
};

double weight(FuzzedDataProvider& in) {
  switch (in.ConsumeIntegralInRange(0, 11)) {
    case 0: return 0.0;
    case 1: return -0.5;
    case 2: return NAN;
    case 3: return INFINITY;
    case 4: return in.ConsumeFloatingPoint<double>();
    default: return static_cast<double>(in.ConsumeIntegralInRange(1, 8)) / 8.0;
  }
}

// A range of at most a dozen combos, so that exact requests stay cheap.
void make_range(FuzzedDataProvider& in, int game, RangeHandle& out) {
  const bool plo = game == KELBO_GAME_PLO;
  if (in.ConsumeBool()) {
    static constexpr const char* kHoldem[] = {"AA", "AKs", "KK, QQ", "T9s, 98s", "AKo:0.5", "22", "JJ:0.25, AQs"};
    static constexpr const char* kPlo[] = {"AAKK", "AsAhKsKh", "JT98ds", "AsKsQsJs, 2c3c4d5d", "KKQQds"};
    out.handle = parsed(plo ? in.PickValueInArray(kPlo) : in.PickValueInArray(kHoldem), game);
  } else {
    const int n = in.ConsumeIntegralInRange(0, 12);
    std::vector<std::uint64_t> masks;
    std::vector<double> weights;
    for (int i = 0; i < n && in.remaining_bytes() > 0; ++i) {
      const bool repeat = !masks.empty() && in.ConsumeIntegralInRange(0, 5) == 0;
      masks.push_back(repeat ? masks[in.ConsumeIntegralInRange<std::size_t>(0, masks.size() - 1)]
                             : fuzz::mask_of(in, plo ? 4 : 2));
      weights.push_back(weight(in));
    }
    if (kelbo_range_create_from_combos(masks.data(), weights.data(), static_cast<int>(masks.size()), game,
                                       &out.owned) != KELBO_OK) {
      FUZZ_REQUIRE(out.owned == nullptr);  // a short draw can give a hand too few cards
      // An empty range of the same game: kelbo_range_create's is Hold'em,
      // which a PLO range on the other side rightly refuses.
      FUZZ_REQUIRE(kelbo_range_create_from_combos(nullptr, nullptr, 0, game, &out.owned) == KELBO_OK);
    }
    out.handle = out.owned;
  }
  int total = 0;
  FUZZ_REQUIRE(kelbo_range_combos(out.handle, nullptr, nullptr, 0, &total) == KELBO_OK);
  out.masks.resize(static_cast<std::size_t>(total));
  FUZZ_REQUIRE(kelbo_range_combos(out.handle, out.masks.data(), nullptr, total, &total) == KELBO_OK);
}

using Reader = int (*)(const kelbo_range_equity*, uint64_t*, double*, double*, int32_t, int32_t*);

Entries read_entries(FuzzedDataProvider& in, const kelbo_range_equity* result, Reader read) {
  int total = -1;
  FUZZ_REQUIRE(read(result, nullptr, nullptr, nullptr, 0, &total) == KELBO_OK && total >= 0);
  // A short read first: exactly `capacity` entries may be written, no more.
  const int capacity = std::min(fuzz::capacity(in, total), total + 8);
  fuzz::Exact<std::uint64_t> masks(capacity);
  fuzz::Exact<double> equities(capacity), weights(capacity);
  int reported = -1;
  FUZZ_REQUIRE(read(result, masks.get(), equities.get(), in.ConsumeBool() ? nullptr : weights.get(), capacity,
                    &reported) == KELBO_OK && reported == total);
  Entries all;
  all.masks.resize(static_cast<std::size_t>(total));
  all.equities.resize(static_cast<std::size_t>(total));
  all.weights.resize(static_cast<std::size_t>(total));
  FUZZ_REQUIRE(read(result, all.masks.data(), all.equities.data(), all.weights.data(), total, &reported) ==
                   KELBO_OK && reported == total);
  for (std::size_t i = 0; i < masks.size() && i < all.masks.size(); ++i) FUZZ_REQUIRE(masks[i] == all.masks[i]);
  return all;
}

void check_side(const Entries& side, const RangeHandle& range, std::uint64_t board) {
  for (std::size_t i = 0; i < side.masks.size(); ++i) {
    FUZZ_REQUIRE(std::find(range.masks.begin(), range.masks.end(), side.masks[i]) != range.masks.end());
    FUZZ_REQUIRE((side.masks[i] & board & kDeck) == 0);
    FUZZ_REQUIRE(side.equities[i] >= -1e-9 && side.equities[i] <= 1.0 + 1e-9);
    FUZZ_REQUIRE(side.weights[i] > 0.0 && std::isfinite(side.weights[i]));
  }
}

bool same_bits(const void* a, const void* b, std::size_t n) { return n == 0 || std::memcmp(a, b, n) == 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const int hero_game = in.ConsumeBool() ? KELBO_GAME_PLO : KELBO_GAME_HOLDEM;
  const int villain_game = in.ConsumeIntegralInRange(0, 15) == 0 ? 1 - hero_game : hero_game;
  RangeHandle hero, villain;
  make_range(in, hero_game, hero);
  make_range(in, villain_game, villain);

  const std::uint64_t board = in.ConsumeIntegralInRange(0, 7) == 0
                                  ? fuzz::mask(in, 3)
                                  : fuzz::mask_of(in, in.PickValueInArray({0, 3, 4, 5}));
  const int board_cards = std::popcount(board & kDeck);
  kelbo_sim_options_t options{};
  options.seed = in.ConsumeIntegral<std::uint64_t>();
  options.deterministic = in.ConsumeIntegralInRange(0, 7) != 0 ? 1 : 0;
  options.threads = in.ConsumeIntegralInRange(-1, 3);
  switch (in.ConsumeIntegralInRange(0, 5)) {
    // Exact only where it is cheap: from the flop on, from the turn on for PLO.
    case 0: options.iterations = board_cards >= (hero_game == KELBO_GAME_PLO ? 4 : 3) ? 0 : 300; break;
    case 1: options.iterations = -in.ConsumeIntegralInRange(1, 100); break;
    // A PLO cache entry costs sixty evaluations, and a notation range has hundreds of combos.
    default: options.iterations = in.ConsumeIntegralInRange(1, hero_game == KELBO_GAME_PLO ? 40 : 1000); break;
  }
  const int mode = in.ConsumeIntegralInRange(0, 15) == 0 ? in.ConsumeIntegral<int>() : in.ConsumeIntegralInRange(0, 1);
  const int nulls = in.ConsumeIntegralInRange(0, 31);  // 0: hero, 1: villain, 2: options, 3: out_result

  const auto call = [&](kelbo_range_equity** out) {
    return kelbo_calculate_range_equity(nulls == 0 ? nullptr : hero.handle, nulls == 1 ? nullptr : villain.handle,
                                        board, nulls == 2 ? nullptr : &options, mode, out);
  };
  kelbo_range_equity* result = reinterpret_cast<kelbo_range_equity*>(std::uintptr_t{1});
  const int status = call(nulls == 3 ? nullptr : &result);
  if (nulls <= 3 || (mode != 0 && mode != 1) || hero_game != villain_game) {
    FUZZ_REQUIRE(status == KELBO_EINVAL);
    FUZZ_REQUIRE(nulls == 3 || result == nullptr);
    return 0;
  }
  FUZZ_REQUIRE(fuzz::one_of(status, {KELBO_OK, KELBO_EFAILED}));
  if (status != KELBO_OK) {
    FUZZ_REQUIRE(result == nullptr);
    return 0;
  }
  FUZZ_REQUIRE(result != nullptr);
  kelbo_range_equity_summary_t summary;
  std::memset(&summary, 0xA5, sizeof summary);
  FUZZ_REQUIRE(kelbo_range_equity_summary(result, &summary) == KELBO_OK);
  FUZZ_REQUIRE(summary.reserved == 0 && (summary.exact == 0 || summary.exact == 1));
  FUZZ_REQUIRE(summary.hero_aggregate_equity >= -1e-9 && summary.hero_aggregate_equity <= 1.0 + 1e-9);
  FUZZ_REQUIRE(summary.villain_aggregate_equity >= -1e-9 && summary.villain_aggregate_equity <= 1.0 + 1e-9);
  const Entries hero_entries = read_entries(in, result, kelbo_range_equity_hero);
  const Entries villain_entries = read_entries(in, result, kelbo_range_equity_villain);
  if (mode == 1) FUZZ_REQUIRE(hero_entries.masks.empty() && villain_entries.masks.empty());
  check_side(hero_entries, hero, board);
  check_side(villain_entries, villain, board);

  if (options.deterministic != 0 || options.iterations == 0) {
    kelbo_range_equity* again = nullptr;
    FUZZ_REQUIRE(call(&again) == KELBO_OK && again != nullptr);
    kelbo_range_equity_summary_t second;
    std::memset(&second, 0x5A, sizeof second);
    FUZZ_REQUIRE(kelbo_range_equity_summary(again, &second) == KELBO_OK);
    FUZZ_REQUIRE(same_bits(&summary, &second, sizeof summary));
    Entries repeat;
    int total = 0;
    FUZZ_REQUIRE(kelbo_range_equity_hero(again, nullptr, nullptr, nullptr, 0, &total) == KELBO_OK);
    FUZZ_REQUIRE(total == static_cast<int>(hero_entries.masks.size()));
    repeat.masks.resize(static_cast<std::size_t>(total));
    repeat.equities.resize(static_cast<std::size_t>(total));
    FUZZ_REQUIRE(kelbo_range_equity_hero(again, repeat.masks.data(), repeat.equities.data(), nullptr, total, &total) ==
                 KELBO_OK);
    FUZZ_REQUIRE(repeat.masks == hero_entries.masks);
    FUZZ_REQUIRE(same_bits(repeat.equities.data(), hero_entries.equities.data(), repeat.equities.size() * sizeof(double)));
    kelbo_range_equity_destroy(again);
  }
  kelbo_range_equity_destroy(result);
  return 0;
}
