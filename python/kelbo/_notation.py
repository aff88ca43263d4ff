"""Hold'em range text: a strict check of every item, and the compact text of a set of combos.

The extension's parser is lenient by design (it ignores what follows a hand's third
character, for instance). A person typing a range wants "KK+ds" refused, so the package
checks each item against the notation's grammar in full before parsing, and names the
item that broke the rule.
"""

from __future__ import annotations

import re
from collections.abc import Iterable

import _kelbo
from _kelbo.simulation import GameType

__all__ = ["check_holdem_text", "split_items", "compact_holdem_text", "parse_error", "RANGE_HELP"]

RANKS = "23456789TJQKA"

ITEM_FORMS = (
    "a pair (QQ), a suited or offsuit class (AKs, AKo) or both (AK), "
    "one of these with '+' (QQ+, A2s+, 76s+), a span (QQ-88, A5s-A2s) or two cards (AsKs), "
    "optionally followed by ':weight' with a weight in (0, 1]"
)
RANGE_HELP = "a Hold'em item is " + ITEM_FORMS

_R = "[2-9TJQKAtjqka]"
_CLASS = f"{_R}{_R}[soSO]?"
_HAND = re.compile(
    rf"(?P<exact>{_R}[cdhsCDHS]{_R}[cdhsCDHS])"
    rf"|(?P<plus>{_CLASS})\+"
    rf"|(?P<lo>{_CLASS})\s*-\s*(?P<hi>{_CLASS})"
    rf"|(?P<single>{_CLASS})"
)


def split_items(text: str) -> list[str]:
    """The non-empty, trimmed comma-separated items of a range text."""
    return [item.strip() for item in text.split(",") if item.strip()]


def _hand_part(item: str) -> str:
    return item.split(":", 1)[0].strip()


def _pair_with_suffix(cls: str) -> bool:
    return len(cls) == 3 and cls[0].upper() == cls[1].upper()


def _item_problem(item: str) -> str | None:
    """Why a Hold'em item breaks the grammar, or None when it is well formed."""
    hand = _hand_part(item)
    if not hand:
        return "the hand before ':' is missing"
    match = _HAND.fullmatch(hand)
    if match is None:
        if re.fullmatch(rf"{_R}{{4}}(ds|ss|r)?", hand, re.IGNORECASE) or re.search(
            r"(ds|ss)$", hand, re.IGNORECASE
        ):
            return f"expected a Hold'em item (suit shapes and 4-card patterns are PLO notation); {RANGE_HELP}"
        return f"expected {ITEM_FORMS}"
    for part in (match.group("plus"), match.group("lo"), match.group("hi"), match.group("single")):
        if part and _pair_with_suffix(part):
            return f"a pair takes no 's' or 'o' (write {part[:2].upper()})"
    return None


def parse_error(item: str, reason: str) -> ValueError:
    return ValueError(f"range item '{item}': {reason}")


def check_holdem_text(text: str) -> None:
    """Raise ValueError naming the first item of `text` that breaks the Hold'em grammar or the parser's rules."""
    seen: dict[int, str] = {}
    for item in split_items(text):
        problem = _item_problem(item)
        if problem is not None:
            raise parse_error(item, problem)
        try:
            combos = _kelbo.range.Range.from_string(item, GameType.Holdem).combos()
        except ValueError as e:
            raise parse_error(item, str(e)) from None
        for combo in combos:
            earlier = seen.get(combo.mask)
            if earlier is not None:
                from ._cards import mask_text

                raise parse_error(
                    item, f"combo {mask_text(combo.mask)} is already in item '{earlier}'; each combo may appear once"
                )
            seen[combo.mask] = item


# --- compact text ---------------------------------------------------------------------------------


def _class_masks() -> dict[str, frozenset[int]]:
    """Every starting-hand class ("AA", "AKs", "AKo") with the masks of its combos."""
    out: dict[str, set[int]] = {}
    for a in range(52):
        for b in range(a + 1, 52):
            ra, rb = a % 13, b % 13
            hi, lo = max(ra, rb), min(ra, rb)
            if ra == rb:
                name = RANKS[hi] * 2
            else:
                name = RANKS[hi] + RANKS[lo] + ("s" if a // 13 == b // 13 else "o")
            out.setdefault(name, set()).add((1 << a) | (1 << b))
    return {k: frozenset(v) for k, v in out.items()}


CLASS_MASKS = _class_masks()
_CLASS_OF = {m: name for name, masks in CLASS_MASKS.items() for m in masks}


def _runs(values: Iterable[int]) -> list[list[int]]:
    """Maximal runs of consecutive integers, each descending, highest run first."""
    runs: list[list[int]] = []
    for v in sorted(values, reverse=True):
        if runs and runs[-1][-1] == v + 1:
            runs[-1].append(v)
        else:
            runs.append([v])
    return runs


def _group_items(masks: set[int]) -> list[str]:
    full = {name for name, cm in CLASS_MASKS.items() if cm <= masks}
    items: list[str] = []
    for run in _runs(RANKS.index(n[0]) for n in full if len(n) == 2):
        top, low = RANKS[run[0]] * 2, RANKS[run[-1]] * 2
        if len(run) == 1:
            items.append(top)
        elif run[0] == 12:
            items.append(low + "+")
        else:
            items.append(f"{top}-{low}")
    singles: dict[str, list[str]] = {"s": [], "o": []}
    for hi in range(12, 0, -1):
        for suit in "so":
            lows = [RANKS.index(n[1]) for n in full if len(n) == 3 and n[0] == RANKS[hi] and n[2] == suit]
            for run in _runs(lows):
                h = RANKS[hi]
                if len(run) == 1:
                    name = h + RANKS[run[0]] + suit
                    items.append(name)
                    singles[suit].append(name)
                elif run[0] == hi - 1:
                    items.append(f"{h}{RANKS[run[-1]]}{suit}+")
                else:
                    items.append(f"{h}{RANKS[run[0]]}{suit}-{h}{RANKS[run[-1]]}{suit}")
    # A class held both suited and offsuit is written once without the letter ("AK").
    for name in singles["s"]:
        other = name[:2] + "o"
        if other in singles["o"]:
            items[items.index(name)] = name[:2]
            items.remove(other)
    covered = set().union(*(CLASS_MASKS[n] for n in full)) if full else set()
    rest = sorted(masks - covered, key=lambda m: (-m.bit_length(), -m))
    from ._cards import mask_text

    items += [mask_text(m) for m in rest]
    return items


def compact_holdem_text(pairs: Iterable[tuple[int, float]]) -> str:
    """A short range text that the parser reads back to exactly these (mask, weight) combos.

    Full classes are written as classes, runs of them with '+' or '-', partial classes as
    exact hands; weight groups follow each other, the full weight first.
    """
    groups: dict[float, set[int]] = {}
    for mask, weight in pairs:
        groups.setdefault(weight, set()).add(mask)
    parts: list[str] = []
    for weight in sorted(groups, key=lambda w: (w != 1.0, -w)):
        suffix = "" if weight == 1.0 else f":{weight!r}"
        parts += [item + suffix for item in _group_items(groups[weight])]
    return ", ".join(parts)
