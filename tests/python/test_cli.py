import json
import subprocess
import sys

import pytest

import kelbo
from kelbo.cli import main


def run(capsys, *argv):
    code = main(list(argv))
    out, err = capsys.readouterr()
    return code, out, err


def run_json(capsys, *argv):
    code, out, err = run(capsys, *argv, "--json")
    assert code == 0, err
    return json.loads(out)


def test_equity_json_matches_library(capsys):
    data = run_json(capsys, "equity", "AhAs", "KdKc", "--board", "2c7d9h")
    direct = kelbo.calculate_equity(["AhAs", "KdKc"], "2c7d9h")
    assert [p["equity"] for p in data["players"]] == [p.equity for p in direct.players]
    assert [p["hand"] for p in data["players"]] == ["AsAh", "KdKc"]
    assert data["exact"] is True and data["trials"] == 990
    for p, q in zip(data["players"], direct.players):
        assert p["tie"] == pytest.approx(q.equity - q.winrate)


def test_equity_text_table(capsys):
    code, out, _ = run(capsys, "equity", "AhAs", "KdKc", "--board", "2c 7d 9h Ts")
    assert code == 0
    lines = out.splitlines()
    assert lines[0].split() == ["hand", "win", "tie", "equity", "std.err"]
    assert lines[1].startswith("AsAh") and lines[2].startswith("KdKc")
    assert lines[-1] == "trials: 44 (exact)"


def test_equity_monte_carlo_is_reproducible(capsys):
    a = run_json(capsys, "equity", "AhAs", "KdKc", "QsJs", "--mc", "20000", "--seed", "5", "--threads", "1")
    b = run_json(capsys, "equity", "AhAs", "KdKc", "QsJs", "--mc", "20000", "--seed", "5", "--threads", "2")
    assert a == b
    assert a["exact"] is False and a["trials"] == 20000


def test_equity_plo(capsys):
    data = run_json(capsys, "equity", "AhAsKd2c", "QsJsTh9h", "--game", "plo", "--mc", "5000", "--seed", "1")
    assert sum(p["equity"] for p in data["players"]) == pytest.approx(1.0)


def test_range_equity_and_grid(capsys):
    data = run_json(capsys, "range-equity", "AA,KK,AKs", "QQ", "--board", "2c7d9h", "--grid")
    assert data["exact"] is True
    assert data["hero_equity"] + data["villain_equity"] == pytest.approx(1.0)
    grid = data["grid"]["equity"]
    assert grid[0][0] is not None and grid[1][1] is not None  # AA, KK on the diagonal
    assert grid[0][1] is not None  # AKs above the diagonal
    assert grid[1][0] is None  # no AKo
    assert grid[5][5] is None
    code, out, _ = run(capsys, "range-equity", "AA", "KK", "--board", "2c7d9h")
    assert code == 0 and out.startswith("hero")


def test_eval(capsys):
    data = run_json(capsys, "eval", "Ah Kh Qh Jh Th")
    assert data == {"category": "StraightFlush", "kickers": [14], "description": "Straight Flush [14]"}
    data = run_json(capsys, "eval", "AhAs", "--board", "Ad Kc 2s 7h 9d")
    assert data["category"] == "ThreeOfAKind"
    code, out, _ = run(capsys, "eval", "Ah Kh Qh Jh Th")
    assert out.strip() == "StraightFlush: Straight Flush [14]"


def test_range(capsys):
    data = run_json(capsys, "range", "AKs,QQ:0.5")
    assert data["combos"] == 10 and data["total_weight"] == pytest.approx(7.0)
    data = run_json(capsys, "range", "AA**", "--game", "plo")
    assert data["combos"] == 6961
    code, out, _ = run(capsys, "range", "AKs", "--list")
    assert out.splitlines()[0] == "combos: 4"
    assert len(out.splitlines()) == 6


def test_canon(capsys):
    a = run_json(capsys, "canon", "AhKh", "Qh2c3d")
    b = run_json(capsys, "canon", "AsKs", "Qs2d3c")
    assert a == b


@pytest.mark.parametrize(
    "argv, message",
    [
        (["equity", "AhAs", "AhKd"], "calculate_equity: overlapping cards between players or board"),
        (["equity", "AhAx", "KdKc"], "Invalid suit char"),
        (["equity", "AhAs", "KdKc", "--board", "2c7d"], "board must have 0 (preflop) or 3-5"),
        (["range", "AKx"], ""),
        (["eval", "AhKh"], "evaluate_mask requires 5 to 7 cards"),
        (["canon", "AhKh", "Qh2x"], "Invalid suit char"),
        (["equity", "AhAs", "KdKc", "--mc", "abc"], "invalid int value"),
        (["equity", "AhAs", "KdKc", "--seed", "3"], "--seed needs --mc"),
        (["frobnicate"], "invalid choice"),
    ],
)
def test_errors_are_one_line_with_status_2(capsys, argv, message):
    code, out, err = run(capsys, *argv)
    assert code == 2
    assert out == ""
    assert err.count("\n") == 1 and err.startswith("kelbo: error: ")
    assert message in err


def test_module_entry_point_runs():
    proc = subprocess.run(
        [sys.executable, "-m", "kelbo", "equity", "AhAs", "KdKc", "--board", "2c7d9hTs3c", "--json"],
        capture_output=True,
        text=True,
        check=False,
    )
    assert proc.returncode == 0, proc.stderr
    data = json.loads(proc.stdout)
    assert data["players"][0]["equity"] == 1.0 and data["trials"] == 1
