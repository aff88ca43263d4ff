"""Preflop helpers of the package: "random"/"any" as range text, and the
routing of exact Hold'em preflop range requests to the preflop table."""

from __future__ import annotations

from _kelbo import preflop
from _kelbo.range import Range as _RawRange
from _kelbo.simulation import GameType, RangeEquityMode, RangeEquityResult, SimulationOptions

# Range texts meaning every starting hand of the game (any case, blanks around ignored).
ANY_HAND_TEXTS = frozenset({"random", "any"})


def every_hand(text: str, game: GameType) -> _RawRange | None:
    """Every starting hand of `game` when `text` is "random" or "any", else None."""
    if text.strip().lower() in ANY_HAND_TEXTS:
        return _RawRange.all(game)
    return None


def table_result(
    hero: _RawRange, villain: _RawRange, board_mask: int, options: SimulationOptions, mode: RangeEquityMode
) -> RangeEquityResult | None:
    """The answer of the preflop table when it serves the request (Hold'em, no
    board, exact): the board-list engine's result without its cache limit.
    None for everything else, which stays with the other engines and their checks."""
    if preflop.table_serves(hero, villain, board_mask, options, mode):
        return preflop.calculate_range_equity(hero, villain, options, mode)
    return None
