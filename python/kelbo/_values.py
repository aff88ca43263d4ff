"""Hand values that compare, hash, pickle and print like the hands they stand for."""

from __future__ import annotations

import functools
from typing import Any

from _kelbo.eval import HandCategory

__all__ = ["HandValue", "CATEGORY_NAMES", "rank_letter"]

RANK_LETTERS = "23456789TJQKA"

#: Category names as players say them.
CATEGORY_NAMES: dict[HandCategory, str] = {
    HandCategory.HighCard: "High Card",
    HandCategory.OnePair: "One Pair",
    HandCategory.TwoPair: "Two Pair",
    HandCategory.ThreeOfAKind: "Three of a Kind",
    HandCategory.Straight: "Straight",
    HandCategory.Flush: "Flush",
    HandCategory.FullHouse: "Full House",
    HandCategory.FourOfAKind: "Four of a Kind",
    HandCategory.StraightFlush: "Straight Flush",
}


def rank_letter(rank: int) -> str:
    """The card letter of a rank 2..14 ("2".."9", "T", "J", "Q", "K", "A").

    >>> rank_letter(14), rank_letter(10), rank_letter(2)
    ('A', 'T', '2')
    """
    if not 2 <= rank <= 14:
        raise ValueError(f"rank {rank} is outside 2..14")
    return RANK_LETTERS[rank - 2]


@functools.total_ordering
class HandValue:
    """The strength of a five-card poker hand: a category and its ranks, most significant first.

    Values compare the way hands do at showdown (a higher value wins, equal values split),
    hash and pickle by content, and print with card letters.

    >>> import kelbo
    >>> kelbo.evaluate("AhAsKd2c3c") == kelbo.evaluate("AdAcKs2h3h")
    True
    >>> kelbo.evaluate("AhAsKdKc3c") > kelbo.evaluate("AhAsKd2c3c")
    True
    >>> print(kelbo.evaluate("AhAsKd2c3c"))
    One Pair [A K 3 2]
    """

    __slots__ = ("_category", "_kickers")
    _category: HandCategory
    _kickers: tuple[int, ...]

    def __init__(self, category: HandCategory | int, kickers: tuple[int, ...] | list[int]) -> None:
        cat = HandCategory(int(category))
        ks = tuple(int(k) for k in kickers)
        for k in ks:
            rank_letter(k)
        object.__setattr__(self, "_category", cat)
        object.__setattr__(self, "_kickers", ks)

    @classmethod
    def _from_raw(cls, raw: Any) -> HandValue:
        return cls(raw.category, raw.kickers)

    def __setattr__(self, name: str, value: Any) -> None:
        raise AttributeError("HandValue is immutable")

    @property
    def category(self) -> HandCategory:
        """The hand's category, e.g. ``HandCategory.TwoPair``."""
        return self._category

    @property
    def kickers(self) -> tuple[int, ...]:
        """The deciding ranks (2..14), most significant first."""
        return self._kickers

    @property
    def name(self) -> str:
        """The category as players say it, e.g. "Two Pair"."""
        return CATEGORY_NAMES[self._category]

    def _key(self) -> tuple[int, tuple[int, ...]]:
        return (int(self._category), self._kickers)

    def __eq__(self, other: object) -> bool:
        if not isinstance(other, HandValue):
            return NotImplemented
        return self._key() == other._key()

    def __lt__(self, other: object) -> bool:
        if not isinstance(other, HandValue):
            return NotImplemented
        return self._key() < other._key()

    def __hash__(self) -> int:
        return hash(self._key())

    def __reduce__(self) -> tuple[Any, ...]:
        return (HandValue, (int(self._category), self._kickers))

    def __str__(self) -> str:
        return f"{self.name} [{' '.join(rank_letter(k) for k in self._kickers)}]"

    def __repr__(self) -> str:
        return f"<HandValue {self}>"
