"""Ranges that behave like Python collections of weighted combos."""

from __future__ import annotations

from collections.abc import Iterable, Iterator, Mapping
from typing import Any, Union

import _kelbo
from _kelbo.simulation import GameType

from ._cards import CardsLike, as_index, mask_text, to_mask
from ._notation import check_holdem_text, compact_holdem_text
from ._preflop import every_hand

__all__ = ["Combo", "Range", "RangeLike"]

_RawRange = _kelbo.range.Range
_GAME_NAMES = {GameType.Holdem: "Hold'em", GameType.Plo: "PLO"}


class Combo(_kelbo.range.Combo):
    """One hand of a range with its weight.

    >>> Combo("AsKs", 0.5)
    Combo('AsKs', 0.5)
    >>> str(Combo("AsKs"))
    'AsKs'
    """

    def __init__(self, cards: CardsLike = None, weight: float = 1.0) -> None:
        super().__init__()
        self.mask = to_mask(cards)
        self.weight = float(weight)

    @property
    def cards(self) -> str:
        """The combo's cards, highest rank first ("AsKs")."""
        return mask_text(self.mask)

    def __eq__(self, other: object) -> bool:
        if not isinstance(other, _kelbo.range.Combo):
            return NotImplemented
        return (self.mask, self.weight) == (other.mask, other.weight)

    __hash__ = None  # type: ignore[assignment]  # mutable, like the extension's Combo

    def __str__(self) -> str:
        return self.cards if self.weight == 1.0 else f"{self.cards}:{self.weight!r}"

    def __repr__(self) -> str:
        return f"Combo({self.cards!r}, {self.weight!r})"

    def __reduce__(self) -> tuple[Any, ...]:
        return (Combo, (self.mask, self.weight))


def _raw_from_pairs(pairs: Iterable[tuple[int, float]], game: GameType) -> _RawRange:
    combos = []
    for mask, weight in pairs:
        c = _kelbo.range.Combo()
        c.mask, c.weight = mask, weight
        combos.append(c)
    return _RawRange(combos, game)


def _parse_text(text: str, game: GameType) -> _RawRange:
    if not text.strip(" \t\n\v\f\r,"):
        return _RawRange([], game)
    every = every_hand(text, game)  # "random", "any"
    if every is not None:
        return every
    if game == GameType.Holdem:
        check_holdem_text(text)
    return _RawRange.from_string(text, game)


class Range(_RawRange):
    """A set of hands with weights, for Hold'em (two cards) or PLO (four cards).

    Made from range text (checked strictly), from a mapping of hands to weights, or from
    an iterable of combos or hands. It has a length, iterates over its combos, answers
    ``in`` for a hand or a hand class, compares by game and combos with weights (order
    ignored), and prints as compact range text that reads back to the same range.

    >>> r = Range("QQ+, AKs, AKo:0.5")
    >>> len(r), r.total_weight()
    (34, 28.0)
    >>> "AsKs" in r, "KK" in r, "AQs" in r
    (True, True, False)
    >>> str(r)
    'QQ+, AKs, AKo:0.5'
    >>> Range(str(r)) == r
    True
    """

    def __init__(
        self,
        hands: str | Mapping[Any, float] | Iterable[Any] | _RawRange | None = None,
        game: GameType = GameType.Holdem,
    ) -> None:
        if not isinstance(game, GameType):
            raise TypeError(f"game must be a GameType (GameType.Holdem or GameType.Plo), got {game!r}")
        self._weights: dict[int, float] | None = None
        self._text: str | None = None
        if hands is None:
            super().__init__([], game)
            return
        if isinstance(hands, _RawRange):
            raw = hands
            self._text = getattr(hands, "_text", None)
        elif isinstance(hands, str):
            raw = _parse_text(hands, game)
            self._text = hands.strip()
        elif isinstance(hands, Mapping):
            raw = _raw_from_pairs(((to_mask(h), float(w)) for h, w in hands.items()), game)
        else:
            pairs = []
            for h in hands:
                if isinstance(h, _kelbo.range.Combo):
                    pairs.append((h.mask, h.weight))
                elif isinstance(h, tuple) and len(h) == 2 and not isinstance(h[1], str):
                    pairs.append((to_mask(h[0]), float(h[1])))
                else:
                    pairs.append((to_mask(h), 1.0))
            raw = _raw_from_pairs(pairs, game)
        # The extension's range is copied, combos in their order, so that this object is one.
        super().__init__(raw)

    # -- construction -----------------------------------------------------------------------------

    @classmethod
    def from_string(cls, text: str, game: GameType = GameType.Holdem) -> Range:
        """The range of a text in range notation (Hold'em items are checked strictly).

        >>> Range.from_string("TT+").size()
        30
        """
        return cls(text, game)

    @classmethod
    def all(cls, game: GameType = GameType.Holdem) -> Range:
        """Every hand of the game: 1326 for Hold'em, 270725 for PLO.

        >>> len(Range.all())
        1326
        """
        return cls(_RawRange.all(game))

    @property
    def raw(self) -> _RawRange:
        """The range as the extension sees it (this object: a Range is a `_kelbo.range.Range`)."""
        return self

    # -- the extension's methods ------------------------------------------------------------------

    def total_weight(self, dead: CardsLike = None) -> float:  # type: ignore[override]
        """The sum of the weights of the combos that avoid the `dead` cards.

        >>> Range("AA").total_weight("As")
        3.0
        """
        return super().total_weight(to_mask(dead))

    def combos(self) -> list[Combo]:  # type: ignore[override]
        """The combos in the range's order.

        >>> Range("AKs:0.5").combos()[0]
        Combo('AcKc', 0.5)
        """
        return [Combo(c.mask, c.weight) for c in super().combos()]

    def valid_combos(self, dead: CardsLike = None) -> list[Combo]:  # type: ignore[override]
        """The combos that avoid the `dead` cards.

        >>> len(Range("AA").valid_combos("Ah"))
        3
        """
        return [Combo(c.mask, c.weight) for c in super().valid_combos(to_mask(dead))]

    def _other(self, other: Any) -> _RawRange:
        if isinstance(other, _RawRange):
            return other
        return Range(other, self.game)

    def union(self, other: _RawRange | str) -> Range:  # type: ignore[override]
        """The combos of either range; a combo in both keeps the larger of its two weights.

        >>> str(Range("AA").union("KK"))
        'KK+'
        >>> str(Range("AKs:0.25, AA").union("AKs:0.75"))
        'AA, AKs:0.75'
        """
        return Range(super().union(self._other(other)))

    def intersection(self, other: _RawRange | str) -> Range:  # type: ignore[override]
        """The combos in both ranges, each with the smaller of its two weights.

        >>> str(Range("QQ+").intersection("KK-TT"))
        'KK-QQ'
        >>> str(Range("AKs:0.25, AA").intersection("AKs:0.75, KK"))
        'AKs:0.25'
        """
        return Range(super().intersection(self._other(other)))

    def difference(self, other: _RawRange | str) -> Range:  # type: ignore[override]
        """This range with `other`'s weights taken off; combos left with no weight drop out.

        >>> str(Range("QQ+").difference("KK"))
        'AA, QQ'
        >>> str(Range("AKs:0.75, AA").difference("AKs:0.25, AA"))
        'AKs:0.5'
        """
        return Range(super().difference(self._other(other)))

    def __or__(self, other: Any) -> Range:
        if not isinstance(other, (_RawRange, str)):
            return NotImplemented
        return self.union(other)

    def __and__(self, other: Any) -> Range:
        if not isinstance(other, (_RawRange, str)):
            return NotImplemented
        return self.intersection(other)

    def __sub__(self, other: Any) -> Range:
        if not isinstance(other, (_RawRange, str)):
            return NotImplemented
        return self.difference(other)

    # -- collection behaviour ---------------------------------------------------------------------

    def weights(self) -> dict[int, float]:
        """The weight of every combo, by mask.

        >>> Range("AsKs:0.5").weights() == {(1 << 51) | (1 << 50): 0.5}
        True
        """
        if self._weights is None:
            self._weights = {c.mask: c.weight for c in super().combos()}
        return self._weights

    def __len__(self) -> int:
        return self.size()

    def __iter__(self) -> Iterator[Combo]:
        return iter(self.combos())

    def __bool__(self) -> bool:
        return not self.empty()

    def _masks_of(self, item: Any) -> list[int]:
        if isinstance(item, _kelbo.range.Combo):
            return [item.mask]
        if as_index(item) is not None:
            return [to_mask(item)]
        if isinstance(item, str):
            return [c.mask for c in _RawRange.combos(Range(item, self.game))]
        return [to_mask(item)]

    def __contains__(self, item: Any) -> bool:
        try:
            masks = self._masks_of(item)
        except (ValueError, TypeError):
            return False
        weights = self.weights()
        return bool(masks) and all(m in weights for m in masks)

    def __getitem__(self, hand: Any) -> float:
        """The weight of one combo; KeyError when the range does not hold it.

        >>> Range("AKs:0.25")["AhKh"]
        0.25
        """
        weights = self.weights()
        masks = self._masks_of(hand)
        if len(masks) != 1 or masks[0] not in weights:
            raise KeyError(hand)
        return weights[masks[0]]

    def __eq__(self, other: object) -> bool:
        if isinstance(other, _RawRange) and not isinstance(other, Range):
            other = Range(other)
        if not isinstance(other, Range):
            return NotImplemented
        return self.game == other.game and self.weights() == other.weights()

    def __hash__(self) -> int:
        return hash((int(self.game), frozenset(self.weights().items())))

    def __reduce__(self) -> tuple[Any, ...]:
        return (_from_pairs, (tuple(self.weights().items()), int(self.game)))

    def to_text(self) -> str:
        """Range text that the parser reads back to this range (compact for Hold'em).

        >>> Range("AhKh, AsKs, AdKd, AcKc, KK, QQ, AA").to_text()
        'QQ+, AKs'
        """
        if self.game == GameType.Holdem:
            return compact_holdem_text(self.weights().items())
        if self._text is not None:
            return self._text
        return ", ".join(str(c) for c in self.combos())

    def __str__(self) -> str:
        return self.to_text()

    def _repr_html_(self) -> str:
        """Notebook display: the 13 x 13 grid of a Hold'em range (a summary line for PLO)."""
        from ._notebook import range_html

        return range_html(self)

    def _repr_png_(self) -> bytes | None:
        """Notebook display where HTML is not shown: the grid drawn by matplotlib, if installed."""
        from ._notebook import range_png

        return range_png(self)

    def __repr__(self) -> str:
        text = self.to_text()
        if len(text) > 60:
            text = text[:57].rsplit(",", 1)[0] + ", ..."
            return f"<Range {text!r} ({len(self)} combos, {_GAME_NAMES.get(self.game, self.game.name)})>"
        game = "" if self.game == GameType.Holdem else f", GameType.{self.game.name}"
        return f"Range({text!r}{game})"


def _from_pairs(pairs: tuple[tuple[int, float], ...], game: int) -> Range:
    return Range(_raw_from_pairs(pairs, GameType(game)))


RangeLike = Union[str, Range, _RawRange]
