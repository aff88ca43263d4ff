"""Notebook display without matplotlib: ranges and range equities as HTML tables with inline styles."""

from __future__ import annotations

from collections.abc import Callable
import textwrap
from html import escape
from typing import Any

from _kelbo.simulation import GameType

from . import _colors
from ._grid import LABELS, NAMES, SIZE, cell_combos, equity_grid, range_grid

_TABLE = "border-collapse:collapse;font:11px/1.2 ui-monospace,Menlo,Consolas,monospace;margin:4px 0"
_CELL = "width:34px;height:28px;padding:0;text-align:center;vertical-align:middle;border:1px solid " + _colors.LINE
_HEAD = "padding:0 4px;text-align:center;color:#666;font-weight:normal"


def _game_name(game: Any) -> str:
    return "PLO" if game == GameType.Plo else "Hold'em"


def _percent(x: float) -> str:
    return f"{100.0 * x:.1f}%"


def _table(cell: Callable[[int, int], str], caption: str) -> str:
    """The 13 x 13 table with row and column labels; `cell(row, column)` gives each <td>."""
    head = "<tr><th></th>" + "".join(f'<th style="{_HEAD}">{label}</th>' for label in LABELS) + "</tr>"
    rows = [
        f'<tr><th style="{_HEAD}">{LABELS[r]}</th>' + "".join(cell(r, c) for c in range(SIZE)) + "</tr>"
        for r in range(SIZE)
    ]
    return (
        f'<table class="kelbo-grid" style="{_TABLE}">'
        f'<caption style="caption-side:top;text-align:left;padding:2px 0">{escape(caption)}</caption>'
        + head
        + "".join(rows)
        + "</table>"
    )


def range_caption(rng: Any) -> str:
    combos = rng.combos()
    total = sum(c.weight for c in combos)
    to_text = getattr(rng, "to_text", None)  # the package's ranges know their compact notation
    text = f" {textwrap.shorten(to_text(), width=120, placeholder=' ...')}" if to_text is not None else ""
    return f"{_game_name(rng.game)} range{text}: {len(combos)} combos, weight {total:g}"


def range_html(rng: Any) -> str:
    """A Hold'em range as the 13 x 13 grid; each cell filled from the bottom by its share of combos times weight.

    A PLO range has no grid and shows as its one-line summary.
    """
    caption = range_caption(rng)
    if rng.game != GameType.Holdem:
        return f"<p>{escape(caption)}</p>"
    grid = range_grid(rng)

    def cell(r: int, c: int) -> str:
        share = grid[r][c]
        fill = _colors.kind_colour(r, c)
        if share <= 0:
            background = _colors.EMPTY
        elif share >= 1:
            background = fill
        else:
            level = f"{100.0 * share:.1f}%"
            background = f"linear-gradient(to top,{fill} {level},{_colors.tint(fill)} {level})"
        title = f"{NAMES[r][c]}: {_percent(share)} of {cell_combos(r, c)} combos"
        return (
            f'<td title="{title}" data-share="{share:.6g}" '
            f'style="{_CELL};background:{background};color:{_colors.TEXT}">{NAMES[r][c]}</td>'
        )

    return _table(cell, caption)


def range_equity_caption(result: Any) -> str:
    kind = "exact" if result.exact else f"Monte Carlo, {result.trials} trials"
    return (
        f"hero {_percent(result.hero_aggregate_equity)}, villain {_percent(result.villain_aggregate_equity)} ({kind})"
    )


def _is_holdem_entries(entries: list[Any]) -> bool:
    return bool(entries) and all(e.combo_mask.bit_count() == 2 for e in entries)


def range_equity_html(result: Any) -> str:
    """A range-equity result: the aggregate equities, and for a per-combo Hold'em result
    the hero's equity per class on the grid (red below 50 %, green above, blank where the
    range holds nothing)."""
    caption = range_equity_caption(result)
    entries = list(result.hero)
    if not _is_holdem_entries(entries):
        return f"<p>{escape(caption)}</p>"
    grid = equity_grid(entries)

    def cell(r: int, c: int) -> str:
        value, name = grid[r][c], NAMES[r][c]
        if value is None:
            return (
                f'<td title="{name}: not in the range" '
                f'style="{_CELL};background:{_colors.EMPTY};color:#999">{name}</td>'
            )
        background = _colors.diverging(value)
        return (
            f'<td title="{name}: {_percent(value)}" data-equity="{value:.6g}" '
            f'style="{_CELL};background:{background};color:{_colors.text_on(background)}">'
            f'<span style="font-size:9px">{name}</span><br>{100.0 * value:.0f}</td>'
        )

    return _table(cell, caption)
