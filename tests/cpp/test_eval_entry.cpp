/*
 * Pins the results and error texts of the evaluation and judging calls, from a single hand up to a
 * table of players. Text such as "Ah Kh" is parsed into masks, run through the public calls or the
 * internal scorers, and compared with known values, with a brute-force reference or with
 * per-player scores. Error tables fix the order of the checks by giving some rows two faults and
 * expecting the message of the first. The public calls throw on bad counts, while the internal
 * plo_score and the judge masks accept some inputs that those calls refuse.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "cards/mask.hpp"
#include "eval/judge.hpp"
#include "eval/plo_kernel.hpp"
#include "eval_reference.hpp"
#include "kelbo/kelbo.hpp"
#include "test_util.hpp"

namespace {

using eval_reference::cards;
using kelbo::Card;
using kelbo::CardMask;
using kelbo::GameType;
using kelbo::HandCategory;

std::vector<Card> card_list(const char* text) { return kelbo::mask_to_cards(cards(text)); }

TEST(EvaluateCards, CountDuplicatesAndIds) {
  EXPECT_EQ(thrown([] { kelbo::evaluate_cards(card_list("Ac Kd Qh Js")); }),
            "runtime_error: evaluate_cards requires 5 to 7 cards");
  EXPECT_EQ(thrown([] { kelbo::evaluate_cards(card_list("Ac Kd Qh Js 9c 7d 5h 3s")); }),
            "runtime_error: evaluate_cards requires 5 to 7 cards");
  // Five entries but four different cards: the count check passes on the list length, so the
  // duplicate is what gets reported, and as invalid_argument instead of runtime_error.
  std::vector<Card> dup = card_list("Ac Kd Qh Js");
  dup.push_back(dup[0]);
  EXPECT_EQ(thrown([&] { kelbo::evaluate_cards(dup); }),
            "invalid_argument: evaluate_cards: duplicate cards in input");
  std::vector<Card> invalid = card_list("Ac Kd Qh Js");
  // A default Card has no valid id. It brings the list to five entries, so the failure comes from
  // the conversion to a mask, whose own message reaches the caller.
  invalid.push_back(Card{});
  EXPECT_EQ(thrown([&] { kelbo::evaluate_cards(invalid); }), "invalid_argument: cards_to_mask: invalid Card id");

  const kelbo::HandValue v = kelbo::evaluate_cards(card_list("Ah Kh Qh Jh Th"));
  EXPECT_EQ(v, kelbo::make_hand_value(HandCategory::StraightFlush, {14}));
}

TEST(EvaluateMask, CountsOnlyRealCards) {
  EXPECT_EQ(thrown([] { kelbo::evaluate_mask(0); }), "runtime_error: evaluate_mask requires 5 to 7 cards");
  // Four cards plus bit 60 make five set bits. Counting before the high bits are dropped would let
  // this mask through.
  EXPECT_EQ(thrown([] { kelbo::evaluate_mask(cards("Ac Kd Qh Js") | CardMask{1} << 60); }),
            "runtime_error: evaluate_mask requires 5 to 7 cards");
  EXPECT_EQ(thrown([] { kelbo::evaluate_mask(cards("Ac Kd Qh Js 9c 7d 5h 3s")); }),
            "runtime_error: evaluate_mask requires 5 to 7 cards");
  EXPECT_EQ(kelbo::evaluate_mask(cards("Tc Td 8h 8s 5c") | CardMask{1} << 60),
            kelbo::make_hand_value(HandCategory::TwoPair, {10, 8, 5}));
}

// One rejected evaluate_hand call. The game matters because the required hole count is 2 for
// Hold'em and 4 for PLO.
struct HandErrorCase {
  const char* board;
  const char* hole;
  GameType game;
  CardMask stray_bits;  // set in both masks
  const char* message;
};

class EvaluateHandErrors : public testing::TestWithParam<HandErrorCase> {};

TEST_P(EvaluateHandErrors, RuntimeErrorsInOrder) {
  const HandErrorCase& c = GetParam();
  EXPECT_EQ(thrown([&] { kelbo::evaluate_hand(cards(c.board) | c.stray_bits, cards(c.hole) | c.stray_bits, c.game); }),
            std::string("runtime_error: ") + c.message);
}

// Card ids run from 0 to 51, so this bit stands for no card.
constexpr CardMask kBit60 = CardMask{1} << 60;

// In the last row bit 60 is set in both masks. The counts still come out as 3 board and 2 hole
// cards, so the call gets as far as the overlap check and fails there on the shared bit.
INSTANTIATE_TEST_SUITE_P(
    Checks, EvaluateHandErrors,
    testing::Values(
        // The board is checked before the hole cards.
        HandErrorCase{"2c 3c 4c 5c 6c 7c", "", GameType::Holdem, 0, "evaluate_hand requires 3 to 5 board cards"},
        HandErrorCase{"2c 3c", "Ah Kh 2d 3d", GameType::Plo, 0, "evaluate_hand requires 3 to 5 board cards"},
        HandErrorCase{"2c 3c 4c", "Ah", GameType::Holdem, 0, "evaluate_hand: Hold'em requires exactly 2 hole cards"},
        HandErrorCase{"2c 3c 4c", "Ah Kh", GameType::Plo, 0, "evaluate_hand: PLO requires exactly 4 hole cards"},
        HandErrorCase{"2c 3c 4c", "Ah 2c", GameType::Holdem, 0, "evaluate_hand: board and hole overlap"},
        HandErrorCase{"2c 3c 4c", "Ah Kh Qh 4c", GameType::Plo, 0, "evaluate_hand: board and hole overlap"},
        // Overlap looks at the masks as given, stray high bits included.
        HandErrorCase{"2c 3c 4c", "Ah Kh", GameType::Holdem, kBit60, "evaluate_hand: board and hole overlap"}));

TEST(EvaluateHand, HoldemUsesAnyFive) {
  EXPECT_EQ(kelbo::evaluate_hand(cards("Ah Kh Qh"), cards("Jh Th"), GameType::Holdem),
            kelbo::make_hand_value(HandCategory::StraightFlush, {14}));
  // Both hole aces join the two on the board, and the best remaining card, the king, becomes the
  // kicker. Four hearts to the ace are present too, but without the ten they make nothing.
  EXPECT_EQ(kelbo::evaluate_hand(cards("Ac Ad Kh Qh Jh"), cards("As Ah"), GameType::Holdem),
            kelbo::make_hand_value(HandCategory::FourOfAKind, {14, 13}));
  // Any value other than Plo plays Hold'em.
  EXPECT_EQ(kelbo::evaluate_hand(cards("Ah Kh Qh"), cards("Jh Th"), static_cast<GameType>(7)),
            kelbo::make_hand_value(HandCategory::StraightFlush, {14}));
}

// One PLO deal with its packed score and its text. The score holds the category from bit 20 up and
// then one hex digit per rank: 0x1EDCB4 is category 1 with 14, 13, 12, 11 and 4.
struct PloCase {
  const char* hole;
  const char* board;
  std::uint32_t score;
  const char* text;
};

class PloExamples : public testing::TestWithParam<PloCase> {};

TEST_P(PloExamples, TwoFromHandThreeFromBoard) {
  const PloCase& c = GetParam();
  // plo_score takes the hole cards first and evaluate_hand takes the board first. Both parameters
  // are masks, so the compiler would not notice a swap.
  EXPECT_EQ(kelbo::internal::plo_score(cards(c.hole), cards(c.board)), c.score);
  EXPECT_EQ(kelbo::describe_hand(kelbo::evaluate_hand(cards(c.board), cards(c.hole), GameType::Plo)), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Examples, PloExamples,
    testing::Values(PloCase{"Ah Kh 2c 3d", "Qh Jh Th 9s 8s", 0x9E0000, "Straight Flush [14]"},
                    // One heart in the hand: no flush; the ace cannot join K Q J T.
                    PloCase{"Ah 2c 3d 4s", "Kh Qh Jh Th 5h", 0x1EDCB4, "High Card [14 13 12 11 4]"},
                    PloCase{"Ah As 2c 3d", "Ac Ad Kh Qh Jh", 0x8ED000, "Four of a Kind [14 13]"},
                    // Three board cards: a single hand per hole pair.
                    PloCase{"9c 9d 2h 3h", "9h 9s Kc", 0x89D000, "Four of a Kind [9 13]"},
                    // Four of a suit in the hand and on the board: two of each play.
                    PloCase{"Ac Kc 2c 3c", "Qc Jc Tc 9d 9h", 0x9E0000, "Straight Flush [14]"},
                    PloCase{"Ac 8c 2c 3c", "Qc Jc 4c 9d 9h", 0x6ECB84, "Flush [14 12 11 8 4]"}));

TEST(PloScore, MatchesEveryTwoPlusThreeThroughEvalScore7) {
  // The PLO kernel adds multiset keys instead of scoring masks; check it
  // against the plain definition, on ordinary deals and on two-suit deals
  // that are rich in flushes.
  std::mt19937_64 rng(99);
  std::vector<int> deck(52);
  for (int trial = 0; trial < 20000; ++trial) {
    // Even trials use the whole deck and odd trials just ids 0 to 25, which are two suits. Board
    // sizes follow trial % 3, so both kinds of deal meet boards of 3, 4 and 5 cards.
    const int suits = trial % 2 == 0 ? 4 : 2;
    const int n = 13 * suits;
    // The first n entries must hold exactly ids 0 to n - 1 again. After a four-suit trial they are
    // a random mix of the whole deck, which would break the two-suit limit.
    for (int i = 0; i < n; ++i) deck[static_cast<std::size_t>(i)] = i;
    std::shuffle(deck.begin(), deck.begin() + n, rng);
    CardMask hole = 0, board = 0;
    // Hole cards come from positions 0 to 3 and the board from position 4 on. The deck has no
    // repeats, so the two masks cannot overlap.
    for (std::size_t i = 0; i < 4; ++i) hole |= CardMask{1} << deck[i];
    const std::size_t board_cards = 3 + static_cast<std::size_t>(trial % 3);
    for (std::size_t i = 4; i < 4 + board_cards; ++i) board |= CardMask{1} << deck[i];

    std::uint32_t expected = 0;
    const std::vector<int> h = kelbo::mask_to_ids(hole), b = kelbo::mask_to_ids(board);
    // Takes the best of all hole pairs with all board triples: 6 pairs times 10 triples is 60
    // hands on a five-card board, and 6 hands on a three-card one.
    for (std::size_t i = 0; i < h.size(); ++i)
      for (std::size_t j = i + 1; j < h.size(); ++j)
        for (std::size_t x = 0; x < b.size(); ++x)
          for (std::size_t y = x + 1; y < b.size(); ++y)
            for (std::size_t z = y + 1; z < b.size(); ++z)
              expected = std::max(expected, eval_reference::score_five({h[i], h[j], b[x], b[y], b[z]}));
    ASSERT_EQ(kelbo::internal::plo_score(hole, board), expected)
        << kelbo::internal::describe_mask(hole) << " on " << kelbo::internal::describe_mask(board);
  }
}

// plo_score throws for none of these. It returns 0 when no two-plus-three hand can be formed,
// which is below the score of any real hand, so count errors have to be raised by its callers.
TEST(PloScore, OddInputsFollowTheDefinition) {
  using kelbo::internal::plo_score;
  EXPECT_EQ(plo_score(cards("Ah Kh 2c 3d"), cards("Qh Jh")), 0u);  // no three board cards
  EXPECT_EQ(plo_score(cards("Ah"), cards("Qh Jh Th 9s 8s")), 0u);  // no two hole cards
  EXPECT_EQ(plo_score(cards("Ah Kh"), cards("Qh Jh Th")), 0x9E0000u);
  // Six board cards: all twenty subsets take part.
  EXPECT_EQ(plo_score(cards("Ah Kh 2c 3d"), cards("2h 3h 4h 9s 8s Qd")), 0x6ED432u);
  // Overlapping cards score the union, as eval_score7 of pair | subset does.
  // Best of them: Ad Kc with Ah 2c 3d, a pair of aces with K 3 2.
  EXPECT_EQ(plo_score(cards("Ah Ad Kc Qc"), cards("Ah 2c 3d")), 0x2ED320u);
  // Bits 52..63 are dropped.
  EXPECT_EQ(plo_score(cards("Ah Kh 2c 3d") | kBit60, cards("Qh Jh Th 9s 8s") | kBit60), 0x9E0000u);
}

// --- judging ------------------------------------------------------------------

TEST(Judge, HoldemWinnersAndSplits) {
  EXPECT_EQ(kelbo::judge({cards("Ah Ad"), cards("Kh Kd")}, cards("2c 7d 9h Js 3c"), GameType::Holdem),
            std::vector<int>{0});
  // Players 1 and 2 both make A K Q J 9 and share the win. Winners come back as zero-based
  // positions in the player list, in ascending order.
  EXPECT_EQ(kelbo::judge({cards("2h 3d"), cards("Ah Kd"), cards("Ac Kh")}, cards("Qc Js 9c 7d 5h"), GameType::Holdem),
            (std::vector<int>{1, 2}));
  // Everyone plays the board.
  EXPECT_EQ(kelbo::judge({cards("2h 3d"), cards("2c 3h"), cards("4d 2s")}, cards("Ac Kc Qc Jc Tc"), GameType::Holdem),
            (std::vector<int>{0, 1, 2}));
}

TEST(Judge, PloWinners) {
  // The first hand must play two of its own cards, so the four board hearts and its ace give just
  // A K Q J 4. The second plays 2h 3h with K Q J of hearts.
  EXPECT_EQ(kelbo::judge({cards("Ah 2c 3d 4s"), cards("9c 9d 2h 3h")}, cards("Kh Qh Jh Th 5h"), GameType::Plo),
            std::vector<int>{1});  // only the second hand holds two hearts for a flush
  // Each hand adds its ace and king to Q J T for the same ace-high straight; suits do not break
  // the tie.
  EXPECT_EQ(kelbo::judge({cards("Ac Kc 2d 3d"), cards("Ad Kd 2s 3s")}, cards("Qh Jh Th 8c 7d"), GameType::Plo),
            (std::vector<int>{0, 1}));
}

TEST(Judge, TenHoldemPlayersWorkEleventhFails) {
  std::vector<CardMask> players;
  // Player i gets ids 2i and 2i + 1, so player 10 holds 20 and 21. No card is repeated or on the
  // board, which leaves the number of players as the sole reason to fail.
  for (int i = 0; i < 11; ++i) players.push_back(CardMask{3} << (2 * i));  // ids 0..21
  const CardMask board = cards("Ts Js Qs Ks As");                        // ids 47..51
  EXPECT_EQ(thrown([&] { kelbo::judge(players, board, GameType::Holdem); }),
            "runtime_error: judge_holdem_mask: too many players");
  players.pop_back();
  // The board is itself a royal flush in spades, so all ten remaining players tie and every index
  // is returned.
  EXPECT_EQ(kelbo::judge(players, board, GameType::Holdem), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

// One rejected judge call. An empty player list is a case of its own, and the messages name the
// game they were raised for.
struct JudgeErrorCase {
  std::vector<const char*> players;
  const char* board;
  GameType game;
  const char* message;
};

class JudgeErrors : public testing::TestWithParam<JudgeErrorCase> {};

TEST_P(JudgeErrors, RuntimeErrorsInOrder) {
  const JudgeErrorCase& c = GetParam();
  std::vector<CardMask> players;
  for (const char* p : c.players) players.push_back(cards(p));
  EXPECT_EQ(thrown([&] { kelbo::judge(players, cards(c.board), c.game); }), std::string("runtime_error: ") + c.message);
}

// The first two rows have a bad board and no players, and the board is reported. The row with Ah
// in two hands shows that overlap is checked between players as well as against the board.
INSTANTIATE_TEST_SUITE_P(
    Checks, JudgeErrors,
    testing::Values(
        JudgeErrorCase{{}, "2c 3c", GameType::Holdem, "judge (Hold'em) requires 3 to 5 board cards"},
        JudgeErrorCase{{}, "2c 3c 4c 5c 6c 7c", GameType::Plo, "judge (PLO) requires 3 to 5 board cards"},
        JudgeErrorCase{{}, "2c 3c 4c", GameType::Holdem, "judge (Hold'em) requires at least one player"},
        JudgeErrorCase{{}, "2c 3c 4c", GameType::Plo, "judge (PLO) requires at least one player"},
        JudgeErrorCase{{"Ah Kh", "Qh Jh Th"}, "2c 3c 4c", GameType::Holdem, "judge (Hold'em): invalid hole card count"},
        JudgeErrorCase{{"Ah Kh"}, "2c 3c 4c", GameType::Plo, "judge (PLO): invalid hole card count"},
        JudgeErrorCase{{"Ah 2c"}, "2c 3c 4c", GameType::Holdem, "judge (Hold'em): overlapping cards"},
        JudgeErrorCase{{"Ah Kh Qh Jh", "9d 8d 7d Ah"}, "2c 3c 4c", GameType::Plo, "judge (PLO): overlapping cards"},
        // The count is checked before the overlap of the same player.
        JudgeErrorCase{{"Ah Kh", "Ah Kh Qh"}, "2c 3c 4c", GameType::Holdem, "judge (Hold'em): invalid hole card count"}));

TEST(JudgeMask, EmptyListAndPlayerLimits) {
  using kelbo::internal::judge_holdem_mask;
  using kelbo::internal::judge_plo_mask;
  const CardMask board = cards("2c 3c 4c 5d 9h");
  // The result has bit i set when player i wins or ties. With no players it is 0, where judge
  // throws instead.
  EXPECT_EQ(judge_holdem_mask({}, board), 0u);
  EXPECT_EQ(judge_plo_mask({}, board), 0u);

  // 32 PLO players fit the fixed score array (the masks need not be real
  // deals at this level); a 33rd is refused before anything is read.
  std::vector<CardMask> players(32, cards("Ah Kh Qs Js"));
  players[31] = cards("Ad Kd 6s 7s");  // 3 4 5 6 7 beats ace-king high
  // Player 31 lands on the top bit of a 32-bit result, so a further player would have no bit to
  // occupy.
  EXPECT_EQ(judge_plo_mask(players, board), 1u << 31);
  players.push_back(cards("Ah Kh Qs Js"));
  EXPECT_EQ(thrown([&] { judge_plo_mask(players, board); }), "runtime_error: judge_plo_mask: too many players");

  std::vector<CardMask> holdem(10, cards("Ah Kh"));
  // Ten identical hands tie, which sets the ten lowest bits.
  EXPECT_EQ(judge_holdem_mask(holdem, board), 0x3FFu);
  holdem.push_back(cards("Ah Kh"));
  EXPECT_EQ(thrown([&] { judge_holdem_mask(holdem, board); }), "runtime_error: judge_holdem_mask: too many players");
}

TEST(JudgeMask, PloMatchesPerPlayerScores) {
  // Sharing the board subsets among players changes nothing.
  std::mt19937_64 rng(3);
  std::vector<int> deck(52);
  for (int trial = 0; trial < 5000; ++trial) {
    for (int i = 0; i < 52; ++i) deck[static_cast<std::size_t>(i)] = i;
    std::shuffle(deck.begin(), deck.end(), rng);
    // Between 2 and 9 players. The largest deal uses 9 * 4 + 5 = 41 cards, so the deck never runs
    // out.
    const std::size_t n = 2 + static_cast<std::size_t>(trial % 8);
    std::vector<CardMask> players(n, 0);
    // Dividing by 4 hands each player four consecutive cards: positions 0 to 3 go to player 0 and
    // 4 to 7 to player 1. The board takes the five cards after the last hand.
    for (std::size_t i = 0; i < 4 * n; ++i) players[i / 4] |= CardMask{1} << deck[i];
    CardMask board = 0;
    for (std::size_t i = 4 * n; i < 4 * n + 5; ++i) board |= CardMask{1} << deck[i];
    std::vector<std::uint32_t> scores;
    for (const CardMask p : players) scores.push_back(kelbo::internal::plo_score(p, board));
    const std::uint32_t best = *std::max_element(scores.begin(), scores.end());
    std::uint32_t expected = 0;
    // Every player who reaches the best score gets a bit, so ties are kept: if players 1 and 2 of
    // three share the best score, the expected mask is binary 110, or 6.
    for (std::size_t i = 0; i < n; ++i) expected |= (scores[i] == best ? 1u : 0u) << i;
    ASSERT_EQ(kelbo::internal::judge_plo_mask(players, board), expected);
  }
}

}  // namespace
