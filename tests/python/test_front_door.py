"""The package's own types: hand values, ranges, cards, options and results behave as Python users expect."""

import doctest
import pickle
import random

import numpy as np
import pytest

import _kelbo
import kelbo
from kelbo import Card, GameType, HandCategory, HandValue, Range, SimulationOptions


def _roundtrip(obj):
    return pickle.loads(pickle.dumps(obj))


# --- hand values -------------------------------------------------------------------------------

def _brute_best(cards):
    """Reference: the largest extension value over all 5-card subsets, compared by (category, kickers)."""
    from itertools import combinations

    best = None
    for five in combinations(cards, 5):
        raw = _kelbo.eval.evaluate_cards(list(five))
        key = (int(raw.category), list(raw.kickers))
        best = key if best is None or key > best else best
    return best


def test_hand_value_order_agrees_with_judge_on_random_deals():
    rng = random.Random(11)
    deck = [Card.from_id(i) for i in range(52)]
    for _ in range(300):
        cards = rng.sample(deck, 9)
        board, a, b = cards[:5], cards[5:7], cards[7:9]
        va, vb = kelbo.evaluate(board + a), kelbo.evaluate(board + b)
        winners = kelbo.judge([a, b], board)
        assert (va > vb) == (winners == [0])
        assert (va < vb) == (winners == [1])
        assert (va == vb) == (winners == [0, 1])
        assert (int(va.category), list(va.kickers)) == _brute_best(board + a)


@pytest.mark.parametrize(
    "check",
    [
        lambda: kelbo.evaluate("AhAsKd2c3c") == kelbo.evaluate("AdAcKs2h3h"),
        lambda: hash(kelbo.evaluate("AhAsKd2c3c")) == hash(kelbo.evaluate("AdAcKs2h3h")),
        lambda: kelbo.evaluate("AhAsKdKc3c") > kelbo.evaluate("AhAsKd2c3c"),
        lambda: kelbo.evaluate("2h3h4h5h6h") > kelbo.evaluate("AhAsAdAcKh"),
        lambda: kelbo.evaluate("Ah2c3d4s5h") < kelbo.evaluate("2c3d4s5h6h"),  # the wheel is the lowest straight
        lambda: max(kelbo.evaluate(h) for h in ["2c3c4c5c7d", "AhAsKdKc3c", "9h9s9dKc3c"]).category
        == HandCategory.ThreeOfAKind,
        lambda: _roundtrip(kelbo.evaluate("AhAsKdKc3c")) == kelbo.evaluate("AhAsKdKc3c"),
        lambda: len({kelbo.evaluate("AhAsKd2c3c"), kelbo.evaluate("AdAcKs2h3h"), kelbo.evaluate("AdAcKs2h4h")}) == 2,
        lambda: str(kelbo.evaluate("AhAsKdKc3c")) == "Two Pair [A K 3]",
        lambda: str(kelbo.evaluate("Ah2c3d4s5h")) == "Straight [5]",
        lambda: str(kelbo.evaluate("ThTsTdKc3c7d8d")) == "Three of a Kind [T K 8]",
        lambda: repr(kelbo.evaluate("Ah Kh Qh Jh Th")) == "<HandValue Straight Flush [A]>",
        lambda: kelbo.evaluate("AhAsKd2c3c") != "One Pair",
        lambda: kelbo.evaluate_hand("Ah Kh Qh 2c 3d", "Jh Th").kickers == (14,),
        lambda: HandValue(HandCategory.OnePair, [14, 13, 3, 2]) == kelbo.evaluate("AhAsKd2c3c"),
    ],
)
def test_hand_value_behaviour(check):
    assert check()


def test_hand_value_refuses_ordering_against_other_types():
    with pytest.raises(TypeError):
        kelbo.evaluate("AhAsKd2c3c") < 3
    with pytest.raises(AttributeError):
        kelbo.evaluate("AhAsKd2c3c").category = HandCategory.Flush


# --- cards -------------------------------------------------------------------------------------

@pytest.mark.parametrize(
    "check",
    [
        lambda: Card("As").id == 51,
        lambda: Card(" td ") == Card(10, "d"),
        lambda: Card("As") == _kelbo.card.Card.from_string("As"),
        lambda: (Card("As") == "As") is False,
        lambda: Card("As") != 3,
        lambda: repr(Card("As")) == "<Card As>",
        lambda: _roundtrip(Card("Kd")) == Card("Kd") and type(_roundtrip(Card("Kd"))) is Card,
        lambda: {Card("Ah"), Card("Ah"), Card("Ad")} == {Card("Ah"), Card("Ad")},
        lambda: Card.from_id(np.uint8(0)) == Card("2c"),
        lambda: kelbo.to_mask([Card("As"), "Kd"]) == kelbo.to_mask("AsKd"),
    ],
)
def test_card_behaviour(check):
    assert check()


@pytest.mark.parametrize(
    "make, message",
    [
        (lambda: Card("Ax"), "card 'Ax' has an invalid suit 'x'"),
        (lambda: Card("1s"), "card '1s' has an invalid rank '1'"),
        (lambda: Card("10s"), "card '10s' is not 2 characters"),
        (lambda: Card(15, "s"), "card rank 15 is not in 2..14"),
        (lambda: Card(14, "x"), "card suit 'x' is not one of c, d, h, s"),
        (lambda: Card.from_id(52), "card id 52 is not in 0..51"),
        (lambda: kelbo.to_mask("AhAx"), "card 'Ax' in 'AhAx' has an invalid suit 'x'"),
        (lambda: kelbo.to_mask("AhAh"), "card Ah is given twice"),
        (lambda: kelbo.to_mask(1 << 52), "below 2**52"),
    ],
)
def test_card_errors_name_the_card(make, message):
    with pytest.raises(ValueError) as info:
        make()
    assert message in str(info.value)


def _mask_or_message(make, text):
    try:
        return make(text)
    except ValueError as e:
        return str(e)


def test_card_texts_agree_with_the_card_by_card_parse():
    # Reference: parse_cards builds a Card per card. Every spelling of every
    # card, then random texts with repeats, separators and bad pieces.
    def reference(text):
        return _kelbo.utils.cards_to_mask(kelbo.parse_cards(text))

    ranks, suits = "23456789TJQKAtjqka1x", "cdhsCDHSx"
    singles = [r + s for r in ranks for s in suits]
    rnd = random.Random(7)
    pieces = singles + ["Ah", "Ah", "10s", "A", "AhK", " ", ",", ", ", "As\x00"]
    texts = singles + ["".join(rnd.choice(pieces) + rnd.choice(["", " ", ","]) for _ in range(rnd.randint(0, 6)))
                       for _ in range(3000)]
    for text in texts:
        want = _mask_or_message(reference, text)
        assert _mask_or_message(kelbo.to_mask, text) == want, repr(text)
        assert _mask_or_message(kelbo.to_mask, text) == want, repr(text)  # the cached answer, errors included


def test_mask_text_orders_by_rank_then_suit():
    rnd = random.Random(11)
    for _ in range(2000):
        mask = rnd.getrandbits(52) & rnd.getrandbits(52) & rnd.getrandbits(52)
        cards = sorted(_kelbo.utils.mask_to_cards(mask), key=lambda c: (c.rank, c.id), reverse=True)
        for sep in ("", " "):
            assert kelbo.mask_text(mask, sep) == sep.join(str(c) for c in cards)


# --- numpy integers as masks -------------------------------------------------------------------

def test_numpy_integers_are_masks():
    aa, kk = kelbo.to_mask("AhAs"), kelbo.to_mask("KdKc")
    board = np.uint64(kelbo.to_mask("2c 7d 9h"))
    expected = kelbo.calculate_equity([aa, kk], int(board))
    by_scalars = kelbo.calculate_equity([np.uint64(aa), np.int64(kk)], board)
    by_array = kelbo.calculate_equity(np.array([aa, kk], dtype=np.uint64), board)
    assert by_scalars == expected and by_array == expected
    assert kelbo.mask_text(np.uint64(aa)) == "AsAh"
    assert kelbo.evaluate(np.uint64(kelbo.to_mask("AhAsKd2c3c"))) == kelbo.evaluate("AhAsKd2c3c")
    assert kelbo.judge(np.array([aa, kk], dtype=np.uint64), board) == [0]
    assert np.uint64(aa) in Range("AA")
    assert len(Range({np.uint64(aa): 0.5})) == 1


# --- ranges ------------------------------------------------------------------------------------

@pytest.mark.parametrize(
    "check",
    [
        lambda: len(Range("QQ+, AKs")) == 22,
        lambda: len(Range()) == 0 and not Range() and Range().game == GameType.Holdem,
        lambda: sorted(c.mask for c in Range("AKs")) == sorted(c.mask for c in _kelbo.range.Range.from_string("AKs").combos()),
        lambda: all(isinstance(c, kelbo.Combo) for c in Range("AKs")),
        lambda: "AsKs" in Range("AKs") and "AsKd" not in Range("AKs"),
        lambda: "KsAs" in Range("AKs"),
        lambda: "AK" in Range("AK") and "AK" not in Range("AKs"),
        lambda: "QQ+" in Range("TT+") and "99+" not in Range("TT+"),
        lambda: kelbo.to_mask("AsKs") in Range("AKs"),
        lambda: kelbo.Combo("AsKs") in Range("AKs"),
        lambda: "garbage" not in Range("AKs"),
        lambda: Range("AKs, QQ") == Range("QQ, AKs"),
        lambda: Range("AKs:0.5") != Range("AKs"),
        lambda: Range("AsKs") != Range("AKs"),
        lambda: Range("AA") == _kelbo.range.Range.from_string("AA"),
        lambda: Range("AAKK", GameType.Plo) != Range("AA"),
        lambda: Range("AAKK", GameType.Plo) == Range("KKAA", GameType.Plo),
        lambda: hash(Range("AKs, QQ")) == hash(Range("QQ, AKs")),
        lambda: Range("AKs:0.25")["AhKh"] == 0.25,
        lambda: _roundtrip(Range("QQ+, AKs:0.5")) == Range("QQ+, AKs:0.5"),
        lambda: _roundtrip(Range("AA**", GameType.Plo)) == Range("AA**", GameType.Plo),
        lambda: (Range("QQ+") | Range("AKs")) == Range("QQ+, AKs"),
        lambda: (Range("QQ+") - "KK") == Range("AA, QQ"),
        lambda: (Range("QQ+") & Range("KK-TT")) == Range("KK, QQ"),
        lambda: Range({"AsKs": 0.5, "AhKh": 1.0}).total_weight() == 1.5,
        lambda: Range(["AsKs", ("AhKh", 0.5)]) == Range("AsKs, AhKh:0.5"),
        lambda: Range("AA").total_weight("As") == 3.0,
        lambda: str(Range("")) == "",
        lambda: repr(Range("QQ+, AKs")) == "Range('QQ+, AKs')",
        lambda: repr(Range("AAKK", GameType.Plo)) == "Range('AAKK', GameType.Plo)",
        lambda: repr(Range.all()).startswith("<Range '22+, A2s+") and repr(Range.all()).endswith("(1326 combos, Hold'em)>"),
        lambda: str(Range.all()).startswith("22+, A2s+, A2o+, K2s+, K2o+,") and str(Range.all()).endswith("42s+, 42o+, 32"),
    ],
)
def test_range_behaviour(check):
    assert check()


@pytest.mark.parametrize(
    "text, compact",
    [
        ("QQ+, AKs, AKo:0.5", "QQ+, AKs, AKo:0.5"),
        ("AA, KK, QQ, JJ", "JJ+"),
        ("TT-77", "TT-77"),
        ("AA, 22", "AA, 22"),
        ("A2s+", "A2s+"),
        ("A5s-A2s", "A5s-A2s"),
        ("K9s+", "K9s+"),
        ("AK", "AK"),
        ("AKs, AKo", "AK"),
        ("AsKs, AhKh", "AsKs, AhKh"),
        ("AhAs, AdAc, AhAd, AhAc, AsAd, AsAc", "AA"),
        ("AKs:0.5, QQ:0.5, 22", "22, QQ:0.5, AKs:0.5"),
        ("76s+", "AKs, KQs, QJs, JTs, T9s, 98s, 87s, 76s"),
    ],
)
def test_range_text_is_compact(text, compact):
    rng = Range(text)
    assert str(rng) == compact
    assert Range(str(rng)) == rng


def test_range_text_reads_back_for_random_ranges():
    rng = random.Random(5)
    everything = Range.all().combos()
    for _ in range(200):
        picked = rng.sample(everything, rng.randrange(0, 400))
        weights = {c.mask: rng.choice([1.0, 1.0, 0.5, 0.25, 0.1]) for c in picked}
        original = Range(weights)
        text = str(original)
        back = Range(text)
        assert back == original, text
        listing = ", ".join(kelbo.mask_text(m) + ("" if w == 1.0 else f":{w!r}") for m, w in weights.items())
        assert len(text) <= len(listing)


# --- options and results -----------------------------------------------------------------------

@pytest.mark.parametrize(
    "obj, text",
    [
        (SimulationOptions(), "SimulationOptions.exact()"),
        (SimulationOptions.mc_seeded(1000, 7), "SimulationOptions.mc_seeded(1000, seed=7)"),
        (SimulationOptions.mc_random(500, threads=2), "SimulationOptions.mc_random(500, threads=2)"),
        (kelbo.calculate_equity(["AhAs", "KdKc"], "2c 7d 9h Ts 3c"),
         "<EquityResult on Ts9h7d3c2c: AsAh 100.00%, KdKc 0.00% (exact, 1 board)>"),
        (kelbo.calculate_equity(["AhAs", "KdKc"], "2c 7d 9h Ts 3c").players[1],
         "<PlayerEquity KdKc: win=0.00% tie=0.00% equity=0.00%>"),
        (kelbo.calculate_range_equity("AA", "KK", "2c 7d 9h Ts 3c").hero[0],
         "<RangeEquityEntry AdAc: equity=100.00% weight=1>"),
        (kelbo.calculate_range_equity("AA", "KK", "2c 7d 9h Ts 3c"),
         "<RangeEquityResult hero=100.00% villain=0.00% (exact, 1 board, 6 hero combos)>"),
        (Range("AKs:0.5").combos()[0], "Combo('AcKc', 0.5)"),
    ],
)
def test_reprs_are_short_and_readable(obj, text):
    assert repr(obj) == text


def test_results_pickle_and_compare():
    eq = kelbo.calculate_equity(["AhAs", "KdKc"], "2c 7d 9h")
    assert _roundtrip(eq) == eq
    req = kelbo.calculate_range_equity("AA,KK", "QQ", "2c 7d 9h")
    assert _roundtrip(req) == req
    assert req.hero_aggregate_equity == req.hero_equity and req.aggregate_std_error == req.std_error
    assert eq.players[0].winrate == eq.players[0].win
    opts = SimulationOptions.mc_seeded(100, 3, threads=2)
    assert _roundtrip(opts) == opts and isinstance(_roundtrip(opts), SimulationOptions)


@pytest.mark.parametrize(
    "make, error, message",
    [
        (lambda: SimulationOptions(iterations=-1), ValueError, "iterations must be in 0..2147483647, got -1"),
        (lambda: SimulationOptions.mc_seeded(2**31, 1), ValueError, "iterations must be in 1..2147483647"),
        (lambda: SimulationOptions.mc_seeded(10, -1), ValueError, "seed must be in 0..18446744073709551615"),
        (lambda: SimulationOptions(threads=1.5), TypeError, "threads must be an integer"),
        (lambda: kelbo.calculate_equity(["AhAs", "KdKc"], options=3), TypeError, "options must be SimulationOptions"),
        (lambda: kelbo.calculate_equity(["AhAs", "KdKc"], game="plo"), TypeError, "game must be"),
    ],
)
def test_option_errors_point(make, error, message):
    with pytest.raises(error) as info:
        make()
    assert message in str(info.value)


def _public_functions():
    import inspect

    import kelbo.cli

    for name in kelbo.__all__:
        obj = getattr(kelbo, name)
        if inspect.isfunction(obj):
            yield name, obj
        elif inspect.isclass(obj) and obj.__module__.startswith("kelbo."):
            for attr, member in vars(obj).items():
                if not attr.startswith("_") and (inspect.isfunction(member) or isinstance(member, classmethod)):
                    yield f"{name}.{attr}", getattr(obj, attr)
    yield "cli.main", kelbo.cli.main


@pytest.mark.parametrize("name, function", list(_public_functions()))
def test_every_public_function_has_an_example(name, function):
    assert function.__doc__ and ">>>" in function.__doc__, name


def test_package_docstring_examples():
    import kelbo._cards
    import kelbo._range
    import kelbo._results
    import kelbo._values
    import kelbo.cli

    for module in (kelbo, kelbo._cards, kelbo._range, kelbo._results, kelbo._values, kelbo.cli):
        failures, tried = doctest.testmod(module, optionflags=doctest.ELLIPSIS)
        assert failures == 0, module.__name__
        assert tried > 0, module.__name__
