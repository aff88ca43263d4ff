/* Heads-up equity and a range's size through the C ABI. */
#include <kelbo/waist.h>
#include <stdio.h>

/* Parses four card texts into ids, packs them into two hole masks for an exact equity calculation,
   then builds a range and prints its size. A failed setup or calculation step ends main through
   fail, whose 1 becomes the exit code. */
static int fail(const char* what) {
  fprintf(stderr, "%s: %s\n", what, kelbo_last_error_message());
  return 1;
}

int main(void) {
  const char* cards[] = {"Ah", "As", "Kd", "Kc"};
  uint8_t ids[4];
  for (int i = 0; i < 4; ++i) {
    if (kelbo_card_from_string(cards[i], &ids[i]) != KELBO_OK) return fail("card");
  }
  uint64_t holes[2];
  if (kelbo_cards_to_mask(ids, 2, &holes[0]) != KELBO_OK) return fail("mask");
  if (kelbo_cards_to_mask(ids + 2, 2, &holes[1]) != KELBO_OK) return fail("mask");

  kelbo_sim_options_t options;
  kelbo_sim_options_exact(&options);
  double equity[2];
  kelbo_equity_summary_t summary;
  /* A board mask of 0 leaves five cards to come from 48 unseen ones, C(48, 5) = 1712304 boards. */
  if (kelbo_calculate_equity(holes, 2, 0, &options, KELBO_GAME_HOLDEM, NULL, equity, NULL, 2, &summary) != KELBO_OK)
    return fail("equity");
  printf("AhAs %.4f  KdKc %.4f  (%llu boards, exact %d)\n", equity[0], equity[1],
         (unsigned long long)summary.trials, summary.exact);

  kelbo_range* range = NULL;
  if (kelbo_range_create_from_string("QQ+, AKs", KELBO_GAME_HOLDEM, &range) != KELBO_OK) return fail("range");
  int size = 0;
  kelbo_range_size(range, &size);
  /* QQ, KK and AA have 6 combos each and AKs has 4, so 22. */
  printf("QQ+, AKs: %d combos\n", size);
  kelbo_range_destroy(range);

  /* A failing call returns a negative status and leaves a message. */
  if (kelbo_range_create_from_string("KQ+", KELBO_GAME_HOLDEM, &range) != KELBO_OK)
    printf("error %s\n", kelbo_last_error_message());
  return 0;
}
