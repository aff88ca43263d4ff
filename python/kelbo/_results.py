"""Result types of the package: plain, picklable values with short readable reprs."""

from __future__ import annotations

from dataclasses import dataclass
from typing import Any

import _kelbo

from ._cards import as_index, mask_text

__all__ = [
    "EquityResult",
    "PlayerEquity",
    "RangeEquityEntry",
    "RangeEquityResult",
    "SimulationOptions",
]


def _pct(x: float) -> str:
    return f"{100.0 * x:.2f}%"


def _kind(exact: bool, trials: int) -> str:
    if exact:
        return f"exact, {trials} board{'' if trials == 1 else 's'}"
    return f"Monte Carlo, {trials} trial{'' if trials == 1 else 's'}"


def _check_int(name: str, value: Any, low: int, high: int) -> int:
    index = as_index(value)
    if index is None:
        raise TypeError(f"{name} must be an integer, got {type(value).__name__} {value!r}")
    if not low <= index <= high:
        raise ValueError(f"{name} must be in {low}..{high}, got {index}")
    return index


class SimulationOptions(_kelbo.simulation.SimulationOptions):
    """How to compute equity: exact enumeration (the default) or Monte Carlo.

    >>> SimulationOptions()
    SimulationOptions.exact()
    >>> SimulationOptions.mc_seeded(10000, seed=7)
    SimulationOptions.mc_seeded(10000, seed=7)
    >>> SimulationOptions(iterations=5000, threads=2)
    SimulationOptions.mc_random(5000, threads=2)
    """

    def __init__(
        self, iterations: int = 0, seed: int = 0, deterministic: bool = False, threads: int = 0
    ) -> None:
        super().__init__()
        self.iterations = _check_int("iterations", iterations, 0, 2**31 - 1)
        self.seed = _check_int("seed", seed, 0, 2**64 - 1)
        self.deterministic = bool(deterministic)
        self.threads = _check_int("threads", threads, 0, 2**31 - 1)

    @classmethod
    def _copy(cls, raw: _kelbo.simulation.SimulationOptions) -> SimulationOptions:
        return cls(raw.iterations, raw.seed, raw.deterministic, raw.threads)

    @classmethod
    def exact(cls) -> SimulationOptions:  # type: ignore[override]
        """Exact enumeration of every board.

        >>> SimulationOptions.exact().effective_mode()
        <SimulationMode.Exact: 0>
        """
        return cls._copy(_kelbo.simulation.SimulationOptions.exact())

    @classmethod
    def mc_random(cls, iterations: int, *, threads: int = 0) -> SimulationOptions:  # type: ignore[override]
        """Monte Carlo with `iterations` trials from fresh randomness.

        >>> SimulationOptions.mc_random(5000).iterations
        5000
        """
        n = _check_int("iterations", iterations, 1, 2**31 - 1)
        out = cls._copy(_kelbo.simulation.SimulationOptions.mc_random(n))
        out.threads = _check_int("threads", threads, 0, 2**31 - 1)
        return out

    @classmethod
    def mc_seeded(cls, iterations: int, seed: int, *, threads: int = 0) -> SimulationOptions:  # type: ignore[override]
        """Reproducible Monte Carlo: the same seed gives the same result on any thread count.

        >>> SimulationOptions.mc_seeded(5000, 1).deterministic
        True
        """
        n = _check_int("iterations", iterations, 1, 2**31 - 1)
        s = _check_int("seed", seed, 0, 2**64 - 1)
        out = cls._copy(_kelbo.simulation.SimulationOptions.mc_seeded(n, s))
        out.threads = _check_int("threads", threads, 0, 2**31 - 1)
        return out

    def __repr__(self) -> str:
        extra = f", threads={self.threads}" if self.threads else ""
        mode = self.effective_mode()
        if mode == _kelbo.simulation.SimulationMode.Exact:
            return f"SimulationOptions.exact({extra[2:]})"
        if mode == _kelbo.simulation.SimulationMode.MonteCarloSeeded:
            return f"SimulationOptions.mc_seeded({self.iterations}, seed={self.seed}{extra})"
        return f"SimulationOptions.mc_random({self.iterations}{extra})"

    def __eq__(self, other: object) -> bool:
        if not isinstance(other, _kelbo.simulation.SimulationOptions):
            return NotImplemented
        key = ("iterations", "seed", "deterministic", "threads")
        return all(getattr(self, k) == getattr(other, k) for k in key)

    __hash__ = None  # type: ignore[assignment]  # mutable

    def __reduce__(self) -> tuple[Any, ...]:
        return (SimulationOptions, (self.iterations, self.seed, self.deterministic, self.threads))


@dataclass(frozen=True)
class PlayerEquity:
    """One player's share of the pot.

    `win` is the chance of winning alone, `tie` the chance of splitting with one or more
    others (None where the engine does not count it), `equity` the expected share
    (wins plus the split shares), `std_error` the Monte Carlo standard error of `equity`.

    >>> import kelbo
    >>> p = kelbo.calculate_equity(["AhAs", "KdKc"], board="2c 7d 9h").players[0]
    >>> p.hand, round(p.win, 4), round(p.equity, 4), p.std_error
    ('AsAh', 0.9162, 0.9162, 0.0)
    """

    hand: str
    win: float
    tie: float | None
    equity: float
    std_error: float

    @property
    def winrate(self) -> float:
        """The extension's name for `win`."""
        return self.win

    def __repr__(self) -> str:
        tie = "" if self.tie is None else f" tie={_pct(self.tie)}"
        return f"<PlayerEquity {self.hand or '?'}: win={_pct(self.win)}{tie} equity={_pct(self.equity)}>"


@dataclass(frozen=True)
class EquityResult:
    """Equity of every player of one deal.

    `chop_rate` is the share of boards or trials that ended in a split pot. The result
    is a sequence of the players' figures, in seat order.

    >>> import kelbo
    >>> r = kelbo.calculate_equity(["AhKd", "AcKs"], board="2c 7d 9h")
    >>> len(r), r.chop_rate, r.trials, r.exact
    (2, 1.0, 990, True)
    >>> r[1]
    <PlayerEquity AcKs: win=0.00% tie=100.00% equity=50.00%>
    """

    players: tuple[PlayerEquity, ...]
    chop_rate: float
    trials: int
    exact: bool
    board: str = ""

    def __repr__(self) -> str:
        players = ", ".join(f"{p.hand or '?'} {_pct(p.equity)}" for p in self.players)
        board = f" on {self.board}" if self.board else ""
        return f"<EquityResult{board}: {players} ({_kind(self.exact, self.trials)})>"

    def __len__(self) -> int:
        return len(self.players)

    def __getitem__(self, index: int) -> PlayerEquity:
        return self.players[index]


@dataclass(frozen=True)
class RangeEquityEntry:
    """The equity of one combo of a range against the other range.

    >>> import kelbo
    >>> r = kelbo.calculate_range_equity("AA", "KK", board="2c 7d 9h")
    >>> max(r.hero, key=lambda e: e.equity)
    <RangeEquityEntry AdAc: equity=91.62% weight=1>
    """

    combo_mask: int
    equity: float
    weight: float

    @property
    def combo(self) -> str:
        """The combo's cards, highest rank first ("AsKs")."""
        return mask_text(self.combo_mask)

    def __repr__(self) -> str:
        return f"<RangeEquityEntry {self.combo}: equity={_pct(self.equity)} weight={self.weight:g}>"


@dataclass(frozen=True)
class RangeEquityResult:
    """Range-against-range equity: the weighted totals and, in per-combo mode, each combo's figure.

    >>> import kelbo
    >>> r = kelbo.calculate_range_equity("AA", "KK, QQ", board="2c 7d 9h")
    >>> r
    <RangeEquityResult hero=91.62% villain=8.38% (exact, 1176 boards, 6 hero combos)>
    >>> len(r.hero), len(r.villain), r.exact
    (6, 12, True)
    """

    hero: tuple[RangeEquityEntry, ...]
    villain: tuple[RangeEquityEntry, ...]
    hero_equity: float
    villain_equity: float
    std_error: float
    trials: int
    exact: bool

    @property
    def hero_aggregate_equity(self) -> float:
        """The extension's name for `hero_equity`."""
        return self.hero_equity

    @property
    def villain_aggregate_equity(self) -> float:
        """The extension's name for `villain_equity`."""
        return self.villain_equity

    @property
    def aggregate_std_error(self) -> float:
        """The extension's name for `std_error`."""
        return self.std_error

    def _repr_html_(self) -> str:
        """Notebook display: the totals and, per combo in Hold'em, the hero's equity grid."""
        from ._notebook import range_equity_html

        return range_equity_html(self)

    def _repr_png_(self) -> bytes | None:
        """Notebook display where HTML is not shown: the equity grid or distribution, if matplotlib is installed."""
        from ._notebook import range_equity_png

        return range_equity_png(self)

    def __repr__(self) -> str:
        combos = f", {len(self.hero)} hero combos" if self.hero else ""
        return (
            f"<RangeEquityResult hero={_pct(self.hero_equity)} villain={_pct(self.villain_equity)}"
            f" ({_kind(self.exact, self.trials)}{combos})>"
        )
