/*
 * Runs equity calculations for C callers and spreads the result over optional per-player arrays
 * and an optional summary. Both public functions forward to one shared routine, which validates
 * the arguments, copies the hole masks, converts the options and game, and calls the core inside
 * guard. Outputs are written only after the calculation has returned. The layout of the summary
 * struct is fixed at compile time.
 */
#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "game.hpp"
#include "guard.hpp"
#include "kelbo/kelbo.hpp"
#include "sim_options.hpp"

using namespace kelbo::waist;

// C callers depend on this exact layout. The members start at 0, 8, 16 and 20, and the total is 24
// bytes, so moving or resizing one stops the build.
static_assert(sizeof(kelbo_equity_summary_t) == 24);
static_assert(offsetof(kelbo_equity_summary_t, chop_rate) == 0);
static_assert(offsetof(kelbo_equity_summary_t, trials) == 8);
static_assert(offsetof(kelbo_equity_summary_t, exact) == 16);
static_assert(offsetof(kelbo_equity_summary_t, reserved) == 20);

namespace {

// The public function passes its own __func__ as name, because __func__ in here would put
// equity_entry into the error messages. Of the output pointers, any may be null, and each is
// skipped on its own.
int equity_entry(const char* name, const uint64_t* hole_masks, int32_t num_players, uint64_t board_mask,
                 uint64_t dead_mask, const kelbo_sim_options_t* options, int32_t game, double* out_winrate,
                 double* out_tie, double* out_equity, double* out_std_error, int32_t players_capacity,
                 kelbo_equity_summary_t* out_summary) {
  if (options == nullptr) return fail_null(name, "options");
  if (num_players < 0) return fail_negative(name, "num_players");
  if (hole_masks == nullptr && num_players > 0) {
    // The temporary string lives until the end of this full expression, and fail copies the text
    // into its own storage, so the c_str() pointer stays valid long enough.
    return fail(KELBO_EINVAL, (std::string(name) + ": hole_masks must not be NULL when num_players > 0").c_str());
  }
  if (!valid_game(game)) return fail_unknown(name, "game");
  const bool any_output = out_winrate != nullptr || out_tie != nullptr || out_equity != nullptr ||
                          out_std_error != nullptr;
  // Capacity matters only when a per-player array is supplied. A caller who wants just the summary
  // for 3 players can pass null arrays and capacity 0.
  if (any_output && players_capacity < num_players) return fail_capacity(name, "players_capacity", "num_players");

  return guard([&] {
    const std::vector<kelbo::CardMask> holes(hole_masks, hole_masks + num_players);
    const kelbo::EquityResult result =
        kelbo::calculate_equity(holes, board_mask, to_core_options(*options), game_type(game), dead_mask);
    // Clamping to 0 keeps a negative capacity, possible when the arrays are all null, from
    // becoming a huge size_t. With 3 players and capacity -1, n is 0 and the loop is skipped.
    const std::size_t n = std::min(result.players.size(), static_cast<std::size_t>(std::max(players_capacity, 0)));
    for (std::size_t i = 0; i < n; ++i) {
      if (out_winrate != nullptr) out_winrate[i] = result.players[i].winrate;
      if (out_tie != nullptr) out_tie[i] = result.players[i].tie;
      if (out_equity != nullptr) out_equity[i] = result.players[i].equity;
      if (out_std_error != nullptr) out_std_error[i] = result.players[i].std_error;
    }
    if (out_summary != nullptr) {
      out_summary->chop_rate = result.chop_rate;
      out_summary->trials = result.trials;
      out_summary->exact = result.exact ? 1 : 0;
      out_summary->reserved = 0;
    }
  });
}

}  // namespace

extern "C" {

int kelbo_calculate_equity(const uint64_t* hole_masks, int32_t num_players, uint64_t board_mask,
                           const kelbo_sim_options_t* options, int32_t game, double* out_winrate,
                           double* out_equity, double* out_std_error, int32_t players_capacity,
                           kelbo_equity_summary_t* out_summary) {
  // Dead cards are passed as an empty mask and the tie array as null, so this form reports no tie
  // rates; kelbo_calculate_equity_v2 accepts both.
  return equity_entry(__func__, hole_masks, num_players, board_mask, 0, options, game, out_winrate,
                      nullptr, out_equity, out_std_error, players_capacity, out_summary);
}

int kelbo_calculate_equity_v2(const uint64_t* hole_masks, int32_t num_players, uint64_t board_mask,
                              uint64_t dead_mask, const kelbo_sim_options_t* options, int32_t game,
                              double* out_winrate, double* out_tie, double* out_equity, double* out_std_error,
                              int32_t players_capacity, kelbo_equity_summary_t* out_summary) {
  return equity_entry(__func__, hole_masks, num_players, board_mask, dead_mask, options, game,
                      out_winrate, out_tie, out_equity, out_std_error, players_capacity, out_summary);
}

}  // extern "C"
