import importlib.metadata
import pickle

import pytest

import _kelbo
from _kelbo.card import Card
from _kelbo.simulation import GameType
from _kelbo import utils


def test_module_attributes():
    # One version everywhere: the extension reports what the package was installed as.
    assert _kelbo.__version__ == importlib.metadata.version("kelbo") == "0.1.0"
    assert "Kelbo" in _kelbo.__doc__
    docs = {
        "card": "Card primitives",
        "deck": "Deck operations",
        "simulation": "Equity simulation",
        "eval": "Hand evaluation",
        "range": "Range parsing",
        "utils": "Mask utilities",
        "canonicalize": "Suit canonicalization",
    }
    for name, doc in docs.items():
        sub = getattr(_kelbo, name)
        assert sub.__doc__ == doc
        assert sub.__name__ == "_kelbo." + name


def test_card_from_rank_and_suit():
    c = Card(14, "s")
    assert (c.id, c.rank, c.suit, c.to_string(), str(c), repr(c)) == (51, 14, "s", "As", "As", "<Card As>")
    t = Card(10, "h")
    assert (t.id, t.to_string()) == (34, "Th")
    assert Card(14, "S") == c


@pytest.mark.parametrize(
    "rank, suit, exc, message",
    [
        (14, "x", ValueError, "Invalid suit char"),
        (1, "s", ValueError, "Invalid rank or suit"),
        (15, "c", ValueError, "Invalid rank or suit"),
        (14, "sd", ValueError, None),
        (14, "", ValueError, None),
        (14, None, ValueError, None),
        ("A", "s", TypeError, None),
    ],
)
def test_card_constructor_errors(rank, suit, exc, message):
    with pytest.raises(exc) as info:
        Card(rank, suit)
    if message is not None:
        assert str(info.value) == message


@pytest.mark.parametrize(
    "text, message",
    [
        ("Kdd", "Card string must be 2 characters"),
        ("", "Card string must be 2 characters"),
        ("1s", "Invalid rank char"),
        ("Ax", "Invalid suit char"),
    ],
)
def test_from_string_errors(text, message):
    with pytest.raises(ValueError, match=f"^{message}$"):
        Card.from_string(text)


def test_from_string_and_from_id():
    assert Card.from_string("kd") == Card(13, "d")
    bad = Card.from_id(99)
    assert (bad.to_string(), repr(bad), bad.id, bad.suit, bad.rank) == ("Invalid", "<Card Invalid>", 255, "?", 10)
    with pytest.raises(TypeError):
        Card.from_id(256)
    with pytest.raises(TypeError):
        Card.from_id(-1)


def test_hash_equality_and_order():
    two_clubs = Card.from_string("2c")
    assert hash(two_clubs) == 0
    assert len({two_clubs, Card(2, "c")}) == 1
    ordered = sorted([Card.from_string("Ac"), Card.from_string("2d"), Card.from_string("2c")])
    assert [c.to_string() for c in ordered] == ["2c", "Ac", "2d"]
    assert Card.from_string("2d") > Card.from_string("Ac")
    assert Card.from_string("2d") != Card.from_string("Ac")
    with pytest.raises(TypeError):
        Card.from_string("2c") == 5


def test_pickling():
    for text in ["As", "2c", "Th"]:
        c = Card.from_string(text)
        assert pickle.loads(pickle.dumps(c)) == c
    with pytest.raises(ValueError, match="Invalid suit char"):
        pickle.loads(pickle.dumps(Card.from_id(255)))


def test_utils_conversions():
    two_clubs = Card.from_string("2c")
    assert utils.cards_to_mask([]) == 0
    assert utils.cards_to_mask([two_clubs, two_clubs]) == 1
    assert utils.cards_to_mask((Card.from_string("As"), two_clubs)) == (1 << 51) | 1
    assert utils.mask_to_cards(1 << 63) == []
    assert utils.mask_to_ids(7) == [0, 1, 2]
    assert [c.to_string() for c in utils.mask_to_cards((1 << 51) | (1 << 12) | (1 << 60))] == ["Ac", "As"]
    assert utils.card_to_mask(Card.from_string("As")) == 1 << 51
    many = [Card.from_id(i % 52) for i in range(200)]
    assert utils.cards_to_mask(many) == (1 << 52) - 1


def test_utils_errors():
    with pytest.raises(ValueError, match="^card_to_mask: invalid Card id$"):
        utils.card_to_mask(Card.from_id(255))
    with pytest.raises(ValueError, match="^cards_to_mask: invalid Card id$"):
        utils.cards_to_mask([Card.from_string("As"), Card.from_id(255)])
    with pytest.raises(TypeError):
        utils.cards_to_mask([Card.from_string("As"), "Kd"])
    with pytest.raises(TypeError):
        utils.mask_to_ids(-1)
    with pytest.raises(TypeError):
        utils.mask_to_ids(1 << 64)


def test_game_type():
    assert GameType.Plo.value == 1
    assert GameType(0) == GameType.Holdem
    assert GameType.Holdem == GameType.Holdem
    assert GameType.Holdem != GameType.Plo
    assert repr(GameType.Plo) == "<GameType.Plo: 1>"
    assert str(GameType.Plo) == "GameType.Plo"
    assert int(GameType.Plo) == 1
    assert list(GameType.__members__) == ["Holdem", "Plo"]
    assert pickle.loads(pickle.dumps(GameType.Plo)) == GameType.Plo
