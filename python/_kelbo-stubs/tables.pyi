"""
Canonical index and hand-strength tables
"""
from __future__ import annotations
import typing
__all__: list[str] = ['canonical_index', 'canonical_indices', 'canonical_situation', 'canonical_situations', 'river_strength', 'runout_strength', 'situation_count']
def canonical_index(hero_mask: typing.SupportsInt | typing.SupportsIndex, board_mask: typing.SupportsInt | typing.SupportsIndex) -> int:
    """
    Number in [0, situation_count) of a (hero, board) situation; equal up to suit relabelling.
    """
def canonical_indices(hero_masks: typing.Any, board_masks: typing.Any, out: typing.Any) -> None:
    """
    Writes the numbers of many situations into `out` (a writable buffer of 64-bit integers).
    """
def canonical_situation(street: typing.SupportsInt | typing.SupportsIndex, index: typing.SupportsInt | typing.SupportsIndex) -> tuple:
    """
    The (hero_mask, board_mask) with this number, in strict canonical form.
    """
def canonical_situations(street: typing.SupportsInt | typing.SupportsIndex, indices: typing.Any, out_hero_masks: typing.Any, out_board_masks: typing.Any) -> None:
    """
    Writes the situations with the given numbers into two writable buffers of 64-bit integers.
    """
def river_strength(begin: typing.SupportsInt | typing.SupportsIndex, end: typing.SupportsInt | typing.SupportsIndex, wins: typing.Any, ties: typing.Any, *, threads: typing.SupportsInt | typing.SupportsIndex = 0) -> None:
    """
    Wins and ties out of 990 opponent hands of the river situations [begin, end), into uint16 buffers.
    """
def runout_strength(street: typing.SupportsInt | typing.SupportsIndex, begin: typing.SupportsInt | typing.SupportsIndex, end: typing.SupportsInt | typing.SupportsIndex, bins: typing.SupportsInt | typing.SupportsIndex, hs_points: typing.Any, ehs2_points: typing.Any, histogram: typing.Any = None, *, threads: typing.SupportsInt | typing.SupportsIndex = 0) -> None:
    """
    Sums over the runouts of river points (hs_points: uint32, ehs2_points: uint64) and the river-HS
    histogram (uint16, rows x bins) of the flop or turn situations [begin, end).
    """
def situation_count(street: typing.SupportsInt | typing.SupportsIndex) -> int:
    """
    Number of canonical situations of a street (3 flop, 4 turn, 5 river).
    """
