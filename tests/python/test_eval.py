import pickle

import pytest

from _kelbo.card import Card
from _kelbo.eval import HandCategory, HandValue, describe_hand, evaluate_cards, evaluate_hand, evaluate_mask, judge
from _kelbo.simulation import GameType


def mask(text):
    m = 0
    for token in text.split():
        m |= 1 << Card.from_string(token).id
    return m


def cards(text):
    return [Card.from_string(token) for token in text.split()]


def test_hand_category_enumeration():
    names = ["HighCard", "OnePair", "TwoPair", "ThreeOfAKind", "Straight", "Flush", "FullHouse",
             "FourOfAKind", "StraightFlush"]
    assert list(HandCategory.__members__) == names
    assert [int(HandCategory.__members__[n]) for n in names] == list(range(1, 10))
    assert HandCategory(7) == HandCategory.FullHouse
    assert HandCategory.Flush.name == "Flush" and HandCategory.Flush.value == 6
    assert pickle.loads(pickle.dumps(HandCategory.Straight)) == HandCategory.Straight
    assert {HandCategory.Flush: 1}[HandCategory(6)] == 1


def test_royal_flush_value():
    value = evaluate_cards(cards("Ah Kh Qh Jh Th"))
    assert repr(value) == "Straight Flush [14]"
    assert value.category == HandCategory.StraightFlush
    assert value.kickers == [14]
    assert describe_hand(value) == "Straight Flush [14]"


@pytest.mark.parametrize(
    "hand, category, kickers",
    [
        ("Ac Ad Ah Kc Kd Kh Qs", HandCategory.FullHouse, [14, 13]),
        ("Ah 9h 7h 5h 3h 2h Ks", HandCategory.Flush, [14, 9, 7, 5, 3]),
        ("Ac Kd Qh Js 9c 7d 5h", HandCategory.HighCard, [14, 13, 12, 11, 9]),
        ("Ac Ad 7h 5s 3c 2d 9h", HandCategory.OnePair, [14, 9, 7, 5]),
        ("5d 4c 3h 2s Ad", HandCategory.Straight, [5]),
    ],
)
def test_evaluate_mask_kickers(hand, category, kickers):
    value = evaluate_mask(mask(hand))
    assert (value.category, value.kickers) == (category, kickers)
    assert evaluate_cards(cards(hand)).kickers == kickers


def test_hand_value_has_no_constructor_and_is_read_only():
    with pytest.raises(TypeError):
        HandValue()
    value = evaluate_mask(mask("Tc Td 8h 8s 5c"))
    with pytest.raises(AttributeError):
        value.kickers = [1]
    assert value != evaluate_mask(mask("Tc Td 8h 8s 5c"))  # identity, no value equality


@pytest.mark.parametrize(
    "call, exc, message",
    [
        (lambda: evaluate_mask(0), RuntimeError, "evaluate_mask requires 5 to 7 cards"),
        (lambda: evaluate_cards(cards("Ah Kh Qh Jh")), RuntimeError, "evaluate_cards requires 5 to 7 cards"),
        (lambda: evaluate_cards(cards("Ah Kh Qh Jh Ah")), ValueError, "evaluate_cards: duplicate cards in input"),
        (lambda: evaluate_cards(cards("Ah Kh Qh Jh") + [Card.from_id(60)]), ValueError,
         "cards_to_mask: invalid Card id"),
        (lambda: evaluate_cards(cards("Ah") * 60), RuntimeError, "evaluate_cards requires 5 to 7 cards"),
        (lambda: evaluate_hand(mask("Qh Jh Th"), mask("Ah Kh"), game=GameType.Plo), RuntimeError,
         "evaluate_hand: PLO requires exactly 4 hole cards"),
        (lambda: judge([], mask("Qh Jh Th")), RuntimeError, "judge (Hold'em) requires at least one player"),
        (lambda: judge([], mask("Qh Jh"), game=GameType.Plo), RuntimeError,
         "judge (PLO) requires 3 to 5 board cards"),
        (lambda: judge([mask("Ah Qh")], mask("Qh Jh Th")), RuntimeError, "judge (Hold'em): overlapping cards"),
    ],
)
def test_errors(call, exc, message):
    with pytest.raises(exc) as info:
        call()
    assert str(info.value) == message


def test_evaluate_hand_games():
    board = mask("Kh Qh Jh Th 5h")
    assert evaluate_hand(board, mask("Ah 2c")).category == HandCategory.StraightFlush
    plo = evaluate_hand(board, mask("Ah 2c 3d 4s"), game=GameType.Plo)
    assert repr(plo) == "High Card [14 13 12 11 4]"
    with pytest.raises(TypeError):
        evaluate_hand(board, mask("Ah 2c 3d 4s"), GameType.Plo)


def test_judge():
    board = mask("Qc Js 9c 7d 5h")
    assert judge([mask("Ah Kd"), mask("Ac Kh")], board) == [0, 1]
    assert judge([mask("2h 3d"), mask("Ac Kh"), mask("Qd Qh")], board) == [2]
    plo = [mask("Ah 2c 3d 4s"), mask("9c 9d 2h 3h")]
    assert judge(plo, mask("Kh Qh Jh Th 5h"), game=GameType.Plo) == [1]
    # More players than the default winner buffer reaches the core's own limit.
    many = [3 << (2 * i) for i in range(11)]
    with pytest.raises(RuntimeError, match="judge_holdem_mask: too many players"):
        judge(many, mask("Ts Js Qs Ks As"))
    assert judge(many[:10], mask("Ts Js Qs Ks As")) == list(range(10))
