import sys
import threading

import pytest

from _kelbo.card import Card
from _kelbo.simulation import (
    EquityResult,
    GameType,
    PlayerEquity,
    SimulationOptions,
    calculate_equity,
)


def mask(text):
    m = 0
    for i in range(0, len(text), 2):
        m |= 1 << Card.from_string(text[i : i + 2]).id
    return m


def seeded(iterations, seed, threads=0):
    o = SimulationOptions.mc_seeded(iterations, seed)
    o.threads = threads
    return o


def figures(r):
    return ([(p.winrate, p.equity, p.std_error) for p in r.players], r.chop_rate, r.trials, r.exact)


def test_turn_counts_by_hand():
    r = calculate_equity([mask("AsAh"), mask("KsKh")], mask("2c7d9hQc"), SimulationOptions())
    assert isinstance(r, EquityResult)
    assert all(isinstance(p, PlayerEquity) for p in r.players)
    assert r.exact is True
    assert r.trials == 44
    assert r.players[0].winrate == 42 / 44
    assert r.players[1].winrate == pytest.approx(2 / 44)
    assert r.players[0].std_error == 0.0
    assert r.chop_rate == 0.0


def test_no_players():
    r = calculate_equity([], 0, SimulationOptions())
    assert r.players == []
    assert (r.chop_rate, r.trials, r.exact) == (0.0, 0, False)


def test_three_way_split_on_a_board_that_plays():
    r = calculate_equity([mask("2c3d"), mask("4c5d"), mask("2s3s")], mask("AhKhQhJhTh"), SimulationOptions())
    assert [p.equity for p in r.players] == pytest.approx([1 / 3] * 3)
    assert r.chop_rate == 1.0


def test_plo_by_keyword_only():
    holes = [mask("AsKsQdJd"), mask("8h8c7h6c")]
    flop = mask("Td9s2s")
    r = calculate_equity(holes, flop, SimulationOptions(), game=GameType.Plo)
    assert r.exact and r.trials == 41 * 40 // 2  # two of the 41 cards left
    assert sum(p.equity for p in r.players) == pytest.approx(1.0)
    with pytest.raises(TypeError):
        calculate_equity(holes, flop, SimulationOptions(), GameType.Plo)


def test_seeded_sampling_repeats_for_every_thread_count():
    holes = [mask("AsKs"), mask("QhQd"), mask("Tc9c")]
    first = calculate_equity(holes, 0, seeded(150000, 77, threads=1))
    assert first.trials == 150000 and first.exact is False
    for threads in (2, 8, -1, 0):
        assert figures(calculate_equity(holes, 0, seeded(150000, 77, threads))) == figures(first)


def test_results_are_read_only():
    r = calculate_equity([mask("AsAh"), mask("KsKh")], mask("2c7d9hQc"), SimulationOptions())
    with pytest.raises(AttributeError):
        r.trials = 3
    with pytest.raises(AttributeError):
        r.players[0].equity = 1.0


@pytest.mark.parametrize(
    "holes, board, options, kwargs, error, text",
    [
        ([mask("AsKs"), mask("QhQd")], 0, SimulationOptions.mc_seeded(-1, 1), {}, RuntimeError,
         "calculate_equity: iterations must be >= 0"),
        ([3 << (2 * i) for i in range(11)], 0, SimulationOptions(), {}, ValueError,
         "calculate_equity: at most 10 players supported for Hold'em (got 11)"),
        ([mask("AsKs"), mask("QhQd")], mask("2c3c"), SimulationOptions(), {}, RuntimeError,
         "calculate_equity: board must have 0 (preflop) or 3-5 (flop/turn/river) cards"),
        ([mask("AsKs"), mask("QhQd")], 0, SimulationOptions(), {"game": GameType.Plo}, RuntimeError,
         "calculate_equity: invalid hole mask card count"),
        ([mask("AsKs"), mask("AsQd")], 0, SimulationOptions(), {}, RuntimeError,
         "calculate_equity: overlapping cards between players or board"),
    ],
)
def test_errors(holes, board, options, kwargs, error, text):
    with pytest.raises(error) as info:
        calculate_equity(holes, board, options, **kwargs)
    assert str(info.value) == text


@pytest.mark.parametrize("holes, board, options", [(["AsKs"], 0, SimulationOptions()), ([-1], 0, SimulationOptions()),
                                                   ([3], 0, None)])
def test_argument_types(holes, board, options):
    with pytest.raises(TypeError):
        calculate_equity(holes, board, options)


def test_other_threads_run_during_a_computation():
    # With a huge switch interval the worker keeps the interpreter lock until
    # it gives it up itself; the main thread can only see the computation
    # unfinished if calculate_equity released the lock.
    holes = [mask("AsKsQdJd"), mask("8h8c7h6c")]
    started = threading.Event()
    done = []

    def work():
        started.set()
        done.append(calculate_equity(holes, 0, seeded(1000000, 1, threads=1), game=GameType.Plo))

    interval = sys.getswitchinterval()
    sys.setswitchinterval(100.0)
    try:
        worker = threading.Thread(target=work)
        worker.start()
        started.wait()
        seen_unfinished = not done
        worker.join()
    finally:
        sys.setswitchinterval(interval)
    assert seen_unfinished
    assert done[0].trials == 1000000
