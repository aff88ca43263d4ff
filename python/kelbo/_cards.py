"""Card text where the extension module wants masks.

A hand or board may be given as a mask (an int or a numpy integer), a text
("AhAs", "Ah As", "Ah,As"), a single Card, or a sequence of Card objects and
card texts. Bad card texts raise ValueError naming the card and what a card
looks like.
"""

from __future__ import annotations

import functools
import operator
from collections.abc import Iterable
from typing import Any, Union

import _kelbo
from _kelbo import utils

CardsLike = Union[int, str, _kelbo.card.Card, Iterable[Union[_kelbo.card.Card, str]], None]

__all__ = ["Card", "CardsLike", "parse_cards", "to_mask", "mask_text", "as_index"]

_RANKS = "23456789TJQKA"
_SUITS = "cdhs"
_CARD_HELP = "a card is a rank (2-9, T, J, Q, K, A) followed by a suit (c, d, h, s), e.g. 'As' or 'Td'"


def as_index(value: Any) -> int | None:
    """The Python int of an integer-like value (int, numpy integer), None for anything else."""
    if isinstance(value, (bool, str, bytes)):
        return None
    if isinstance(value, int):
        return value
    try:
        return operator.index(value)
    except TypeError:
        return None


def _card_message(piece: str, whole: str | None = None) -> str:
    where = f" in '{whole}'" if whole is not None and whole.strip() != piece else ""
    if len(piece) != 2:
        return f"card '{piece}'{where} is not 2 characters; {_CARD_HELP}"
    if piece[0].upper() not in _RANKS:
        return f"card '{piece}'{where} has an invalid rank '{piece[0]}'; {_CARD_HELP}"
    return f"card '{piece}'{where} has an invalid suit '{piece[1]}'; {_CARD_HELP}"


def _card_from_text(piece: str, whole: str | None = None) -> _kelbo.card.Card:
    if len(piece) != 2 or piece[0].upper() not in _RANKS or piece[1].lower() not in _SUITS:
        raise ValueError(_card_message(piece, whole))
    return _kelbo.card.Card.from_string(piece)


class Card(_kelbo.card.Card):
    """A playing card, made from its text or from a rank and a suit letter.

    Cards compare equal by identity of the card, sort by id, hash and pickle.

    >>> Card("As")
    <Card As>
    >>> Card(14, "s") == Card("as")
    True
    >>> Card("As") == "As"
    False
    """

    def __init__(self, rank_or_text: int | str | _kelbo.card.Card, suit: str | None = None) -> None:
        if isinstance(rank_or_text, _kelbo.card.Card) and suit is None:
            base = rank_or_text
        elif isinstance(rank_or_text, str) and suit is None:
            base = _card_from_text(rank_or_text.strip())
        elif suit is None:
            raise TypeError("Card() takes a card text such as 'As', or a rank 2..14 and a suit letter")
        else:
            rank = as_index(rank_or_text)
            if rank is None or not 2 <= rank <= 14:
                raise ValueError(f"card rank {rank_or_text!r} is not in 2..14 (14 is the ace)")
            if not isinstance(suit, str) or len(suit) != 1 or suit.lower() not in _SUITS:
                raise ValueError(f"card suit {suit!r} is not one of c, d, h, s")
            base = _kelbo.card.Card(rank, suit)
        super().__init__(base.rank, base.suit)

    @classmethod
    def from_string(cls, text: str) -> Card:  # type: ignore[override]
        """The card of a two-character text.

        >>> Card.from_string("Td")
        <Card Td>
        """
        return cls(text)

    @classmethod
    def from_id(cls, card_id: int) -> Card:  # type: ignore[override]
        """The card of an id 0..51 ((rank - 2) + 13 * suit, suits c, d, h, s).

        >>> Card.from_id(51)
        <Card As>
        """
        index = as_index(card_id)
        if index is None or not 0 <= index <= 51:
            raise ValueError(f"card id {card_id!r} is not in 0..51")
        return cls(_kelbo.card.Card.from_id(index))

    def __eq__(self, other: object) -> bool:
        if not isinstance(other, _kelbo.card.Card):
            return NotImplemented
        return self.id == other.id

    def __ne__(self, other: object) -> bool:
        if not isinstance(other, _kelbo.card.Card):
            return NotImplemented
        return self.id != other.id

    def __hash__(self) -> int:
        return self.id

    def __reduce__(self) -> tuple[Any, ...]:
        return (Card, (str(self),))


# Card id = 13 * suit + rank index, as the extension numbers cards.
_ID_TEXT = [r + s for s in _SUITS for r in _RANKS]
# Every spelling of a card the parser takes (rank and suit in either case),
# to its bit: what card text reaches in a loop of equity calls is read from
# here, without a Card object per card.
_TEXT_BIT = {
    rank + suit: 1 << card_id
    for card_id, text in enumerate(_ID_TEXT)
    for rank in {text[0], text[0].lower()}
    for suit in {text[1], text[1].upper()}
}


def _split_text(text: str) -> list[str]:
    tokens = text.replace(",", " ").split()
    pieces: list[str] = []
    for token in tokens:
        if len(token) <= 2 or len(token) % 2:
            pieces.append(token)  # an odd-length token is reported whole
        else:
            pieces.extend(token[i : i + 2] for i in range(0, len(token), 2))
    return pieces


def _cards_of_text(text: str) -> list[_kelbo.card.Card]:
    return [_card_from_text(piece, text) for piece in _split_text(text)]


def parse_cards(cards: CardsLike) -> list[_kelbo.card.Card]:
    """The cards of `cards` in the order given; a repeated card raises ValueError.

    >>> parse_cards("Ah Kd")
    [<Card Ah>, <Card Kd>]
    >>> parse_cards("AhAh")
    Traceback (most recent call last):
    ...
    ValueError: card Ah is given twice
    """
    if cards is None:
        return []
    index = as_index(cards)
    if index is not None:
        return list(utils.mask_to_cards(to_mask(index)))
    if isinstance(cards, bool):
        raise TypeError("cards must be a mask, a card text, a Card or a sequence of cards")
    if isinstance(cards, _kelbo.card.Card):
        out = [cards]
    elif isinstance(cards, str):
        out = _cards_of_text(cards)
    elif isinstance(cards, Iterable):
        out = []
        for item in cards:
            if isinstance(item, _kelbo.card.Card):
                out.append(item)
            elif isinstance(item, str):
                out.extend(_cards_of_text(item))
            else:
                raise TypeError(
                    f"expected a Card or a card text, got {type(item).__name__} {item!r}"
                    " (a hand is one mask, a card text such as 'AhAs', or a list of cards)"
                )
    else:
        raise TypeError(f"cards must be a mask, a card text, a Card or a sequence of cards, got {type(cards).__name__}")
    seen: set[int] = set()
    for card in out:
        if card.id in seen:
            raise ValueError(f"card {card} is given twice")
        seen.add(card.id)
    return out


@functools.lru_cache(maxsize=4096)
def _text_mask(text: str) -> int:
    # parse_cards(text) as a mask, with its errors; texts repeat in loops.
    # Every piece is checked before repeats are, as parse_cards does.
    bits = [_TEXT_BIT.get(piece) or 1 << _card_from_text(piece, text).id for piece in _split_text(text)]
    mask = 0
    for bit in bits:
        if mask & bit:
            raise ValueError(f"card {_ID_TEXT[bit.bit_length() - 1]} is given twice")
        mask |= bit
    return mask


def to_mask(cards: CardsLike) -> int:
    """The card mask of `cards` (see parse_cards); an integer is taken as a mask unchanged.

    >>> to_mask("2c 3c")
    3
    """
    if isinstance(cards, str):
        return _text_mask(cards)
    if cards is None:
        return 0
    index = as_index(cards)
    if index is not None:
        if index < 0 or index >= 1 << 52:
            raise ValueError(f"a card mask must be a non-negative integer below 2**52 (got {index})")
        return index
    return utils.cards_to_mask(parse_cards(cards))


def mask_text(mask: int, sep: str = "") -> str:
    """The card texts of a mask, highest rank first ("AsKd"), joined by `sep`.

    >>> mask_text(to_mask("2c As"), " ")
    'As 2c'
    """
    return _mask_text(to_mask(mask), sep)


@functools.lru_cache(maxsize=4096)
def _mask_text(bits: int, sep: str) -> str:
    ids = []
    while bits:
        low = bits & -bits
        ids.append(low.bit_length() - 1)
        bits ^= low
    ids.sort(key=lambda card_id: (card_id % 13, card_id), reverse=True)
    return sep.join(_ID_TEXT[card_id] for card_id in ids)
