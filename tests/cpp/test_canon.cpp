/*
 * Checks how card masks are reduced to a canonical suit labelling. A card is the bit 13 * suit +
 * (rank - 2), with suits numbered c, d, h, s from 0. Card text from the parameter tables becomes
 * masks or vectors, goes through the library and is compared with the mask of the expected text.
 * Two suit orders appear: the strict one compares full rank sets, the top-rank one only the
 * highest board rank. Random deals under the 24 relabellings test the strict form, and the last
 * tests cover hand text and version parsing.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "canon/legacy.hpp"
#include "kelbo/kelbo.hpp"
#include "test_util.hpp"

using kelbo::CanonVersion;
using kelbo::Card;
using kelbo::CardMask;

namespace {

// "AhKd2c" -> mask
CardMask mask_of(const std::string& text) {
  CardMask mask = 0;
  for (std::size_t i = 0; i + 1 < text.size(); i += 2) mask |= kelbo::card_to_mask(Card::from_string(text.substr(i, 2)));
  return mask;
}

std::vector<Card> cards_of(const std::string& text) {
  std::vector<Card> cards;
  for (std::size_t i = 0; i + 1 < text.size(); i += 2) cards.push_back(Card::from_string(text.substr(i, 2)));
  return cards;
}

// Moves suit s to map[s].
CardMask apply_suit_map(CardMask mask, const std::array<int, 4>& map) {
  CardMask out = 0;
  // Each suit owns a 13-bit lane, so 0x1FFF isolates one suit and bits 52 and up are lost. With
  // map[2] = 0 the ace of hearts, bit 38, becomes bit 12, the ace of clubs. The map must be a
  // permutation, as the OR would merge two suits sent to one lane.
  for (int s = 0; s < 4; ++s) out |= ((mask >> (13 * s)) & 0x1FFF) << (13 * map[static_cast<std::size_t>(s)]);
  return out;
}

std::vector<std::array<int, 4>> all_suit_maps() {
  std::vector<std::array<int, 4>> maps;
  std::array<int, 4> map{0, 1, 2, 3};
  do maps.push_back(map);
  while (std::next_permutation(map.begin(), map.end()));
  return maps;
}

const std::string kWithdrawn1 =
    "canonicalization version 1 (legacy) was removed: this build cannot reproduce its keys, so every lookup "
    "against a legacy-keyed artefact would miss. Rebuild the artefact with the strict (canon=2) form, or read "
    "it with a build from before the removal.";

struct BoardCase {
  const char* board;
  const char* canonical;
  // Indexed by old suit, holding the new one. For AhKd2c it is {2, 1, 0, 3}: clubs go to hearts,
  // diamonds stay and hearts go to clubs.
  std::array<std::int32_t, 4> suit_map;
};

class CanonBoard : public testing::TestWithParam<BoardCase> {};

TEST_P(CanonBoard, FormAndSuitMap) {
  const BoardCase& c = GetParam();
  // No expected map holds -1, so an entry left unwritten would show up in the comparison.
  std::array<std::int32_t, 4> map{-1, -1, -1, -1};
  EXPECT_EQ(kelbo::canonicalize_board_with_suit_map(mask_of(c.board), map.data()), mask_of(c.canonical));
  EXPECT_EQ(map, c.suit_map);
  EXPECT_EQ(kelbo::canonicalize_board(mask_of(c.board)), mask_of(c.canonical));
  EXPECT_EQ(kelbo::canonicalize_board_cards(cards_of(c.board)), kelbo::mask_to_cards(mask_of(c.canonical)));
  // The suit map really is the relabelling that was applied.
  std::array<int, 4> as_int{};
  std::copy(map.begin(), map.end(), as_int.begin());
  EXPECT_EQ(apply_suit_map(mask_of(c.board), as_int), mask_of(c.canonical));
}

// Suits without cards still get a target, taking the free ones in ascending order. In 9h8h2c
// hearts go to 0 and clubs to 1, then the empty diamonds and spades take 2 and 3, which gives {1,
// 2, 0, 3}. In Ks5sKh the kings tie and the five puts spades ahead of hearts.
INSTANTIATE_TEST_SUITE_P(
    Cases, CanonBoard,
    testing::Values(BoardCase{"AhKd2c", "AcKd2h", {2, 1, 0, 3}}, BoardCase{"9h8h2c", "9c8c2d", {1, 2, 0, 3}},
                    BoardCase{"AsKsQsJsTs", "AcKcQcJcTc", {1, 2, 3, 0}},
                    BoardCase{"Ks5sKh", "Kc5cKd", {2, 3, 1, 0}}, BoardCase{"Kh5hKs", "Kc5cKd", {2, 3, 0, 1}},
                    // equal top ranks: the next rank decides
                    BoardCase{"AdQdAc3c", "AcQcAd3d", {1, 0, 2, 3}},
                    BoardCase{"", "", {0, 1, 2, 3}}));

TEST(CanonBoardMask, DropsHighBitsAndToleratesNullSuitMap) {
  // The shift binds tighter than the OR, so this sets bit 60, beyond the 52 card bits, and the
  // result must not change.
  EXPECT_EQ(kelbo::canonicalize_board(mask_of("AhKd2c") | CardMask{1} << 60), mask_of("AcKd2h"));
  EXPECT_EQ(kelbo::canonicalize_board_core(mask_of("AhKd2c"), nullptr), mask_of("AcKd2h"));
  EXPECT_EQ(invalid_argument_message([] { kelbo::canonicalize_board_cards({Card{}}); }),
            "cards_to_mask: invalid Card id");
}

struct HeroBoardCase {
  const char* hero;
  const char* board;
  const char* strict_hero;
  const char* strict_board;
  const char* top_hero;
  const char* top_board;
};

class CanonHeroBoard : public testing::TestWithParam<HeroBoardCase> {};

TEST_P(CanonHeroBoard, BothOrders) {
  const HeroBoardCase& c = GetParam();
  const auto strict = kelbo::canonicalize_hero_and_board_strict(mask_of(c.hero), mask_of(c.board));
  EXPECT_EQ(strict.first, mask_of(c.strict_hero));
  EXPECT_EQ(strict.second, mask_of(c.strict_board));
  EXPECT_EQ(kelbo::canonicalize_hero_and_board_v(mask_of(c.hero), mask_of(c.board), CanonVersion::Strict), strict);
  const auto top = kelbo::canonicalize_hero_and_board(mask_of(c.hero), mask_of(c.board));
  EXPECT_EQ(top.first, mask_of(c.top_hero));
  EXPECT_EQ(top.second, mask_of(c.top_board));
  // The vector form follows the top-rank order like the unversioned mask form, so its expected
  // values come from top and not from strict.
  const auto cards = kelbo::canonicalize_hero_and_board_cards(cards_of(c.hero), cards_of(c.board));
  EXPECT_EQ(cards.first, kelbo::mask_to_cards(top.first));
  EXPECT_EQ(cards.second, kelbo::mask_to_cards(top.second));
}

// In the first row the kings tie under the top-rank order and hearts stay ahead of spades by suit
// number, giving KcKd5d; the full order sees {K, 5} against {K} and puts spades first. The second
// row swaps the two suits, and there both orders give Kc5cKd.
INSTANTIATE_TEST_SUITE_P(
    Cases, CanonHeroBoard,
    testing::Values(
        // The top-rank order separates these two equivalent situations; the full order does not.
        HeroBoardCase{"AdAc", "Ks5sKh", "AhAs", "Kc5cKd", "AhAs", "KcKd5d"},
        HeroBoardCase{"AdAc", "Kh5hKs", "AhAs", "Kc5cKd", "AhAs", "Kc5cKd"},
        HeroBoardCase{"2h3h", "AcKd7s", "2s3s", "AcKd7h", "2s3s", "AcKd7h"},
        HeroBoardCase{"QsJs", "", "QcJc", "", "QcJc", ""},
        // Same board rank sets: the hero breaks the tie in the full order only.
        HeroBoardCase{"2c3d", "AcAd", "3c2d", "AcAd", "2c3d", "AcAd"},
        // Suits without board cards follow by their highest hero rank; empty suits last.
        HeroBoardCase{"2hKs", "9d", "Kd2h", "9c", "Kd2h", "9c"}));

// The top-rank form lacks this property, as its ties fall back on the original suit numbers.
TEST(CanonHeroBoardStrict, InvariantUnderEveryRelabelling) {
  std::mt19937_64 rng(12345);
  const auto maps = all_suit_maps();
  for (int trial = 0; trial < 300; ++trial) {
    std::vector<int> deck(52);
    for (int i = 0; i < 52; ++i) deck[static_cast<std::size_t>(i)] = i;
    std::shuffle(deck.begin(), deck.end(), rng);
    // Cycles through board sizes 0 to 5, 50 trials each. The hero takes deck positions 0 and 1 and
    // the board starts at 2, so they never share a card.
    const int board_size = trial % 6;
    CardMask hero = 0, board = 0;
    for (int i = 0; i < 2; ++i) hero |= CardMask{1} << deck[static_cast<std::size_t>(i)];
    for (int i = 0; i < board_size; ++i) board |= CardMask{1} << deck[static_cast<std::size_t>(2 + i)];
    const auto expected = kelbo::canonicalize_hero_and_board_strict(hero, board);
    // Canonicalizing a canonical pair must change nothing.
    EXPECT_EQ(kelbo::canonicalize_hero_and_board_strict(expected.first, expected.second), expected);
    for (const auto& map : maps) {
      ASSERT_EQ(kelbo::canonicalize_hero_and_board_strict(apply_suit_map(hero, map), apply_suit_map(board, map)),
                expected)
          << "hero " << hero << " board " << board;
      ASSERT_EQ(kelbo::canonicalize_board(apply_suit_map(board, map)), kelbo::canonicalize_board(board));
    }
  }
}

TEST(CanonHeroBoard, VersionOtherThanStrictFails) {
  EXPECT_EQ(invalid_argument_message([] {
              kelbo::canonicalize_hero_and_board_v(mask_of("AsKs"), mask_of("2c3c4c"), static_cast<CanonVersion>(1));
            }),
            "canonicalize_hero_and_board_v: unknown canonicalization version 1");
  // This function prints the version as a signed number, so 0xFFFFFFFF reads -1, while
  // canon_version_from_u32 prints 4294967295 for the same bits.
  EXPECT_EQ(invalid_argument_message([] {
              kelbo::canonicalize_hero_and_board_v(0, 0, static_cast<CanonVersion>(0xFFFFFFFFu));
            }),
            "canonicalize_hero_and_board_v: unknown canonicalization version -1");
}

TEST(CanonLegacyBoard, IsTheTopRankBoardWithEmptyHero) {
  // The kings tie, so hearts keep precedence over spades and the five lands in diamonds, unlike in
  // the strict board that follows. AhKd2c has distinct top ranks, so there the two orders agree.
  EXPECT_EQ(kelbo::detail::legacy_canonicalize_board(mask_of("Ks5sKh")), mask_of("KcKd5d"));
  EXPECT_EQ(kelbo::canonicalize_board(mask_of("Ks5sKh")), mask_of("Kc5cKd"));
  EXPECT_EQ(kelbo::detail::legacy_canonicalize_board(mask_of("AhKd2c")), mask_of("AcKd2h"));
}

struct HandCase {
  const char* cards;
  const char* text;
};

class CanonHand : public testing::TestWithParam<HandCase> {};

TEST_P(CanonHand, Text) {
  // The higher rank comes first whatever the input order, so KhAh gives AKs, and pairs get no
  // suffix. A mask carries no order at all, yet must give the same text.
  EXPECT_EQ(kelbo::canonicalize_hand(cards_of(GetParam().cards)), GetParam().text);
  EXPECT_EQ(kelbo::canonicalize_hand_mask(mask_of(GetParam().cards)), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Cases, CanonHand,
                         testing::Values(HandCase{"AsKd", "AKo"}, HandCase{"KhAh", "AKs"}, HandCase{"7c7d", "77"},
                                         HandCase{"2cAc", "A2s"}, HandCase{"Td9s", "T9o"}, HandCase{"2d2s", "22"}));

TEST(CanonHandErrors, CountAndInvalidCards) {
  const std::string count = "canonicalize_hand expects exactly 2 cards";
  EXPECT_EQ(invalid_argument_message([] { kelbo::canonicalize_hand(cards_of("AsKdQh")); }), count);
  EXPECT_EQ(invalid_argument_message([] { kelbo::canonicalize_hand({}); }), count);
  EXPECT_EQ(invalid_argument_message([] { kelbo::canonicalize_hand_mask(mask_of("As")); }), count);
  EXPECT_EQ(invalid_argument_message([] { kelbo::canonicalize_hand_mask(mask_of("AsKdQh")); }), count);
  EXPECT_EQ(invalid_argument_message([] { kelbo::canonicalize_hand({Card{}, Card{}}); }),
            "canonicalize_hand: invalid Card id");
  // Bit 60 has to be dropped before counting, or the mask would seem to hold three cards.
  EXPECT_EQ(kelbo::canonicalize_hand_mask(mask_of("AsKd") | CardMask{1} << 60), "AKo");
}

TEST(CanonVersions, NamesAndNumbers) {
  EXPECT_EQ(kelbo::canon_version_name(CanonVersion::Strict), "strict");
  EXPECT_EQ(kelbo::canon_version_name(static_cast<CanonVersion>(1)), "unknown");
  EXPECT_EQ(kelbo::canon_version_from_u32(2), CanonVersion::Strict);
  // Version 1 is recognised and gets its own removal text, while an unknown number such as 3 gets
  // the generic one.
  EXPECT_EQ(invalid_argument_message([] { kelbo::canon_version_from_u32(1); }), kWithdrawn1);
  EXPECT_EQ(invalid_argument_message([] { kelbo::canon_version_from_u32(3); }),
            "unknown canonicalization version 3 (this build understands 2=strict)");
  EXPECT_EQ(invalid_argument_message([] { kelbo::canon_version_from_u32(0xFFFFFFFFu); }),
            "unknown canonicalization version 4294967295 (this build understands 2=strict)");
  EXPECT_EQ(kelbo::removed_legacy_message("1 (legacy)"), kWithdrawn1);
}

struct VersionTextCase {
  const char* text;
  const char* message;  // empty: parses to Strict
};

class CanonVersionText : public testing::TestWithParam<VersionTextCase> {};

TEST_P(CanonVersionText, Parse) {
  const VersionTextCase& c = GetParam();
  if (std::string(c.message).empty()) {
    EXPECT_EQ(kelbo::canon_version_from_string(c.text), CanonVersion::Strict);
  } else {
    EXPECT_EQ(invalid_argument_message([&] { kelbo::canon_version_from_string(c.text); }), c.message);
  }
}

// Matching is exact, so a capital letter or a leading space is refused. The removal text quotes
// what was typed, as in '1' (legacy), unlike the unquoted 1 (legacy) of the numeric form.
INSTANTIATE_TEST_SUITE_P(
    Cases, CanonVersionText,
    testing::Values(
        VersionTextCase{"strict", ""}, VersionTextCase{"2", ""},
        VersionTextCase{"legacy",
                        "canonicalization version 'legacy' (legacy) was removed: this build cannot reproduce its "
                        "keys, so every lookup against a legacy-keyed artefact would miss. Rebuild the artefact with "
                        "the strict (canon=2) form, or read it with a build from before the removal."},
        VersionTextCase{"1",
                        "canonicalization version '1' (legacy) was removed: this build cannot reproduce its keys, so "
                        "every lookup against a legacy-keyed artefact would miss. Rebuild the artefact with the "
                        "strict (canon=2) form, or read it with a build from before the removal."},
        VersionTextCase{"Strict", "unknown canonicalization version 'Strict' (expected 'strict')"},
        VersionTextCase{"", "unknown canonicalization version '' (expected 'strict')"},
        VersionTextCase{" 2", "unknown canonicalization version ' 2' (expected 'strict')"}));

}  // namespace
