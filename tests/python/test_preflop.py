"""The preflop table from Python: heads-up counts, the preflop range engine,
the matrices, and the package's routing of exact preflop range requests."""

import json
import math

import numpy as np
import pytest

import kelbo
from _kelbo import preflop, simulation
from _kelbo.range import Range
from _kelbo.simulation import GameType, RangeEquityMode, SimulationOptions
from kelbo.cli import main

PER_COMBO = RangeEquityMode.PerCombo
AGGREGATE = RangeEquityMode.AggregateOnly


def entries(list_):
    return [(e.combo_mask, e.equity, e.weight) for e in list_]


def figures(r):
    return (entries(r.hero), entries(r.villain), r.hero_aggregate_equity, r.villain_aggregate_equity, r.trials,
            r.exact, r.aggregate_std_error)


@pytest.mark.parametrize("hero, villain", [("AhAs", "KdKc"), ("7c2d", "AsKs"), ("AhKh", "AsKs"), ("Th9h", "TdTc")])
def test_heads_up_equity_is_the_tables_counts(hero, villain):
    wins, ties, losses = preflop.matchup_counts(kelbo.to_mask(hero), kelbo.to_mask(villain))
    assert wins + ties + losses == preflop.BOARDS == 1712304
    r = kelbo.calculate_equity([hero, villain])
    assert r.exact and r.trials == preflop.BOARDS
    w, t = wins / preflop.BOARDS, ties / preflop.BOARDS
    assert r.players[0].winrate == w and r.chop_rate == t
    assert r.players[0].equity == w + 0.5 * t and r.players[1].equity == 1.0 - (w + 0.5 * t)
    back = preflop.matchup_counts(kelbo.to_mask(villain), kelbo.to_mask(hero))
    assert back == (losses, ties, wins)


def test_matchup_counts_refuses_bad_hands():
    with pytest.raises(RuntimeError, match="^preflop_matchup_counts: overlapping cards between players or board$"):
        preflop.matchup_counts(kelbo.to_mask("AhAs"), kelbo.to_mask("AhKd"))
    with pytest.raises(RuntimeError, match="^preflop_matchup_counts: invalid hole mask card count$"):
        preflop.matchup_counts(kelbo.to_mask("AhAsKd"), kelbo.to_mask("QdQc"))


@pytest.mark.parametrize(
    "hero, villain",
    [("AhAs:0.5, KdKc", "QQ:0.25, AKs"), ("AhKh", "AsAd, AhAc, KhKs"), ("AhAs", "AhAd, AsAc")],
)
@pytest.mark.parametrize("mode", [PER_COMBO, AGGREGATE])
def test_range_engine_equals_the_board_list_engine(hero, villain, mode):
    h, v = Range.from_string(hero), Range.from_string(villain)
    expected = simulation.calculate_range_equity(h, v, 0, SimulationOptions.exact(), mode)
    assert figures(preflop.calculate_range_equity(h, v, SimulationOptions.exact(), mode)) == figures(expected)
    assert figures(kelbo.calculate_range_equity(hero, villain, mode=mode)) == figures(expected)


def test_requests_too_large_for_the_cache_now_work():
    hero, villain = "QQ+,AK", "TT+,AQs+,KQs"
    with pytest.raises(RuntimeError, match="would allocate"):
        simulation.calculate_range_equity(Range.from_string(hero), Range.from_string(villain), 0,
                                          SimulationOptions.exact(), PER_COMBO)
    r = kelbo.calculate_range_equity(hero, villain)
    assert r.exact and r.trials == 2598960
    assert len(r.hero) == 34 and len(r.villain) == 42
    assert 0.4 < r.hero_aggregate_equity < 0.6
    every = kelbo.calculate_range_equity("AhAs", "random", mode=AGGREGATE)
    assert every.hero_aggregate_equity == pytest.approx(0.8520, abs=1e-3)


def test_other_requests_keep_their_engines():
    # A board, Monte-Carlo options or PLO ranges never reach the table.
    on_flop = kelbo.calculate_range_equity("AA", "KK", "2c7d9h")
    assert on_flop.trials == 1176
    sampled = kelbo.calculate_range_equity("AA", "KK", options=SimulationOptions.mc_seeded(5000, 1), mode=AGGREGATE)
    assert not sampled.exact and sampled.trials == 5000 and sampled.aggregate_std_error > 0
    per_combo_sampled = kelbo.calculate_range_equity("AhAs", "KdKc", options=SimulationOptions.mc_seeded(300, 1))
    assert not per_combo_sampled.exact and per_combo_sampled.trials == 300
    plo = kelbo.calculate_range_equity("AAKK", "random", options=SimulationOptions.mc_seeded(2000, 3),
                                       mode=AGGREGATE, game=GameType.Plo)
    assert plo.trials == 2000 and not plo.exact


@pytest.mark.parametrize(
    "hero, villain, options, error, message",
    [
        (Range.from_string("AA"), Range.from_string("AAKK", GameType.Plo), SimulationOptions.exact(), ValueError,
         "calculate_range_equity: hero range is Hold'em but villain range is PLO; both ranges must be the same game"),
        (Range.from_string("AA"), Range.from_string("KK"), SimulationOptions.mc_random(-1), RuntimeError,
         "calculate_range_equity: iterations must be >= 0"),
    ],
)
def test_package_refusals_keep_their_messages(hero, villain, options, error, message):
    with pytest.raises(error) as direct:
        simulation.calculate_range_equity(hero, villain, 0, options, PER_COMBO)
    with pytest.raises(error) as routed:
        kelbo.calculate_range_equity(hero, villain, options=options)
    with pytest.raises(error) as table:
        preflop.calculate_range_equity(hero, villain, options)
    assert str(direct.value) == str(routed.value) == str(table.value) == message


def test_table_engine_refuses_what_it_does_not_serve():
    plo = Range.from_string("AAKK", GameType.Plo)
    with pytest.raises(ValueError, match="PLO ranges go to calculate_range_equity"):
        preflop.calculate_range_equity(plo, plo)
    with pytest.raises(ValueError, match="sampled requests go to calculate_range_equity"):
        preflop.calculate_range_equity(Range.from_string("AA"), Range.from_string("KK"),
                                       SimulationOptions.mc_seeded(1000, 1), AGGREGATE)
    assert not preflop.table_serves(Range.from_string("AA"), Range.from_string("KK"), kelbo.to_mask("2c7d9h"),
                                    SimulationOptions.exact())


@pytest.mark.parametrize("text", ["random", "any", " Random ", "ANY"])
def test_random_and_any_mean_every_hand(text):
    assert kelbo.parse_range(text).size() == 1326
    assert kelbo.parse_range(text, GameType.Plo).size() == 270725
    with pytest.raises(ValueError):
        kelbo.parse_range("randomly")


def test_matrices_are_numpy_buffers():
    classes = np.asarray(preflop.class_matrix())
    assert classes.shape == (169, 169) and classes.dtype == np.float64
    np.testing.assert_allclose(np.diag(classes), 0.5, atol=1e-12)
    np.testing.assert_allclose(classes + classes.T, 1.0, atol=1e-12)
    aa_v_kk = kelbo.calculate_range_equity("AA", "KK", mode=AGGREGATE).hero_aggregate_equity
    assert classes[0, 1 * 13 + 1] == pytest.approx(aa_v_kk, abs=1e-12)
    # Suited above the diagonal, offsuit below: AKs (row 0, column 1) beats AKo (row 1, column 0) slightly.
    assert 0.5 < classes[1, 13] < 0.55
    hands = np.asarray(preflop.hand_matrix())
    assert hands.shape == (1326, 1326)
    assert np.isnan(hands).sum() == 1326 * 101
    combos = Range.all(GameType.Holdem).combos()
    i, j = 0, 1325
    assert combos[i].mask & combos[j].mask == 0
    r = simulation.calculate_equity([combos[i].mask, combos[j].mask], 0, SimulationOptions.exact())
    assert hands[i, j] == pytest.approx(r.players[0].equity, abs=1e-15)
    assert math.isnan(hands[5, 5])


def test_cli_range_equity_and_grid_use_the_table(capsys):
    code = main(["range-equity", "QQ+,AK", "TT+,AQs+,KQs", "--json"])
    out, err = capsys.readouterr()
    assert code == 0, err
    data = json.loads(out)
    assert data["exact"] is True and data["trials"] == 2598960
    direct = kelbo.calculate_range_equity("QQ+,AK", "TT+,AQs+,KQs", mode=AGGREGATE)
    assert data["hero_equity"] == direct.hero_aggregate_equity
    code = main(["range-equity", "random", "any", "--grid", "--json"])
    out, err = capsys.readouterr()
    assert code == 0, err
    grid = json.loads(out)["grid"]["equity"]
    assert grid[0][0] == pytest.approx(0.852, abs=1e-3)  # AA against any hand
    assert grid[12][12] < grid[0][0]
    code = main(["range-equity", "AA", "KK", "--mc", "1000", "--seed", "1", "--json"])
    out, _ = capsys.readouterr()
    assert code == 0 and json.loads(out)["exact"] is False
