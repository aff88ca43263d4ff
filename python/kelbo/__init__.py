"""kelbo: fast, exact and reproducible poker computation for Hold'em and PLO.

The package is the front door: cards, hands and boards as text ("AhAs", "Ah As") or
Card lists, ranges as objects that behave like Python collections, results with readable
reprs, and errors that name what was wrong::

    import kelbo
    result = kelbo.calculate_equity(["AhAs", "KdKc"], board="2c 7d 9h")
    print(result.players[0].equity)

The extension module `_kelbo` beneath it (reachable as ``kelbo.card``, ``kelbo.eval``,
``kelbo.range``, ``kelbo.simulation``, ...) is the low-level layer on masks.
"""

from __future__ import annotations

from collections.abc import Sequence

import _kelbo
from _kelbo import canonicalize, card, deck, eval, preflop, range, simulation, utils
from _kelbo.deck import Deck
from _kelbo.eval import HandCategory
from _kelbo.simulation import GameType, RangeEquityMode, SimulationMode

from . import _preflop
from ._cards import Card, CardsLike, mask_text, parse_cards, to_mask
from ._progress import ProgressLike, watch
from ._range import Combo, Range, RangeLike
from ._results import EquityResult, PlayerEquity, RangeEquityEntry, RangeEquityResult, SimulationOptions
from ._values import HandValue

__version__: str = _kelbo.__version__

__all__ = [
    "Card", "Combo", "Deck", "EquityResult", "GameType", "HandCategory", "HandValue",
    "PlayerEquity", "Range", "RangeEquityEntry", "RangeEquityMode", "RangeEquityResult",
    "SimulationMode", "SimulationOptions", "CardsLike", "RangeLike",
    "calculate_equity", "calculate_range_equity", "canonicalize_hero_and_board",
    "evaluate", "evaluate_hand", "judge", "mask_text", "parse_cards", "parse_range", "to_mask",
    "canonicalize", "card", "deck", "eval", "preflop", "range", "simulation", "utils", "__version__",
]


# The engines' default request (exact, automatic thread count). It never
# reaches a caller, so one object serves every call: building a checked
# SimulationOptions took a third of a small equity call.
_EXACT = _kelbo.simulation.SimulationOptions()


def _options(options: _kelbo.simulation.SimulationOptions | None) -> _kelbo.simulation.SimulationOptions:
    if options is None:
        return _EXACT
    if not isinstance(options, _kelbo.simulation.SimulationOptions):
        raise TypeError(f"options must be SimulationOptions, got {type(options).__name__}")
    return options


def _game(game: GameType) -> GameType:
    if not isinstance(game, GameType):
        raise TypeError(f"game must be GameType.Holdem or GameType.Plo, got {game!r}")
    return game


def evaluate(cards: CardsLike) -> HandValue:
    """The best five-card hand among 5 to 7 cards.

    >>> evaluate("Ah Kh Qh Jh Th")
    <HandValue Straight Flush [A]>
    >>> evaluate("AhAsKd2c3c") == evaluate("AdAcKs2h3h")
    True
    """
    mask = to_mask(cards)
    n = bin(mask).count("1")
    if not 5 <= n <= 7:
        raise ValueError(f"evaluate needs 5 to 7 cards, got {n}")
    return HandValue._from_raw(eval.evaluate_mask(mask))


def evaluate_hand(board: CardsLike, hole: CardsLike, *, game: GameType = GameType.Holdem) -> HandValue:
    """The value of a player's hole cards on a board, by the rules of `game`.

    >>> evaluate_hand("Ah Kh Qh 2c 3d", "Jh Th")
    <HandValue Straight Flush [A]>
    """
    return HandValue._from_raw(eval.evaluate_hand(to_mask(board), to_mask(hole), game=_game(game)))


def judge(holes: Sequence[CardsLike], board: CardsLike, *, game: GameType = GameType.Holdem) -> list[int]:
    """Indices of the players who win (or split) at showdown.

    >>> judge(["AhAs", "KdKc"], "2c 7d 9h Ts 3c")
    [0]
    """
    return eval.judge([to_mask(h) for h in holes], to_mask(board), game=_game(game))


def _equity_result(raw: _kelbo.simulation.EquityResult, masks: Sequence[int], board: int) -> EquityResult:
    players = tuple(
        PlayerEquity(hand=mask_text(m), win=p.winrate, tie=getattr(p, "tie", None), equity=p.equity, std_error=p.std_error)
        for m, p in zip(masks, raw.players)
    )
    return EquityResult(players, raw.chop_rate, raw.trials, raw.exact, mask_text(board))


def calculate_equity(
    hands: Sequence[CardsLike],
    board: CardsLike = None,
    options: SimulationOptions | None = None,
    *,
    game: GameType = GameType.Holdem,
    dead: CardsLike = None,
    progress: ProgressLike = None,
) -> EquityResult:
    """Each player's chance to win, tie, and share of the pot; exact unless `options` ask for Monte Carlo.

    `progress=True` shows a bar while the call runs (with ``kelbo[progress]``
    installed); a callable is called with (done, total) instead. Ctrl-C stops
    the call within a tenth of a second with KeyboardInterrupt.

    >>> r = calculate_equity(["AhAs", "KdKc"], board="2c 7d 9h")
    >>> r
    <EquityResult on 9h7d2c: AsAh 91.62%, KdKc 8.38% (exact, 990 boards)>
    >>> round(r.players[1].win, 4)
    0.0838
    """
    masks = [to_mask(h) for h in hands]
    board_mask = to_mask(board)
    with watch(progress, "equity") as callback:
        raw = simulation.calculate_equity_v2(
            masks, board_mask, _options(options), game=_game(game), dead_mask=to_mask(dead), progress=callback
        )
    return _equity_result(raw, masks, board_mask)


def parse_range(text_or_range: RangeLike, game: GameType = GameType.Holdem) -> Range:
    """A Range from range notation (checked strictly); a Range is returned unchanged.

    >>> parse_range("QQ+, AKs")
    Range('QQ+, AKs')
    >>> parse_range("KK+ds")
    Traceback (most recent call last):
    ...
    ValueError: range item 'KK+ds': expected a Hold'em item (suit shapes and 4-card patterns are PLO notation); ...
    """
    if isinstance(text_or_range, Range):
        return text_or_range
    if isinstance(text_or_range, _kelbo.range.Range):
        return Range(text_or_range)
    if not isinstance(text_or_range, str):
        raise TypeError(f"a range is a Range or range text, got {type(text_or_range).__name__}")
    return Range(text_or_range, _game(game))


def _range_result(raw: _kelbo.simulation.RangeEquityResult) -> RangeEquityResult:
    # The entries come over as three columns a side: reading three attributes
    # of an extension object per entry cost more than building the entry.
    return RangeEquityResult(
        tuple(map(RangeEquityEntry, *raw.hero_columns)),
        tuple(map(RangeEquityEntry, *raw.villain_columns)),
        raw.hero_aggregate_equity,
        raw.villain_aggregate_equity,
        raw.aggregate_std_error,
        raw.trials,
        raw.exact,
    )


def calculate_range_equity(
    hero: RangeLike,
    villain: RangeLike,
    board: CardsLike = None,
    options: SimulationOptions | None = None,
    mode: RangeEquityMode = RangeEquityMode.PerCombo,
    *,
    game: GameType = GameType.Holdem,
    dead: CardsLike = None,
    progress: ProgressLike = None,
) -> RangeEquityResult:
    """Equity of one range against another; range texts are parsed for `game`.

    `progress` and Ctrl-C work as in `calculate_equity`.

    >>> r = calculate_range_equity("AA", "KK, QQ", board="2c 7d 9h")
    >>> round(r.hero_equity, 3), len(r.hero)
    (0.916, 6)
    """
    game = _game(game)
    args = (parse_range(hero, game).raw, parse_range(villain, game).raw, to_mask(board), _options(options), mode)
    dead_mask = to_mask(dead)
    if not dead_mask:
        # Exact Hold'em requests before the flop are answered from the preflop table.
        table = _preflop.table_result(*args)
        if table is not None:
            return _range_result(table)
    with watch(progress, "range equity") as callback:
        return _range_result(simulation.calculate_range_equity_v2(*args, dead_mask=dead_mask, progress=callback))


def canonicalize_hero_and_board(hero: CardsLike, board: CardsLike) -> tuple[list[Card], list[Card]]:
    """The suit-canonical form of a hero hand with its board.

    >>> canonicalize_hero_and_board("AhKh", "Qh 2c 3d")
    ([<Card Kc>, <Card Ac>], [<Card Qc>, <Card 3d>, <Card 2h>])
    """
    hero_mask, board_mask = canonicalize.canonicalize_hero_and_board_masks(to_mask(hero), to_mask(board))
    return [Card(c) for c in utils.mask_to_cards(hero_mask)], [Card(c) for c in utils.mask_to_cards(board_mask)]
