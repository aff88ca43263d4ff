import pickle
import threading

import pytest

from _kelbo.range import Combo, Range, generate_top_percent_range
from _kelbo.simulation import (
    GameType,
    RangeEquityEntry,
    RangeEquityMode,
    RangeEquityResult,
    SimulationOptions,
    calculate_range_equity,
)

RANKS = "23456789TJQKA"
SUITS = "cdhs"


def mask(text):
    """Mask of concatenated card texts such as "AhAs"."""
    m = 0
    for i in range(0, len(text), 2):
        m |= 1 << (RANKS.index(text[i]) + 13 * SUITS.index(text[i + 1]))
    return m


def single(text, game=GameType.Holdem):
    c = Combo()
    c.mask = mask(text)
    return Range([c], game)


def seeded(iterations, seed, threads=0):
    o = SimulationOptions.mc_seeded(iterations, seed)
    o.threads = threads
    return o


def exact(threads=0):
    o = SimulationOptions()
    o.threads = threads
    return o


def summary(r):
    return (
        [(e.combo_mask, e.equity, e.weight) for e in r.hero],
        [(e.combo_mask, e.equity, e.weight) for e in r.villain],
        r.hero_aggregate_equity,
        r.villain_aggregate_equity,
        r.trials,
        r.exact,
        r.aggregate_std_error,
    )


def test_aces_against_kings_on_the_turn():
    r = calculate_range_equity(single("AhAs"), single("KhKs"), mask("AdKdQc2c"), SimulationOptions())
    assert isinstance(r, RangeEquityResult)
    assert r.trials == 48 and r.exact
    assert len(r.hero) == 1 and len(r.villain) == 1
    entry = r.hero[0]
    assert isinstance(entry, RangeEquityEntry)
    assert entry.combo_mask == mask("AhAs") and entry.weight == 1.0
    assert entry.equity == pytest.approx(43 / 44, abs=1e-15)
    assert r.villain[0].equity == pytest.approx(1 / 44, abs=1e-15)
    assert r.hero_aggregate_equity == pytest.approx(43 / 44, abs=1e-15)
    assert r.aggregate_std_error == 0.0
    with pytest.raises(AttributeError):
        r.trials = 5
    with pytest.raises(AttributeError):
        entry.equity = 0.5

    agg = calculate_range_equity(
        single("AhAs"), single("KhKs"), mask("AdKdQc2c"), SimulationOptions(), RangeEquityMode.AggregateOnly
    )
    assert agg.hero == [] and agg.villain == []
    assert (agg.hero_aggregate_equity, agg.trials, agg.exact) == (r.hero_aggregate_equity, 48, True)


def test_sampled_aggregate_is_the_same_for_every_thread_count():
    hero, villain = Range.from_string("AA, KQs"), Range.from_string("22+, AK")
    results = [
        summary(calculate_range_equity(hero, villain, 0, seeded(200000, 42, t), mode=RangeEquityMode.AGGREGATE_ONLY))
        for t in (1, 2, 8)
    ]
    assert results[0] == results[1] == results[2]
    _, _, equity, villain_equity, trials, is_exact, std_error = results[0]
    assert trials == 200000 and not is_exact and std_error > 0
    assert villain_equity == 1.0 - equity


def test_per_combo_is_the_same_for_every_thread_count():
    hero, villain = generate_top_percent_range(0.15), generate_top_percent_range(0.30)
    board = mask("Ks7d2c")
    results = [summary(calculate_range_equity(hero, villain, board, exact(t))) for t in (1, 2, 8)]
    assert results[0] == results[1] == results[2]
    assert results[0][4] == 1176 and len(results[0][0]) > 64


def test_mode_enumeration():
    assert RangeEquityMode.PER_COMBO == RangeEquityMode.PerCombo
    assert RangeEquityMode.AGGREGATE_ONLY == RangeEquityMode.AggregateOnly
    assert int(RangeEquityMode.AggregateOnly) == 1 and RangeEquityMode(0) == RangeEquityMode.PerCombo
    assert pickle.loads(pickle.dumps(RangeEquityMode.AggregateOnly)) == RangeEquityMode.AggregateOnly


@pytest.mark.parametrize(
    "hero_game, villain_game, text",
    [
        (GameType.Holdem, GameType.Plo, "hero range is Hold'em but villain range is PLO"),
        (GameType.Plo, GameType.Holdem, "hero range is PLO but villain range is Hold'em"),
    ],
)
def test_game_mismatch_is_refused_before_computing(hero_game, villain_game, text):
    hero = Range([], hero_game)
    villain = Range([], villain_game)
    # Negative iterations would fail in the computation; the binding refuses first.
    with pytest.raises(ValueError) as err:
        calculate_range_equity(hero, villain, 0, SimulationOptions.mc_random(-1))
    assert str(err.value) == f"calculate_range_equity: {text}; both ranges must be the same game"


@pytest.mark.parametrize(
    "hero, villain, board, options, mode, message",
    [
        ("AA", "KK", 0, SimulationOptions.mc_random(-1), RangeEquityMode.PerCombo,
         "calculate_range_equity: iterations must be >= 0"),
        ("AA", "KK", mask("2c3c"), SimulationOptions(), RangeEquityMode.PerCombo,
         "calculate_range_equity: board must have 0 (preflop) or 3-5 (flop/turn/river) cards"),
        ("AhAs", "AhAd", 0, SimulationOptions.mc_seeded(1000, 1), RangeEquityMode.AggregateOnly,
         "calculate_range_equity: no card-compatible hero/villain combo pair found after 10000 draws; "
         "the two ranges appear to block each other"),
        ("22+", "AK", 0, SimulationOptions(), RangeEquityMode.PerCombo,
         "calculate_range_equity: would allocate ~931 MB of evaluation cache (limit 512 MB). "
         "Reduce SimulationOptions::iterations or narrow the range / fix more board cards."),
    ],
)
def test_failures(hero, villain, board, options, mode, message):
    with pytest.raises(RuntimeError) as err:
        calculate_range_equity(Range.from_string(hero), Range.from_string(villain), board, options, mode)
    assert str(err.value) == message


def test_wide_plo_request_fails_with_plo_wording():
    plo = Range.from_string("AA**", GameType.Plo)
    with pytest.raises(RuntimeError, match=r"^calculate_range_equity: this PLO range-vs-range request would "
                                           r"allocate ~69013 MB .*RangeEquityMode::AggregateOnly"):
        calculate_range_equity(plo, plo, 0, SimulationOptions())


def test_plo_sampled_against_everything():
    hero = Range.from_string("AA**,KK**,QQ**", GameType.Plo)
    villain = Range.from_string("****", GameType.Plo)
    r = calculate_range_equity(hero, villain, 0, SimulationOptions.mc_seeded(20000, 5), RangeEquityMode.AggregateOnly)
    assert r.trials == 20000 and not r.exact
    assert 0.55 < r.hero_aggregate_equity < 0.70


def test_other_threads_run_during_a_computation():
    hero = Range.from_string("AA**,KK**", GameType.Plo)
    villain = Range.from_string("****", GameType.Plo)
    started = threading.Event()
    out = []

    def work():
        started.set()
        out.append(calculate_range_equity(hero, villain, 0, seeded(1000000, 1, 1), RangeEquityMode.AggregateOnly))

    t = threading.Thread(target=work)
    t.start()
    started.wait()
    spins = 0
    while t.is_alive():
        spins += 1
    t.join()
    assert out and out[0].trials == 1000000
    # With the interpreter lock held for the whole call this loop could barely run.
    assert spins > 1000


@pytest.mark.parametrize(
    "hero, villain, board, mode",
    [
        ("AA:0.5, KQs, 72o:0.25", "22+:0.75, AK", "Ks7d2c", RangeEquityMode.PerCombo),
        ("AA", "KK", "AdKdQc2c", RangeEquityMode.AggregateOnly),  # no entries on either side
    ],
)
def test_entry_columns_and_the_package_entries_agree_with_the_entries(hero, villain, board, mode):
    import kelbo

    raw = calculate_range_equity(Range.from_string(hero), Range.from_string(villain), mask(board), exact(), mode)
    for entries, columns in ((raw.hero, raw.hero_columns), (raw.villain, raw.villain_columns)):
        assert isinstance(columns, tuple) and len(columns) == 3
        assert list(zip(*columns)) == [(e.combo_mask, e.equity, e.weight) for e in entries]
    result = kelbo.calculate_range_equity(hero, villain, board, mode=mode)
    for ours, theirs in ((result.hero, raw.hero), (result.villain, raw.villain)):
        assert [(e.combo_mask, e.equity, e.weight) for e in ours] == [
            (e.combo_mask, e.equity, e.weight) for e in theirs
        ]
        assert all(type(e.combo_mask) is int and type(e.weight) is float for e in ours)
    if mode == RangeEquityMode.PerCombo:
        assert {e.weight for e in result.hero} == {0.5, 1.0, 0.25}
