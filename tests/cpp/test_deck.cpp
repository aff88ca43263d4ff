/*
 * Pins down how a Deck orders, deals, shuffles, replaces and removes its cards. Ids run from 0
 * (2c) to 51 (As) in blocks of 13 for clubs, diamonds, hearts and spades, and the top of the deck
 * is the end of the list, so dealing goes down from the highest position. Seeded shuffles are held
 * both to fixed card strings and to reference_shuffle, a second implementation driven by the same
 * FastRng. Most checks compare either the id list or the two-character card texts, which the small
 * helpers build.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <climits>
#include <numeric>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "kelbo/kelbo.hpp"

namespace {

using kelbo::Card;
using kelbo::Deck;

Card C(const char* text) { return Card::from_string(text); }

std::string texts(const std::vector<Card>& cards) {
  std::string out;
  for (const Card c : cards) out += c.to_string();
  return out;
}

std::vector<int> fresh_ids() {
  std::vector<int> ids(52);
  std::iota(ids.begin(), ids.end(), 0);
  return ids;
}

TEST(Deck, FreshDeckOrder) {
  Deck deck;
  EXPECT_EQ(deck.size(), 52U);
  EXPECT_EQ(deck.get_card_ids(), fresh_ids());
  const std::string repr = deck.repr();
  EXPECT_EQ(repr.size(), 104U);
  EXPECT_EQ(repr.substr(0, 6), "2c3c4c");
  EXPECT_EQ(repr.substr(98), "QsKsAs");
  EXPECT_EQ(deck.deal_one(), C("As"));
  EXPECT_EQ(deck.deal_one(), C("Ks"));
  // After As and Ks, eleven spades remain from Qs down to 2s, so the twelfth card is the top
  // heart, Ah. The text lists cards in the order dealt, the reverse of repr().
  EXPECT_EQ(texts(deck.deal(12)), "QsJsTs9s8s7s6s5s4s3s2sAh");
}

TEST(Deck, ResetRestoresFreshOrder) {
  Deck deck;
  deck.shuffle(3);
  deck.deal(20);
  // Both effects have to be undone: the 20 dealt cards come back and the shuffled order is gone.
  deck.reset(false);
  EXPECT_EQ(deck.get_card_ids(), fresh_ids());
}

struct SeedCase {
  std::uint64_t seed;
  int dealt_before;  // cards dealt from a fresh deck before shuffling
  const char* top;   // the next cards dealt after the shuffle
};

class SeededShuffle : public ::testing::TestWithParam<SeedCase> {};

TEST_P(SeededShuffle, KnownOrder) {
  const SeedCase& c = GetParam();
  Deck deck;
  deck.deal(c.dealt_before);
  deck.shuffle(c.seed);
  const std::string top = c.top;
  // The length of the expected text sets how many cards are dealt: "5cKc7c" has 6 characters, so 3
  // cards.
  EXPECT_EQ(texts(deck.deal(static_cast<int>(top.size() / 2))), top);
}

// The third case repeats seed 42 with 47 cards left: the shuffle works on the remaining cards
// only, so the same seed gives another order. These strings fix the sequence that a seed stands
// for.
INSTANTIATE_TEST_SUITE_P(Seeds, SeededShuffle,
                         ::testing::Values(SeedCase{42, 0, "4d8cTh4cQd"}, SeedCase{0, 0, "Kc5c3dQsQh"},
                                           SeedCase{42, 5, "5cKc7c"}));

// The rejection sampler written plainly: for each position, the smallest
// all-ones mask covering the cards left, recomputed from scratch each step.
std::vector<int> reference_shuffle(std::vector<int> ids, std::uint64_t seed) {
  kelbo::FastRng rng(seed);
  // Written as i + 1 < size because size() - 1 would wrap round for an empty list. The last card
  // has nothing left to swap with.
  for (std::size_t i = 0; i + 1 < ids.size(); ++i) {
    const std::uint64_t remaining = ids.size() - i;
    // With 52 cards left, bit_width(51) is 6 and the mask 63, so draws of 52 to 63 are rejected.
    // With 32 left, bit_width(31) is 5 and the mask 31, so none are. Using remaining without the
    // -1 would give 63 there and change which draws are kept.
    const std::uint64_t mask = (std::uint64_t{1} << std::bit_width(remaining - 1)) - 1;
    // Values out of range are drawn again, not reduced by a modulo, which would favour low
    // positions. Each redraw uses up one generator output, so a different number of draws would
    // change every later swap.
    std::uint64_t x = rng.next() & mask;
    while (x >= remaining) x = rng.next() & mask;
    std::swap(ids[i], ids[i + static_cast<std::size_t>(x)]);
  }
  return ids;
}

// Every deck size, so that every power of two the mask passes is crossed
// from every starting size.
TEST(Deck, SeededShuffleOfEverySizeMatchesThePlainSampler) {
  // From 52 cards down to none, with 3 seeds each: 159 comparisons, including the empty and the
  // one-card deck.
  for (int dealt = 0; dealt <= 52; ++dealt) {
    for (const std::uint64_t seed : {std::uint64_t{1}, std::uint64_t{42}, std::uint64_t{0x9E3779B97F4A7C15}}) {
      Deck deck;
      deck.deal(dealt);
      const std::vector<int> before = deck.get_card_ids();
      deck.shuffle(seed);
      EXPECT_EQ(deck.get_card_ids(), reference_shuffle(before, seed)) << dealt << " dealt, seed " << seed;
    }
  }
}

TEST(Deck, SeededShuffleBottomCards) {
  Deck deck;
  deck.shuffle(42);
  const std::vector<Card> cards = deck.get_cards();
  // The list starts at the bottom of the deck, so these five cards and the first SeedCase fix both
  // ends of the same seed-42 order. They are also the first positions the shuffle settles, as it
  // works upward from index 0.
  EXPECT_EQ(texts({cards.begin(), cards.begin() + 5}), "7h7d3dAdQc");
}

TEST(Deck, SeededShuffleIsReproduciblePermutation) {
  Deck a;
  Deck b;
  a.shuffle(987654321);
  b.shuffle(987654321);
  EXPECT_EQ(a.get_card_ids(), b.get_card_ids());
  // Sorting a copy and comparing it with the fresh ids shows that no card was lost or doubled.
  std::vector<int> sorted = a.get_card_ids();
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, fresh_ids());
  Deck c;
  c.shuffle(987654322);
  EXPECT_NE(a.get_card_ids(), c.get_card_ids());
}

TEST(Deck, UnseededShufflePermutesTheCards) {
  Deck a;
  a.shuffle();
  std::vector<int> ids = a.get_card_ids();
  EXPECT_NE(ids, fresh_ids());  // equal with probability 1/52!
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, fresh_ids());

  Deck b;
  b.shuffle();
  // Two unseeded decks that agreed would point to a fixed starting state; by chance it happens
  // once in 52! runs.
  EXPECT_NE(a.get_card_ids(), b.get_card_ids());

  // A partial deck keeps exactly its own cards.
  Deck partial({C("As"), C("Kd"), C("2c"), C("7h"), C("Ts")});
  partial.shuffle();
  std::vector<Card> cards = partial.get_cards();
  // The expected order is by id, suit before rank: Kd (24) comes before 7h (31), and Ts (47)
  // before As (51).
  std::sort(cards.begin(), cards.end());
  EXPECT_EQ(texts(cards), "2cKd7hTsAs");
}

TEST(Deck, TinyDecksAreUnchangedByShuffles) {
  Deck empty(std::vector<Card>{});
  empty.shuffle();
  empty.shuffle(42);
  EXPECT_TRUE(empty.empty());
  Deck one({C("9d")});
  one.shuffle();
  one.shuffle(42);
  EXPECT_EQ(one.repr(), "9d");
}

TEST(Deck, OverlongAndNonPositiveDeals) {
  Deck deck;
  EXPECT_TRUE(deck.deal(0).empty());
  EXPECT_TRUE(deck.deal(-3).empty());
  EXPECT_TRUE(deck.deal_ids(-1).empty());
  EXPECT_EQ(deck.deal_mask(0), 0U);
  deck.burn(-2);
  EXPECT_EQ(deck.size(), 52U);
  EXPECT_EQ(deck.deal(60).size(), 52U);
  EXPECT_TRUE(deck.empty());

  Deck huge;
  const std::vector<int> all = huge.deal_ids(INT_MAX);  // no room is reserved for cards that do not exist
  EXPECT_EQ(all.size(), 52U);
  // Dealing starts at the top, so the first id is 51 and the last 0.
  EXPECT_EQ(all.front(), 51);
  EXPECT_EQ(all.back(), 0);
}

TEST(Deck, EmptyDeck) {
  Deck deck;
  deck.burn(52);
  EXPECT_TRUE(deck.empty());
  // An empty deck answers with a value instead of throwing: the invalid Card, id -1, or an empty
  // mask. Callers have to test for these.
  EXPECT_EQ(deck.deal_one(), Card{});
  EXPECT_EQ(deck.deal_one().id, Card::INVALID_ID);
  EXPECT_EQ(deck.deal_one_id(), -1);
  EXPECT_EQ(deck.deal_mask(5), 0U);
  EXPECT_TRUE(deck.has_cards(0));
  EXPECT_TRUE(deck.has_cards(-1));
  EXPECT_FALSE(deck.has_cards(1));
  EXPECT_EQ(deck.repr(), "");
}

TEST(Deck, DealVariants) {
  Deck deck;
  EXPECT_EQ(deck.deal_mask(2), (kelbo::CardMask{1} << 51) | (kelbo::CardMask{1} << 50));
  EXPECT_EQ(deck.deal_one_id(), 49);
  EXPECT_EQ(deck.deal_ids(2), (std::vector<int>{48, 47}));
  // Dealt so far are 51 to 47; burning removes 46, 45 and 44, so the next card is id 43, 6s. That
  // leaves the 43 cards with ids 0 to 42, the limit has_cards is tested against.
  deck.burn(3);
  EXPECT_EQ(deck.deal_one(), C("6s"));
  EXPECT_TRUE(deck.has_cards(43));
  EXPECT_FALSE(deck.has_cards(44));
}

TEST(Deck, ListConstructorTopIsLast) {
  Deck deck({C("As"), C("Kd")});
  EXPECT_EQ(deck.repr(), "AsKd");
  EXPECT_EQ(deck.deal_one(), C("Kd"));
  EXPECT_EQ(deck.deal_one(), C("As"));
}

struct BadList {
  std::vector<Card> cards;
  const char* message;
};

// GoogleTest finds this by argument-dependent lookup and uses it to print the parameter, so it has
// to stay in the same namespace as BadList.
void PrintTo(const BadList& c, std::ostream* os) { *os << texts(c.cards) << " -> " << c.message; }

class SetCardsFailure : public ::testing::TestWithParam<BadList> {};

TEST_P(SetCardsFailure, ThrowsAndLeavesDeckUnchanged) {
  Deck deck({C("2c"), C("3d"), C("4h")});
  try {
    deck.set_cards(GetParam().cards);
    FAIL() << "no exception";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), GetParam().message);
  }
  // A rejected list must leave the old content whole, so the entire list has to be checked before
  // any card is replaced.
  EXPECT_EQ(deck.repr(), "2c3d4h");
  EXPECT_THROW(Deck{GetParam().cards}, std::invalid_argument);
}

INSTANTIATE_TEST_SUITE_P(
    Lists, SetCardsFailure,
    ::testing::Values(BadList{{C("As"), C("Kd"), C("As")}, "Deck::set_cards: duplicate card"},
                      BadList{{C("As"), Card{}}, "Deck::set_cards: invalid Card id"},
                      // the first problem in list order decides
                      BadList{{C("As"), C("As"), Card{}}, "Deck::set_cards: duplicate card"},
                      BadList{{Card{}, C("As"), C("As")}, "Deck::set_cards: invalid Card id"}));

TEST(Deck, SetCardsReplacesContent) {
  Deck deck;
  deck.set_cards({C("Th"), C("Jc")});
  EXPECT_EQ(deck.repr(), "ThJc");
  deck.set_cards({});
  EXPECT_TRUE(deck.empty());
}

TEST(Deck, RemoveCardsIgnoresAbsentAndInvalid) {
  Deck deck;
  deck.deal_one();  // As leaves
  deck.remove_cards({C("Ks"), Card{}, C("As"), C("2c")});
  EXPECT_EQ(deck.size(), 49U);
  std::vector<int> expected = fresh_ids();
  // The tail goes first because its position is counted from the front; erasing 2c first would
  // shift Ks from index 50 to 49.
  expected.erase(expected.begin() + 50, expected.end());  // Ks and As gone
  expected.erase(expected.begin());                         // 2c gone
  EXPECT_EQ(deck.get_card_ids(), expected);
}

TEST(Deck, RemoveKeepsOrderOfShuffledDeck) {
  Deck deck;
  deck.shuffle(42);
  std::vector<int> expected = deck.get_card_ids();
  const Card removed = C("Th");
  expected.erase(std::find(expected.begin(), expected.end(), static_cast<int>(removed.id)));
  // Naming the card twice removes it once, and the others keep their relative order, so a seeded
  // deck stays predictable after a removal.
  deck.remove_cards({removed, removed});
  EXPECT_EQ(deck.get_card_ids(), expected);
}

}  // namespace
