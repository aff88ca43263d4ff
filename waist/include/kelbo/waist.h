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
 *    caller's handle NULL.
 *  - Games: 0 Hold'em, 1 PLO; any other code is refused.
 */
#ifndef KELBO_WAIST_H
#define KELBO_WAIST_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Frame: status codes, last error, versions -------------------------- */

#define KELBO_OK 0
#define KELBO_EINVAL (-1)    /* invalid argument */
#define KELBO_ERANGE (-2)    /* out of range */
#define KELBO_ENOMEM (-3)    /* out of memory */
#define KELBO_EFAILED (-4)   /* any other failure */

#define KELBO_GAME_HOLDEM 0
#define KELBO_GAME_PLO 1

int kelbo_c_abi_version(void);
int kelbo_version(int* major, int* minor, int* patch);
const char* kelbo_version_string(void);
const char* kelbo_last_error_message(void);
void kelbo_clear_last_error(void);

/* ---- Cards and masks ---------------------------------------------------- */

int kelbo_card_from_rank_suit(int rank, int suit, uint8_t* out_id);
int kelbo_card_from_string(const char* text, uint8_t* out_id);
int kelbo_card_from_id(uint8_t id, uint8_t* out_id);
int kelbo_card_rank(uint8_t id, int* out_rank);
int kelbo_card_suit(uint8_t id, int* out_suit);
int kelbo_card_to_string(uint8_t id, char* buffer, int capacity, int* out_length);
int kelbo_card_repr(uint8_t id, char* buffer, int capacity, int* out_length);

int kelbo_try_rank_from_char(char c, int* out_rank, int* out_found);
int kelbo_try_suit_from_char(char c, int* out_suit, int* out_found);
int kelbo_rank_to_char(int rank, char* out_char);
int kelbo_cards_per_hand(int game, int* out_count);

int kelbo_card_to_mask(uint8_t id, uint64_t* out_mask);
int kelbo_cards_to_mask(const uint8_t* ids, int count, uint64_t* out_mask);
int kelbo_mask_to_ids(uint64_t mask, uint8_t* ids, int capacity, int* out_total);

/* ---- Deck --------------------------------------------------------------- */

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
int kelbo_evaluate_cards(const uint8_t* ids, int count, kelbo_hand_value_t* out_value);
int kelbo_evaluate_mask(uint64_t card_mask, kelbo_hand_value_t* out_value);
/* A player's best hand on a board of 3 to 5 cards under the rules of `game`. */
int kelbo_evaluate_hand(uint64_t board_mask, uint64_t hole_mask, int game, kelbo_hand_value_t* out_value);
/* Indices of the winning players, ascending; winners_capacity must be at
 * least num_players. */
int kelbo_judge(const uint64_t* player_hole_masks, int num_players, uint64_t board_mask, int game,
                int* out_winners, int winners_capacity, int* out_count);
/* "Full House [14 13]"; "Unknown" for a category outside 1..9. */
int kelbo_describe_hand(const kelbo_hand_value_t* value, char* buffer, int capacity, int* out_length);
/* "High Card" .. "Straight Flush" for categories 1..9. */
int kelbo_hand_category_name(int category, char* buffer, int capacity, int* out_length);

/* ---- Equity and simulation options -------------------------------------- */

/* ---- Ranges ------------------------------------------------------------- */

/* ---- Range equity ------------------------------------------------------- */

/* ---- Canonicalisation --------------------------------------------------- */

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* KELBO_WAIST_H */
