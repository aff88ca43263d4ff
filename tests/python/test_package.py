import pickle

import pytest

import kelbo
from kelbo import Card, GameType, SimulationOptions


@pytest.mark.parametrize(
    "cards, expected",
    [
        ("AhAs", ["Ah", "As"]),
        ("Ah As", ["Ah", "As"]),
        ("ah,as", ["Ah", "As"]),
        ("  Kd   2c7h ", ["Kd", "2c", "7h"]),
        ([Card.from_string("Ah"), "As"], ["Ah", "As"]),
        ((Card.from_string("Td"),), ["Td"]),
        (Card.from_string("Td"), ["Td"]),
        ((1 << 51) | 1, ["2c", "As"]),
        (None, []),
        ("", []),
    ],
)
def test_parse_cards_accepts_texts_cards_and_masks(cards, expected):
    assert [str(c) for c in kelbo.parse_cards(cards)] == expected


@pytest.mark.parametrize(
    "cards, message",
    [
        ("AhA", "card 'AhA' is not 2 characters; a card is a rank (2-9, T, J, Q, K, A) followed by a suit"),
        ("Ah Xs", "card 'Xs' in 'Ah Xs' has an invalid rank 'X'; a card is"),
        ("AhAx", "card 'Ax' in 'AhAx' has an invalid suit 'x'; a card is"),
        ("10s", "card '10s' is not 2 characters"),
        ("AhAh", "card Ah is given twice"),
        (-1, "a card mask must be a non-negative integer below 2**52 (got -1)"),
        (1 << 64, "a card mask must be a non-negative integer below 2**52 (got 18446744073709551616)"),
        (1 << 52, "a card mask must be a non-negative integer below 2**52 (got 4503599627370496)"),
    ],
)
def test_parse_cards_errors_carry_the_parser_message(cards, message):
    with pytest.raises(ValueError) as info:
        kelbo.to_mask(cards)
    assert str(info.value).startswith(message)


def test_parse_cards_rejects_other_types():
    with pytest.raises(TypeError):
        kelbo.to_mask([1.5])
    with pytest.raises(TypeError):
        kelbo.to_mask(True)


def test_to_mask_matches_utils():
    assert kelbo.to_mask("As 2c") == kelbo.utils.cards_to_mask([Card.from_string("As"), Card.from_string("2c")])
    assert kelbo.mask_text(kelbo.to_mask("2c Kd Ks"), " ") == "Ks Kd 2c"


def test_wrappers_agree_with_the_extension():
    hero, villain, board = "AhAs", "KdKc", "2c 7d 9h"
    to = kelbo.to_mask
    direct = kelbo.simulation.calculate_equity([to(hero), to(villain)], to(board), SimulationOptions())
    wrapped = kelbo.calculate_equity([hero, villain], board)
    assert [p.equity for p in wrapped.players] == [p.equity for p in direct.players]
    assert wrapped.exact and wrapped.trials == 990
    assert str(kelbo.evaluate("Ah Kh Qh Jh Th")) == "Straight Flush [A]"
    assert kelbo.evaluate_hand("Ah Kh Qh 2c 3d", "Jh Th").category == kelbo.HandCategory.StraightFlush
    assert kelbo.judge(["AhAs", "KdKc"], "2c 7d 9h Ts 3c") == [0]
    hero_c, board_c = kelbo.canonicalize_hero_and_board("AhKh", "Qh 2c 3d")
    assert len(hero_c) == 2 and len(board_c) == 3


def test_range_equity_wrapper_parses_texts():
    result = kelbo.calculate_range_equity("AA", "KK", "2c 7d 9h", mode=kelbo.RangeEquityMode.AggregateOnly)
    direct = kelbo.simulation.calculate_range_equity(
        kelbo.Range.from_string("AA"),
        kelbo.Range.from_string("KK"),
        kelbo.to_mask("2c 7d 9h"),
        SimulationOptions(),
        kelbo.RangeEquityMode.AggregateOnly,
    )
    assert result.hero_aggregate_equity == direct.hero_aggregate_equity
    plo = kelbo.calculate_range_equity("AAKK", "****", None, SimulationOptions.mc_seeded(2000, 3),
                                       kelbo.RangeEquityMode.AggregateOnly, game=GameType.Plo)
    assert 0.0 < plo.hero_aggregate_equity < 1.0


def _roundtrip(obj):
    return pickle.loads(pickle.dumps(obj))


def test_pickling_ranges_and_combos():
    rng = kelbo.Range.from_string("AKs:0.5, QQ", GameType.Holdem)
    back = _roundtrip(rng)
    assert back.game == GameType.Holdem
    assert [(c.mask, c.weight) for c in back.combos()] == [(c.mask, c.weight) for c in rng.combos()]
    plo = _roundtrip(kelbo.Range.from_string("AAKK", GameType.Plo))
    assert plo.game == GameType.Plo and plo.size() == kelbo.Range.from_string("AAKK", GameType.Plo).size()
    combo = kelbo.Combo()
    combo.mask, combo.weight = 3, 0.25
    c2 = _roundtrip(combo)
    assert (c2.mask, c2.weight) == (3, 0.25)


def test_pickling_options_and_results():
    opts = SimulationOptions.mc_seeded(1000, 99)
    opts.threads = 3
    o2 = _roundtrip(opts)
    assert (o2.iterations, o2.seed, o2.deterministic, o2.threads) == (1000, 99, True, 3)

    eq = kelbo.calculate_equity(["AhAs", "KdKc"], "2c 7d 9h")
    e2 = _roundtrip(eq)
    assert [(p.winrate, p.equity, p.std_error) for p in e2.players] == [
        (p.winrate, p.equity, p.std_error) for p in eq.players
    ]
    assert (e2.chop_rate, e2.trials, e2.exact) == (eq.chop_rate, eq.trials, eq.exact)

    req = kelbo.calculate_range_equity("AA,KK", "QQ", "2c 7d 9h")
    r2 = _roundtrip(req)
    assert [(e.combo_mask, e.equity, e.weight) for e in r2.hero] == [
        (e.combo_mask, e.equity, e.weight) for e in req.hero
    ]
    assert [(e.combo_mask, e.equity, e.weight) for e in r2.villain] == [
        (e.combo_mask, e.equity, e.weight) for e in req.villain
    ]
    assert (r2.hero_aggregate_equity, r2.villain_aggregate_equity, r2.trials, r2.exact, r2.aggregate_std_error) == (
        req.hero_aggregate_equity,
        req.villain_aggregate_equity,
        req.trials,
        req.exact,
        req.aggregate_std_error,
    )
