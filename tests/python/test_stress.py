"""Equity requests from many Python threads at once.

Both computing functions release the interpreter lock, so sixteen threads run
them truly concurrently (some requests also start worker threads of their
own). Seeded requests are reproducible, so every concurrent result must equal,
bit for bit, the result of the same request made alone; and failing calls on
several threads at once must each raise their own request's error, never a
message left by another thread.
"""

import threading

import pytest

from _kelbo import simulation as sim
from _kelbo import utils
from _kelbo.card import Card
from _kelbo.range import Range, generate_top_percent_range
from _kelbo.simulation import GameType, SimulationOptions

if not hasattr(sim, "calculate_equity"):
    pytest.skip("calculate_equity is not built yet", allow_module_level=True)

needs_range_equity = pytest.mark.skipif(
    not hasattr(sim, "calculate_range_equity"), reason="calculate_range_equity is not built yet"
)

THREADS = 16
PASSES = 2


def mask(text):
    return utils.cards_to_mask([Card.from_string(card) for card in text.split()])


def seeded(iterations, seed, threads=0):
    options = SimulationOptions.mc_seeded(iterations, seed)
    options.threads = threads
    return options


def run_on_threads(work):
    """Runs work(t) on THREADS threads released together; returns the results in thread order."""
    start = threading.Barrier(THREADS)
    results = [None] * THREADS
    errors = []

    def body(t):
        try:
            start.wait()
            results[t] = work(t)
        except BaseException as error:  # reported on the main thread
            errors.append(error)

    threads = [threading.Thread(target=body, args=(t,)) for t in range(THREADS)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    if errors:
        raise errors[0]
    return results


# repr of a float is exact, so equal reprs mean bit-for-bit equal results (NaN included).
def equity_key(result):
    players = tuple((p.winrate, p.equity, p.std_error) for p in result.players)
    return repr((players, result.chop_rate, result.trials, result.exact))


def range_equity_key(result):
    def entries(side):
        return tuple((e.combo_mask, e.equity, e.weight) for e in side)

    return repr(
        (
            entries(result.hero),
            entries(result.villain),
            result.hero_aggregate_equity,
            result.villain_aggregate_equity,
            result.trials,
            result.exact,
            result.aggregate_std_error,
        )
    )


AS_KS, QC_QD, SEVENS = mask("As Ks"), mask("Qc Qd"), mask("7h 7s")
FLOP = mask("2c 7d 9h")

EQUITY_REQUESTS = [
    # heads-up before the flop, sampled
    lambda: sim.calculate_equity([AS_KS, QC_QD], 0, seeded(150_000, 11)),
    # three players on the flop, every board
    lambda: sim.calculate_equity([AS_KS, QC_QD, SEVENS], FLOP, SimulationOptions()),
    # enough trials for several chunks on worker threads of the call's own
    lambda: sim.calculate_equity([AS_KS, QC_QD], 0, seeded(400_000, 5, threads=3)),
    # six players before the flop
    lambda: sim.calculate_equity(
        [AS_KS, QC_QD, SEVENS, mask("Jc Tc"), mask("5s 4s"), mask("Ah 2d")], 0, seeded(100_000, 3)
    ),
    # PLO, three players before the flop
    lambda: sim.calculate_equity(
        [mask("As Ah Ks Kh"), mask("Qc Qd Jc Jd"), mask("Tc 9c 8s 8h")],
        0,
        seeded(20_000, 17),
        game=GameType.Plo,
    ),
]


def range_equity_requests():
    aces_kings, aks_queens = Range.from_string("AA, KK"), Range.from_string("AKs, QQ")
    wide, strong = Range.from_string("22+, A2s+, KTo+"), Range.from_string("QQ+, AKs")
    pairs, top = Range.from_string("22+, A2s+"), generate_top_percent_range(0.1)
    plo_aces, plo_kings = Range.from_string("AA**ds", GameType.Plo), Range.from_string("KK**ds", GameType.Plo)
    return [
        lambda: sim.calculate_range_equity(aces_kings, aks_queens, FLOP, SimulationOptions()),
        lambda: sim.calculate_range_equity(wide, strong, 0, seeded(100_000, 7), sim.RangeEquityMode.AggregateOnly),
        lambda: sim.calculate_range_equity(pairs, top, mask("2c 7d 9h Ts"), seeded(500, 3)),
        lambda: sim.calculate_range_equity(aks_queens, Range.from_string("JJ, T9s"), 0, seeded(50_000, 1)),
        lambda: sim.calculate_range_equity(
            plo_aces, plo_kings, mask("2c 7d 9h"), seeded(50_000, 9), sim.RangeEquityMode.AggregateOnly
        ),
    ]


def concurrent_matches_serial(requests, key):
    serial = [key(request()) for request in requests]

    def work(t):
        # Each thread walks the requests from its own starting point, so different requests overlap.
        order = [(t + i) % len(requests) for i in range(len(requests))] * PASSES
        return [(i, key(requests[i]())) for i in order]

    for per_thread in run_on_threads(work):
        for i, got in per_thread:
            assert got == serial[i], f"request {i}"


def test_concurrent_equity_equals_serial():
    concurrent_matches_serial(EQUITY_REQUESTS, equity_key)


@needs_range_equity
def test_concurrent_range_equity_equals_serial():
    concurrent_matches_serial(range_equity_requests(), range_equity_key)


@needs_range_equity
def test_mixed_equity_and_range_equity_threads():
    requests = [(r, equity_key) for r in EQUITY_REQUESTS] + [(r, range_equity_key) for r in range_equity_requests()]
    serial = [key(request()) for request, key in requests]
    got = run_on_threads(lambda t: requests[t % len(requests)][1](requests[t % len(requests)][0]()))
    assert got == [serial[t % len(requests)] for t in range(THREADS)]


def failing_request(t):
    """A request that fails, with a text that mostly differs from thread to thread."""
    holes = [mask("As Ks")] * 40
    kind = t % 4
    if kind == 0:  # "... at most 10 players supported for Hold'em (got 11 + t)"
        return lambda: sim.calculate_equity(holes[: 11 + t], 0, seeded(100, 1))
    if kind == 1:  # "... at most 32 players supported for PLO (got 33 + t)"
        return lambda: sim.calculate_equity([mask("As Ks Qs Js")] * (33 + t), 0, seeded(100, 1), game=GameType.Plo)
    if kind == 2 and hasattr(sim, "calculate_range_equity"):
        # the evaluation cache limit, whose text gives the size the request would need
        everything = Range.all()
        return lambda: sim.calculate_range_equity(everything, everything, 0, seeded(120_000 + 7_919 * t, 1))
    if kind == 3 and hasattr(sim, "calculate_range_equity"):
        return lambda: sim.calculate_range_equity(Range.from_string("AA"), Range.from_string("KK"), mask("2c 3c"),
                                                  SimulationOptions())
    return lambda: sim.calculate_equity([AS_KS, QC_QD], mask("2c 3c"), SimulationOptions())  # board of two cards


def outcome(call):
    try:
        call()
    except Exception as error:  # the failure is the result here
        return type(error), str(error)
    return None


def test_concurrent_failures_keep_their_own_message():
    calls = [failing_request(t) for t in range(THREADS)]
    serial = [outcome(call) for call in calls]
    assert all(s is not None for s in serial)
    assert len({text for _, text in serial}) >= THREADS // 2  # mostly distinct, so a mix-up would show

    def work(t):
        # Failures interleaved with successes on the same thread.
        seen = []
        for _ in range(4):
            seen.append(outcome(calls[t]))
            EQUITY_REQUESTS[t % len(EQUITY_REQUESTS)]()
        return seen

    for t, seen in enumerate(run_on_threads(work)):
        assert seen == [serial[t]] * 4, f"thread {t}"
