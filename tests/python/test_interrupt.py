"""Long calls stop on Ctrl-C and report progress.

Each long entry point runs work sized to take far longer than the test; a real
SIGINT is sent to the process from a timer thread. The call must raise
KeyboardInterrupt soon after (the stop latency itself is measured by
benchmarks/interrupt_latency.py), leave no worker thread behind, give the
memory back, and the next call on the same thread must give the same result
as before.
"""

from __future__ import annotations

import array
import os
import signal
import subprocess
import sys
import threading
import time
from pathlib import Path

import pytest

import kelbo
from _kelbo import canonicalize, eval, simulation
from _kelbo.range import Range as NativeRange
from _kelbo.simulation import GameType, RangeEquityMode, SimulationOptions

ROOT = Path(__file__).resolve().parents[2]
# Far above the 50 ms tick and the engines' check granularity, far below the work's own length.
STOPPED_WITHIN = 2.0
SIGNAL_AFTER = 0.3


@pytest.fixture(autouse=True)
def _sigint_raises():
    """Ctrl-C raises KeyboardInterrupt here even when the runner was started with SIGINT ignored.

    A shell starts a background job (`cmd &`, nohup) with SIGINT ignored, and Python then leaves
    it ignored: no signal would reach the calls under test.
    """
    previous = signal.signal(signal.SIGINT, signal.default_int_handler)
    yield
    signal.signal(signal.SIGINT, previous)


def _sigint_default():
    """In a child before exec: the default SIGINT action, so that Python installs its handler."""
    signal.signal(signal.SIGINT, signal.SIG_DFL)


def _native_threads() -> int:
    return len(os.listdir("/proc/self/task"))


def _rss_bytes() -> int:
    with open("/proc/self/statm") as f:
        return int(f.read().split()[1]) * os.sysconf("SC_PAGE_SIZE")


def _interrupt(call):
    """Runs call() with a SIGINT sent SIGNAL_AFTER seconds in; returns seconds from the signal to the exception."""
    sent = []

    def send():
        sent.append(time.monotonic())
        os.kill(os.getpid(), signal.SIGINT)

    timer = threading.Timer(SIGNAL_AFTER, send)
    timer.start()
    try:
        with pytest.raises(KeyboardInterrupt):
            call()
        return time.monotonic() - sent[0]
    finally:
        timer.cancel()
        timer.join()


def _mc(n, seed=1):
    return SimulationOptions.mc_seeded(n, seed)


AA_KK = [kelbo.to_mask("AhAs"), kelbo.to_mask("KdKc"), kelbo.to_mask("QsJs")]


def _plo_ranges():
    return (NativeRange.from_string("AA**,KK**", GameType.Plo), NativeRange.from_string("QQ**,JJ**", GameType.Plo))


def _holdem_ranges():
    return NativeRange.from_string("22+,A2s+,KTo+"), NativeRange.from_string("22+,AJo+")


# (name, long call, short call whose result must be unchanged by the interrupted one). Player
# equity is absent: a request for more trials than there are boards is enumerated, and every
# enumeration takes well under a second.
LONG_CALLS = [
    (
        "range_equity_sampled",
        lambda: simulation.calculate_range_equity(*_holdem_ranges(), 0, _mc(2_000_000_000),
                                                  RangeEquityMode.AggregateOnly),
        lambda: simulation.calculate_range_equity(*_holdem_ranges(), 0, _mc(100_000),
                                                  RangeEquityMode.AggregateOnly).hero_aggregate_equity,
    ),
    (
        "range_equity_exact_plo_flop",
        lambda: simulation.calculate_range_equity(*_plo_ranges(), kelbo.to_mask("2c 7d 9h"), SimulationOptions.exact()),
        lambda: simulation.calculate_range_equity(*_plo_ranges(), kelbo.to_mask("2c 7d 9h Ts 3h"),
                                                  SimulationOptions.exact()).hero_aggregate_equity,
    ),
    (
        "canonical_situations",
        lambda: canonicalize.generate_canonical_situations(5),
        lambda: len(canonicalize.generate_canonical_situations(3)),
    ),
]


@pytest.fixture(scope="module")
def bulk_masks():
    # 7-card hands, repeated: enough PLO work for many seconds.
    base = [kelbo.to_mask(t) for t in ("AhKhQhJhTh2c3d", "2c3d4h5s7c8dTh", "AsAdKcKh2d3d4d")]
    return array.array("Q", base * 4_000_000)


@pytest.mark.parametrize("name, long_call, short_call", LONG_CALLS, ids=[c[0] for c in LONG_CALLS])
def test_ctrl_c_stops_the_call_and_leaves_nothing_behind(name, long_call, short_call):
    before_result = short_call()
    threads = _native_threads()
    rss = _rss_bytes()
    latency = _interrupt(long_call)
    assert latency < STOPPED_WITHIN, f"{name} ran on for {latency:.2f} s after SIGINT"
    assert _native_threads() == threads  # every worker joined
    assert _rss_bytes() - rss < 64 << 20  # the work's memory is given back
    assert short_call() == before_result  # the next call on this thread works, unchanged


def test_ctrl_c_stops_bulk_plo_scores(bulk_masks):
    holes = array.array("Q", [kelbo.to_mask("AhAsKd2c")] * 6_000_000)
    boards = array.array("Q", [kelbo.to_mask("Qh Jd 9c 3s 3d")] * 6_000_000)
    reference = eval.plo_scores(holes[:1000], boards[:1000])
    threads = _native_threads()
    latency = _interrupt(lambda: [eval.plo_scores(holes, boards) for _ in range(100)])
    assert latency < STOPPED_WITHIN
    assert _native_threads() == threads
    assert eval.plo_scores(holes[:1000], boards[:1000]) == reference


def test_progress_counts_up_to_the_total_and_keeps_the_result():
    seen = []
    ranges = _holdem_ranges()
    options = _mc(30_000_000, 3)
    plain = simulation.calculate_range_equity(*ranges, 0, options, RangeEquityMode.AggregateOnly)
    watched = simulation.calculate_range_equity(*ranges, 0, options, RangeEquityMode.AggregateOnly,
                                                progress=lambda d, t: seen.append((d, t)))
    assert watched.hero_aggregate_equity == plain.hero_aggregate_equity  # bit for bit
    assert watched.aggregate_std_error == plain.aggregate_std_error
    assert seen, "a call of several 50 ms ticks reports progress"
    done = [d for d, _ in seen]
    assert done == sorted(done)
    assert all(0 <= d <= t for d, t in seen)
    assert seen[-1][0] == seen[-1][1] > 0  # the last report is the finished total


def test_a_raising_progress_callable_cancels_with_its_exception(bulk_masks):
    class Stop(Exception):
        pass

    def stop(done, total):
        raise Stop(done)

    with pytest.raises(Stop):
        simulation.calculate_range_equity(*_holdem_ranges(), 0, _mc(2_000_000_000), RangeEquityMode.AggregateOnly,
                                          progress=stop)
    # The bulk evaluator takes a progress callable too and finishes with the same scores.
    counts = []
    scores = eval.evaluate_masks(bulk_masks, progress=lambda d, t: counts.append((d, t)))
    assert scores == eval.evaluate_masks(bulk_masks)
    assert counts and counts[-1][0] == counts[-1][1] > 0  # finished: done equals the total


@pytest.mark.parametrize("progress", [5, "bar"])
def test_progress_must_be_callable(progress):
    with pytest.raises(TypeError, match="progress"):
        simulation.calculate_equity(AA_KK, 0, _mc(1000), progress=progress)
    with pytest.raises(TypeError, match="progress"):
        kelbo.calculate_equity(["AhAs", "KdKc"], options=kelbo.SimulationOptions.mc_seeded(1000, 1), progress=progress)


def test_package_progress_true_draws_a_tqdm_bar(capsys):
    pytest.importorskip("tqdm")
    # A PLO flop enumeration of a few tenths of a second: several 50 ms ticks.
    args = ("AA**ds", "KK**ds", "2c 7d 9h")
    r = kelbo.calculate_range_equity(*args, game=GameType.Plo, progress=True)
    assert r == kelbo.calculate_range_equity(*args, game=GameType.Plo)
    assert "range equity" in capsys.readouterr().err


def test_package_progress_true_without_tqdm_is_silent(monkeypatch, capsys):
    monkeypatch.setitem(sys.modules, "tqdm", None)
    monkeypatch.setitem(sys.modules, "tqdm.auto", None)
    r = kelbo.calculate_range_equity("AA", "KK", board="2c 7d 9h", progress=True)
    assert round(r.hero_equity, 3) == 0.916
    assert capsys.readouterr().err == ""


def test_cli_ctrl_c_prints_one_line_and_exits_130():
    proc = subprocess.Popen(
        [sys.executable, "-m", "kelbo", "range-equity", "22+,A2s+,KTo+", "22+,AJo+", "--mc", "1000000000",
         "--seed", "1"],
        stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, cwd=ROOT, preexec_fn=_sigint_default,
    )
    # Signal once the calculation runs: its worker threads have started.
    deadline = time.monotonic() + 60
    while len(os.listdir(f"/proc/{proc.pid}/task")) < 2 and time.monotonic() < deadline:
        time.sleep(0.05)
    proc.send_signal(signal.SIGINT)
    out, err = proc.communicate(timeout=60)
    assert proc.returncode == 130
    assert err == "kelbo: interrupted\n"
    assert out == ""
