#include <algorithm>
#include <array>
#include <bit>
#include <random>
#include <stdexcept>

#include "kelbo/kelbo.hpp"

namespace kelbo {
namespace {

constexpr int kFullDeckSize = 52;

// Cards a deal of n can take from a deck of `size`: min(max(n, 0), size).
std::size_t deal_count(int n, std::size_t size) noexcept {
  return n <= 0 ? 0 : std::min(static_cast<std::size_t>(n), size);
}

}  // namespace

Deck::Deck() { reset(false); }

Deck::Deck(const std::vector<Card>& cards) { set_cards(cards); }

void Deck::reset(bool shuffle_after) {
  static constexpr std::array<int, kFullDeckSize> kFresh = [] {
    std::array<int, kFullDeckSize> ids{};
    for (int id = 0; id < kFullDeckSize; ++id) ids[static_cast<std::size_t>(id)] = id;
    return ids;
  }();
  ids_.assign(kFresh.begin(), kFresh.end());
  if (shuffle_after) shuffle();
}

void Deck::set_cards(const std::vector<Card>& cards) {
  CardMask seen = 0;
  for (const Card card : cards) {
    if (!card.is_valid()) throw std::invalid_argument("Deck::set_cards: invalid Card id");
    const CardMask bit = CardMask{1} << card.id;
    if ((seen & bit) != 0) throw std::invalid_argument("Deck::set_cards: duplicate card");
    seen |= bit;
  }
  std::vector<int> ids;
  ids.reserve(cards.size());
  for (const Card card : cards) ids.push_back(card.id);
  ids_ = std::move(ids);
}

void Deck::shuffle() {
  // 256 bits from the OS seed the engine, so every deck order stays reachable
  // in practice and the order cannot be recovered by trying seeds.
  std::random_device device("/dev/urandom");
  std::array<std::uint32_t, 8> words{};
  for (std::uint32_t& word : words) word = device();
  std::seed_seq sequence(words.begin(), words.end());
  std::mt19937_64 engine(sequence);
  if (ids_.size() < 2) return;
  std::shuffle(ids_.begin(), ids_.end(), engine);
}

void Deck::shuffle(std::uint64_t seed) {
  if (ids_.size() < 2) return;
  FastRng rng(seed);
  int* const ids = ids_.data();
  const std::size_t size = ids_.size();
  // Smallest all-ones mask covering remaining - 1; draws above it are
  // rejected. As remaining falls by one a step, the mask loses at most one
  // bit a step, so it is kept up to date without a bit scan.
  std::uint64_t mask = (std::uint64_t{1} << std::bit_width(size - 1)) - 1;
  for (std::size_t i = 0; i + 1 < size; ++i) {
    const std::uint64_t remaining = size - i;
    if ((mask >> 1) >= remaining - 1) mask >>= 1;
    std::uint64_t x = rng.next() & mask;
    while (x >= remaining) x = rng.next() & mask;
    // Swapping unconditionally is the same as skipping x == 0, without the branch.
    std::swap(ids[i], ids[i + static_cast<std::size_t>(x)]);
  }
}

std::vector<Card> Deck::deal(int n) {
  std::vector<Card> dealt;
  const std::size_t count = deal_count(n, ids_.size());
  dealt.reserve(count);  // reserving first means no card leaves the deck unless all fit
  for (std::size_t i = 0; i < count; ++i) {
    dealt.push_back(Card::from_id(static_cast<std::uint8_t>(ids_.back())));
    ids_.pop_back();
  }
  return dealt;
}

Card Deck::deal_one() {
  if (ids_.empty()) return Card{};
  const int id = ids_.back();
  ids_.pop_back();
  return Card::from_id(static_cast<std::uint8_t>(id));
}

std::vector<int> Deck::deal_ids(int n) {
  std::vector<int> dealt;
  const std::size_t count = deal_count(n, ids_.size());
  dealt.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    dealt.push_back(ids_.back());
    ids_.pop_back();
  }
  return dealt;
}

int Deck::deal_one_id() {
  if (ids_.empty()) return -1;
  const int id = ids_.back();
  ids_.pop_back();
  return id;
}

CardMask Deck::deal_mask(int n) {
  CardMask mask = 0;
  for (std::size_t count = deal_count(n, ids_.size()); count > 0; --count) {
    mask |= CardMask{1} << ids_.back();
    ids_.pop_back();
  }
  return mask;
}

void Deck::burn(int n) { ids_.resize(ids_.size() - deal_count(n, ids_.size())); }

void Deck::remove_cards(const std::vector<Card>& cards) {
  for (const Card card : cards) {
    const auto it = std::find(ids_.begin(), ids_.end(), static_cast<int>(card.id));
    if (it != ids_.end()) ids_.erase(it);
  }
}

bool Deck::has_cards(int n) const noexcept {
  return static_cast<long long>(n) <= static_cast<long long>(ids_.size());
}

std::vector<Card> Deck::get_cards() const {
  std::vector<Card> cards;
  cards.reserve(ids_.size());
  for (const int id : ids_) cards.push_back(Card::from_id(static_cast<std::uint8_t>(id)));
  return cards;
}

std::vector<int> Deck::get_card_ids() const { return ids_; }

std::string Deck::repr() const {
  std::string text;
  text.reserve(2 * ids_.size());
  for (const int id : ids_) {
    text += RANK_CHARS[id % 13];
    text += SUIT_CHARS[id / 13];
  }
  return text;
}

}  // namespace kelbo
