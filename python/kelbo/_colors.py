"""Colours shared by the plots and the notebook HTML tables, so both look alike."""

from __future__ import annotations

#: Fill of a range cell by the kind of its class.
PAIR = "#f08c2e"
SUITED = "#4a90c8"
OFFSUIT = "#5bb36a"
#: A cell with nothing in it, the lines between cells, and cell text.
EMPTY = "#e9e9e9"
LINE = "#ffffff"
TEXT = "#222222"
TEXT_LIGHT = "#ffffff"

#: A diverging map for equities: red at 0, near-white at 1/2, green at 1.
DIVERGING = ("#c2332b", "#f7f7f2", "#1f8a4c")


def kind_colour(row: int, col: int) -> str:
    """Fill colour of a grid cell: pairs on the diagonal, suited above, offsuit below."""
    return PAIR if row == col else SUITED if row < col else OFFSUIT


def tint(hex_colour: str, strength: float = 0.28) -> str:
    """A pale version of a colour: the background of a cell that is partly in a range."""
    return _mix("#ffffff", hex_colour, strength)


def _mix(a_hex: str, b_hex: str, t: float) -> str:
    a, b = _rgb(a_hex), _rgb(b_hex)
    return "#" + "".join(f"{round(x + (y - x) * t):02x}" for x, y in zip(a, b))


def _rgb(hex_colour: str) -> tuple[int, int, int]:
    h = hex_colour.lstrip("#")
    return int(h[0:2], 16), int(h[2:4], 16), int(h[4:6], 16)


def diverging(value: float) -> str:
    """The colour of an equity in [0, 1] on the diverging map (values outside are clipped)."""
    v = min(1.0, max(0.0, value))
    if v < 0.5:
        return _mix(DIVERGING[0], DIVERGING[1], 2 * v)
    return _mix(DIVERGING[1], DIVERGING[2], 2 * v - 1)


def text_on(hex_colour: str) -> str:
    """Dark or light text, whichever reads better on a background colour."""
    r, g, b = _rgb(hex_colour)
    return TEXT if 0.299 * r + 0.587 * g + 0.114 * b > 140 else TEXT_LIGHT
