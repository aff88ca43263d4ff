"""
Hand evaluation
"""
from __future__ import annotations
import _kelbo.card
import _kelbo.simulation
import collections.abc
import array
import typing
__all__: list[str] = ['HandCategory', 'HandValue', 'describe_hand', 'evaluate_cards', 'evaluate_hand', 'evaluate_mask', 'evaluate_masks', 'judge', 'plo_scores']
class HandCategory:
    """
    Members:
    
      HighCard
    
      OnePair
    
      TwoPair
    
      ThreeOfAKind
    
      Straight
    
      Flush
    
      FullHouse
    
      FourOfAKind
    
      StraightFlush
    """
    Flush: typing.ClassVar[HandCategory]
    FourOfAKind: typing.ClassVar[HandCategory]
    FullHouse: typing.ClassVar[HandCategory]
    HighCard: typing.ClassVar[HandCategory]
    OnePair: typing.ClassVar[HandCategory]
    Straight: typing.ClassVar[HandCategory]
    StraightFlush: typing.ClassVar[HandCategory]
    ThreeOfAKind: typing.ClassVar[HandCategory]
    TwoPair: typing.ClassVar[HandCategory]
    __members__: typing.ClassVar[dict[str, HandCategory]]
    @typing.overload
    def __eq__(self, other: HandCategory) -> bool:
        ...
    @typing.overload
    def __eq__(self, other: typing.Any) -> bool:
        ...
    def __getstate__(self) -> int:
        ...
    def __hash__(self) -> int:
        ...
    def __index__(self) -> int:
        ...
    def __init__(self, value: typing.SupportsInt | typing.SupportsIndex) -> None:
        ...
    def __int__(self) -> int:
        ...
    @typing.overload
    def __ne__(self, other: HandCategory) -> bool:
        ...
    @typing.overload
    def __ne__(self, other: typing.Any) -> bool:
        ...
    def __repr__(self) -> str:
        ...
    def __setstate__(self, state: typing.SupportsInt | typing.SupportsIndex) -> None:
        ...
    def __str__(self) -> str:
        ...
    @property
    def name(self) -> str:
        ...
    @property
    def value(self) -> int:
        ...
class HandValue:
    def __repr__(self) -> str:
        ...
    @property
    def category(self) -> HandCategory:
        ...
    @property
    def kickers(self) -> list[int]:
        ...
def describe_hand(value: HandValue) -> str:
    ...
def evaluate_cards(cards: collections.abc.Sequence[_kelbo.card.Card]) -> HandValue:
    ...
def evaluate_hand(board_mask: typing.SupportsInt | typing.SupportsIndex, hole_mask: typing.SupportsInt | typing.SupportsIndex, *, game: _kelbo.simulation.GameType = _kelbo.simulation.GameType.Holdem) -> HandValue:
    ...
def evaluate_mask(card_mask: typing.SupportsInt | typing.SupportsIndex) -> HandValue:
    ...
def evaluate_masks(masks: typing.Any, *, threads: typing.SupportsInt | typing.SupportsIndex = 0, progress: collections.abc.Callable[[int, int], object] | None = None) -> array.array[int]:
    """
    Scores of many 5- to 7-card masks (any buffer or sequence of unsigned 64-bit ints), as array('I').
    Scores order hands exactly as the evaluator does: higher wins, equal splits.
    """
def judge(player_hole_masks: collections.abc.Sequence[typing.SupportsInt | typing.SupportsIndex], board_mask: typing.SupportsInt | typing.SupportsIndex, *, game: _kelbo.simulation.GameType = _kelbo.simulation.GameType.Holdem) -> list[int]:
    ...
def plo_scores(holes: typing.Any, boards: typing.Any, *, threads: typing.SupportsInt | typing.SupportsIndex = 0, progress: collections.abc.Callable[[int, int], object] | None = None) -> array.array[int]:
    """
    PLO scores of 4-card holes on 3- to 5-card boards (two buffers or sequences of masks), as array('I').
    """
