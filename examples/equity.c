/* Equity of two hands, a range against a range, and the C ABI's error path.
 *
 *   cc equity.c $(pkg-config --cflags --libs kelbo) -o equity
 */
#include <kelbo/waist.h>

#include <stdio.h>
#include <stdlib.h>

/* Prints the failing call's status and the calling thread's last error. */
static void report(const char* what, int status) {
  printf("%s: status %d, \"%s\"\n", what, status, kelbo_last_error_message());
}

/* Exits on a failure that the example does not expect. */
static void check(const char* what, int status) {
  if (status != KELBO_OK) {
    report(what, status);
    exit(1);
  }
}

/* The mask of a hand or board written as card texts, e.g. "Ah", "As". */
static uint64_t mask_of(const char* const* cards, int count) {
  uint8_t ids[7];
  uint64_t mask = 0;
  for (int i = 0; i < count; ++i) check("kelbo_card_from_string", kelbo_card_from_string(cards[i], &ids[i]));
  check("kelbo_cards_to_mask", kelbo_cards_to_mask(ids, count, &mask));
  return mask;
}

int main(void) {
  printf("kelbo %s, C ABI version %d\n", kelbo_version_string(), kelbo_c_abi_version());

  /* Exact heads-up equity on a flop. */
  const char* aces[] = {"Ah", "As"};
  const char* kings[] = {"Kd", "Kc"};
  const char* flop[] = {"2c", "7d", "9h"};
  const uint64_t holes[2] = {mask_of(aces, 2), mask_of(kings, 2)};
  const uint64_t board = mask_of(flop, 3);
  kelbo_sim_options_t options;
  check("kelbo_sim_options_exact", kelbo_sim_options_exact(&options));
  double equity[2];
  kelbo_equity_summary_t summary;
  check("kelbo_calculate_equity", kelbo_calculate_equity(holes, 2, board, &options, KELBO_GAME_HOLDEM, NULL, equity,
                                                         NULL, 2, &summary));
  printf("AhAs vs KdKc on 2c7d9h: %.6f / %.6f over %llu boards (exact %d)\n", equity[0], equity[1],
         (unsigned long long)summary.trials, summary.exact);

  /* A range against a range on the same flop, every board enumerated. */
  kelbo_range* hero = NULL;
  kelbo_range* villain = NULL;
  kelbo_range_equity* result = NULL;
  check("hero range", kelbo_range_create_from_string("QQ+, AKs", KELBO_GAME_HOLDEM, &hero));
  check("villain range", kelbo_range_create_from_string("JJ-99, AQs+", KELBO_GAME_HOLDEM, &villain));
  check("kelbo_calculate_range_equity", kelbo_calculate_range_equity(hero, villain, board, &options,
                                                                     KELBO_RANGE_EQUITY_PER_COMBO, &result));
  kelbo_range_equity_summary_t range_summary;
  int32_t hero_entries = 0;
  check("kelbo_range_equity_summary", kelbo_range_equity_summary(result, &range_summary));
  check("kelbo_range_equity_hero", kelbo_range_equity_hero(result, NULL, NULL, NULL, 0, &hero_entries));
  printf("QQ+, AKs vs JJ-99, AQs+ on 2c7d9h: %.6f / %.6f, %d hero combos (exact %d)\n",
         range_summary.hero_aggregate_equity, range_summary.villain_aggregate_equity, hero_entries,
         range_summary.exact);
  kelbo_range_equity_destroy(result);
  kelbo_range_destroy(villain);
  kelbo_range_destroy(hero);

  /* The error path: a status code, and the reason in the last error. */
  uint8_t id = 0;
  report("bad card \"Xz\"", kelbo_card_from_string("Xz", &id));
  report("NULL hole masks", kelbo_calculate_equity(NULL, 2, board, &options, KELBO_GAME_HOLDEM, NULL, equity, NULL, 2,
                                                   NULL));
  report("NULL out_range", kelbo_range_create_from_string("AA", KELBO_GAME_HOLDEM, NULL));
  return 0;
}
