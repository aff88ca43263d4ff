"""Card text where the extension module wants masks.

A hand or board may be given as a mask (int), a text ("AhAs", "Ah As",
"Ah,As"), a single Card, or a sequence of Card objects and card texts.
Bad card texts raise ValueError with the card parser's own message.
"""

from __future__ import annotations

from collections.abc import Iterable
from typing import Union

from _kelbo import utils
from _kelbo.card import Card

CardsLike = Union[int, str, Card, Iterable[Union[Card, str]], None]

__all__ = ["CardsLike", "parse_cards", "to_mask", "mask_text"]


def _split_text(text: str) -> list[str]:
    tokens = text.replace(",", " ").split()
    pieces: list[str] = []
    for token in tokens:
        if len(token) <= 2 or len(token) % 2:
            pieces.append(token)  # an odd-length token gets the card parser's own length message
        else:
            pieces.extend(token[i : i + 2] for i in range(0, len(token), 2))
    return pieces


def parse_cards(cards: CardsLike) -> list[Card]:
    """The cards of `cards` in the order given; a repeated card raises ValueError."""
    if cards is None:
        return []
    if isinstance(cards, bool):
        raise TypeError("cards must be a mask, a card text, a Card or a sequence of cards")
    if isinstance(cards, int):
        return list(utils.mask_to_cards(to_mask(cards)))
    if isinstance(cards, Card):
        out = [cards]
    elif isinstance(cards, str):
        out = [Card.from_string(piece) for piece in _split_text(cards)]
    else:
        out = []
        for item in cards:
            if isinstance(item, Card):
                out.append(item)
            elif isinstance(item, str):
                out.extend(Card.from_string(piece) for piece in _split_text(item))
            else:
                raise TypeError(f"expected a Card or a card text, got {type(item).__name__}")
    seen: set[int] = set()
    for card in out:
        if card.id in seen:
            raise ValueError(f"duplicate card: {card}")
        seen.add(card.id)
    return out


def to_mask(cards: CardsLike) -> int:
    """The card mask of `cards` (see parse_cards); an int is taken as a mask unchanged."""
    if isinstance(cards, int) and not isinstance(cards, bool):
        if cards < 0 or cards >= 1 << 64:
            raise ValueError(f"a card mask must fit 64 unsigned bits (got {cards})")
        return cards
    return utils.cards_to_mask(parse_cards(cards))


def mask_text(mask: int, sep: str = "") -> str:
    """The card texts of a mask, highest rank first ("AsKd"), joined by `sep`."""
    cards = sorted(utils.mask_to_cards(mask), key=lambda c: (c.rank, c.id), reverse=True)
    return sep.join(str(card) for card in cards)
