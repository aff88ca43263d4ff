/*
 * kelbo C ABI ("waist"): a flat, exception-free interface over the kelbo core.
 *
 * Conventions shared by every function:
 *  - Functions that can fail return an int status: KELBO_OK (0) or a negative
 *    KELBO_E* code. The calling thread's last-error message then describes the
 *    failure; successful calls never touch it.
 *  - Text outputs (buffer, capacity, out_length): out_length always receives the
 *    full length; the buffer, when given with capacity >= 1, receives the first
 *    min(length, capacity - 1) bytes and a NUL. A short buffer is not an error.
 *  - Array outputs (array, capacity, out_total): out_total always receives the
 *    full count; the array, when given with capacity >= 1, receives the first
 *    min(total, capacity) elements. A short array is not an error.
 *  - Handles are owned by the caller and released by the matching destroy
 *    function, which accepts NULL. A failing create function leaves the
 *    caller's handle NULL. Destroying a handle twice, or passing it to any
 *    function after it was destroyed, is undefined behaviour: nothing can
 *    detect it (set the caller's copy to NULL after destroying it).
 *  - Games: 0 Hold'em, 1 PLO; any other code is refused.
 */
#ifndef KELBO_WAIST_H
#define KELBO_WAIST_H

#include <stdint.h>

/* KELBO_API marks the entry points of the C ABI. The shared library exports
 * exactly these symbols (a linker version script hides everything else) and
 * the Python module hides them again. On Windows a program linking the static
 * library defines KELBO_STATIC; one may also define KELBO_API itself. */
#ifndef KELBO_API
#if defined(_WIN32)
#if defined(KELBO_BUILDING_LIBRARY)
#define KELBO_API __declspec(dllexport)
#elif defined(KELBO_STATIC)
#define KELBO_API
#else
#define KELBO_API __declspec(dllimport)
#endif
#elif defined(__GNUC__) || defined(__clang__)
#define KELBO_API __attribute__((visibility("default")))
#else
#define KELBO_API
#endif
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Frame: status codes, last error, versions -------------------------- */

#define KELBO_OK 0
#define KELBO_EINVAL (-1)    /* invalid argument */
#define KELBO_ERANGE (-2)    /* out of range */
#define KELBO_ENOMEM (-3)    /* out of memory */
#define KELBO_EFAILED (-4)   /* any other failure */
#define KELBO_ECANCELLED (-5) /* stopped through a kelbo_control (see below) */

#define KELBO_GAME_HOLDEM 0
#define KELBO_GAME_PLO 1

KELBO_API int kelbo_c_abi_version(void);
KELBO_API int kelbo_version(int* major, int* minor, int* patch);
KELBO_API const char* kelbo_version_string(void);
KELBO_API const char* kelbo_last_error_message(void);
KELBO_API void kelbo_clear_last_error(void);

/* ---- Cancellation and progress ----------------------------------------- */

/* A control lets a caller stop long work and watch it. Attached to a thread
 * (kelbo_control_attach), it is seen by every function that thread calls, and
 * by the worker threads they start: player and range equity, bulk evaluation
 * and canonical situation lists check it between pieces of at most a few
 * milliseconds of work. Once the control is cancelled, such a call stops all
 * its workers, frees what it made and fails with KELBO_ECANCELLED (last error
 * "cancelled"). A call that ends before noticing the flag returns its full,
 * normal result. With no control attached nothing changes.
 *
 * kelbo_control_cancel and kelbo_control_progress may be called from any
 * thread. The progress callback runs on the attached thread only, at most
 * once per interval_ms while work runs, with the work done and the work known
 * so far (in units of the running engine: chunks, rows, heroes); a nonzero
 * return cancels. */
typedef struct kelbo_control kelbo_control;
typedef int (*kelbo_progress_fn)(void* user, uint64_t done, uint64_t total);

KELBO_API int kelbo_control_create(kelbo_control** out_control);
/* Releases the control; NULL is accepted. Destroying it while it is
 * attached to a thread, destroying it twice, or using it after this call is
 * undefined behaviour. */
KELBO_API void kelbo_control_destroy(kelbo_control* control);
KELBO_API int kelbo_control_cancel(kelbo_control* control);
KELBO_API int kelbo_control_is_cancelled(const kelbo_control* control, int* out_cancelled);
KELBO_API int kelbo_control_progress(const kelbo_control* control, uint64_t* out_done, uint64_t* out_total);
KELBO_API int kelbo_control_set_progress(kelbo_control* control, kelbo_progress_fn callback, void* user, int interval_ms);
/* Attaches `control` to the calling thread, replacing any attached before;
 * NULL detaches. */
KELBO_API int kelbo_control_attach(kelbo_control* control);

/* ---- Cards and masks ---------------------------------------------------- */

KELBO_API int kelbo_card_from_rank_suit(int rank, int suit, uint8_t* out_id);
KELBO_API int kelbo_card_from_string(const char* text, uint8_t* out_id);
KELBO_API int kelbo_card_from_id(uint8_t id, uint8_t* out_id);
KELBO_API int kelbo_card_rank(uint8_t id, int* out_rank);
KELBO_API int kelbo_card_suit(uint8_t id, int* out_suit);
KELBO_API int kelbo_card_to_string(uint8_t id, char* buffer, int capacity, int* out_length);
KELBO_API int kelbo_card_repr(uint8_t id, char* buffer, int capacity, int* out_length);

KELBO_API int kelbo_try_rank_from_char(char c, int* out_rank, int* out_found);
KELBO_API int kelbo_try_suit_from_char(char c, int* out_suit, int* out_found);
KELBO_API int kelbo_rank_to_char(int rank, char* out_char);
KELBO_API int kelbo_cards_per_hand(int game, int* out_count);

KELBO_API int kelbo_card_to_mask(uint8_t id, uint64_t* out_mask);
KELBO_API int kelbo_cards_to_mask(const uint8_t* ids, int count, uint64_t* out_mask);
KELBO_API int kelbo_mask_to_ids(uint64_t mask, uint8_t* ids, int capacity, int* out_total);

/* ---- Deck --------------------------------------------------------------- */

/* An ordered deck of distinct cards; the last card of the content is the top
 * and is dealt next. A fresh deck holds ids 0..51 bottom to top (As on top).
 * A handle must not be used by two threads at once. */
typedef struct kelbo_deck kelbo_deck;

KELBO_API int kelbo_deck_create(kelbo_deck** out_deck);
KELBO_API int kelbo_deck_create_from_cards(const uint8_t* ids, int count, kelbo_deck** out_deck);
/* Releases the handle; NULL is accepted. Destroying the same handle twice, or
 * using it after this call, is undefined behaviour. */
KELBO_API void kelbo_deck_destroy(kelbo_deck* deck);
KELBO_API int kelbo_deck_shuffle(kelbo_deck* deck);
KELBO_API int kelbo_deck_shuffle_seeded(kelbo_deck* deck, uint64_t seed);
KELBO_API int kelbo_deck_deal(kelbo_deck* deck, int n, uint8_t* out_ids, int ids_capacity, int* out_count);
KELBO_API int kelbo_deck_deal_mask(kelbo_deck* deck, int n, uint64_t* out_mask);
KELBO_API int kelbo_deck_burn(kelbo_deck* deck, int n);
KELBO_API int kelbo_deck_reset(kelbo_deck* deck, int shuffle);
KELBO_API int kelbo_deck_remove_cards(kelbo_deck* deck, const uint8_t* ids, int count);
KELBO_API int kelbo_deck_set_cards(kelbo_deck* deck, const uint8_t* ids, int count);
KELBO_API int kelbo_deck_get_cards(kelbo_deck* deck, uint8_t* ids, int capacity, int* out_total);
KELBO_API int kelbo_deck_size(kelbo_deck* deck, int* out_size);
KELBO_API int kelbo_deck_empty(kelbo_deck* deck, int* out_empty);
KELBO_API int kelbo_deck_has_cards(kelbo_deck* deck, int n, int* out_has);
KELBO_API int kelbo_deck_repr(kelbo_deck* deck, char* buffer, int capacity, int* out_length);

/* ---- Evaluation --------------------------------------------------------- */

/* A hand value: category 1..9 (1 high card .. 9 straight flush) and the
 * ranks that order hands within it, most significant first; entries from
 * kicker_count on are 0. */
typedef struct kelbo_hand_value_t {
  int32_t category;
  int32_t kicker_count;
  int32_t kickers[5];
} kelbo_hand_value_t;

/* Best five-card hand of 5 to 7 cards, given as ids or as a mask. */
KELBO_API int kelbo_evaluate_cards(const uint8_t* ids, int count, kelbo_hand_value_t* out_value);
KELBO_API int kelbo_evaluate_mask(uint64_t card_mask, kelbo_hand_value_t* out_value);
/* A player's best hand on a board of 3 to 5 cards under the rules of `game`. */
KELBO_API int kelbo_evaluate_hand(uint64_t board_mask, uint64_t hole_mask, int game, kelbo_hand_value_t* out_value);
/* Indices of the winning players, ascending; winners_capacity must be at
 * least num_players. */
KELBO_API int kelbo_judge(const uint64_t* player_hole_masks, int num_players, uint64_t board_mask, int game,
                          int* out_winners, int winners_capacity, int* out_count);
/* "Full House [14 13]"; "Unknown" for a category outside 1..9. */
KELBO_API int kelbo_describe_hand(const kelbo_hand_value_t* value, char* buffer, int capacity, int* out_length);
/* "High Card" .. "Straight Flush" for categories 1..9. */
KELBO_API int kelbo_hand_category_name(int category, char* buffer, int capacity, int* out_length);
/* Bulk scores: out_scores[i] receives the 32-bit score of masks[i] (5 to 7
 * cards), or the PLO score of holes[i] (4 cards) on boards[i] (3 to 5 cards).
 * All inputs are checked first; the message of a bad one names its index.
 * threads > 0 caps the workers; 0 or less lets the library choose. */
KELBO_API int kelbo_evaluate_masks(const uint64_t* masks, int count, int threads, uint32_t* out_scores,
                                   int scores_capacity);
KELBO_API int kelbo_plo_scores(const uint64_t* holes, const uint64_t* boards, int count, int threads,
                               uint32_t* out_scores, int scores_capacity);

/* ---- Equity and simulation options -------------------------------------- */

/* Simulation modes, as written by kelbo_sim_options_effective_mode. */
#define KELBO_SIM_MODE_EXACT 0
#define KELBO_SIM_MODE_MONTE_CARLO_RANDOM 1
#define KELBO_SIM_MODE_MONTE_CARLO_SEEDED 2

/* Options of an equity computation (24 bytes; note the seed comes first). */
typedef struct kelbo_sim_options_t {
  uint64_t seed;         /* master seed, used when deterministic is non-zero */
  int32_t iterations;    /* 0 exact; > 0 Monte-Carlo trials; < 0 rejected */
  int32_t deterministic; /* 0 false, anything else true */
  int32_t threads;       /* > 0 that many, 0 automatic, < 0 one; at most 4 per hardware thread */
  int32_t reserved;      /* written as 0, never read */
} kelbo_sim_options_t;

KELBO_API int kelbo_sim_options_exact(kelbo_sim_options_t* out_options);
KELBO_API int kelbo_sim_options_mc_random(int32_t iterations, kelbo_sim_options_t* out_options);
KELBO_API int kelbo_sim_options_mc_seeded(int32_t iterations, uint64_t seed, kelbo_sim_options_t* out_options);
KELBO_API int kelbo_sim_options_effective_mode(const kelbo_sim_options_t* options, int32_t* out_mode);

/* Overall figures of one kelbo_calculate_equity call (24 bytes). */
typedef struct kelbo_equity_summary_t {
  double chop_rate; /* fraction of counted boards with a shared best hand */
  uint64_t trials;  /* boards evaluated */
  int32_t exact;    /* 1 when every possible board was enumerated, else 0 */
  int32_t reserved; /* always written as 0 */
} kelbo_equity_summary_t;

/* Win rate, equity and standard error of each of num_players players
 * (hole_masks: 2 cards each for Hold'em, 4 for PLO) on a board of 0, 3, 4 or
 * 5 cards. Any of the three output arrays may be NULL; when one is given,
 * players_capacity must be >= num_players. out_summary may be NULL. On
 * failure nothing is written. May run worker threads of its own; all have
 * ended when it returns. */
KELBO_API int kelbo_calculate_equity(const uint64_t* hole_masks, int32_t num_players, uint64_t board_mask,
                                     const kelbo_sim_options_t* options, int32_t game, double* out_winrate,
                                     double* out_equity, double* out_std_error, int32_t players_capacity,
                                     kelbo_equity_summary_t* out_summary);

/* kelbo_calculate_equity with two additions. dead_mask holds cards out of
 * play (folded or seen): they are removed from the deck and must not be in a
 * hand or on the board. out_tie[i] is the fraction of counted boards on which
 * player i shared the best hand with one or more others (0 for boards the
 * player won alone or lost). out_tie may be NULL like the other arrays. With
 * dead_mask 0 every figure equals that of kelbo_calculate_equity. */
KELBO_API int kelbo_calculate_equity_v2(const uint64_t* hole_masks, int32_t num_players, uint64_t board_mask,
                              uint64_t dead_mask, const kelbo_sim_options_t* options, int32_t game,
                              double* out_winrate, double* out_tie, double* out_equity, double* out_std_error,
                              int32_t players_capacity, kelbo_equity_summary_t* out_summary);

/* ---- Ranges ------------------------------------------------------------- */

/* A weighted set of starting hands of one game, never changed after creation.
 * Combos cross the boundary as parallel arrays of masks and weights, in the
 * range's stored order. Hand-class names use 4-byte slots: up to 3 characters
 * padded with NUL bytes. */
typedef struct kelbo_range kelbo_range;

KELBO_API int kelbo_range_create(kelbo_range** out_range);
KELBO_API int kelbo_range_create_from_combos(const uint64_t* masks, const double* weights, int count, int game,
                                             kelbo_range** out_range);
KELBO_API int kelbo_range_create_from_string(const char* text, int game, kelbo_range** out_range);
KELBO_API int kelbo_range_create_all(int game, kelbo_range** out_range);
/* Hold'em only. An invalid text returns KELBO_OK with *out_range NULL. */
KELBO_API int kelbo_try_parse_range(const char* text, kelbo_range** out_range);
/* Releases the handle; NULL is accepted. Destroying the same handle twice, or
 * using it after this call, is undefined behaviour. */
KELBO_API void kelbo_range_destroy(kelbo_range* range);

KELBO_API int kelbo_range_size(const kelbo_range* range, int* out_size);
KELBO_API int kelbo_range_empty(const kelbo_range* range, int* out_empty);
KELBO_API int kelbo_range_game(const kelbo_range* range, int* out_game);
KELBO_API int kelbo_range_combos(const kelbo_range* range, uint64_t* out_masks, double* out_weights, int capacity,
                                 int* out_total);
KELBO_API int kelbo_range_valid_combos(const kelbo_range* range, uint64_t dead_mask, uint64_t* out_masks,
                                       double* out_weights, int capacity, int* out_total);
KELBO_API int kelbo_range_total_weight(const kelbo_range* range, uint64_t dead_mask, double* out_weight);

KELBO_API int kelbo_range_union(const kelbo_range* left, const kelbo_range* right, kelbo_range** out_range);
KELBO_API int kelbo_range_intersection(const kelbo_range* left, const kelbo_range* right, kelbo_range** out_range);
KELBO_API int kelbo_range_difference(const kelbo_range* left, const kelbo_range* right, kelbo_range** out_range);

KELBO_API int kelbo_rank_starting_hands(double top_percent, int game, char* out_names, int capacity, int* out_total);
KELBO_API int kelbo_generate_top_percent_range(double top_percent, int game, kelbo_range** out_range);

/* ---- Range equity ------------------------------------------------------- */

/* Range-against-range equity. One call computes and returns a result handle;
 * the summary and the two entry lists are read from it, and it is released
 * with kelbo_range_equity_destroy. A handle does not depend on the ranges it
 * was computed from and may be read from several threads at once. */
typedef struct kelbo_range_equity kelbo_range_equity;

#define KELBO_RANGE_EQUITY_PER_COMBO 0
#define KELBO_RANGE_EQUITY_AGGREGATE_ONLY 1

/* The scalar figures of a result (40 bytes). */
typedef struct kelbo_range_equity_summary_t {
  double hero_aggregate_equity;
  double villain_aggregate_equity;
  double aggregate_std_error; /* non-zero only for sampled pairs */
  uint64_t trials;            /* boards enumerated or sampled, or sampled deals */
  int32_t exact;              /* 1 when every board completion was enumerated */
  int32_t reserved;           /* always 0 */
} kelbo_range_equity_summary_t;

KELBO_API int kelbo_calculate_range_equity(const kelbo_range* hero_range, const kelbo_range* villain_range,
                                 uint64_t board_mask, const kelbo_sim_options_t* options, int32_t mode,
                                 kelbo_range_equity** out_result);
/* kelbo_calculate_range_equity with cards out of play: the dead_mask cards are
 * removed from the deck, and combos holding one of them are left out of both
 * ranges. A dead card on the board is an error. With dead_mask 0 the result
 * equals that of kelbo_calculate_range_equity. */
KELBO_API int kelbo_calculate_range_equity_v2(const kelbo_range* hero_range, const kelbo_range* villain_range,
                                    uint64_t board_mask, uint64_t dead_mask, const kelbo_sim_options_t* options,
                                    int32_t mode, kelbo_range_equity** out_result);
KELBO_API int kelbo_range_equity_summary(const kelbo_range_equity* result, kelbo_range_equity_summary_t* out_summary);
/* Entries as parallel arrays (mask, equity, weight) under the out_total
 * convention; any of the arrays may be NULL. Empty in AggregateOnly mode. */
KELBO_API int kelbo_range_equity_hero(const kelbo_range_equity* result, uint64_t* out_masks, double* out_equities,
                            double* out_weights, int32_t capacity, int32_t* out_total);
KELBO_API int kelbo_range_equity_villain(const kelbo_range_equity* result, uint64_t* out_masks, double* out_equities,
                               double* out_weights, int32_t capacity, int32_t* out_total);
/* Releases the handle; NULL is accepted. Destroying the same handle twice, or
 * using it after this call, is undefined behaviour. */
KELBO_API void kelbo_range_equity_destroy(kelbo_range_equity* result);

/* ---- Preflop table ------------------------------------------------------ */

/* Exact heads-up preflop results from a table of every matchup up to suit
 * relabelling, compiled into the library. */

#define KELBO_PREFLOP_BOARDS 1712304 /* boards completing a heads-up preflop matchup */
#define KELBO_PREFLOP_CLASS_COUNT 169
#define KELBO_PREFLOP_HAND_COUNT 1326

/* The hero's wins, ties and losses over the KELBO_PREFLOP_BOARDS boards; two
 * cards each, no card shared (bits 52..63 ignored). Any out pointer may be NULL. */
KELBO_API int kelbo_preflop_matchup_counts(uint64_t hero_mask, uint64_t villain_mask, uint32_t* out_wins, uint32_t* out_ties,
                                 uint32_t* out_losses);
/* *out_serves = 1 when kelbo_calculate_preflop_range_equity answers the request
 * (Hold'em ranges, no board, exact: iterations 0, or >= 2598960 per combo),
 * else 0. Nothing else is checked. */
KELBO_API int kelbo_preflop_table_serves(const kelbo_range* hero_range, const kelbo_range* villain_range, uint64_t board_mask,
                               const kelbo_sim_options_t* options, int32_t mode, int32_t* out_serves);
/* Range against range before the flop from the table: the same result
 * kelbo_calculate_range_equity gives with board 0 for every request the table
 * serves, without its cache limit. Refuses PLO ranges and sampled requests
 * with KELBO_EINVAL; checks shared with kelbo_calculate_range_equity fail as
 * they do there. Read and release the result as for kelbo_calculate_range_equity. */
KELBO_API int kelbo_calculate_preflop_range_equity(const kelbo_range* hero_range, const kelbo_range* villain_range,
                                         const kelbo_sim_options_t* options, int32_t mode,
                                         kelbo_range_equity** out_result);
/* Pot-share matrices, row-major, under the out_total convention: 169 x 169
 * starting-hand classes in grid order (ace first; pairs on the diagonal,
 * suited above, offsuit below), and 1326 x 1326 hands in the order of
 * kelbo_range_create_all(KELBO_GAME_HOLDEM), NaN where two hands share a card. */
KELBO_API int kelbo_preflop_class_matrix(double* out_equities, int32_t capacity, int32_t* out_total);
KELBO_API int kelbo_preflop_hand_matrix(double* out_equities, int32_t capacity, int32_t* out_total);

/* ---- Canonicalisation --------------------------------------------------- */

/* Canonical forms relabel suits so that situations equal up to suit names map
 * to one representative. Version 2 ("strict") is the only supported version. */
KELBO_API int kelbo_canonicalize_hero_and_board(uint64_t hero_mask, uint64_t board_mask, uint64_t* out_hero_mask,
                                                uint64_t* out_board_mask);
KELBO_API int kelbo_canonicalize_hero_and_board_v(uint64_t hero_mask, uint64_t board_mask, int version,
                                                  uint64_t* out_hero_mask, uint64_t* out_board_mask);
KELBO_API int kelbo_canonicalize_board(uint64_t board_mask, uint64_t* out_board_mask);
KELBO_API int kelbo_canonicalize_hand_mask(uint64_t mask, char* buffer, int capacity, int* out_length);
KELBO_API int kelbo_canonicalize_hand_ids(const uint8_t* ids, int count, char* buffer, int capacity, int* out_length);

/* Every distinct canonical (hero, board) situation for a board of 3, 4 or 5
 * cards. Runs on up to four threads of its own; the river list needs several
 * GiB of memory while it is built. */
typedef struct kelbo_canonical_situations kelbo_canonical_situations;

KELBO_API int kelbo_generate_canonical_situations(int board_size, int version,
                                                  kelbo_canonical_situations** out_situations);
KELBO_API int kelbo_canonical_situations_count(const kelbo_canonical_situations* situations, int64_t* out_total);
/* Copies up to count pairs starting at offset; reading past the end yields
 * fewer (possibly zero) pairs. Either array may be NULL. */
KELBO_API int kelbo_canonical_situations_fill(const kelbo_canonical_situations* situations, int64_t offset, int64_t count,
                                    uint64_t* out_hero_masks, uint64_t* out_board_masks, int64_t* out_written);
/* Releases the handle; NULL is accepted. Destroying the same handle twice, or
 * using it after this call, is undefined behaviour. */
KELBO_API void kelbo_canonical_situations_destroy(kelbo_canonical_situations* situations);

/* ---- Canonical index and hand-strength tables ---------------------------- */

/* Streets are named by their board card count: 3 flop, 4 turn, 5 river.
 * The index numbers the canonical situations of a street 0..N-1, board class
 * by board class (the situations of one board class are one contiguous range).
 * canonical_situation returns the strict canonical form. */
KELBO_API int kelbo_canonical_situation_count(int street, int64_t* out_total);
KELBO_API int kelbo_canonical_index(uint64_t hero_mask, uint64_t board_mask, int64_t* out_index);
KELBO_API int kelbo_canonical_situation(int street, int64_t index, uint64_t* out_hero_mask, uint64_t* out_board_mask);
/* Bulk forms: count entries in, count entries out; every entry is checked
 * before anything is written, and the first bad one is named. */
KELBO_API int kelbo_canonical_indices(const uint64_t* hero_masks, const uint64_t* board_masks, int64_t count,
                            int64_t* out_indices);
KELBO_API int kelbo_canonical_situations_at(int street, const int64_t* indices, int64_t count, uint64_t* out_hero_masks,
                                  uint64_t* out_board_masks);

/* Hand strength against a uniformly random opponent hand, exact counts, for
 * the situations [begin, end) of a street; each output holds end - begin
 * entries (the histogram (end - begin) * bins, row after row).
 * River: wins and ties out of 990 opponent hands.
 * Flop (3) and turn (4): sums over the runouts (1081 and 46) of the river
 * points p = 2 * wins + ties: hs_points = sum of p, ehs2_points = sum of p * p,
 * histogram[b] = runouts with min(p * bins / 1980, bins - 1) = b. bins lies in
 * 1..1024; out_histogram may be NULL to skip the histograms.
 * threads > 0: at most that many worker threads; otherwise the hardware's. */
KELBO_API int kelbo_river_strength(int64_t begin, int64_t end, int threads, uint16_t* out_wins, uint16_t* out_ties);
KELBO_API int kelbo_runout_strength(int street, int64_t begin, int64_t end, int bins, int threads, uint32_t* out_hs_points,
                          uint64_t* out_ehs2_points, uint16_t* out_histogram);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* KELBO_WAIST_H */
