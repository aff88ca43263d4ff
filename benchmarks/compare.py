"""Measure kelbo against the poker libraries Python users pick today.

    pip install -r benchmarks/requirements.txt
    python benchmarks/compare.py [--quick]

Each case runs every library that supports it on the same inputs, prints the
median wall time per call and the ratio peer/kelbo, and cross-checks results
where two libraries compute the same thing (exact equities to 1e-9, hand
orderings exactly). A disagreement is reported and makes the script exit 1.
"""

from __future__ import annotations

import argparse
import array
import os
import platform
import random
import statistics
import sys
import time
from collections.abc import Callable

import kelbo
from kelbo import GameType, RangeEquityMode, SimulationOptions
from _kelbo import eval as kev

try:
    import eval7
except ImportError:  # pragma: no cover - optional peer
    eval7 = None
try:
    import phevaluator
except ImportError:  # pragma: no cover
    phevaluator = None
try:
    import pokerkit
except ImportError:  # pragma: no cover
    pokerkit = None

RANKS = "23456789TJQKA"
SUITS = "cdhs"
CARD_TEXT = [RANKS[i % 13] + SUITS[i // 13] for i in range(52)]
failures: list[str] = []


def median_time(fn: Callable[[], object], repeat: int, number: int = 1) -> float:
    fn()  # warm up: tables, thread pools, caches
    times = []
    for _ in range(repeat):
        t0 = time.perf_counter()
        for _ in range(number):
            fn()
        times.append((time.perf_counter() - t0) / number)
    return statistics.median(times)


def fmt_time(seconds: float) -> str:
    for unit, scale in (("s", 1.0), ("ms", 1e-3), ("us", 1e-6), ("ns", 1e-9)):
        if seconds >= scale:
            return f"{seconds / scale:8.2f} {unit}"
    return f"{seconds / 1e-9:8.2f} ns"


rows: list[tuple[str, str, float, float | None, str]] = []


def record(case: str, library: str, seconds: float, kelbo_seconds: float | None, note: str = "") -> None:
    rows.append((case, library, seconds, kelbo_seconds, note))


def check(condition: bool, what: str) -> None:
    if not condition:
        failures.append(what)
        print(f"  MISMATCH: {what}", flush=True)


def random_hands(n: int, cards: int, seed: int) -> list[list[int]]:
    rnd = random.Random(seed)
    return [rnd.sample(range(52), cards) for _ in range(n)]


def mask_of(ids: list[int]) -> int:
    return sum(1 << i for i in ids)


# --------------------------------------------------------------------------- cases


def case_eval_per_call(quick: bool) -> None:
    case = "7-card eval, per call"
    hands = random_hands(2_000 if quick else 20_000, 7, 1)
    masks = [mask_of(h) for h in hands]
    n = len(hands)
    k = median_time(lambda: [kev.evaluate_mask(m) for m in masks], 5) / n
    record(case, "kelbo", k, k, "eval.evaluate_mask")
    if eval7 is not None:
        e7 = [[eval7.Card(CARD_TEXT[i]) for i in h] for h in hands]
        t = median_time(lambda: [eval7.evaluate(h) for h in e7], 5) / n
        record(case, "eval7", t, k)
        # Orderings must agree exactly: compare neighbouring hands.
        ks = kev.evaluate_masks(masks)
        es = [eval7.evaluate(h) for h in e7]
        bad = sum((ks[i] > ks[i + 1]) != (es[i] > es[i + 1]) or (ks[i] == ks[i + 1]) != (es[i] == es[i + 1])
                  for i in range(n - 1))
        check(bad == 0, f"{case}: eval7 orders {bad} hand pairs differently")
    if phevaluator is not None:
        ph = [[CARD_TEXT[i] for i in h] for h in hands]
        t = median_time(lambda: [phevaluator.evaluate_cards(*h) for h in ph], 5) / n
        record(case, "phevaluator", t, k)
        ks = kev.evaluate_masks(masks)
        ps = [phevaluator.evaluate_cards(*h) for h in ph]  # lower is better there
        bad = sum((ks[i] > ks[i + 1]) != (ps[i] < ps[i + 1]) or (ks[i] == ks[i + 1]) != (ps[i] == ps[i + 1])
                  for i in range(n - 1))
        check(bad == 0, f"{case}: phevaluator orders {bad} hand pairs differently")
    if pokerkit is not None:
        few = hands[: max(200, n // 20)]
        pk = [pokerkit.Card.parse("".join(CARD_TEXT[i] for i in h)) for h in few]
        pk = [tuple(c) for c in pk]
        t = median_time(lambda: [pokerkit.StandardHighHand.from_game(h) for h in pk], 3) / len(few)
        record(case, "pokerkit", t, k)


def case_eval_bulk(quick: bool) -> None:
    case = "7-card eval, bulk"
    n = 1_000_000 if quick else 4_000_000
    try:
        import numpy as np

        rng = np.random.default_rng(2)
        idx = np.argsort(rng.random((n, 52)), axis=1)[:, :7].astype(np.uint64)
        masks = np.bitwise_or.reduce(np.left_shift(np.uint64(1), idx), axis=1)
    except ImportError:
        masks = array.array("Q", (mask_of(h) for h in random_hands(n, 7, 2)))
    k = median_time(lambda: kev.evaluate_masks(masks), 5) / n
    record(case, "kelbo", k, k, f"eval.evaluate_masks, {n:,} masks, all cores")
    k1 = median_time(lambda: kev.evaluate_masks(masks, threads=1), 5) / n
    record(case, "kelbo (1 thread)", k1, k, f"{1 / k1 / 1e6:.0f} M hands/s")
    # Peers have no bulk API; their best is a Python loop (measured per call above).
    for _, name, seconds, _, _ in [r for r in rows if r[0] == "7-card eval, per call" and r[1] != "kelbo"]:
        record(case, name + " (Python loop)", seconds, k)


def _kelbo_equity(hands: list[str], board: str, opts: SimulationOptions, game=GameType.Holdem):
    return kelbo.calculate_equity(hands, board or None, opts, game=game)


def pokerkit_scaled(case: str, label: str, hands: list[str], hole_count: int, hand_type: object, trials: int,
                    samples: int, kelbo_seconds: float) -> None:
    """Times pokerkit's Monte Carlo on `samples` boards and scales the time to `trials`."""
    ranges = tuple(pokerkit.parse_range(h) for h in hands)
    t = median_time(
        lambda: pokerkit.calculate_equities(ranges, (), hole_count, 5, pokerkit.Deck.STANDARD, (hand_type,),
                                            sample_count=samples), 1)
    record(case, label, t * trials / samples, kelbo_seconds, f"measured {samples:,} samples")


def case_equity(quick: bool) -> None:
    # Heads-up preflop exact.
    case = "HU preflop exact (AhAs v KdKc)"
    k = median_time(lambda: _kelbo_equity(["AhAs", "KdKc"], "", SimulationOptions.exact()), 7)
    res = _kelbo_equity(["AhAs", "KdKc"], "", SimulationOptions.exact())
    record(case, "kelbo", k, k, f"{res.trials:,} boards, equity {res.players[0].equity:.6f}")
    # eval7's exact routine handles complete boards only; its Monte Carlo stands in here.
    if eval7 is not None:
        h = [eval7.Card("Ah"), eval7.Card("As")]
        vr = eval7.HandRange("KdKc")
        t = median_time(lambda: eval7.py_hand_vs_range_monte_carlo(h, vr, [], 1_712_304), 3)
        record(case, "eval7 (MC, same trial count)", t, k)
    if pokerkit is not None:
        samples = 2_000 if quick else 10_000
        pokerkit_scaled(case, "pokerkit (MC, scaled)", ["AhAs", "KdKc"], 2, pokerkit.StandardHighHand, 1_712_304, samples, k)

    # Heads-up Monte Carlo.
    trials = 1_000_000
    case = f"HU preflop MC {trials:,}"
    k = median_time(lambda: _kelbo_equity(["AhAs", "KdKc"], "", SimulationOptions.mc_seeded(trials, 1)), 5)
    record(case, "kelbo", k, k, f"{trials / k / 1e6:.0f} M trials/s")
    if eval7 is not None:
        h = [eval7.Card("Ah"), eval7.Card("As")]
        vr = eval7.HandRange("KdKc")
        t = median_time(lambda: eval7.py_hand_vs_range_monte_carlo(h, vr, [], trials), 3)
        record(case, "eval7", t, k)
    if pokerkit is not None:
        samples = 2_000 if quick else 10_000
        pokerkit_scaled(case, "pokerkit (scaled)", ["AhAs", "KdKc"], 2, pokerkit.StandardHighHand, trials, samples, k)

    # Flop exact, and the river cross-check against eval7's exact routine.
    case = "HU flop exact (AhAs v KdKc, 2c7d9h)"
    k = median_time(lambda: _kelbo_equity(["AhAs", "KdKc"], "2c7d9h", SimulationOptions.exact()), 9)
    record(case, "kelbo", k, k, "990 boards")
    if eval7 is not None:
        h = [eval7.Card("Ah"), eval7.Card("As")]
        vr = eval7.HandRange("KdKc")
        board = [eval7.Card(c) for c in ("2c", "7d", "9h")]
        t = median_time(lambda: eval7.py_hand_vs_range_monte_carlo(h, vr, board, 990), 9)
        record(case, "eval7 (MC, 990 trials)", t, k)
        rnd = random.Random(5)
        bad = 0
        for _ in range(300):
            ids = rnd.sample(range(52), 9)
            hero, villain, board = ids[:2], ids[2:4], ids[4:]
            ours = kelbo.calculate_equity([mask_of(hero), mask_of(villain)], mask_of(board)).players[0].equity
            theirs = eval7.py_hand_vs_range_exact(
                [eval7.Card(CARD_TEXT[i]) for i in hero],
                eval7.HandRange("".join(CARD_TEXT[i] for i in villain)),
                [eval7.Card(CARD_TEXT[i]) for i in board],
            )
            bad += abs(ours - theirs) > 1e-9
        check(bad == 0, f"river exact equities differ from eval7 on {bad} of 300 deals")

    # Three-way Monte Carlo.
    trials = 300_000
    case = f"3-way preflop MC {trials:,}"
    hands3 = ["AhAs", "KdKc", "QsJs"]
    k = median_time(lambda: _kelbo_equity(hands3, "", SimulationOptions.mc_seeded(trials, 1)), 5)
    record(case, "kelbo", k, k, f"{trials / k / 1e6:.0f} M trials/s")
    if pokerkit is not None:
        samples = 1_000 if quick else 5_000
        pokerkit_scaled(case, "pokerkit (scaled)", hands3, 2, pokerkit.StandardHighHand, trials, samples, k)

    # PLO heads-up.
    trials = 200_000
    case = f"PLO HU preflop MC {trials:,}"
    plo = ["AhAsKd2c", "QsJsTh9h"]
    k = median_time(lambda: _kelbo_equity(plo, "", SimulationOptions.mc_seeded(trials, 1), GameType.Plo), 5)
    record(case, "kelbo", k, k, f"{trials / k / 1e6:.1f} M trials/s")
    if pokerkit is not None:
        samples = 500 if quick else 2_000
        pokerkit_scaled(case, "pokerkit (scaled)", plo, 4, pokerkit.OmahaHoldemHand, trials, samples, k)


def case_range_equity(quick: bool) -> None:
    case = "range v range, flop (top 15% v top 30%)"
    hero = kelbo.range.generate_top_percent_range(0.15)
    villain = kelbo.range.generate_top_percent_range(0.30)
    board = kelbo.to_mask("2c7d9h")
    opts = SimulationOptions.exact()
    k = median_time(
        lambda: kelbo.simulation.calculate_range_equity(hero, villain, board, opts, RangeEquityMode.PerCombo), 5)
    record(case, "kelbo", k, k, "exact, per combo")
    if eval7 is not None:
        names = kelbo.range.rank_starting_hands(0.15)
        vnames = kelbo.range.rank_starting_hands(0.30)
        hr, vr = eval7.HandRange(",".join(names)), eval7.HandRange(",".join(vnames))
        e7board = [eval7.Card(c) for c in ("2c", "7d", "9h")]
        iters = 2_000 if quick else 10_000
        t = median_time(lambda: eval7.py_all_hands_vs_range(hr, vr, e7board, iters), 1)
        record(case, "eval7 (MC per hand)", t, k, f"{iters:,} trials per hero hand")

    # Before the flop exact requests are answered from the preflop table.
    for case, hero_text, villain_text in (
        ("range v range, preflop (AA,KK v QQ,AKs)", "AA,KK", "QQ,AKs"),
        ("range v range, preflop (top 15% v top 30%)", None, None),
    ):
        hero = kelbo.range.generate_top_percent_range(0.15) if hero_text is None else kelbo.parse_range(hero_text)
        villain = kelbo.range.generate_top_percent_range(0.30) if villain_text is None else kelbo.parse_range(villain_text)
        k = median_time(lambda: kelbo.calculate_range_equity(hero, villain), 9)
        record(case, "kelbo", k, k, "exact, per combo (preflop table)")
        if hero_text is not None:
            table = kelbo.calculate_range_equity(hero, villain)
            board_list = kelbo.simulation.calculate_range_equity(hero.raw, villain.raw, 0, opts, RangeEquityMode.PerCombo)
            t = median_time(
                lambda: kelbo.simulation.calculate_range_equity(hero.raw, villain.raw, 0, opts, RangeEquityMode.PerCombo), 1)
            record(case, "kelbo board-list engine", t, k, "exact, per combo")
            check([(e.combo_mask, e.equity) for e in table.hero] == [(e.combo_mask, e.equity) for e in board_list.hero]
                  and table.hero_aggregate_equity == board_list.hero_aggregate_equity,
                  "preflop table differs from the board-list engine")
        if eval7 is not None:
            names = kelbo.range.rank_starting_hands(0.15) if hero_text is None else [hero_text]
            vnames = kelbo.range.rank_starting_hands(0.30) if villain_text is None else [villain_text]
            hr, vr = eval7.HandRange(",".join(names)), eval7.HandRange(",".join(vnames))
            iters = 2_000 if quick else 10_000
            t = median_time(lambda: eval7.py_all_hands_vs_range(hr, vr, [], iters), 1)
            record(case, "eval7 (MC per hand)", t, k, f"{iters:,} trials per hero hand")
    case = "range v range, preflop (all v all)"
    k = median_time(lambda: kelbo.calculate_range_equity("random", "random", mode=RangeEquityMode.AggregateOnly), 5)
    record(case, "kelbo", k, k, "exact aggregate, 1,326 x 1,326 hands")


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--quick", action="store_true", help="smaller inputs, for a smoke run")
    args = parser.parse_args()
    print(f"machine: {platform.machine()}, {os.cpu_count()} logical CPUs, {platform.processor() or ''}".strip(", "))
    print(f"python {platform.python_version()}, kelbo {kelbo.__version__}")
    from importlib import metadata

    def version(name: str, module: object) -> str:
        if module is None:
            return "(missing)"
        try:
            return metadata.version(name)
        except metadata.PackageNotFoundError:
            return "?"

    peers = {"eval7": eval7, "phevaluator": phevaluator, "pokerkit": pokerkit}
    print("peers: " + ", ".join(f"{n} {version(n, m)}" for n, m in peers.items()))
    for case in (case_eval_per_call, case_eval_bulk, case_equity, case_range_equity):
        print(f"running {case.__name__} ...", flush=True)
        case(args.quick)
    print()
    print(f"| case | library | median time | peer/kelbo | note |")
    print(f"|---|---|---:|---:|---|")
    for case, lib, seconds, k, note in rows:
        ratio = "" if lib.startswith("kelbo") or not k else f"{seconds / k:,.1f}x"
        print(f"| {case} | {lib} | {fmt_time(seconds).strip()} | {ratio} | {note} |")
    if failures:
        print("\ncross-check failures:\n  " + "\n  ".join(failures))
        return 1
    print("\ncross-checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
