"""Draws the README's pictures into docs/images/ (run after installing with the plot extra).

    python scripts/make_pictures.py

The PNGs are reduced to a 128-colour palette so that each stays at tens of kilobytes.
"""

from __future__ import annotations

import io
import sys
from pathlib import Path

import matplotlib

matplotlib.use("Agg")

from PIL import Image  # noqa: E402  (pillow comes with matplotlib)

import kelbo  # noqa: E402
from kelbo import plot  # noqa: E402

OUT = Path(__file__).resolve().parent.parent / "docs" / "images"
DPI = 80


def save(fig, name: str) -> None:
    buffer = io.BytesIO()
    fig.savefig(buffer, format="png", dpi=DPI)
    image = Image.open(buffer).convert("RGB").quantize(colors=128, method=Image.Quantize.MEDIANCUT)
    path = OUT / name
    image.save(path, optimize=True)
    print(f"{path.relative_to(OUT.parent.parent)}: {path.stat().st_size // 1024} KB")


def main() -> int:
    OUT.mkdir(parents=True, exist_ok=True)
    hero, villain, board = "22+, A2s+, K9s+, QTs+, JTs, T9s, 98s, ATo+, KJo+, QJo:0.5", "TT+, AQs+, AKo", "Ks 7d 2c"
    save(plot.plot_range(hero), "range.png")
    result = kelbo.calculate_range_equity(hero, villain, board, mode=kelbo.RangeEquityMode.PerCombo)
    save(plot.plot_grid_equity(result), "grid_equity.png")
    save(plot.plot_equity_distribution(result), "equity_distribution.png")
    save(plot.plot_hand_categories(hero, "Ts 9s 4d"), "hand_categories.png")
    return 0


if __name__ == "__main__":
    sys.exit(main())
