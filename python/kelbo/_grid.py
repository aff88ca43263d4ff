"""The 13 x 13 grid of Hold'em starting-hand classes.

Row and column 0 are the aces, row and column 12 the deuces. Pairs sit on the
diagonal, suited classes above it (row = high rank, column = low rank) and
offsuit classes below it (row = low rank, column = high rank). Every picture of
a range (the plots, the notebook HTML table, the command line's text grid)
reads its cells from here.
"""

from __future__ import annotations

from collections.abc import Iterable, Sequence
from typing import Any, Optional

from _kelbo.simulation import GameType

RANKS = "23456789TJQKA"
#: Row and column labels, aces first.
LABELS: tuple[str, ...] = tuple(reversed(RANKS))
SIZE = 13

Grid = list[list[float]]
OptionalGrid = list[list[Optional[float]]]


def _card_rank_suit(mask: int) -> tuple[tuple[int, int], tuple[int, int]]:
    """(rank, suit) of the two cards of a two-card mask, ranks 0 (deuce) to 12 (ace)."""
    low = mask & -mask
    high = mask ^ low
    if mask <= 0 or high == 0 or high & (high - 1) or mask >> 52:
        raise ValueError(f"not a two-card Hold'em combo mask: {mask:#x}")
    a, b = low.bit_length() - 1, high.bit_length() - 1  # card id = rank + 13 * suit
    return (a % 13, a // 13), (b % 13, b // 13)


def cell_of(mask: int) -> tuple[int, int]:
    """Grid cell (row, column) of a two-card combo mask.

    >>> from kelbo import to_mask
    >>> cell_of(to_mask("AsKs")), cell_of(to_mask("AsKd")), cell_of(to_mask("7c2d"))
    ((0, 1), (1, 0), (12, 7))
    """
    (ra, sa), (rb, sb) = _card_rank_suit(mask)
    hi, lo = 12 - max(ra, rb), 12 - min(ra, rb)
    if ra == rb or sa == sb:
        return hi, lo  # pair on the diagonal, suited above it
    return lo, hi  # offsuit below


def cell_name(row: int, col: int) -> str:
    """Class name of a cell: "AA", "AKs", "AKo"."""
    if row == col:
        return LABELS[row] * 2
    if row < col:
        return LABELS[row] + LABELS[col] + "s"
    return LABELS[col] + LABELS[row] + "o"


def cell_combos(row: int, col: int) -> int:
    """Number of combos in a cell's class: 6 for a pair, 4 suited, 12 offsuit."""
    return 6 if row == col else 4 if row < col else 12


def class_of(mask: int) -> str:
    """Class name ("AA", "AKs", "AKo") of a two-card combo mask.

    >>> from kelbo import to_mask
    >>> class_of(to_mask("2h2c")), class_of(to_mask("Th9h")), class_of(to_mask("9hTc"))
    ('22', 'T9s', 'T9o')
    """
    return cell_name(*cell_of(mask))


NAMES: tuple[tuple[str, ...], ...] = tuple(tuple(cell_name(r, c) for c in range(SIZE)) for r in range(SIZE))


def _holdem_combos(rng: Any) -> list[Any]:
    game = getattr(rng, "game", GameType.Holdem)
    if game != GameType.Holdem:
        raise ValueError("the 13 x 13 grid is for Hold'em ranges; a PLO range has four-card hands")
    return list(rng.combos())


def range_grid(rng: Any) -> Grid:
    """Per cell: the share of the class's combos in the range, each counted by its weight.

    "QQ+" gives 1.0 in the AA, KK and QQ cells and 0.0 elsewhere; "AKo:0.5" gives 0.5
    in the AKo cell. Repeated combos (possible in a range built from a combo list)
    count once each, so a cell may exceed 1.0 only for such ranges.

    >>> from kelbo import Range
    >>> grid = range_grid(Range("QQ+, AKo:0.5, AhKh"))
    >>> grid[0][0], grid[1][0], grid[0][1], grid[12][7]
    (1.0, 0.5, 0.25, 0.0)
    """
    cells = [[0.0] * SIZE for _ in range(SIZE)]
    for combo in _holdem_combos(rng):
        r, c = cell_of(combo.mask)
        cells[r][c] += combo.weight
    return [[cells[r][c] / cell_combos(r, c) for c in range(SIZE)] for r in range(SIZE)]


def equity_grid(entries: Iterable[Any]) -> OptionalGrid:
    """Per cell: the weighted mean equity of a player's per-combo entries; None where none is."""
    sums = [[0.0] * SIZE for _ in range(SIZE)]
    weights = [[0.0] * SIZE for _ in range(SIZE)]
    for e in entries:
        r, c = cell_of(e.combo_mask)
        sums[r][c] += e.equity * e.weight
        weights[r][c] += e.weight
    return [[sums[r][c] / weights[r][c] if weights[r][c] > 0 else None for c in range(SIZE)] for r in range(SIZE)]


def grid_json(values: Sequence[Sequence[Optional[float]]], key: str = "values") -> dict[str, Any]:
    """A grid for JSON output: row and column labels, the class name of every cell and its value under `key`."""
    return {
        "rows": list(LABELS),
        "columns": list(LABELS),
        "hands": [list(row) for row in NAMES],
        key: [list(row) for row in values],
    }


def text_grid(values: Sequence[Sequence[Optional[float]]], scale: float = 100.0) -> list[str]:
    """A grid as fixed-width text lines, values times `scale` with one decimal, "-" for empty cells."""
    lines = ["      " + "".join(f"{label:>6}" for label in LABELS)]
    for label, row in zip(LABELS, values):
        cells = "".join("     -" if v is None else f"{scale * v:6.1f}" for v in row)
        lines.append(f"{label:>6}{cells}")
    return lines
