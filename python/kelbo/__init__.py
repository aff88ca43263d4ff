"""kelbo: fast, exact and reproducible poker computation for Hold'em and PLO.

This package re-exports the submodules of the `_kelbo` extension and accepts
card texts ("AhAs", "Ah As") or Card lists wherever the extension wants masks::

    import kelbo
    result = kelbo.calculate_equity(["AhAs", "KdKc"])
    print(result.players[0].equity)
"""

from __future__ import annotations

from collections.abc import Sequence

import _kelbo
from _kelbo import canonicalize, card, deck, eval, preflop, range, simulation, utils
from _kelbo.card import Card
from _kelbo.deck import Deck
from _kelbo.eval import HandCategory, HandValue
from _kelbo.range import Combo, Range
from _kelbo.simulation import (
    EquityResult,
    GameType,
    PlayerEquity,
    RangeEquityEntry,
    RangeEquityMode,
    RangeEquityResult,
    SimulationMode,
    SimulationOptions,
)

from . import _preflop
from ._cards import CardsLike, mask_text, parse_cards, to_mask

__version__: str = _kelbo.__version__

__all__ = [
    "Card", "Combo", "Deck", "EquityResult", "GameType", "HandCategory", "HandValue",
    "PlayerEquity", "Range", "RangeEquityEntry", "RangeEquityMode", "RangeEquityResult",
    "SimulationMode", "SimulationOptions", "CardsLike",
    "calculate_equity", "calculate_range_equity", "canonicalize_hero_and_board",
    "evaluate", "evaluate_hand", "judge", "mask_text", "parse_cards", "parse_range", "to_mask",
    "canonicalize", "card", "deck", "eval", "preflop", "range", "simulation", "utils", "__version__",
]


def evaluate(cards: CardsLike) -> HandValue:
    """The best five-card hand among 5 to 7 cards."""
    return eval.evaluate_mask(to_mask(cards))


def evaluate_hand(board: CardsLike, hole: CardsLike, *, game: GameType = GameType.Holdem) -> HandValue:
    """The value of a player's hole cards on a board, by the rules of `game`."""
    return eval.evaluate_hand(to_mask(board), to_mask(hole), game=game)


def judge(holes: Sequence[CardsLike], board: CardsLike, *, game: GameType = GameType.Holdem) -> list[int]:
    """Indices of the players who win (or split) at showdown."""
    return eval.judge([to_mask(h) for h in holes], to_mask(board), game=game)


def calculate_equity(
    hands: Sequence[CardsLike],
    board: CardsLike = None,
    options: SimulationOptions | None = None,
    *,
    game: GameType = GameType.Holdem,
) -> EquityResult:
    """Each player's equity; exact enumeration unless `options` ask for Monte Carlo."""
    return simulation.calculate_equity(
        [to_mask(h) for h in hands],
        to_mask(board),
        options if options is not None else SimulationOptions(),
        game=game,
    )


def parse_range(text_or_range: str | Range, game: GameType = GameType.Holdem) -> Range:
    """A Range from range notation ("random" or "any": every hand); a Range is returned unchanged."""
    if isinstance(text_or_range, Range):
        return text_or_range
    return _preflop.range_from_text(text_or_range, game)


def calculate_range_equity(
    hero: str | Range,
    villain: str | Range,
    board: CardsLike = None,
    options: SimulationOptions | None = None,
    mode: RangeEquityMode = RangeEquityMode.PerCombo,
    *,
    game: GameType = GameType.Holdem,
) -> RangeEquityResult:
    """Range-against-range equity; range texts are parsed for `game`.

    Exact Hold'em requests before the flop are answered from the preflop table."""
    return _preflop.range_equity(
        parse_range(hero, game),
        parse_range(villain, game),
        to_mask(board),
        options if options is not None else SimulationOptions(),
        mode,
    )


def canonicalize_hero_and_board(hero: CardsLike, board: CardsLike) -> tuple[list[Card], list[Card]]:
    """The suit-canonical form of a hero hand with its board."""
    hero_mask, board_mask = canonicalize.canonicalize_hero_and_board_masks(to_mask(hero), to_mask(board))
    return utils.mask_to_cards(hero_mask), utils.mask_to_cards(board_mask)
