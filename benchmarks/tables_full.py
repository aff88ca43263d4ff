"""Whole-street hand-strength tables: wall and CPU time of each street, and a
measured estimate of what PLO tables would cost.

    python benchmarks/tables_full.py [river turn flop] [--bins 50] [--threads 0] [--plo]

Runs in memory (the river needs about 0.5 GB, the turn with 50 bins about
1.6 GB). The PLO estimate times the bulk PLO evaluator on every four-card hand
of a few river boards and scales by the work a per-board PLO engine would do.
"""

from __future__ import annotations

import argparse
import math
import resource
import time

import numpy as np

import _kelbo
from kelbo import tables


def cpu_seconds() -> float:
    usage = resource.getrusage(resource.RUSAGE_SELF)
    return usage.ru_utime + usage.ru_stime


def run_street(street: str, bins: int, threads: int) -> None:
    wall, cpu = time.perf_counter(), cpu_seconds()
    rows = tables.compute(street, bins=bins, threads=threads)
    wall, cpu = time.perf_counter() - wall, cpu_seconds() - cpu
    hs = rows.hs
    print(f"{street:5s}: {len(rows):>11,} situations in {wall:7.1f} s wall, {cpu:7.1f} s CPU "
          f"({1e9 * cpu / len(rows):.0f} ns CPU a situation); mean HS {hs.mean():.6f}")


def plo_estimate(samples: int = 3) -> None:
    """Per river board a PLO engine scores every four-card hand of the 47 unseen cards once."""
    rng = np.random.default_rng(1)
    hands_per_board = math.comb(47, 4)
    per_eval = []
    for _ in range(samples):
        cards = rng.permutation(52)
        board = sum(1 << int(c) for c in cards[:5])
        unseen = [int(c) for c in cards[5:]]
        holes = np.array([(1 << a) | (1 << b) | (1 << c) | (1 << d)
                          for i, a in enumerate(unseen) for j, b in enumerate(unseen[i + 1:], i + 1)
                          for k, c in enumerate(unseen[j + 1:], j + 1) for d in unseen[k + 1:]], dtype=np.uint64)
        boards = np.full(len(holes), board, dtype=np.uint64)
        start = cpu_seconds()
        _kelbo.eval.plo_scores(holes, boards, threads=1)
        per_eval.append((cpu_seconds() - start) / len(holes))
    t = min(per_eval)
    river_boards, turn_boards, flop_boards = 134_459, 16_432, 1_755
    river = river_boards * hands_per_board * t
    turn = turn_boards * 48 * hands_per_board * t
    flop = flop_boards * math.comb(49, 2) * hands_per_board * t
    print(f"PLO: {1e9 * t:.0f} ns CPU per four-card evaluation (bulk, one thread), {hands_per_board:,} hands a board")
    for name, seconds in (("river", river), ("turn", turn), ("flop", flop)):
        print(f"  {name:5s}: about {seconds / 3600:8.1f} CPU hours of evaluation "
              f"(before symmetry savings, sorting and the card-removal sweep)")


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("streets", nargs="*", help="streets to build (default: all three, none with --plo)")
    parser.add_argument("--bins", type=int, default=50)
    parser.add_argument("--threads", type=int, default=0)
    parser.add_argument("--plo", action="store_true", help="also estimate the cost of PLO tables")
    args = parser.parse_args()
    streets = args.streets or ([] if args.plo else ["river", "turn", "flop"])
    for street in streets:
        run_street(street, args.bins, args.threads)
    if args.plo:
        plo_estimate()


if __name__ == "__main__":
    main()
