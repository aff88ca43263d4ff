"""Preflop helpers of the package: "random"/"any" as range text, and the
routing of exact Hold'em preflop range requests to the preflop table."""

from __future__ import annotations

from _kelbo import preflop, simulation
from _kelbo.range import Range
from _kelbo.simulation import GameType, RangeEquityMode, RangeEquityResult, SimulationOptions

# Range texts meaning every starting hand of the game.
ANY_HAND_TEXTS = frozenset({"random", "any"})


def range_from_text(text: str, game: GameType) -> Range:
    """Range.all(game) for "random" or "any" (any case, surrounding blanks
    ignored), otherwise the parse of the range notation."""
    if isinstance(text, str) and text.strip().lower() in ANY_HAND_TEXTS:
        return Range.all(game)
    return Range.from_string(text, game)


def range_equity(
    hero: Range, villain: Range, board_mask: int, options: SimulationOptions, mode: RangeEquityMode
) -> RangeEquityResult:
    """simulation.calculate_range_equity, answered from the preflop table when
    the table serves the request (Hold'em, no board, exact): same result, no
    evaluation-cache limit. Everything else, including every bad request, goes
    to the board-list and sampling engines and their checks."""
    if preflop.table_serves(hero, villain, board_mask, options, mode):
        return preflop.calculate_range_equity(hero, villain, options, mode)
    return simulation.calculate_range_equity(hero, villain, board_mask, options, mode)
