/*
 * Checks the C functions that rename suits to a canonical form, name two-card hands and list
 * canonical situations. Each call is judged by its return code (0 or -1), its output arguments
 * and, after a failure, the text from last_error. Inputs and expected masks are mostly spelled as
 * card text and built by mask_of. The situation list lives behind a handle: generate creates it,
 * count and fill read it, destroy releases it. The flop tests share one such handle, and compare
 * its contents with the list from the C++ core.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "kelbo/kelbo.hpp"
#include "waist_test_util.hpp"

namespace {

uint64_t mask_of(const std::string& text) {
  uint64_t mask = 0;
  // Two characters make a card. Writing i + 1 < size() instead of i < size() - 1 keeps empty text
  // from wrapping the unsigned size; it gives mask 0, and an odd last character is ignored.
  for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
    mask |= kelbo::card_to_mask(kelbo::Card::from_string(text.substr(i, 2)));
  }
  return mask;
}

TEST(WaistCanon, HeroAndBoard) {
  uint64_t hero = 0, board = 0;
  // The board's suits are renamed spades to diamonds and hearts to clubs, so Ks5s becomes Kd5d and
  // Kh becomes Kc. The hero's two aces take the suits left over, hearts and spades.
  EXPECT_EQ(kelbo_canonicalize_hero_and_board(mask_of("AdAc"), mask_of("Ks5sKh"), &hero, &board), 0);
  EXPECT_EQ(hero, mask_of("AhAs"));
  EXPECT_EQ(board, mask_of("KcKd5d"));  // the unversioned top-rank order
  // With both outputs null the message names the hero pointer, which fixes the order of the
  // checks.
  EXPECT_EQ(kelbo_canonicalize_hero_and_board(0, 0, nullptr, nullptr), -1);
  EXPECT_EQ(last_error(), "kelbo_canonicalize_hero_and_board: out_hero_mask must not be NULL");
  EXPECT_EQ(kelbo_canonicalize_hero_and_board(0, 0, &hero, nullptr), -1);
  EXPECT_EQ(last_error(), "kelbo_canonicalize_hero_and_board: out_board_mask must not be NULL");

  // Same cards as above, but the strict form sends spades to clubs and hearts to diamonds: Ks5s
  // becomes Kc5c and Kh becomes Kd. The two forms give different keys for one situation, so they
  // must not be mixed.
  EXPECT_EQ(kelbo_canonicalize_hero_and_board_v(mask_of("AdAc"), mask_of("Ks5sKh"), 2, &hero, &board), 0);
  EXPECT_EQ(hero, mask_of("AhAs"));
  EXPECT_EQ(board, mask_of("Kc5cKd"));  // strict
  EXPECT_EQ(kelbo_canonicalize_hero_and_board_v(0, 0, 2, nullptr, &board), -1);
  EXPECT_EQ(last_error(), "kelbo_canonicalize_hero_and_board_v: out_hero_mask must not be NULL");
  // Version 1 is refused too, yet the null pointer is what gets reported: pointers are checked
  // before the version.
  EXPECT_EQ(kelbo_canonicalize_hero_and_board_v(0, 0, 1, &hero, nullptr), -1);
  EXPECT_EQ(last_error(), "kelbo_canonicalize_hero_and_board_v: out_board_mask must not be NULL");
}

TEST(WaistCanon, VersionedFormRefusesOtherVersionsWithoutWriting) {
  for (const int version : {1, 0, 3, -1}) {
    // 7 and 9 are markers: finding them unchanged after the call proves that a refused version
    // leaves both outputs alone.
    uint64_t hero = 7, board = 9;
    EXPECT_EQ(kelbo_canonicalize_hero_and_board_v(mask_of("AsKs"), mask_of("2c3c4c"), version, &hero, &board), -1);
    EXPECT_EQ(last_error(), "canonicalize_hero_and_board_v: unknown canonicalization version " + std::to_string(version));
    EXPECT_EQ(hero, 7u);
    EXPECT_EQ(board, 9u);
  }
}

TEST(WaistCanon, Board) {
  uint64_t board = 0;
  // Suits are handed out from the highest card down: hearts (ace) become clubs, diamonds (king)
  // stay diamonds, clubs (deuce) become hearts.
  EXPECT_EQ(kelbo_canonicalize_board(mask_of("AhKd2c"), &board), 0);
  EXPECT_EQ(board, mask_of("AcKd2h"));
  EXPECT_EQ(kelbo_canonicalize_board(0, nullptr), -1);
  EXPECT_EQ(last_error(), "kelbo_canonicalize_board: out_board_mask must not be NULL");
}

TEST(WaistCanon, HandMaskText) {
  char buffer[8];
  int length = 0;
  EXPECT_EQ(kelbo_canonicalize_hand_mask(mask_of("KhAh"), buffer, 8, &length), 0);
  EXPECT_STREQ(buffer, "AKs");
  EXPECT_EQ(length, 3);
  // The capacity includes the terminating zero, so 2 leaves room for "A" alone. The length is
  // still the full 3, which is how a caller can notice the cut.
  EXPECT_EQ(kelbo_canonicalize_hand_mask(mask_of("KhAh"), buffer, 2, &length), 0);  // cut short silently
  EXPECT_STREQ(buffer, "A");
  EXPECT_EQ(length, 3);
  // A null buffer with capacity 0 asks for the length only.
  EXPECT_EQ(kelbo_canonicalize_hand_mask(mask_of("7c7d"), nullptr, 0, &length), 0);
  EXPECT_EQ(length, 2);
  EXPECT_EQ(kelbo_canonicalize_hand_mask(mask_of("As"), buffer, 8, &length), -1);
  EXPECT_EQ(last_error(), "canonicalize_hand expects exactly 2 cards");
  EXPECT_EQ(kelbo_canonicalize_hand_mask(mask_of("AsKd"), buffer, 8, nullptr), -1);
  EXPECT_EQ(last_error(), "kelbo_canonicalize_hand_mask: out_length must not be NULL");
}

TEST(WaistCanon, HandIds) {
  char buffer[8];
  int length = 0;
  // An id is 13 * suit + rank - 2, with clubs 0 to spades 3: 51 is 39 + 12, the ace of spades, and
  // 24 is 13 + 11, the king of diamonds.
  const uint8_t as_kd[] = {51, 24};
  EXPECT_EQ(kelbo_canonicalize_hand_ids(as_kd, 2, buffer, 8, &length), 0);
  EXPECT_STREQ(buffer, "AKo");
  EXPECT_EQ(length, 3);
  // count 0 with no ids passes the C checks and fails in the core
  EXPECT_EQ(kelbo_canonicalize_hand_ids(nullptr, 0, buffer, 8, &length), -1);
  EXPECT_EQ(last_error(), "canonicalize_hand expects exactly 2 cards");
  EXPECT_EQ(kelbo_canonicalize_hand_ids(nullptr, 2, buffer, 8, &length), -1);
  EXPECT_EQ(last_error(), "kelbo_canonicalize_hand_ids: ids must not be NULL when count > 0");
  EXPECT_EQ(kelbo_canonicalize_hand_ids(nullptr, -1, buffer, 8, &length), -1);
  EXPECT_EQ(last_error(), "kelbo_canonicalize_hand_ids: count must not be negative");
  // Count and ids are the same as in the call before; the message changes because out_length is
  // checked ahead of them.
  EXPECT_EQ(kelbo_canonicalize_hand_ids(nullptr, -1, buffer, 8, nullptr), -1);
  EXPECT_EQ(last_error(), "kelbo_canonicalize_hand_ids: out_length must not be NULL");
  const uint8_t bad[] = {51, 60};  // 60 becomes the invalid card
  EXPECT_EQ(kelbo_canonicalize_hand_ids(bad, 2, buffer, 8, &length), -1);
  EXPECT_EQ(last_error(), "canonicalize_hand: invalid Card id");
}

TEST(WaistCanon, GenerateArgumentErrorsLeaveHandleNull) {
  // The handle starts as its own address, a non-null value that is never followed. Finding null
  // afterwards proves that the failing call wrote it.
  kelbo_canonical_situations* handle = reinterpret_cast<kelbo_canonical_situations*>(&handle);
  EXPECT_EQ(kelbo_generate_canonical_situations(6, 2, &handle), -1);
  EXPECT_EQ(last_error(), "generate_canonical_situations: board_size must be 3 (flop), 4 (turn), or 5 (river)");
  EXPECT_EQ(handle, nullptr);
  handle = reinterpret_cast<kelbo_canonical_situations*>(&handle);
  EXPECT_EQ(kelbo_generate_canonical_situations(3, 1, &handle), -1);
  EXPECT_EQ(last_error(),
            "canonicalization version 1 (legacy) was removed: this build cannot reproduce its keys, so every lookup "
            "against a legacy-keyed artefact would miss. Rebuild the artefact with the strict (canon=2) form, or "
            "read it with a build from before the removal.");
  EXPECT_EQ(handle, nullptr);
  EXPECT_EQ(kelbo_generate_canonical_situations(3, -1, &handle), -1);
  // The version is printed as unsigned 32-bit here, so -1 reads 4294967295; the hero-and-board
  // function prints the same -1 with its sign.
  EXPECT_EQ(last_error(), "unknown canonicalization version 4294967295 (this build understands 2=strict)");
  EXPECT_EQ(kelbo_generate_canonical_situations(3, 2, nullptr), -1);
  EXPECT_EQ(last_error(), "kelbo_generate_canonical_situations: out_situations must not be NULL");
}

TEST(WaistCanon, HandleArgumentChecks) {
  EXPECT_EQ(kelbo_canonical_situations_count(nullptr, nullptr), -1);
  EXPECT_EQ(last_error(), "kelbo_canonical_situations_count: situations must not be NULL");
  // Everything else is wrong as well, so this message shows that the handle is checked first.
  EXPECT_EQ(kelbo_canonical_situations_fill(nullptr, -1, -1, nullptr, nullptr, nullptr), -1);
  EXPECT_EQ(last_error(), "kelbo_canonical_situations_fill: situations must not be NULL");
  kelbo_canonical_situations_destroy(nullptr);  // does nothing
}

// One flop list shared by the tests below.
class WaistCanonFlop : public testing::Test {
 protected:
  // Runs once before the first test of the suite, so the long list is built a single time. The
  // tests only read the handle, which keeps them independent of their order.
  static void SetUpTestSuite() { ASSERT_EQ(kelbo_generate_canonical_situations(3, 2, &handle_), 0); }
  static void TearDownTestSuite() {
    kelbo_canonical_situations_destroy(handle_);
    handle_ = nullptr;
  }
  // Static because the framework makes a new fixture object for each test; an ordinary member
  // would not carry the handle across.
  static kelbo_canonical_situations* handle_;
};
kelbo_canonical_situations* WaistCanonFlop::handle_ = nullptr;

TEST_F(WaistCanonFlop, CountAndChecks) {
  int64_t total = 0;
  EXPECT_EQ(kelbo_canonical_situations_count(handle_, &total), 0);
  EXPECT_EQ(total, 1'286'792);
  EXPECT_EQ(kelbo_canonical_situations_count(handle_, nullptr), -1);
  EXPECT_EQ(last_error(), "kelbo_canonical_situations_count: out_total must not be NULL");

  int64_t written = 5;
  // The next three calls mend one argument at a time and so pin the order: out_written, offset,
  // count. The null arrays draw no complaint, being allowed.
  EXPECT_EQ(kelbo_canonical_situations_fill(handle_, -1, -1, nullptr, nullptr, nullptr), -1);
  EXPECT_EQ(last_error(), "kelbo_canonical_situations_fill: out_written must not be NULL");
  EXPECT_EQ(kelbo_canonical_situations_fill(handle_, -1, -1, nullptr, nullptr, &written), -1);
  EXPECT_EQ(last_error(), "kelbo_canonical_situations_fill: offset must not be negative");
  EXPECT_EQ(kelbo_canonical_situations_fill(handle_, 0, -1, nullptr, nullptr, &written), -1);
  EXPECT_EQ(last_error(), "kelbo_canonical_situations_fill: count must not be negative");
}

TEST_F(WaistCanonFlop, FillMatchesTheCoreListInBatches) {
  const auto list = kelbo::generate_canonical_situations(3, kelbo::CanonVersion::Strict);
  // The list is no multiple of 8192: 157 full batches cover 1,286,144 pairs and leave 648, so the
  // short last batch is tested too.
  std::vector<uint64_t> heroes(8192), boards(8192);
  int64_t offset = 0;
  while (offset < static_cast<int64_t>(list.size())) {
    int64_t written = 0;
    ASSERT_EQ(kelbo_canonical_situations_fill(handle_, offset, 8192, heroes.data(), boards.data(), &written), 0);
    // Without progress the offset would stand still and the loop would never end.
    ASSERT_GT(written, 0);
    for (int64_t i = 0; i < written; ++i) {
      ASSERT_EQ(heroes[static_cast<std::size_t>(i)], list[static_cast<std::size_t>(offset + i)].first);
      ASSERT_EQ(boards[static_cast<std::size_t>(i)], list[static_cast<std::size_t>(offset + i)].second);
    }
    offset += written;
  }
  EXPECT_EQ(offset, 1'286'792);
}

TEST_F(WaistCanonFlop, ReadingPastTheEndIsNotAnError) {
  std::vector<uint64_t> heroes(8192, 0), boards(8192, 0);
  int64_t written = -1;
  // Two pairs remain from this offset, so 8192 is cut to 2. The arrays start at zero, a value no
  // real hero has, which makes index 2 a check for stray writes.
  EXPECT_EQ(kelbo_canonical_situations_fill(handle_, 1'286'790, 8192, heroes.data(), boards.data(), &written), 0);
  EXPECT_EQ(written, 2);
  EXPECT_NE(heroes[1], 0u);
  EXPECT_EQ(heroes[2], 0u);  // nothing beyond the written pairs
  // Exactly at the end, far beyond it, and the largest offset. With a count of INT64_MAX, offset
  // plus count does not fit in 64 signed bits, yet each call must report zero pairs.
  for (const int64_t offset : {int64_t{1'286'792}, int64_t{1} << 40, INT64_MAX}) {
    written = -1;
    EXPECT_EQ(kelbo_canonical_situations_fill(handle_, offset, INT64_MAX, heroes.data(), boards.data(), &written), 0);
    EXPECT_EQ(written, 0);
  }
  // Both arrays NULL: only the count that would have been written.
  EXPECT_EQ(kelbo_canonical_situations_fill(handle_, 1'000'000, 500'000, nullptr, nullptr, &written), 0);
  // 1,286,792 - 1,000,000 is less than the 500,000 asked for, so the remainder is reported.
  EXPECT_EQ(written, 286'792);
  // One array NULL: the other is still filled.
  boards.assign(8192, 0);
  EXPECT_EQ(kelbo_canonical_situations_fill(handle_, 0, 3, nullptr, boards.data(), &written), 0);
  EXPECT_EQ(written, 3);
  EXPECT_NE(boards[2], 0u);
  EXPECT_EQ(boards[3], 0u);
}

}  // namespace
