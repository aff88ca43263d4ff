"""
Mask utilities
"""
from __future__ import annotations
import _kelbo.card
import collections.abc
import typing
__all__: list[str] = ['card_to_mask', 'cards_to_mask', 'mask_to_cards', 'mask_to_ids']
def card_to_mask(card: _kelbo.card.Card) -> int:
    ...
def cards_to_mask(cards: collections.abc.Sequence[_kelbo.card.Card]) -> int:
    ...
def mask_to_cards(mask: typing.SupportsInt | typing.SupportsIndex) -> list[_kelbo.card.Card]:
    ...
def mask_to_ids(mask: typing.SupportsInt | typing.SupportsIndex) -> list[int]:
    ...
