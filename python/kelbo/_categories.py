"""What a range holds on a board: the share of its weight in each hand category, and in draws."""

from __future__ import annotations

from dataclasses import dataclass, field
from typing import Any

from _kelbo import eval as _eval
from _kelbo.simulation import GameType

#: Hand categories, weakest first, as the evaluator numbers them (1..9).
CATEGORY_NAMES = (
    "High card",
    "One pair",
    "Two pair",
    "Three of a kind",
    "Straight",
    "Flush",
    "Full house",
    "Four of a kind",
    "Straight flush",
)
FLUSH_DRAW = "Flush draw"
OPEN_ENDED = "Open-ended straight draw"
GUTSHOT = "Gutshot"
DRAW_NAMES = (FLUSH_DRAW, OPEN_ENDED, GUTSHOT)

_STRAIGHT = 5
_FLUSH = 6
# The ten five-rank windows of a straight as 13-bit rank sets (bit 0 = deuce), the wheel first.
_WINDOWS = tuple([0b1_0000_0000_1111] + [0b11111 << low for low in range(9)])


@dataclass(frozen=True)
class CategoryShares:
    """Shares of a range's weight on a board.

    `categories` maps every hand category name to its share (the shares add up to 1);
    `draws` maps each draw to its share (Hold'em on a flop or turn only; a hand may hold a draw
    and a made hand at once, so these overlap the categories). Combos that share a card with
    the board or the dead cards are left out; `combos` and `weight` count those that remain.
    """

    categories: dict[str, float]
    draws: dict[str, float] = field(default_factory=dict)
    combos: int = 0
    weight: float = 0.0


def _ranks_by_suit(mask: int) -> list[int]:
    """13-bit rank sets of the four suits of a mask (card id = rank + 13 * suit)."""
    return [(mask >> (13 * s)) & 0x1FFF for s in range(4)]


def _straight_outs(ranks: int, hole_ranks: int) -> int:
    """How many ranks complete a straight that uses a hole card's rank, for a hand without one."""
    outs = 0
    for rank in range(13):
        bit = 1 << rank
        if ranks & bit:
            continue
        with_it = ranks | bit
        for window in _WINDOWS:
            if with_it & window == window and window & bit and window & hole_ranks:
                outs += 1
                break
    return outs


def _draws(hole: int, board: int, category: int) -> list[str]:
    """The draws of a Hold'em hand on a 3- or 4-card board (double gutshots count as open-ended)."""
    found = []
    both = _ranks_by_suit(hole | board)
    if category < _FLUSH:
        hole_suits = _ranks_by_suit(hole)
        if any(s.bit_count() == 4 and h for s, h in zip(both, hole_suits)):
            found.append(FLUSH_DRAW)
    if category < _STRAIGHT:
        ranks = both[0] | both[1] | both[2] | both[3]
        h = _ranks_by_suit(hole)
        hole_ranks = h[0] | h[1] | h[2] | h[3]
        outs = _straight_outs(ranks, hole_ranks)
        if outs >= 2:
            found.append(OPEN_ENDED)
        elif outs == 1:
            found.append(GUTSHOT)
    return found


def hand_categories(rng: Any, board: int, dead: int = 0) -> CategoryShares:
    """The share of `rng`'s weight in each hand category on `board` (3 to 5 cards), and in draws.

    `rng` is any range with `combos()` and `game`; `board` and `dead` are card masks.

    >>> from kelbo import Range, to_mask
    >>> shares = hand_categories(Range("AA, 98s"), to_mask("As Td 7d"))
    >>> shares.combos, shares.categories["Three of a kind"], shares.draws["Open-ended straight draw"]
    (7, 0.42857142857142855, 0.5714285714285714)
    """
    size = board.bit_count()
    if size < 3 or size > 5 or board >> 52:
        raise ValueError(f"hand categories need a board of 3 to 5 cards (got {size})")
    if board & dead:
        raise ValueError("a dead card is on the board")
    game = rng.game
    blocked = board | dead
    combos = [c for c in rng.combos() if not c.mask & blocked]
    if not combos:
        raise ValueError("no combo of the range is left once the board and dead cards are taken out")
    if game == GameType.Holdem:
        scores = _eval.evaluate_masks([c.mask | board for c in combos])
    else:
        scores = _eval.plo_scores([c.mask for c in combos], [board] * len(combos))
    weights = [0.0] * len(CATEGORY_NAMES)
    draws = dict.fromkeys(DRAW_NAMES, 0.0) if game == GameType.Holdem and size < 5 else {}
    total = 0.0
    for combo, score in zip(combos, scores):
        category = score >> 20  # the category sits above the five 4-bit rank fields
        weights[category - 1] += combo.weight
        total += combo.weight
        if draws:
            for name in _draws(combo.mask, board, category):
                draws[name] += combo.weight
    if total <= 0:
        raise ValueError("the range's combos left on this board have no weight")
    return CategoryShares(
        categories={name: w / total for name, w in zip(CATEGORY_NAMES, weights)},
        draws={name: w / total for name, w in draws.items()},
        combos=len(combos),
        weight=total,
    )
