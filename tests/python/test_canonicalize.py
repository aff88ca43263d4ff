import pytest

from _kelbo import canonicalize as canon
from _kelbo.card import Card



def cards(text):
    return [Card.from_string(text[i : i + 2]) for i in range(0, len(text), 2)]


def mask(text):
    m = 0
    for c in cards(text):
        m |= 1 << c.id
    return m


def texts(card_list):
    return [str(c) for c in card_list]


def test_board_mask_and_cards():
    assert canon.canonicalize_board_mask(mask("AhKd2c")) == mask("AcKd2h")
    assert canon.canonicalize_board_mask(board_mask=mask("Kh5hKs")) == mask("Kc5cKd")
    # cards come back ordered by id
    assert texts(canon.canonicalize_board(cards("AhKd2c"))) == ["Ac", "Kd", "2h"]
    assert canon.canonicalize_board([]) == []


def test_hero_and_board_use_the_top_rank_order_and_sort_by_id():
    hero, board = canon.canonicalize_hero_and_board(cards("AdAc"), cards("Ks5sKh"))
    assert texts(hero) == ["Ah", "As"]
    assert texts(board) == ["Kc", "5d", "Kd"]
    assert canon.canonicalize_hero_and_board_masks(mask("AdAc"), mask("Ks5sKh")) == (mask("AhAs"), mask("KcKd5d"))
    hero, board = canon.canonicalize_hero_and_board(hero_hand=cards("2h3h"), board=cards("AcKd7s"))
    assert (texts(hero), texts(board)) == (["2s", "3s"], ["Ac", "Kd", "7h"])


@pytest.mark.parametrize(
    "hand, text",
    [("AsKd", "AKo"), ("KhAh", "AKs"), ("7c7d", "77"), ("2cAc", "A2s")],
)
def test_hand_text(hand, text):
    assert canon.canonicalize_hand(cards(hand)) == text
    assert canon.canonicalize_hand_mask(mask(hand)) == text
    assert canon.canonicalize_hand(hand=cards(hand)) == text
    assert canon.canonicalize_hand_mask(hero_mask=mask(hand)) == text


@pytest.mark.parametrize(
    "call, message",
    [
        (lambda: canon.canonicalize_hand(cards("AsKdQh")), "canonicalize_hand expects exactly 2 cards"),
        (lambda: canon.canonicalize_hand([]), "canonicalize_hand expects exactly 2 cards"),
        (lambda: canon.canonicalize_hand_mask(mask("As")), "canonicalize_hand expects exactly 2 cards"),
        (lambda: canon.canonicalize_hand([Card.from_string("As"), Card.from_id(60)]), "canonicalize_hand: invalid Card id"),
        (lambda: canon.canonicalize_board([Card.from_id(60)]), "cards_to_mask: invalid Card id"),
        (
            lambda: canon.generate_canonical_situations(7),
            "generate_canonical_situations: board_size must be 3 (flop), 4 (turn), or 5 (river)",
        ),
        (
            lambda: canon.generate_canonical_situations(2),
            "generate_canonical_situations: board_size must be 3 (flop), 4 (turn), or 5 (river)",
        ),
    ],
)
def test_errors(call, message):
    with pytest.raises(ValueError) as info:
        call()
    assert str(info.value) == message


def test_long_card_list_goes_through_the_heap_buffer():
    with pytest.raises(ValueError, match="^canonicalize_hand expects exactly 2 cards$"):
        canon.canonicalize_hand([Card.from_id(i % 52) for i in range(60)])


def test_flop_situations():
    situations = canon.generate_canonical_situations(board_size=3)
    assert len(situations) == 1_286_792
    assert len(set(situations)) == len(situations)
    for hero, board in situations[::7]:
        assert bin(hero).count("1") == 2
        assert bin(board).count("1") == 3
        assert hero & board == 0
        # Board rank sets decide the strict order first, so the board alone is canonical too.
        assert canon.canonicalize_board_mask(board) == board
