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
        assert p["tie"] == q.tie and p["win"] == q.win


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
    assert data == {"category": "StraightFlush", "kickers": [14], "description": "Straight Flush [A]"}
    data = run_json(capsys, "eval", "AhAs", "--board", "Ad Kc 2s 7h 9d")
    assert data["category"] == "ThreeOfAKind"
    code, out, _ = run(capsys, "eval", "Ah Kh Qh Jh Th")
    assert out.strip() == "Straight Flush [A]"


def test_range(capsys):
    data = run_json(capsys, "range", "AKs,QQ:0.5")
    assert data["combos"] == 10 and data["total_weight"] == pytest.approx(7.0)
    data = run_json(capsys, "range", "AA**", "--game", "plo")
    assert data["combos"] == 6961
    code, out, _ = run(capsys, "range", "AKs", "--list")
    assert out.splitlines()[:3] == ["combos: 4", "total weight: 4", "text: AKs"]
    assert out.splitlines()[3:] == ["AcKc:1", "AdKd:1", "AhKh:1", "AsKs:1"]


def test_canon(capsys):
    a = run_json(capsys, "canon", "AhKh", "Qh2c3d")
    b = run_json(capsys, "canon", "AsKs", "Qs2d3c")
    assert a == b


@pytest.mark.parametrize(
    "argv, message",
    [
        (["equity", "AhAs", "AhKd"], "card Ah is in both hand 1 'AhAs' and hand 2 'AhKd'"),
        (["equity", "AhAs", "KdKc", "--board", "Ah7d2c"], "card Ah is in both hand 1 'AhAs' and the board 'Ah7d2c'"),
        (["equity", "AhAs", "KdKc", "--dead", "Kd"], "card Kd is in both hand 2 'KdKc' and --dead 'Kd'"),
        (["equity", "AhAx", "KdKc"], "hand 1 'AhAx': card 'Ax' in 'AhAx' has an invalid suit 'x'"),
        (["equity", "AhAsKd2c", "QsJsTh9h"], "hand 1 'AhAsKd2c' has 4 cards: add --game plo for Omaha"),
        (["equity", "AhAs", "KdKc", "--game", "plo"], "hand 1 'AhAs' has 2 cards: Hold'em hands need --game holdem"),
        (["equity", "AhAs", "KdKc", "--board", "2c7d"], "--board '2c7d' has 2 cards; a board has 3 (flop)"),
        (["equity", "AhAs", "KdKc", "--board", "2c7d8h9hTh2s"], "--board '2c7d8h9hTh2s' has 6 cards"),
        (["equity", "AhAs"], "equity needs at least two players: add a hand, a range or 'random'"),
        (["equity"], "equity needs at least two players"),
        (["equity", "AhAs", "KK", "QQ"], "ranges work for two players"),
        (["equity", "AhAs", "KK+ds"], "range 2 'KK+ds': range item 'KK+ds': expected"),
        (["equity", "AhAs", "KdKc", "--mc", "abc"], "--mc takes a whole number, got 'abc'"),
        (["equity", "AhAs", "KdKc", "--mc", "2147483648"], "--mc must be in 1..2147483647, got 2147483648"),
        (["equity", "AhAs", "KdKc", "--mc", "0"], "--mc must be in 1..2147483647, got 0"),
        (["equity", "AhAs", "KdKc", "--mc", "10", "--seed", "-1"], "--seed must be in 0..18446744073709551615"),
        (["equity", "AhAs", "KdKc", "--threads", "-2"], "--threads must be in 0..4096, got -2"),
        (["equity", "AhAs", "KdKc", "--seed", "3"], "--seed needs --mc"),
        (["range", "AKx"], "range item 'AKx': expected a pair (QQ)"),
        (["range", "KK+ds"], "range item 'KK+ds': expected a Hold'em item (suit shapes and 4-card patterns are PLO"),
        (["range", "AA blah"], "range item 'AA blah': expected"),
        (["range", "AKs**"], "range item 'AKs**': expected"),
        (["range", "QQ++"], "range item 'QQ++': expected"),
        (["range", "AAs"], "range item 'AAs': a pair takes no 's' or 'o' (write AA)"),
        (["range", "KQ+"], "range item 'KQ+': unsupported unsuffixed '+' range (only AK+ is supported): KQ+"),
        (["range", "AKs:1.5"], "range item 'AKs:1.5': range weight must be in (0.0, 1.0]"),
        (["range", "AKs, AK"], "range item 'AK': combo AcKc is already in item 'AKs'"),
        (["range", ""], "range '' is empty; give at least one hand"),
        (["range", " , "], "range ' , ' is empty"),
        (["range", "AA**", "--game", "plo", "--list", "x"], "unrecognized arguments: x"),
        (["range-equity", "AA", ""], "villain range '' is empty"),
        (["range-equity", "AA", "KK", "--grid", "--game", "plo"], "hero range 'AA'"),
        (["range-equity", "AA**", "KK**", "--grid", "--game", "plo"], "--grid is for Hold'em ranges"),
        (["eval", "AhKh"], "eval needs 5 to 7 cards, 'AhKh' has 2: add --board"),
        (["eval", "AhKhQhJhTh9h8h7h"], "eval needs 5 to 7 cards, 'AhKhQhJhTh9h8h7h' has 8"),
        (["eval", "AhAsKd2c", "--board", "2h3h4h"], "hand 'AhAsKd2c' has 4 cards: add --game plo for Omaha"),
        (["eval", "AhAs", "--board", "Ah3h4h"], "card Ah is in both hand 'AhAs' and the board 'Ah3h4h'"),
        (["canon", "AhKh", "Qh2x"], "--board 'Qh2x': card '2x' in 'Qh2x' has an invalid suit 'x'"),
        (["canon", "AhKh", "Ah2c3d"], "card Ah is in both hero 'AhKh' and the board 'Ah2c3d'"),
        (["canon", "AhKh", "Qh2c3d4d5d6d"], "--board 'Qh2c3d4d5d6d' has 6 cards"),
        (["canon", "AhKhQd", "2c3d4h"], "hero 'AhKhQd' has 3 cards; canon takes a two-card Hold'em hand"),
        (["frobnicate"], "invalid choice"),
    ],
)
def test_errors_are_one_line_with_status_2(capsys, argv, message):
    code, out, err = run(capsys, *argv)
    assert code == 2
    assert out == ""
    assert err.count("\n") == 1 and err.startswith("kelbo: error: ")
    assert message in err


@pytest.mark.parametrize(
    "argv, message",
    [
        (["equity", "AhAs"], "equity needs at least two players"),
        (["equity", "AhAs", "AhKd"], "card Ah is in both"),
        (["range", "KK+ds"], "range item 'KK+ds'"),
        (["equity", "AhAs", "KdKc", "--mc", "x"], "--mc takes a whole number"),
        (["frobnicate"], "invalid choice"),
    ],
)
def test_json_errors_are_json_on_stderr(capsys, argv, message):
    code, out, err = run(capsys, *argv, "--json")
    assert code == 2 and out == ""
    data = json.loads(err)
    assert data["status"] == 2 and message in data["error"]


def test_version(capsys):
    with pytest.raises(SystemExit) as info:
        main(["--version"])
    assert info.value.code == 0
    assert capsys.readouterr().out.strip() == f"kelbo {kelbo.__version__}"


def test_every_argument_has_help():
    import argparse

    from kelbo.cli import build_parser

    parser = build_parser()
    subparsers = next(a for a in parser._actions if isinstance(a, argparse._SubParsersAction))
    for name, sub in subparsers.choices.items():
        for action in sub._actions:
            assert action.help, f"{name}: {action.dest} has no help"
        assert sub.format_help()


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


@pytest.mark.parametrize(
    "players, engine",
    [
        (["AhKh", "QQ+,AK"], "range"),
        (["QQ+,AK", "AhKh"], "range"),
        (["AhKh", "random"], "range"),
        (["QQ+", "22+"], "range"),
        (["AhKh", "QsQd"], "hands"),
        (["AhKh", "QsQd", "7c6c"], "hands"),
    ],
)
def test_equity_routes_each_pairing_to_its_engine(capsys, players, engine):
    data = run_json(capsys, "equity", *players, "--board", "Ks7d2c")
    if engine == "hands":
        direct = kelbo.calculate_equity(players, "Ks7d2c")
        assert [p["equity"] for p in data["players"]] == [p.equity for p in direct.players]
    else:
        ranges = [kelbo.Range.all() if p == "random" else kelbo.Range(p) for p in players]
        direct = kelbo.calculate_range_equity(ranges[0], ranges[1], "Ks7d2c")
        assert data["hero_equity"] == direct.hero_equity
        assert [r["combo"] for r in data["hero_combos"]] == [
            e.combo for e in sorted(direct.hero, key=lambda e: (-e.equity, -e.weight, e.combo_mask))
        ]


def test_hand_against_range_removes_the_hand_from_the_range(capsys):
    data = run_json(capsys, "equity", "AhKh", "QQ+,AK", "--board", "Ks7d2c")
    combos = [r["combo"] for r in data["villain_combos"]]
    assert all("Ah" not in c and "Kh" not in c and "Ks" not in c for c in combos)
    assert len(combos) == 3 + 1 + 6 + 6  # AA without Ah, KK without Kh and Ks, QQ, AK without Ah, Kh, Ks


def test_per_combo_table_is_sorted_by_equity(capsys):
    code, out, _ = run(capsys, "range-equity", "AA, KK, QQ:0.5", "JJ", "--board", "2c7d9h", "--mode", "per-combo")
    assert code == 0
    lines = out.splitlines()
    start = lines.index("hero combos (18), best first:")
    assert lines[start + 1].split() == ["combo", "weight", "equity"]
    rows = [line.split() for line in lines[start + 2 : start + 20]]
    equities = [float(r[2].rstrip("%")) for r in rows]
    assert equities == sorted(equities, reverse=True)
    assert {r[1] for r in rows[-6:]} == {"0.5"}  # the queens do worst against jacks
    data = run_json(capsys, "range-equity", "AA, KK, QQ:0.5", "JJ", "--board", "2c7d9h", "--mode", "per-combo")
    assert len(data["hero_combos"]) == 18 and data["hero_combos"][0].keys() == {"combo", "weight", "equity"}


def test_grid_has_a_legend(capsys):
    code, out, _ = run(capsys, "range-equity", "AA, AKs", "QQ", "--grid")
    assert code == 0
    assert "suited hands above it, offsuit below" in out.splitlines()[-1]
    data = run_json(capsys, "range-equity", "AA, AKs", "QQ", "--grid")
    assert "suited" in data["grid_legend"]


def test_dead_cards_on_the_command_line(capsys):
    data = run_json(capsys, "equity", "AhKh", "QsQd", "--board", "Jh Th 2c", "--dead", "9h 8h")
    direct = kelbo.calculate_equity(["AhKh", "QsQd"], "Jh Th 2c", dead="9h8h")
    assert [p["equity"] for p in data["players"]] == [p.equity for p in direct.players]
    assert data["dead"] == "9h8h" and data["trials"] == 903
    ranged = run_json(capsys, "range-equity", "AA", "KK", "--dead", "As Ks", "--mode", "per-combo", "--board", "2c7d9h")
    assert len(ranged["hero_combos"]) == 3 and len(ranged["villain_combos"]) == 3
