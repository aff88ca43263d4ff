"""Pictures of ranges and range equities, drawn with matplotlib.

matplotlib is an optional dependency: ``pip install "kelbo[plot]"``. Without it every
function here raises ImportError naming that extra; importing this module works either
way. Each function returns a matplotlib ``Figure`` (drawn without pyplot, so nothing is
kept in a global figure list); save it with ``fig.savefig("range.png")`` or ``.svg``::

    from kelbo.plot import plot_range
    plot_range("QQ+, AKs, AKo:0.5").savefig("range.png")
"""

from __future__ import annotations

import functools
import io
import textwrap
from collections.abc import Callable
from typing import TYPE_CHECKING, Any, TypeVar

from _kelbo.simulation import GameType

from . import _colors
from ._cards import CardsLike, mask_text, to_mask
from ._categories import CATEGORY_NAMES, DRAW_NAMES, CategoryShares, hand_categories
from ._grid import NAMES, SIZE, equity_grid, range_grid

if TYPE_CHECKING:
    from matplotlib.axes import Axes
    from matplotlib.figure import Figure

__all__ = ["plot_range", "plot_grid_equity", "plot_equity_distribution", "plot_hand_categories", "figure_png"]

F = TypeVar("F", bound=Callable[..., Any])
EXTRA_HINT = 'kelbo.plot needs matplotlib: pip install "kelbo[plot]"'
HERO = "#2f6db5"
VILLAIN = "#d1495b"
BAR = "#4a6fa5"
DRAW_BAR = "#e0943a"


def _require_matplotlib() -> None:
    try:
        import matplotlib  # noqa: F401
    except ImportError as e:
        raise ImportError(EXTRA_HINT, name="matplotlib") from e


def _needs_matplotlib(draw: F) -> F:
    """Checks for matplotlib before a drawing function imports any part of it."""

    @functools.wraps(draw)
    def checked(*args: Any, **kwargs: Any) -> Any:
        _require_matplotlib()
        return draw(*args, **kwargs)

    return checked  # type: ignore[return-value]


def _figure_and_axes(ax: Axes | None, size: tuple[float, float]) -> tuple[Figure, Axes]:
    from matplotlib.figure import Figure

    if ax is not None:
        return ax.figure, ax  # type: ignore[return-value]
    fig = Figure(figsize=size, dpi=100, layout="constrained")
    return fig, fig.add_subplot()


def _as_range(rng: Any, game: GameType = GameType.Holdem) -> tuple[Any, str | None]:
    """A range object and its notation for the title: the text given, or the range's own."""
    if isinstance(rng, str):
        from . import parse_range

        return parse_range(rng, game), rng.strip()
    if not hasattr(rng, "combos") or not hasattr(rng, "game"):
        raise TypeError(f"expected a range or range text, got {type(rng).__name__}")
    to_text = getattr(rng, "to_text", None)  # the package's ranges know their compact notation
    return rng, to_text() if to_text is not None else None


def _heading(text: str | None) -> str:
    """A range's notation as a title, wrapped onto lines that fit above a plot."""
    if not text:
        return "Range"
    return textwrap.fill(textwrap.shorten(text, width=150, placeholder=" ..."), width=64)


def _range_summary(rng: Any) -> str:
    combos = rng.combos()
    weight = sum(c.weight for c in combos)
    return f"{len(combos)} combos, weight {weight:g} ({100.0 * weight / 1326:.1f}% of all hands)"


def _cell_lines(ax: Axes) -> None:
    edges = [k - 0.5 for k in range(SIZE + 1)]
    ax.hlines(edges, -0.5, SIZE - 0.5, color=_colors.LINE, linewidth=1.5)
    ax.vlines(edges, -0.5, SIZE - 0.5, color=_colors.LINE, linewidth=1.5)


def _grid_axes(ax: Axes) -> None:
    ax.set_xlim(-0.5, SIZE - 0.5)
    ax.set_ylim(SIZE - 0.5, -0.5)  # aces at the top
    ax.set_aspect("equal")
    ax.set_axis_off()


@_needs_matplotlib
def plot_range(rng: Any, *, title: str | None = None, ax: Axes | None = None) -> Figure:
    """A Hold'em range as the 13 x 13 grid of starting-hand classes.

    Pairs sit on the diagonal, suited hands above it, offsuit hands below. Each cell is filled
    from its bottom edge by the share of the class's combos in the range times their weight
    (a full cell: every combo at weight 1). `rng` is a range or range text; a PLO range has
    no grid and raises ValueError.

    >>> fig = plot_range("QQ+, AKs, AKo:0.5")
    >>> fig.get_size_inches().tolist(), fig.axes[0].get_title().splitlines()[0]
    ([6.4, 7.0], 'QQ+, AKs, AKo:0.5')
    """
    from matplotlib.collections import PolyCollection
    from matplotlib.colors import to_rgb
    from matplotlib.patches import Patch

    rng, text = _as_range(rng)
    if rng.game != GameType.Holdem:
        raise ValueError("plot_range draws the 13 x 13 grid of Hold'em ranges; a PLO range has four-card hands")
    grid = range_grid(rng)
    fig, ax = _figure_and_axes(ax, (6.4, 7.0))
    background = []
    fills, fill_colours = [], []
    for r in range(SIZE):
        row = []
        for c in range(SIZE):
            share = min(1.0, grid[r][c])
            colour = _colors.kind_colour(r, c)
            row.append(to_rgb(_colors.tint(colour) if share > 0 else _colors.EMPTY))
            if share > 0:
                bottom, top = r + 0.5, r + 0.5 - share
                fills.append([(c - 0.5, bottom), (c + 0.5, bottom), (c + 0.5, top), (c - 0.5, top)])
                fill_colours.append(colour)
            ax.text(c, r, NAMES[r][c], ha="center", va="center", fontsize=7.5, color=_colors.TEXT)
        background.append(row)
    ax.imshow(background, interpolation="nearest")
    ax.add_collection(PolyCollection(fills, facecolors=fill_colours, edgecolors="none"))
    _cell_lines(ax)
    _grid_axes(ax)
    ax.set_title(title if title is not None else _heading(text) + "\n" + _range_summary(rng), fontsize=11)
    handles = [
        Patch(facecolor=_colors.PAIR, label="pairs"),
        Patch(facecolor=_colors.SUITED, label="suited"),
        Patch(facecolor=_colors.OFFSUIT, label="offsuit"),
        Patch(facecolor=_colors.EMPTY, label="none in range"),
    ]
    ax.legend(
        handles=handles,
        loc="upper center",
        bbox_to_anchor=(0.5, -0.01),
        ncols=4,
        frameon=False,
        fontsize=8.5,
        title="filled height = share of the class's combos \u00d7 weight",
        title_fontsize=8.5,
    )
    return fig


def _entries(result: Any, player: str) -> list[Any]:
    if player not in ("hero", "villain"):
        raise ValueError(f"player must be 'hero' or 'villain' (got {player!r})")
    entries = list(getattr(result, player))
    if not entries:
        raise ValueError("this plot needs a per-combo range-equity result (mode=RangeEquityMode.PerCombo)")
    return entries


def _aggregate(result: Any, player: str) -> float:
    return float(result.hero_aggregate_equity if player == "hero" else result.villain_aggregate_equity)


def _diverging_map() -> Any:
    from matplotlib.colors import LinearSegmentedColormap

    return LinearSegmentedColormap.from_list("kelbo_equity", list(_colors.DIVERGING)).with_extremes(bad=_colors.EMPTY)


@_needs_matplotlib
def plot_grid_equity(
    result: Any, *, player: str = "hero", title: str | None = None, ax: Axes | None = None
) -> Figure:
    """A player's equity per starting-hand class as a heat map on the 13 x 13 grid.

    `result` is a per-combo Hold'em range-equity result; each class shows the weighted mean
    equity of its combos, coloured red below 50 %, green above; classes absent from the
    range stay blank.

    >>> import kelbo
    >>> result = kelbo.calculate_range_equity("AA, KK, AKs", "QQ, JJ", "2c 7d 9h")
    >>> plot_grid_equity(result).savefig(io.BytesIO(), format="svg")
    """
    import numpy as np
    from matplotlib.colors import Normalize

    entries = _entries(result, player)
    if any(e.combo_mask.bit_count() != 2 for e in entries):
        raise ValueError("plot_grid_equity draws Hold'em results; a PLO result has four-card hands")
    grid = equity_grid(entries)
    fig, ax = _figure_and_axes(ax, (7.2, 6.6))
    values = np.ma.masked_invalid(np.array([[np.nan if v is None else v for v in row] for row in grid]))
    image = ax.imshow(values, cmap=_diverging_map(), norm=Normalize(0.0, 1.0), interpolation="nearest")
    for r in range(SIZE):
        for c in range(SIZE):
            v = grid[r][c]
            if v is None:
                ax.text(c, r, NAMES[r][c], ha="center", va="center", fontsize=6.5, color="#a0a0a0")
                continue
            ink = _colors.text_on(_colors.diverging(v))
            ax.text(c, r - 0.22, NAMES[r][c], ha="center", va="center", fontsize=6.5, color=ink)
            ax.text(c, r + 0.18, f"{100.0 * v:.0f}", ha="center", va="center", fontsize=9, color=ink)
    _cell_lines(ax)
    _grid_axes(ax)
    bar = fig.colorbar(image, ax=ax, shrink=0.8, ticks=[0, 0.25, 0.5, 0.75, 1.0])
    bar.ax.set_yticklabels(["0%", "25%", "50%", "75%", "100%"])
    bar.set_label(f"{player} equity", fontsize=9)
    if title is None:
        title = (
            f"{player.capitalize()} equity by hand class\n"
            f"hero {100.0 * result.hero_aggregate_equity:.1f}% vs villain {100.0 * result.villain_aggregate_equity:.1f}%"
        )
    ax.set_title(title, fontsize=11)
    return fig


def distribution_points(entries: list[Any]) -> tuple[list[float], list[float]]:
    """The equity distribution of per-combo entries: combos strongest first, as stair edges
    (cumulative share of the weight, from 0 to 1) and the equity of each step.

    >>> import kelbo
    >>> result = kelbo.calculate_range_equity("AA, KK:0.5", "QQ", "2c 7d 9h")
    >>> edges, equities = distribution_points(result.hero)
    >>> [round(x, 3) for x in edges[::3]], [round(e, 3) for e in equities[::3]]
    ([0.0, 0.333, 0.667, 0.833, 1.0], [0.916, 0.916, 0.916, 0.916])
    """
    ordered = sorted((e for e in entries if e.weight > 0), key=lambda e: e.equity, reverse=True)
    total = sum(e.weight for e in ordered)
    if total <= 0:
        raise ValueError("the entries carry no weight")
    edges, equities, running = [0.0], [], 0.0
    for e in ordered:
        running += e.weight
        edges.append(running / total)
        equities.append(e.equity)
    edges[-1] = 1.0
    return edges, equities


@_needs_matplotlib
def plot_equity_distribution(
    result: Any, *, labels: tuple[str, str] = ("hero", "villain"), title: str | None = None, ax: Axes | None = None
) -> Figure:
    """The equity distribution of both ranges of a per-combo range-equity result.

    For each range its combos are sorted by equity, strongest first; x is the cumulative
    share of the range's weight, y the combo's equity. A dashed line marks each range's
    aggregate equity.

    >>> import kelbo
    >>> result = kelbo.calculate_range_equity("AA, KK, AKs", "QQ, JJ", "2c 7d 9h")
    >>> [line.get_text() for line in plot_equity_distribution(result).axes[0].get_legend().get_texts()]
    ['hero (74.8%)', 'villain (25.2%)']
    """
    from matplotlib.ticker import PercentFormatter

    fig, ax = _figure_and_axes(ax, (7.0, 4.6))
    for player, label, colour in (("hero", labels[0], HERO), ("villain", labels[1], VILLAIN)):
        edges, equities = distribution_points(_entries(result, player))
        aggregate = _aggregate(result, player)
        ax.stairs(equities, edges, color=colour, linewidth=2.2, baseline=None, label=f"{label} ({100 * aggregate:.1f}%)")
        ax.stairs(equities, edges, color=colour, alpha=0.06, fill=True)
        ax.axhline(aggregate, color=colour, linewidth=1, linestyle="--")
    ax.set_xlim(0, 1)
    ax.set_ylim(0, 1)
    ax.xaxis.set_major_formatter(PercentFormatter(1.0))
    ax.yaxis.set_major_formatter(PercentFormatter(1.0))
    ax.set_xlabel("share of the range by weight, strongest combos first")
    ax.set_ylabel("equity")
    ax.grid(True, color="#dddddd", linewidth=0.8)
    ax.set_axisbelow(True)
    ax.legend(loc="upper right", frameon=False)
    ax.set_title(title if title is not None else "Equity distribution", fontsize=11)
    return fig


@_needs_matplotlib
def plot_hand_categories(
    rng: Any,
    board: CardsLike,
    *,
    dead: CardsLike = None,
    game: GameType = GameType.Holdem,
    title: str | None = None,
    ax: Axes | None = None,
) -> Figure:
    """What a range holds on a board: the share of its weight in each hand category, as
    horizontal bars, and below them the shares holding a flush draw, an open-ended straight
    draw (double gutshots included) or a gutshot (Hold'em on a flop or turn).

    `rng` is a range or range text (read for `game`); combos that touch the board or the
    dead cards are left out.

    >>> fig = plot_hand_categories("AA, KK, AKs", "As Kd 7c")
    >>> fig.axes[0].get_title().splitlines()[1]
    'on As Kd 7c: 8 combos, weight 8'
    """
    rng, text = _as_range(rng, game)
    board_mask, dead_mask = to_mask(board), to_mask(dead)
    shares: CategoryShares = hand_categories(rng, board_mask, dead_mask)
    names = list(reversed(CATEGORY_NAMES))  # strongest at the top
    values = [shares.categories[n] for n in names]
    colours = [BAR] * len(names)
    if shares.draws:
        names += list(DRAW_NAMES)
        values += [shares.draws[n] for n in DRAW_NAMES]
        colours += [DRAW_BAR] * len(DRAW_NAMES)
    fig, ax = _figure_and_axes(ax, (7.0, 0.36 * len(names) + 1.4))
    ys = list(range(len(names)))
    ax.barh(ys, values, color=colours, height=0.7)
    ax.set_yticks(ys, names)
    ax.set_ylim(len(names) - 0.5, -0.5)
    ax.set_xlim(0, 1.12)
    for y, v in zip(ys, values):
        ax.text(v + 0.01, y, f"{100.0 * v:.1f}%", va="center", fontsize=8, color=_colors.TEXT)
    if shares.draws:
        ax.axhline(len(CATEGORY_NAMES) - 0.5, color="#999999", linewidth=0.8, linestyle=":")
    ax.set_xticks([0, 0.25, 0.5, 0.75, 1.0], ["0%", "25%", "50%", "75%", "100%"])
    ax.set_xlabel("share of the range's weight")
    for side in ("top", "right"):
        ax.spines[side].set_visible(False)
    if title is None:
        title = f"{_heading(text)}\non {mask_text(board_mask, ' ')}: {shares.combos} combos, weight {shares.weight:g}"
    ax.set_title(title, fontsize=11)
    return fig


def figure_png(fig: Figure, dpi: float = 80) -> bytes:
    """The PNG bytes of a figure (for notebook display).

    >>> figure_png(plot_range("AA"))[:4]
    b'\\x89PNG'
    """
    buffer = io.BytesIO()
    fig.savefig(buffer, format="png", dpi=dpi)
    return buffer.getvalue()
