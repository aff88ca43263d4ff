/*
 * Drives the kelbo_deck C functions through opaque handles and checks status codes, error text and
 * the resulting cards. A card is a byte from 0 to 51, a fresh deck holds them in ascending order,
 * and dealing takes from the end, so 51 leaves first. DeckHandle owns the handle in the plain
 * tests, while two parameterised suites cover failed creation and NULL handles. A failing call
 * returns a negative status and leaves its reason for last_error(), which must be read before
 * another failure replaces it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "waist_test_util.hpp"

namespace {

// Owns a deck handle for one test.
struct DeckHandle {
  kelbo_deck* deck = nullptr;
  // EXPECT is used here because gtest's ASSERT macros return from the function and do not compile
  // in a constructor. The body of a test therefore still runs after a failed create.
  DeckHandle() { EXPECT_EQ(kelbo_deck_create(&deck), 0); }
  explicit DeckHandle(const std::vector<uint8_t>& ids) {
    EXPECT_EQ(kelbo_deck_create_from_cards(ids.data(), static_cast<int>(ids.size()), &deck), 0);
  }
  ~DeckHandle() { kelbo_deck_destroy(deck); }
  // A copy would make two destructors destroy the same deck.
  DeckHandle(const DeckHandle&) = delete;
  DeckHandle& operator=(const DeckHandle&) = delete;
};

// Starts from -1 so that a call that writes nothing cannot be mistaken for an empty deck.
int size_of(kelbo_deck* deck) {
  int size = -1;
  EXPECT_EQ(kelbo_deck_size(deck, &size), 0);
  return size;
}

// Returns the cards from bottom to top. The total is the deck size and not the number written, so
// the buffer must hold a full deck of 52 or the end pointer would run past it.
std::vector<uint8_t> ids_of(kelbo_deck* deck) {
  uint8_t ids[52];
  int total = 0;
  EXPECT_EQ(kelbo_deck_get_cards(deck, ids, 52, &total), 0);
  return {ids, ids + total};
}

TEST(WaistDeck, CreateAndDeal) {
  DeckHandle h;
  ASSERT_NE(h.deck, nullptr);
  EXPECT_EQ(size_of(h.deck), 52);
  uint8_t ids[4] = {0, 0, 0, 0};
  int count = -1;
  // The top card is the last one in deck order, hence 51. The next deal of three continues
  // downwards with 50, 49 and 48, which leaves 52 - 4 = 48 cards.
  EXPECT_EQ(kelbo_deck_deal(h.deck, 1, ids, 1, &count), 0);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(ids[0], 51);
  EXPECT_EQ(kelbo_deck_deal(h.deck, 3, ids, 4, &count), 0);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(ids[0], 50);
  EXPECT_EQ(ids[2], 48);
  EXPECT_EQ(size_of(h.deck), 48);
}

TEST(WaistDeck, CreateNullOut) {
  EXPECT_EQ(kelbo_deck_create(nullptr), -1);
  EXPECT_EQ(last_error(), "kelbo_deck_create: out_deck must not be NULL");
  const uint8_t ids[] = {1};
  // The count of -1 is wrong as well, so the message shows that the output pointer is checked
  // before the count.
  EXPECT_EQ(kelbo_deck_create_from_cards(ids, -1, nullptr), -1);
  EXPECT_EQ(last_error(), "kelbo_deck_create_from_cards: out_deck must not be NULL");
}

// One rejected call to kelbo_deck_create_from_cards. The count is kept apart from ids.size() so
// that a row can pass a negative count, or a positive one with a NULL array.
struct CreateFailure {
  std::vector<uint8_t> ids;
  int count;
  bool null_ids;
  int status;
  const char* message;
};

// gtest finds this by argument-dependent lookup and prints the message in place of the raw bytes
// of the parameter.
void PrintTo(const CreateFailure& c, std::ostream* os) { *os << c.message; }

class WaistDeckCreateFailure : public ::testing::TestWithParam<CreateFailure> {};

TEST_P(WaistDeckCreateFailure, LeavesNullHandle) {
  const CreateFailure& c = GetParam();
  kelbo_deck* deck = reinterpret_cast<kelbo_deck*>(&deck);  // garbage the call must overwrite
  EXPECT_EQ(kelbo_deck_create_from_cards(c.null_ids ? nullptr : c.ids.data(), c.count, &deck), c.status);
  EXPECT_EQ(last_error(), c.message);
  // Since failure stores NULL, a caller can pass the handle to destroy on either path, and nothing
  // needs releasing here.
  EXPECT_EQ(deck, nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WaistDeckCreateFailure,
    ::testing::Values(
        CreateFailure{{51, 51}, 2, false, -1, "Deck::set_cards: duplicate card"},
        CreateFailure{{52}, 1, false, -1, "Deck::set_cards: invalid Card id"},
        CreateFailure{{3}, -1, false, -1, "kelbo_deck_create_from_cards: count must not be negative"},
        CreateFailure{{}, 2, true, -1, "kelbo_deck_create_from_cards: ids must not be NULL when count > 0"},
        // the negative count is reported before the NULL array
        CreateFailure{{}, -1, true, -1, "kelbo_deck_create_from_cards: count must not be negative"}));

TEST(WaistDeck, CreateFromCards) {
  kelbo_deck* deck = nullptr;
  // A NULL array is accepted when the count is 0. The call is made directly because data() of an
  // empty vector need not be NULL, so DeckHandle could not guarantee this case.
  EXPECT_EQ(kelbo_deck_create_from_cards(nullptr, 0, &deck), 0);
  ASSERT_NE(deck, nullptr);
  EXPECT_EQ(size_of(deck), 0);
  int empty = 0;
  EXPECT_EQ(kelbo_deck_empty(deck, &empty), 0);
  EXPECT_EQ(empty, 1);
  kelbo_deck_destroy(deck);

  DeckHandle h({51, 24});  // As then Kd: Kd on top
  uint8_t id = 0;
  int count = 0;
  EXPECT_EQ(kelbo_deck_deal(h.deck, 1, &id, 1, &count), 0);
  EXPECT_EQ(id, 24);
}

TEST(WaistDeck, DealChecksComeBeforeAnyCardLeaves) {
  DeckHandle h;
  uint8_t ids[8];
  int count = 0;
  // The capacity is compared with the requested number before dealing: 4 is less than 5, so the
  // call fails and the deck keeps its 52 cards.
  EXPECT_EQ(kelbo_deck_deal(h.deck, 5, ids, 4, &count), -1);
  EXPECT_EQ(last_error(), "kelbo_deck_deal: ids_capacity must be >= n");
  EXPECT_EQ(size_of(h.deck), 52);
  EXPECT_EQ(kelbo_deck_deal(nullptr, 1, ids, 8, &count), -1);
  EXPECT_EQ(last_error(), "kelbo_deck_deal: deck must not be NULL");
  // Both outputs are NULL here, and out_count is the one reported. With a valid count pointer, the
  // next call reaches the out_ids check.
  EXPECT_EQ(kelbo_deck_deal(h.deck, 1, nullptr, 8, nullptr), -1);
  EXPECT_EQ(last_error(), "kelbo_deck_deal: out_count must not be NULL");
  EXPECT_EQ(kelbo_deck_deal(h.deck, 1, nullptr, 8, &count), -1);
  EXPECT_EQ(last_error(), "kelbo_deck_deal: out_ids must not be NULL");
  EXPECT_EQ(size_of(h.deck), 52);
}

TEST(WaistDeck, ShortAndNegativeDeals) {
  DeckHandle h({1, 2, 3});
  uint8_t ids[10] = {};
  int count = -1;
  // Asking for more than the deck holds is no error: 10 are requested, 3 are dealt, and count
  // tells the caller how many entries are valid. They come out top first, as 3, 2, 1.
  EXPECT_EQ(kelbo_deck_deal(h.deck, 10, ids, 10, &count), 0);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(ids[0], 3);
  EXPECT_EQ(ids[2], 1);
  DeckHandle full;
  count = -1;
  // A negative request deals nothing and succeeds. The capacity of 0 is enough because 0 >= -1.
  EXPECT_EQ(kelbo_deck_deal(full.deck, -1, ids, 0, &count), 0);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(size_of(full.deck), 52);
}

TEST(WaistDeck, SeededShuffleAndMask) {
  DeckHandle h;
  // A fixed seed makes the order repeatable, so the five ids below pin the shuffle itself. A
  // change to its generator or to its swap order would alter them.
  EXPECT_EQ(kelbo_deck_shuffle_seeded(h.deck, 42), 0);
  uint8_t ids[5];
  int count = 0;
  EXPECT_EQ(kelbo_deck_deal(h.deck, 5, ids, 5, &count), 0);
  // 4d 8c Th 4c Qd
  EXPECT_EQ(std::vector<uint8_t>(ids, ids + 5), (std::vector<uint8_t>{15, 6, 34, 2, 23}));

  DeckHandle fresh;
  uint64_t mask = 0;
  EXPECT_EQ(kelbo_deck_deal_mask(fresh.deck, 2, &mask), 0);
  // Bit i of the mask stands for card id i, so the two top cards of a fresh deck set bits 51 and
  // 50.
  EXPECT_EQ(mask, (uint64_t{1} << 51) | (uint64_t{1} << 50));
  EXPECT_EQ(kelbo_deck_deal_mask(fresh.deck, 2, nullptr), -1);
  EXPECT_EQ(last_error(), "kelbo_deck_deal_mask: out_mask must not be NULL");
}

TEST(WaistDeck, ShuffleAndResetKeepTheCards) {
  DeckHandle h;
  // Burning takes the ten top cards, 42 to 51, and leaves 0 to 41. That is why the sorted ids must
  // equal their own index after the shuffle, which must not bring burned cards back.
  EXPECT_EQ(kelbo_deck_burn(h.deck, 10), 0);
  EXPECT_EQ(size_of(h.deck), 42);
  EXPECT_EQ(kelbo_deck_shuffle(h.deck), 0);
  std::vector<uint8_t> ids = ids_of(h.deck);
  std::sort(ids.begin(), ids.end());
  for (std::size_t i = 0; i < ids.size(); ++i) ASSERT_EQ(ids[i], i);

  // Reset brings back the burned cards and, with a zero flag, also undoes the shuffle by restoring
  // ascending order.
  EXPECT_EQ(kelbo_deck_reset(h.deck, 0), 0);
  std::vector<uint8_t> fresh(52);
  for (std::size_t i = 0; i < 52; ++i) fresh[i] = static_cast<uint8_t>(i);
  EXPECT_EQ(ids_of(h.deck), fresh);
  EXPECT_EQ(kelbo_deck_reset(h.deck, 2), 0);  // any non-zero value shuffles
  // Reset takes no seed, so the test can only require an order different from the sorted one.
  EXPECT_NE(ids_of(h.deck), fresh);
  EXPECT_EQ(size_of(h.deck), 52);
}

TEST(WaistDeck, RemoveAndSetCards) {
  DeckHandle h;
  const uint8_t bogus[] = {200};
  // Removal ignores an id outside 0 to 51 and still succeeds, whereas building a deck from such an
  // id is an error.
  EXPECT_EQ(kelbo_deck_remove_cards(h.deck, bogus, 1), 0);
  EXPECT_EQ(size_of(h.deck), 52);
  const uint8_t gone[] = {51, 0};
  EXPECT_EQ(kelbo_deck_remove_cards(h.deck, gone, 2), 0);
  EXPECT_EQ(size_of(h.deck), 50);
  // As with creation, NULL is accepted for a count of 0 and refused for a positive count.
  EXPECT_EQ(kelbo_deck_remove_cards(h.deck, nullptr, 0), 0);
  EXPECT_EQ(kelbo_deck_remove_cards(h.deck, nullptr, 1), -1);
  EXPECT_EQ(last_error(), "kelbo_deck_remove_cards: ids must not be NULL when count > 0");
  EXPECT_EQ(kelbo_deck_remove_cards(h.deck, gone, -1), -1);
  EXPECT_EQ(last_error(), "kelbo_deck_remove_cards: count must not be negative");

  // The repeated 5 is not next to its twin, so a check of neighbours alone would miss it.
  const uint8_t dup[] = {5, 6, 5};
  EXPECT_EQ(kelbo_deck_set_cards(h.deck, dup, 3), -1);
  EXPECT_EQ(last_error(), "Deck::set_cards: duplicate card");
  EXPECT_EQ(size_of(h.deck), 50);  // unchanged
  const uint8_t two[] = {7, 9};
  // Setting cards replaces the whole content and keeps the given order: the 50 remaining cards
  // give way to 7 and 9.
  EXPECT_EQ(kelbo_deck_set_cards(h.deck, two, 2), 0);
  EXPECT_EQ(ids_of(h.deck), (std::vector<uint8_t>{7, 9}));
  EXPECT_EQ(kelbo_deck_set_cards(nullptr, two, 2), -1);
  EXPECT_EQ(last_error(), "kelbo_deck_set_cards: deck must not be NULL");
  EXPECT_EQ(kelbo_deck_set_cards(h.deck, two, -2), -1);
  EXPECT_EQ(last_error(), "kelbo_deck_set_cards: count must not be negative");
}

TEST(WaistDeck, GetCardsAndQueries) {
  DeckHandle h;
  int total = 0;
  // 99 is no card id, so an entry that still holds it was not written.
  uint8_t ids[4] = {99, 99, 99, 99};
  EXPECT_EQ(kelbo_deck_get_cards(h.deck, ids, 0, &total), 0);
  EXPECT_EQ(total, 52);
  EXPECT_EQ(ids[0], 99);  // capacity 0 writes only the total
  // A short buffer is filled from the bottom of the deck without error. Capacity 3 yields 0, 1, 2
  // and leaves the fourth entry alone.
  EXPECT_EQ(kelbo_deck_get_cards(h.deck, ids, 3, &total), 0);
  EXPECT_EQ(std::vector<uint8_t>(ids, ids + 4), (std::vector<uint8_t>{0, 1, 2, 99}));
  EXPECT_EQ(kelbo_deck_get_cards(h.deck, ids, 3, nullptr), -1);
  EXPECT_EQ(last_error(), "kelbo_deck_get_cards: out_total must not be NULL");

  int has = -1;
  // Asks whether at least that many cards remain, so 52 is the last value a full deck satisfies.
  EXPECT_EQ(kelbo_deck_has_cards(h.deck, 52, &has), 0);
  EXPECT_EQ(has, 1);
  EXPECT_EQ(kelbo_deck_has_cards(h.deck, 53, &has), 0);
  EXPECT_EQ(has, 0);
  EXPECT_EQ(kelbo_deck_has_cards(h.deck, 1, nullptr), -1);
  EXPECT_EQ(last_error(), "kelbo_deck_has_cards: out_has must not be NULL");
  EXPECT_EQ(kelbo_deck_empty(h.deck, nullptr), -1);
  EXPECT_EQ(last_error(), "kelbo_deck_empty: out_empty must not be NULL");
  EXPECT_EQ(kelbo_deck_size(h.deck, nullptr), -1);
  EXPECT_EQ(last_error(), "kelbo_deck_size: out_size must not be NULL");
}

TEST(WaistDeck, Repr) {
  DeckHandle h;
  char buffer[64];
  int length = 0;
  // The text has two characters per card, 52 * 2 = 104, and the reported length stays 104 although
  // the buffer only takes 63 characters and the terminator.
  EXPECT_EQ(kelbo_deck_repr(h.deck, buffer, 64, &length), 0);
  EXPECT_EQ(length, 104);
  EXPECT_EQ(std::strlen(buffer), 63U);
  EXPECT_EQ(std::string(buffer, 6), "2c3c4c");
  EXPECT_EQ(kelbo_deck_repr(h.deck, nullptr, 0, nullptr), -1);
  EXPECT_EQ(last_error(), "kelbo_deck_repr: out_length must not be NULL");
}

// Names a function and calls it with a NULL deck. The name is also the prefix of the expected
// message, so it must match the C function exactly. The lambdas capture nothing, which lets them
// convert to a plain function pointer.
struct NullDeckCase {
  const char* name;
  int (*call)();
};

void PrintTo(const NullDeckCase& c, std::ostream* os) { *os << c.name; }

class WaistDeckNullHandle : public ::testing::TestWithParam<NullDeckCase> {};

TEST_P(WaistDeckNullHandle, RejectsNullDeckFirst) {
  EXPECT_EQ(GetParam().call(), -1);
  EXPECT_EQ(last_error(), std::string(GetParam().name) + ": deck must not be NULL");
}

// Several rows also pass NULL outputs or a negative count. The message must still name the deck,
// which proves that the handle is checked before the other arguments.
INSTANTIATE_TEST_SUITE_P(
    Functions, WaistDeckNullHandle,
    ::testing::Values(
        NullDeckCase{"kelbo_deck_shuffle", [] { return kelbo_deck_shuffle(nullptr); }},
        NullDeckCase{"kelbo_deck_shuffle_seeded", [] { return kelbo_deck_shuffle_seeded(nullptr, 1); }},
        NullDeckCase{"kelbo_deck_deal_mask", [] { return kelbo_deck_deal_mask(nullptr, 1, nullptr); }},
        NullDeckCase{"kelbo_deck_burn", [] { return kelbo_deck_burn(nullptr, 1); }},
        NullDeckCase{"kelbo_deck_reset", [] { return kelbo_deck_reset(nullptr, 0); }},
        NullDeckCase{"kelbo_deck_remove_cards", [] { return kelbo_deck_remove_cards(nullptr, nullptr, -1); }},
        NullDeckCase{"kelbo_deck_get_cards", [] { return kelbo_deck_get_cards(nullptr, nullptr, 0, nullptr); }},
        NullDeckCase{"kelbo_deck_size", [] { return kelbo_deck_size(nullptr, nullptr); }},
        NullDeckCase{"kelbo_deck_empty", [] { return kelbo_deck_empty(nullptr, nullptr); }},
        NullDeckCase{"kelbo_deck_has_cards", [] { return kelbo_deck_has_cards(nullptr, 1, nullptr); }},
        NullDeckCase{"kelbo_deck_repr", [] { return kelbo_deck_repr(nullptr, nullptr, 0, nullptr); }}));

// Destroy gives no status to compare; the test passes if the call returns normally.
TEST(WaistDeck, DestroyNull) { kelbo_deck_destroy(nullptr); }

}  // namespace
