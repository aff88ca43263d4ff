"""The command line's pictures (--plot) and its labelled grid (--grid --json)."""

from __future__ import annotations

import json
import sys

import matplotlib
import pytest

matplotlib.use("Agg")

import matplotlib.image  # noqa: E402
from plot_support import reference_class, reference_equity_by_class  # noqa: E402

import kelbo  # noqa: E402
from kelbo import _colors  # noqa: E402
from kelbo.cli import main  # noqa: E402

ORDER = "AKQJT98765432"


def run(capsys, *argv):
    code = main(list(argv))
    out, err = capsys.readouterr()
    return code, out, err


def test_grid_json_has_labels_and_matches_the_library(capsys):
    code, out, err = run(capsys, "range-equity", "AA, KK, AKs, 72o", "QQ", "--board", "2c7d9h", "--grid", "--json")
    assert code == 0, err
    grid = json.loads(out)["grid"]
    assert grid["rows"] == list(ORDER) and grid["columns"] == list(ORDER)
    assert grid["hands"][0][:2] == ["AA", "AKs"] and grid["hands"][1][0] == "AKo"
    assert grid["hands"][12][7] == "72o" and grid["hands"][7][12] == "72s"
    result = kelbo.calculate_range_equity("AA, KK, AKs, 72o", "QQ", "2c7d9h", mode=kelbo.RangeEquityMode.PerCombo)
    for e in result.hero:
        name, r, c = reference_class(e.combo_mask)
        assert grid["hands"][r][c] == name
    expected = reference_equity_by_class(result.hero)
    for r in range(13):
        for c in range(13):
            if (r, c) in expected:
                assert grid["equity"][r][c] == pytest.approx(expected[(r, c)])
            else:
                assert grid["equity"][r][c] is None


def test_grid_text_has_labels(capsys):
    code, out, _ = run(capsys, "range-equity", "AA, 72o", "QQ", "--board", "2c7d9h", "--grid")
    assert code == 0
    lines = out.splitlines()
    header = next(i for i, line in enumerate(lines) if line.split() == list(ORDER))
    rows = lines[header + 1 : header + 14]
    assert [row.split()[0] for row in rows] == list(ORDER)
    assert rows[0].split()[1] != "-" and rows[0].split()[2] == "-"  # AA, no AKs
    assert rows[12].split()[8] != "-"  # 72o: row 2, column 7


@pytest.mark.parametrize(
    ("argv", "size"),
    [
        (["range", "QQ+, AKs"], (640, 700)),
        (["range-equity", "QQ+, AKs", "JJ, AQs", "--board", "2c7d9h"], (700, 460)),
        (["range-equity", "QQ+, AKs", "JJ, AQs", "--board", "2c7d9h", "--grid"], (720, 660)),
    ],
)
def test_plot_png(argv, size, capsys, tmp_path):
    path = tmp_path / "out.png"
    code, out, err = run(capsys, *argv, "--plot", str(path))
    assert code == 0, err
    assert out.rstrip().endswith(f"plot: {path}")
    assert path.read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"
    pixels = matplotlib.image.imread(path)
    assert (pixels.shape[1], pixels.shape[0]) == size


def test_plot_svg_and_json(capsys, tmp_path):
    path = tmp_path / "range.svg"
    code, out, err = run(capsys, "range", "AA", "--plot", str(path), "--json")
    assert code == 0, err
    assert json.loads(out)["plot"] == str(path)
    text = path.read_text()
    assert text.lstrip().startswith("<?xml") and "<svg" in text and _colors.PAIR in text


@pytest.mark.parametrize(
    ("argv", "message"),
    [
        (["range", "AA", "--plot", "{tmp}/range.txt"], "must end in one of"),
        (["range", "AA", "--plot", "{tmp}/range"], "must end in one of"),
        (["range", "AA", "--plot", "{tmp}/no/such/dir/range.png"], "--plot"),
        (["range", "AA**", "--game", "plo", "--plot", "{tmp}/r.png"], "PLO"),
    ],
)
def test_plot_errors(argv, message, capsys, tmp_path):
    code, _, err = run(capsys, *[a.format(tmp=tmp_path) for a in argv])
    assert code == 2
    assert err.startswith("kelbo: error:") and message in err
    assert not (tmp_path / "r.png").exists()


def test_plot_without_matplotlib(capsys, tmp_path, monkeypatch):
    for module in [m for m in sys.modules if m == "matplotlib" or m.startswith("matplotlib.")]:
        monkeypatch.setitem(sys.modules, module, None)
    code, _, err = run(capsys, "range", "AA", "--plot", str(tmp_path / "r.png"))
    assert code == 2 and 'pip install "kelbo[plot]"' in err
