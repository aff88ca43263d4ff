"""Creating and dropping many handles and large results does not grow the process.

Each workload runs in a fresh interpreter, so that memory freed by earlier
work cannot hide a leak: two rounds warm the allocators up (the situation
generator's worker threads bring malloc arenas of their own), then the
resident set size may not grow by more than a modest bound over the measured
rounds. Every workload is sized so that leaking what it creates (a deck handle
per deck, a range handle per range, the situation list, an exception per
failure) would exceed the bound at least twice over.
"""

import gc
import os
import pickle
import subprocess
import sys

import pytest

from _kelbo import canonicalize as canon
from _kelbo.card import Card
from _kelbo.deck import Deck
from _kelbo.range import Combo, Range
from _kelbo.simulation import GameType

PAGE = os.sysconf("SC_PAGE_SIZE")
BOUND = 8 << 20  # bytes of growth allowed over all measured rounds
ACE = Card.from_string("As")


def resident_bytes():
    with open("/proc/self/statm") as statm:
        return int(statm.read().split()[1]) * PAGE


def growth(work, rounds):
    for _ in range(2):
        work()
    gc.collect()
    before = resident_bytes()
    for _ in range(rounds):
        work()
        gc.collect()
    return resident_bytes() - before


def decks():
    for seed in range(50_000):
        deck = Deck()
        deck.shuffle(seed)
        deck.deal(3)


def decks_from_lists():
    cards = [Card.from_id(i) for i in range(52)]
    for _ in range(20_000):
        deck = Deck(cards)
        deck.cards
        repr(deck)
    pickle.loads(pickle.dumps(deck))


def refused_decks():
    for _ in range(20_000):
        try:
            Deck([ACE, ACE])
        except ValueError:
            pass


def ranges_from_text():
    for _ in range(2_000):
        r = Range.from_string("22+, A2s+, KTo+:0.5")
        r.combos()
        r.valid_combos(1)


def refused_ranges():
    bad = Combo()
    bad.mask = 7
    for _ in range(10_000):
        for make in (lambda: Range.from_string("22+, AKx"), lambda: Range([bad], GameType.Holdem)):
            try:
                make()
            except ValueError:
                pass


def big_plo_ranges():
    everything = Range.all(GameType.Plo)
    aces = Range.from_string("AA**", GameType.Plo)
    everything.combos()
    (everything - aces).combos()
    (everything | aces).valid_combos(1 << 51)


def flop_situations():
    situations = canon.generate_canonical_situations(3)
    assert len(situations) == 1_286_792


WORKLOADS = {
    "decks": (decks, 3),
    "decks_from_lists": (decks_from_lists, 3),
    "refused_decks": (refused_decks, 3),
    "ranges_from_text": (ranges_from_text, 3),
    "refused_ranges": (refused_ranges, 3),
    "big_plo_ranges": (big_plo_ranges, 4),
    "flop_situations": (flop_situations, 2),
}


@pytest.mark.parametrize("name", WORKLOADS)
def test_no_growth(name):
    run = subprocess.run([sys.executable, __file__, name], capture_output=True, text=True, timeout=300)
    assert run.returncode == 0, run.stderr
    assert int(run.stdout) < BOUND


if __name__ == "__main__":
    work, rounds = WORKLOADS[sys.argv[1]]
    print(growth(work, rounds))
