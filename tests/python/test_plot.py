"""Pictures: rendered to PNG under Agg and checked by their pixels."""

from __future__ import annotations

import subprocess
import sys
from html.parser import HTMLParser

import matplotlib

matplotlib.use("Agg")

import pytest  # noqa: E402
from plot_support import Picture, reference_class, reference_classes, reference_equity_by_class  # noqa: E402

import kelbo  # noqa: E402
from kelbo import _colors, _html, plot  # noqa: E402
from kelbo._categories import hand_categories  # noqa: E402

RANGES = [
    "QQ+",
    "QQ+, AKs, AKo:0.5",
    "22+, A2s+, KTo+, 72o",
    "AsKs, 7c2d:0.25",
]


def kind(name: str) -> str:
    return _colors.PAIR if len(name) == 2 else _colors.SUITED if name.endswith("s") else _colors.OFFSUIT


def cell_names():
    for c in range(13):
        for r in range(13):
            yield r, c


def reference_shares(rng) -> dict[tuple[int, int], tuple[str, float]]:
    """Per occupied cell: the class name and the weight of its combos over the class's size."""
    out: dict[tuple[int, int], tuple[str, float]] = {}
    for c in rng.combos():
        name, r, col = reference_class(c.mask)
        size = 6 if len(name) == 2 else 4 if name.endswith("s") else 12
        out[(r, col)] = (name, out.get((r, col), (name, 0.0))[1] + c.weight / size)
    return out


@pytest.mark.parametrize("text", RANGES)
def test_plot_range_fills_exactly_the_classes_of_the_range(text, tmp_path):
    rng = kelbo.parse_range(text)
    fig = plot.plot_range(rng)
    pic = Picture(fig, tmp_path / "range.png")
    assert (pic.width, pic.height) == (640, 700)
    ax = fig.axes[0]
    expected = reference_shares(rng)
    assert len(expected) == len(reference_classes(rng))
    occupied = 0
    for r, c in cell_names():
        top, bottom = (c - 0.4, r - 0.42), (c - 0.4, r + 0.42)  # clear of the label
        if pic.is_colour(ax, *top, _colors.EMPTY):
            assert (r, c) not in expected, f"cell {(r, c)} of {text} drawn empty"
            assert pic.is_colour(ax, *bottom, _colors.EMPTY)
            continue
        occupied += 1
        assert (r, c) in expected, f"cell {(r, c)} drawn but not in {text}"
        name, share = expected[(r, c)]
        fill = kind(name)
        assert pic.is_colour(ax, *bottom, fill if share >= 0.1 else _colors.tint(fill)), (name, share)
        assert pic.is_colour(ax, *top, fill if share >= 0.95 else _colors.tint(fill)), (name, share)
    assert occupied == len(expected)


def test_plot_range_known_cells(tmp_path):
    fig = plot.plot_range("QQ+, AKo:0.5")
    pic = Picture(fig, tmp_path / "r.png")
    ax = fig.axes[0]
    assert pic.is_colour(ax, -0.4, 0.42, _colors.PAIR)  # AA, bottom of the cell
    assert pic.is_colour(ax, -0.4, -0.42, _colors.PAIR)  # AA, top of the cell: filled all the way
    assert pic.is_colour(ax, 7 - 0.4, 12 + 0.42, _colors.EMPTY)  # 72o: row of the 2, column of the 7
    assert pic.is_colour(ax, 0 - 0.4, 1 + 0.42, _colors.OFFSUIT)  # AKo, bottom half filled
    assert pic.is_colour(ax, 0 - 0.4, 1 - 0.42, _colors.tint(_colors.OFFSUIT))  # ... top half pale
    assert pic.is_colour(ax, 1 - 0.4, 0 + 0.42, _colors.EMPTY)  # AKs not in the range


def test_plot_range_saves_svg(tmp_path):
    path = tmp_path / "range.svg"
    plot.plot_range("AA").savefig(path)
    text = path.read_text()
    assert "<svg" in text and _colors.PAIR.lower() in text.lower()


def test_plot_range_refuses_plo():
    with pytest.raises(ValueError, match="PLO"):
        plot.plot_range(kelbo.parse_range("AA**", kelbo.GameType.Plo))


def per_combo(hero: str, villain: str, board: str):
    return kelbo.calculate_range_equity(hero, villain, board, mode=kelbo.RangeEquityMode.PerCombo)


def test_plot_grid_equity_colours_each_class_by_its_equity(tmp_path):
    result = per_combo("AA, KK, AKs, 72o:0.5, T9s, 65o", "QQ, JJ, AQs", "Qc 7d 2h")
    fig = plot.plot_grid_equity(result)
    pic = Picture(fig, tmp_path / "heat.png")
    assert (pic.width, pic.height) == (720, 660)
    ax = fig.axes[0]
    expected = reference_equity_by_class(result.hero)
    assert len(expected) == 6
    coloured = 0
    for r, c in cell_names():
        corner = (c - 0.42, r - 0.42)  # away from the printed text
        if (r, c) in expected:
            coloured += 1
            assert pic.is_colour(ax, *corner, _colors.diverging(expected[(r, c)]), tol=0.025), (r, c)
        else:
            assert pic.is_colour(ax, *corner, _colors.EMPTY), (r, c)
    assert coloured == 6
    # 72o made two pair: above 50 %, so green dominates; T9s is behind: red dominates.
    red, green, _ = pic.at(ax, 7 - 0.42, 12 - 0.42)
    assert green > red
    red, green, _ = pic.at(ax, 5 - 0.42, 4 - 0.42)
    assert red > green


def test_plot_grid_equity_needs_per_combo_holdem():
    aggregate = kelbo.calculate_range_equity("AA", "KK", "2c7d9h", mode=kelbo.RangeEquityMode.AggregateOnly)
    with pytest.raises(ValueError, match="per-combo"):
        plot.plot_grid_equity(aggregate)
    plo = kelbo.calculate_range_equity(
        "AsAdKhKc", "QsQdJhJc", "2c7d9h", mode=kelbo.RangeEquityMode.PerCombo, game=kelbo.GameType.Plo
    )
    with pytest.raises(ValueError, match="PLO"):
        plot.plot_grid_equity(plo)


def test_distribution_points_are_cumulative_weight_shares():
    class E:
        def __init__(self, equity, weight):
            self.equity, self.weight, self.combo_mask = equity, weight, 3

    edges, equities = plot.distribution_points([E(0.2, 1.0), E(0.9, 3.0), E(0.5, 0.0), E(0.6, 4.0)])
    assert equities == [0.9, 0.6, 0.2]
    assert edges == pytest.approx([0.0, 3 / 8, 7 / 8, 1.0])


def reference_curve(entries, x: float) -> float | None:
    """Equity at share x of the weight, strongest combos first; None near a step."""
    ordered = sorted(entries, key=lambda e: -e.equity)
    total = sum(e.weight for e in ordered)
    start = 0.0
    for e in ordered:
        end = start + e.weight / total
        if start + 0.01 < x < end - 0.01:
            return e.equity
        start = end
    return None


def test_plot_equity_distribution_draws_both_curves(tmp_path):
    result = per_combo("AA, KK:0.5, 72s:0.25", "QQ, JJ", "2c 7d 9h")
    fig = plot.plot_equity_distribution(result)
    pic = Picture(fig, tmp_path / "dist.png")
    assert (pic.width, pic.height) == (700, 460)
    ax = fig.axes[0]
    checked = 0
    for entries, colour in ((result.hero, plot.HERO), (result.villain, plot.VILLAIN)):
        for x in (0.05, 0.2, 0.35, 0.5, 0.65, 0.8, 0.95):
            y = reference_curve(entries, x)
            if y is not None:
                checked += 1
                assert pic.is_colour(ax, x, y, colour, tol=0.05), (colour, x, y)
    assert checked >= 8
    # 72s (two pair, the weakest hero class by weight) sits at the right end, below KK.
    hero = sorted(result.hero, key=lambda e: -e.equity)
    assert reference_class(hero[0].combo_mask)[0] == "AA"


def reference_category_shares(rng, board: int, game) -> dict[str, float]:
    from kelbo._categories import CATEGORY_NAMES

    totals = dict.fromkeys(CATEGORY_NAMES, 0.0)
    weight = 0.0
    for c in rng.combos():
        if c.mask & board:
            continue
        value = kelbo.eval.evaluate_hand(board, c.mask, game=game)
        totals[CATEGORY_NAMES[value.category.value - 1]] += c.weight
        weight += c.weight
    return {k: v / weight for k, v in totals.items()}


@pytest.mark.parametrize(
    ("text", "board", "game"),
    [
        ("22+, A2s+, KTo+:0.5, T9s, 65s", "Ah Kd 7h", kelbo.GameType.Holdem),
        ("22+, A2s+, K9o+", "9c 8c 7d 2s", kelbo.GameType.Holdem),
        ("random", "Qs Qd 4c 4h Kc", kelbo.GameType.Holdem),
        ("AA**ds, KQJT", "Ah Kd 7h", kelbo.GameType.Plo),
    ],
)
def test_hand_categories_match_the_evaluator(text, board, game):
    rng = kelbo.range.Range.all(game) if text == "random" else kelbo.parse_range(text, game)
    mask = kelbo.to_mask(board)
    shares = hand_categories(rng, mask)
    assert shares.categories == pytest.approx(reference_category_shares(rng, mask, game))
    assert sum(shares.categories.values()) == pytest.approx(1.0)


@pytest.mark.parametrize(
    ("hole", "board", "draws"),
    [
        ("AhKh", "2h 7h 9c", ["Flush draw"]),
        ("AhKc", "2h 7h 9h", ["Flush draw"]),
        ("KcQc", "2h 7h 9h", []),  # the flush draw is the board's alone
        ("8c9d", "7h 6s 2c", ["Open-ended straight draw"]),
        ("8c9d", "Jh 7s 2c", ["Gutshot"]),
        ("9c7d", "Jh 8s 5c", ["Open-ended straight draw"]),  # double gutshot: 6 or T
        ("Ac2d", "3h 4s 9c", ["Gutshot"]),  # the wheel needs a five
        ("AcAd", "Th 9s 8c", []),  # only the board draws to the straight
        ("Tc9d", "Jh 8s 7c", []),  # a made straight draws to nothing more
        ("8h9h", "7h 6h 2c", ["Flush draw", "Open-ended straight draw"]),
        ("8h9h", "7h 6h 2c 3d Kd", []),  # no draws on the river
    ],
)
def test_draws(hole, board, draws):
    rng = kelbo.parse_range(hole)
    shares = hand_categories(rng, kelbo.to_mask(board))
    assert sorted(name for name, share in shares.draws.items() if share == 1.0) == sorted(draws)
    assert all(share in (0.0, 1.0) for share in shares.draws.values())


def test_hand_categories_errors():
    rng = kelbo.parse_range("AA")
    with pytest.raises(ValueError, match="3 to 5 cards"):
        hand_categories(rng, kelbo.to_mask("Ah Kd"))
    with pytest.raises(ValueError, match="no combo"):
        hand_categories(kelbo.parse_range("AhAs"), kelbo.to_mask("Ah Kd 2c"))


def test_plot_hand_categories_bars(tmp_path):
    fig = plot.plot_hand_categories("AA, 72s", "Ah Kd 2c", dead="7s")
    pic = Picture(fig, tmp_path / "cats.png")
    ax = fig.axes[0]
    labels = [t.get_text() for t in ax.get_yticklabels()]
    assert labels[:9] == ["Straight flush", "Four of a kind", "Full house", "Flush", "Straight",
                          "Three of a kind", "Two pair", "One pair", "High card"]
    assert labels[9:] == ["Flush draw", "Open-ended straight draw", "Gutshot"]
    # AA: 3 combos left, all trips; 72s: 3 suits left (7s is dead, 2c on the board) -> 2 combos, one pair.
    trips, pair, high = labels.index("Three of a kind"), labels.index("One pair"), labels.index("High card")
    bar, off = plot.BAR, -0.28  # read above the middle of a bar, clear of the value printed after it
    assert pic.is_colour(ax, 0.57, trips + off, bar)  # 3 of 5 combos
    assert pic.is_colour(ax, 0.63, trips + off, "#ffffff")
    assert pic.is_colour(ax, 0.37, pair + off, bar)
    assert pic.is_colour(ax, 0.43, pair + off, "#ffffff")
    assert pic.is_colour(ax, 0.05, high + off, "#ffffff")
    assert pic.is_colour(ax, 0.05, labels.index("Flush draw") + off, "#ffffff")


@pytest.mark.parametrize("name", ["plot_range", "plot_grid_equity", "plot_equity_distribution", "plot_hand_categories"])
def test_missing_matplotlib_names_the_extra(name, monkeypatch):
    result = per_combo("AA", "KK", "2c7d9h")
    args = {
        "plot_range": ("AA",),
        "plot_grid_equity": (result,),
        "plot_equity_distribution": (result,),
        "plot_hand_categories": ("AA", "2c7d9h"),
    }[name]
    for module in [m for m in sys.modules if m == "matplotlib" or m.startswith("matplotlib.")]:
        monkeypatch.setitem(sys.modules, module, None)
    with pytest.raises(ImportError, match=r'pip install "kelbo\[plot\]"'):
        getattr(plot, name)(*args)


def test_import_kelbo_does_not_import_matplotlib():
    code = (
        "import sys, kelbo, kelbo.plot, kelbo._html\n"
        "kelbo._html.range_html(kelbo.parse_range('QQ+'))\n"
        "assert 'matplotlib' not in sys.modules, 'matplotlib imported'\n"
    )
    subprocess.run([sys.executable, "-c", code], check=True)


class GridCells(HTMLParser):
    """The <td> cells of a kelbo HTML grid: their attributes and text."""

    def __init__(self, html: str):
        super().__init__()
        self.cells: list[dict[str, str]] = []
        self.heads: list[str] = []
        self._in: str | None = None
        self.feed(html)

    def handle_starttag(self, tag, attrs):
        if tag == "td":
            self.cells.append({**{k: v or "" for k, v in attrs}, "text": ""})
        if tag in ("td", "th"):
            self._in = tag
        if tag == "th":
            self.heads.append("")

    def handle_endtag(self, tag):
        if tag in ("td", "th"):
            self._in = None

    def handle_data(self, data):
        if self._in == "td":
            self.cells[-1]["text"] += data
        elif self._in == "th":
            self.heads[-1] += data


def style_background(cell: dict[str, str]) -> str:
    return next(p.split(":", 1)[1] for p in cell["style"].split(";") if p.startswith("background:"))


@pytest.mark.parametrize("text", RANGES)
def test_range_html_grid(text):
    rng = kelbo.parse_range(text)
    page = GridCells(_html.range_html(rng))
    assert len(page.cells) == 169
    assert page.heads == [""] + list("AKQJT98765432") * 2  # the column labels, then each row's label
    expected = reference_shares(rng)
    occupied = 0
    for k, cell in enumerate(page.cells):
        r, c = divmod(k, 13)
        share = float(cell["data-share"])
        background = style_background(cell)
        if (r, c) not in expected:
            assert share == 0 and background == _colors.EMPTY
            continue
        occupied += 1
        name, want = expected[(r, c)]
        assert cell["text"] == name and cell["title"].startswith(name + ":")
        assert share == pytest.approx(want, rel=1e-5)
        fill = kind(name)
        if want >= 1 - 1e-9:
            assert background == fill
        else:
            assert background == f"linear-gradient(to top,{fill} {100 * want:.1f}%,{_colors.tint(fill)} {100 * want:.1f}%)"
    assert occupied == len(expected)


def test_range_html_known_cells_and_plo():
    cells = GridCells(_html.range_html(kelbo.parse_range("QQ+"))).cells
    aa, o72 = cells[0], cells[12 * 13 + 7]
    assert aa["text"] == "AA" and style_background(aa) == _colors.PAIR
    assert o72["text"] == "72o" and style_background(o72) == _colors.EMPTY
    plo_range = kelbo.parse_range("AA**ds", kelbo.GameType.Plo)
    plo = _html.range_html(plo_range)
    assert "<td" not in plo and f"PLO range AA**ds: {plo_range.size()} combos" in plo


def test_range_equity_html_grid():
    result = per_combo("AA, KK, AKs, 72o:0.5, T9s, 65o", "QQ, JJ, AQs", "Qc 7d 2h")
    page = GridCells(_html.range_equity_html(result))
    expected = reference_equity_by_class(result.hero)
    assert len(page.cells) == 169
    seen = 0
    for k, cell in enumerate(page.cells):
        cell_rc = divmod(k, 13)
        if cell_rc in expected:
            seen += 1
            value = expected[cell_rc]
            assert float(cell["data-equity"]) == pytest.approx(value, rel=1e-5)
            assert style_background(cell) == _colors.diverging(value)
            assert cell["text"].endswith(f"{100 * value:.0f}")
        else:
            assert "data-equity" not in cell and style_background(cell) == _colors.EMPTY
    assert seen == len(expected) == 6
    aggregate = kelbo.calculate_range_equity("AA", "KK", "2c7d9h", mode=kelbo.RangeEquityMode.AggregateOnly)
    summary = _html.range_equity_html(aggregate)
    assert "<td" not in summary and f"hero {100 * aggregate.hero_aggregate_equity:.1f}%" in summary


def test_diverging_colours():
    assert _colors.diverging(0.0) == _colors.DIVERGING[0]
    assert _colors.diverging(0.5) == _colors.DIVERGING[1]
    assert _colors.diverging(1.0) == _colors.DIVERGING[2]
    assert _colors.diverging(-1.0) == _colors.DIVERGING[0] and _colors.diverging(2.0) == _colors.DIVERGING[2]


def png_size(data: bytes) -> tuple[int, int]:
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    return int.from_bytes(data[16:20], "big"), int.from_bytes(data[20:24], "big")  # IHDR width, height


def test_notebook_display_of_ranges():
    rng = kelbo.Range("QQ+, AKo:0.5")
    html = rng._repr_html_()
    assert "QQ+, AKo:0.5: 30 combos, weight 24" in html
    cells = GridCells(html).cells
    assert style_background(cells[0]) == _colors.PAIR and style_background(cells[12 * 13 + 7]) == _colors.EMPTY
    assert float(cells[13]["data-share"]) == 0.5  # AKo
    assert png_size(rng._repr_png_()) == (512, 560)  # the grid at 80 dpi
    plo = kelbo.Range("AA**ds", kelbo.GameType.Plo)
    assert "<td" not in plo._repr_html_() and plo._repr_png_() is None


def test_notebook_display_of_range_equity():
    result = per_combo("AA, KK, AKs", "QQ, JJ", "2c 7d 9h")
    cells = GridCells(result._repr_html_()).cells
    expected = reference_equity_by_class(result.hero)
    assert {divmod(k, 13) for k, cell in enumerate(cells) if "data-equity" in cell} == set(expected)
    assert png_size(result._repr_png_()) == (576, 528)
    aggregate = kelbo.calculate_range_equity("AA", "KK", "2c7d9h", mode=kelbo.RangeEquityMode.AggregateOnly)
    assert "<td" not in aggregate._repr_html_() and aggregate._repr_png_() is None
    plo = kelbo.calculate_range_equity(
        "AsAdKhKc, AcAhKsKd", "QsQdJhJc", "2c7d9h", mode=kelbo.RangeEquityMode.PerCombo, game=kelbo.GameType.Plo
    )
    assert png_size(plo._repr_png_()) == (560, 368)  # the equity distribution


def test_notebook_display_without_matplotlib(monkeypatch):
    for module in [m for m in sys.modules if m == "matplotlib" or m.startswith("matplotlib.")]:
        monkeypatch.setitem(sys.modules, module, None)
    rng = kelbo.Range("QQ+")
    assert rng._repr_png_() is None
    assert len(GridCells(rng._repr_html_()).cells) == 169
    assert per_combo("AA", "KK", "2c7d9h")._repr_png_() is None


def test_docstring_examples():
    import doctest

    from kelbo import _categories, _grid

    for module in (plot, _grid, _categories):
        failures, tried = doctest.testmod(module, optionflags=doctest.ELLIPSIS)
        assert failures == 0, module.__name__
        assert tried > 0, module.__name__


def test_plots_draw_into_given_axes(tmp_path):
    from matplotlib.figure import Figure

    fig = Figure(figsize=(12, 6), dpi=100, layout="constrained")
    left, right = fig.subplots(1, 2)
    assert plot.plot_range("QQ+", ax=left) is fig
    assert plot.plot_equity_distribution(per_combo("AA", "KK", "2c7d9h"), ax=right) is fig
    pic = Picture(fig, tmp_path / "both.png")
    assert (pic.width, pic.height) == (1200, 600)
    assert pic.is_colour(left, -0.4, 0.42, _colors.PAIR)  # AA
    assert pic.is_colour(left, 7 - 0.4, 12 + 0.42, _colors.EMPTY)  # 72o
    assert right.get_title() == "Equity distribution"
