"""
Exact heads-up preflop results from a table of every matchup.
"""
from __future__ import annotations
import _kelbo.range
import _kelbo.simulation
import typing
__all__: list[str] = ['BOARDS', 'calculate_range_equity', 'class_matrix', 'hand_matrix', 'matchup_counts', 'table_serves']
def calculate_range_equity(hero_range: _kelbo.range.Range, villain_range: _kelbo.range.Range, options: _kelbo.simulation.SimulationOptions = ..., mode: _kelbo.simulation.RangeEquityMode = _kelbo.simulation.RangeEquityMode.PerCombo) -> _kelbo.simulation.RangeEquityResult:
    """
    Range against range before the flop from the table; equal to simulation.calculate_range_equity with board 0 for every request the table serves.
    """
def class_matrix() -> memoryview:
    """
    169 x 169 equities of the starting-hand classes in grid order, as a memoryview of doubles.
    """
def hand_matrix() -> memoryview:
    """
    1326 x 1326 equities of the hands in Range.all() order (NaN where two hands share a card), as a memoryview of doubles.
    """
def matchup_counts(hero_mask: typing.SupportsInt | typing.SupportsIndex, villain_mask: typing.SupportsInt | typing.SupportsIndex) -> tuple[int, int, int]:
    """
    The hero's (wins, ties, losses) over the 1712304 boards of a heads-up preflop matchup.
    """
def table_serves(hero_range: _kelbo.range.Range, villain_range: _kelbo.range.Range, board_mask: typing.SupportsInt | typing.SupportsIndex, options: _kelbo.simulation.SimulationOptions, mode: _kelbo.simulation.RangeEquityMode = _kelbo.simulation.RangeEquityMode.PerCombo) -> bool:
    """
    Whether calculate_range_equity of this module answers the request: Hold'em ranges, no board, exact.
    """
BOARDS: int = 1712304
