import copy
import pickle

import pytest

from _kelbo.card import Card
from _kelbo.deck import Deck

FRESH_IDS = list(range(52))


def cards(*texts):
    return [Card.from_string(t) for t in texts]


def names(card_list):
    return [c.to_string() for c in card_list]


def test_new_deck():
    deck = Deck()
    assert deck.size() == 52
    assert deck.card_ids == FRESH_IDS
    assert deck.cards[0] == Card.from_string("2c") and deck.cards[-1] == Card.from_string("As")
    assert repr(deck).startswith("2c3c4c") and len(repr(deck)) == 104
    assert deck.deal_one() == Card.from_string("As")
    assert names(deck.deal(2)) == ["Ks", "Qs"]


@pytest.mark.parametrize(
    "seed, before, expected",
    [(42, 0, ["4d", "8c", "Th", "4c", "Qd"]), (0, 0, ["Kc", "5c", "3d", "Qs", "Qh"]), (42, 5, ["5c", "Kc", "7c"])],
)
def test_seeded_shuffle(seed, before, expected):
    deck = Deck()
    deck.burn(before)
    deck.shuffle(seed)
    assert names(deck.deal(len(expected))) == expected


def test_seed_keyword_and_bad_seeds():
    a, b = Deck(), Deck()
    a.shuffle(seed=7)
    b.shuffle(7)
    assert a.card_ids == b.card_ids
    for bad in (-1, 2**64, 1.5):
        with pytest.raises(TypeError):
            a.shuffle(bad)
    a.shuffle(2**64 - 1)
    assert sorted(a.card_ids) == FRESH_IDS


def test_unseeded_shuffle_and_reset():
    deck = Deck()
    deck.shuffle()
    assert deck.card_ids != FRESH_IDS
    assert sorted(deck.card_ids) == FRESH_IDS
    deck.deal(10)
    deck.reset()  # shuffles by default
    assert deck.size() == 52 and deck.card_ids != FRESH_IDS
    assert sorted(deck.card_ids) == FRESH_IDS
    deck.reset(False)
    assert deck.card_ids == FRESH_IDS
    deck.reset(shuffle=False)
    assert deck.card_ids == FRESH_IDS


def test_overlong_deal_empties_the_deck():
    deck = Deck()
    dealt = deck.deal(100)
    assert len(dealt) == 52 and dealt[0] == Card.from_string("As") and dealt[-1] == Card.from_string("2c")
    assert deck.empty()
    assert not deck.has_cards()
    assert deck.has_cards(0)
    assert deck.deal() == []
    assert deck.deal_one().id == 255
    assert repr(deck) == ""
    assert deck.cards == []


@pytest.mark.parametrize("n", [0, -1, -(2**31)])
def test_non_positive_deals_take_nothing(n):
    deck = Deck()
    assert deck.deal(n) == []
    deck.burn(n)
    assert deck.size() == 52


def test_huge_deal_on_small_deck():
    deck = Deck(cards("2c", "3c"))
    assert names(deck.deal(2**31 - 1)) == ["3c", "2c"]
    with pytest.raises(TypeError):
        deck.deal(2**31)


def test_list_constructor_and_repr():
    deck = Deck(cards("As", "Kd"))
    assert repr(deck) == "AsKd"
    assert deck.card_ids == [51, 24]
    assert deck.deal_one() == Card.from_string("Kd")
    assert Deck([]).empty()


@pytest.mark.parametrize(
    "bad, message",
    [
        (["As", "Kd", "As"], "Deck::set_cards: duplicate card"),
        (["As", None], "Deck::set_cards: invalid Card id"),
    ],
)
def test_invalid_lists(bad, message):
    items = [Card.from_id(255) if t is None else Card.from_string(t) for t in bad]
    with pytest.raises(ValueError, match=f"^{message}$"):
        Deck(items)
    deck = Deck(cards("2c", "3d"))
    with pytest.raises(ValueError, match=f"^{message}$"):
        deck.set_cards(items)
    assert repr(deck) == "2c3d"


def test_list_arguments_are_positional_and_typed():
    deck = Deck()
    with pytest.raises(TypeError):
        Deck(cards=cards("As"))
    with pytest.raises(TypeError):
        deck.set_cards(cards=cards("As"))
    with pytest.raises(TypeError):
        deck.remove_cards([51])
    with pytest.raises(TypeError):
        deck.deal("3")


def test_set_and_remove_cards():
    deck = Deck()
    deck.set_cards(cards("Th", "Jc", "2s", "Ad"))
    deck.remove_cards(cards("Jc", "Kh") + [Card.from_id(255)])
    assert repr(deck) == "Th2sAd"
    many = [Card.from_id(i % 52) for i in range(60)]  # longer than a deck, goes through the heap buffer
    deck.remove_cards(many)
    assert deck.empty()
    with pytest.raises(ValueError, match="duplicate card"):
        deck.set_cards(many)


def test_burn_and_has_cards():
    deck = Deck()
    deck.burn()
    deck.burn(3)
    assert deck.size() == 48 and deck.has_cards(48) and not deck.has_cards(49)
    assert deck.deal_one() == Card.from_string("Ts")


def test_long_repr_needs_second_buffer():
    deck = Deck()
    deck.burn(21)  # 31 cards: 62 characters fit the first buffer
    assert len(repr(deck)) == 62
    deck.reset(False)
    deck.burn(20)  # 32 cards: 64 characters need the second call
    text = repr(deck)
    assert len(text) == 64 and text.endswith("6h7h") and text.startswith("2c")


@pytest.mark.parametrize("clone", [lambda d: pickle.loads(pickle.dumps(d)), copy.copy, copy.deepcopy])
def test_pickle_and_copy(clone):
    deck = Deck()
    deck.shuffle(11)
    deck.deal(7)
    other = clone(deck)
    assert type(other) is Deck
    assert other.card_ids == deck.card_ids and other.size() == 45
    other.deal(3)  # independent
    assert deck.size() == 45
    assert deck.__reduce__()[0] is Deck
