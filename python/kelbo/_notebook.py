"""Notebook display of ranges and range-equity results.

The HTML forms need nothing beyond the package; the PNG forms draw with matplotlib
when it is installed and give None otherwise (the notebook then keeps the HTML).
"""

from __future__ import annotations

from typing import Any

from _kelbo.simulation import GameType

from ._html import range_equity_html, range_html

__all__ = ["range_html", "range_equity_html", "range_png", "range_equity_png"]


def range_png(rng: Any) -> bytes | None:
    """The range's grid as PNG bytes; None for a PLO range or without matplotlib."""
    if rng.game != GameType.Holdem:
        return None
    from . import plot

    try:
        return plot.figure_png(plot.plot_range(rng))
    except ImportError:
        return None


def range_equity_png(result: Any) -> bytes | None:
    """The hero's equity grid (Hold'em) or both equity distributions (PLO) of a per-combo
    result as PNG bytes; None for an aggregate-only result or without matplotlib."""
    hero = list(result.hero)
    if not hero or not result.villain:
        return None
    from . import plot

    try:
        if all(e.combo_mask.bit_count() == 2 for e in hero):
            return plot.figure_png(plot.plot_grid_equity(result))
        return plot.figure_png(plot.plot_equity_distribution(result))
    except ImportError:
        return None
