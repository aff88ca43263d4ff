"""Seconds from SIGINT to KeyboardInterrupt for each long entry point of the extension.

    python benchmarks/interrupt_latency.py [repeats]

Each call is sized to run for minutes; the signal comes 0.5 s in. (Player
equity is absent: requests for more trials than boards are enumerated, and
every enumeration ends within a second.)
"""

from __future__ import annotations

import os
import signal
import statistics
import sys
import threading
import time

import kelbo
from _kelbo import canonicalize, simulation
from _kelbo.range import Range
from _kelbo.simulation import GameType, RangeEquityMode, SimulationOptions


def latency(call) -> float:
    sent: list[float] = []

    def send() -> None:
        sent.append(time.monotonic())
        os.kill(os.getpid(), signal.SIGINT)

    timer = threading.Timer(0.5, send)
    timer.start()
    try:
        call()
    except KeyboardInterrupt:
        return time.monotonic() - sent[0]
    finally:
        timer.join()
    raise RuntimeError("the call finished before the signal")


def main() -> None:
    repeats = int(sys.argv[1]) if len(sys.argv) > 1 else 5
    mc = SimulationOptions.mc_seeded(2_000_000_000, 1)
    hero, villain = Range.from_string("22+,A2s+,KTo+"), Range.from_string("22+,AJo+")
    plo_hero = Range.from_string("AA**,KK**", GameType.Plo)
    plo_villain = Range.from_string("QQ**,JJ**", GameType.Plo)
    flop = kelbo.to_mask("2c 7d 9h")
    calls = {
        "calculate_range_equity, sampled": lambda: simulation.calculate_range_equity(
            hero, villain, 0, mc, RangeEquityMode.AggregateOnly),
        "calculate_range_equity, exact PLO flop": lambda: simulation.calculate_range_equity(
            plo_hero, plo_villain, flop, SimulationOptions.exact()),
        "generate_canonical_situations(5)": lambda: canonicalize.generate_canonical_situations(5),
    }
    for name, call in calls.items():
        times = [latency(call) for _ in range(repeats)]
        print(f"{name:42s} median {statistics.median(times) * 1000:6.1f} ms  max {max(times) * 1000:6.1f} ms")


if __name__ == "__main__":
    main()
