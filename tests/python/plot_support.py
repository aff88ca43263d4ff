"""Helpers for the picture tests: a reference for hand classes and pixel reads of saved figures."""

from __future__ import annotations

from pathlib import Path

from _kelbo import utils

ORDER = "AKQJT98765432"  # grid order: aces in row and column 0


def reference_class(mask: int) -> tuple[str, int, int]:
    """Class name and grid cell of a two-card mask, worked out from the card texts."""
    (r1, s1), (r2, s2) = (str(card) for card in utils.mask_to_cards(mask))
    i, j = sorted((ORDER.index(r1.upper()), ORDER.index(r2.upper())))
    hi, lo = ORDER[i], ORDER[j]
    if i == j:
        return hi + lo, i, j
    if s1 == s2:
        return hi + lo + "s", i, j
    return hi + lo + "o", j, i


def reference_classes(rng) -> set[str]:
    return {reference_class(c.mask)[0] for c in rng.combos()}


def reference_equity_by_class(entries) -> dict[tuple[int, int], float]:
    """Weighted mean equity of per-combo entries by grid cell."""
    sums: dict[tuple[int, int], list[float]] = {}
    for e in entries:
        _, r, c = reference_class(e.combo_mask)
        s = sums.setdefault((r, c), [0.0, 0.0])
        s[0] += e.equity * e.weight
        s[1] += e.weight
    return {cell: a / w for cell, (a, w) in sums.items()}


def rgb(hex_colour: str) -> tuple[float, float, float]:
    h = hex_colour.lstrip("#")
    return tuple(int(h[k : k + 2], 16) / 255.0 for k in (0, 2, 4))  # type: ignore[return-value]


class Picture:
    """A figure saved as PNG and read back, with pixel reads at data coordinates of an axes."""

    def __init__(self, fig, path: Path):
        import matplotlib.image

        fig.savefig(path)  # draws the figure: the axes transforms below are the saved ones
        self.fig = fig
        self.path = path
        self.pixels = matplotlib.image.imread(path)
        self.height, self.width = self.pixels.shape[:2]

    def at(self, ax, x: float, y: float) -> tuple[float, float, float]:
        px, py = ax.transData.transform((x, y))
        return tuple(float(v) for v in self.pixels[int(self.height - py), int(px)][:3])  # type: ignore[return-value]

    def is_colour(self, ax, x: float, y: float, hex_colour: str, tol: float = 0.02) -> bool:
        got = self.at(ax, x, y)
        return all(abs(a - b) <= tol for a, b in zip(got, rgb(hex_colour)))
