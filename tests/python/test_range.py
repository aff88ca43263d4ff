import gc
import math

import pytest

from _kelbo.range import (
    Combo,
    Range,
    generate_top_percent_range,
    rank_starting_hands,
    try_parse_range,
)
from _kelbo.simulation import GameType

AS_KS = (1 << 51) | (1 << 50)
AC_KC = (1 << 12) | (1 << 11)

PLO_RANKING = (
    ": only Hold'em starting hands are ranked in kelbo 0.1 (PLO percentile selection needs a versioned "
    "ranking table, deferred to 0.2); pass game=GameType::Holdem or build the range with "
    "Range::from_string(text, GameType::Plo)"
)


def test_empty_range():
    r = Range()
    assert r.size() == 0
    assert r.empty()
    assert r.game == GameType.Holdem
    assert r.combos() == []


@pytest.mark.parametrize(
    "text, game, size",
    [
        ("AKs", GameType.Holdem, 4),
        ("22+, A2s+", GameType.Holdem, 126),
        ("AA**", GameType.Plo, 6961),
        ("AA**ds:0.5, JT98+", GameType.Plo, 864 + 1024),
        ("****", GameType.Plo, 270725),
    ],
)
def test_from_string_sizes(text, game, size):
    r = Range.from_string(text, game)
    assert r.size() == size
    assert r.game == game
    assert not r.empty()


def test_all():
    assert Range.all().size() == 1326
    plo = Range.all(GameType.Plo)
    assert plo.size() == 270725
    assert plo.game == GameType.Plo


def test_combos_in_stored_order_with_weights():
    with pytest.raises(ValueError, match="^range contains duplicate combo$"):
        Range.from_string("AsKs, AKs")
    r = Range.from_string("AsKs:0.5, QQ")
    combos = r.combos()
    assert combos[0].mask == AS_KS and combos[0].weight == 0.5
    assert [c.weight for c in combos[1:]] == [1.0] * 6
    assert r.total_weight() == pytest.approx(6.5)
    assert r.total_weight(1 << 51) == pytest.approx(6.0)


@pytest.mark.parametrize(
    "text, game, message",
    [
        ("AKx", GameType.Holdem, "non-pair starting hand must end with 's' or 'o': AKx"),
        ("AKs:1.5", GameType.Holdem, "range weight must be in (0.0, 1.0]"),
        ("", GameType.Plo,
         "PLO range: item 1 is empty; items are separated by ',' and every item must hold a hand, pattern or progression"),
        ("AA\u00e9*", GameType.Plo,
         "PLO range item \"AA\\xC3\\xA9*\": unexpected character '\\xC3'; a PLO item is 4 rank symbols ('2'-'9', "
         "'T', 'J', 'Q', 'K', 'A' or '*') with an optional \"ds\" / \"ss\" / \"r\" suit suffix, an exact 4-card hand "
         "(e.g. \"AsAdKhKc\"), or a progression (e.g. \"JJ**+\", \"JT98-8765\")"),
        ("AA**+", GameType.Plo,
         "PLO range item \"AA**+\": the progression expands to the single pattern \"AA**\"; write the pattern on its "
         "own instead of using '+' / '-'"),
    ],
)
def test_from_string_errors(text, game, message):
    with pytest.raises(ValueError) as info:
        Range.from_string(text, game)
    assert str(info.value) == message


@pytest.mark.parametrize("text", ["AA\x00KK", "AKs,\x00", "\x00"])
@pytest.mark.parametrize("game", [GameType.Holdem, GameType.Plo])
def test_text_with_nul_is_refused_not_cut_short(text, game):
    # The C ABI reads NUL-terminated text; "AA\0KK" must not quietly parse as "AA".
    with pytest.raises(ValueError, match="NUL"):
        Range.from_string(text, game)
    with pytest.raises(ValueError, match="NUL"):
        try_parse_range(text)


def test_range_from_combos():
    c = Combo()
    assert c.mask == 0 and c.weight == 1.0
    with pytest.raises(ValueError) as info:
        Range([c], GameType.Holdem)
    assert str(info.value) == "Range: combo  has 0 cards, expected 2 for this GameType"

    c.mask = AS_KS
    c.weight = 0.3
    r = Range([c], GameType.Holdem)
    assert r.combos()[0].weight == 0.3
    assert r.total_weight() == pytest.approx(0.3)

    three = Combo()
    three.mask = AS_KS | 1
    with pytest.raises(ValueError, match="^Range: combo 2cKsAs has 3 cards, expected 2 for this GameType$"):
        Range([three], GameType.Holdem)
    with pytest.raises(ValueError, match="expected 4 for this GameType$"):
        Range([c], GameType.Plo)


def test_range_from_combos_argument_errors():
    with pytest.raises(TypeError):
        Range([Combo()])  # game is required
    with pytest.raises(TypeError):
        Range([AS_KS], GameType.Holdem)
    c = Combo()
    with pytest.raises(TypeError):
        c.mask = -1


def test_combos_cache_is_local_to_the_python_object():
    r = Range.from_string("AKs")
    first = r.combos()
    first[0].weight = 0.1
    assert r.combos()[0].weight == 0.1  # later lists show the change ...
    assert r.total_weight() == pytest.approx(4.0)  # ... the range does not
    assert r.size() == 4


def test_combo_from_combos_keeps_range_alive():
    combo = Range.from_string("AKs").combos()[3]
    gc.collect()
    assert combo.mask == AS_KS


def test_valid_combos():
    r = Range.from_string("AKs:0.5")
    live = r.valid_combos(1 << 51)
    assert [c.mask for c in live] == [AC_KC, (1 << 25) | (1 << 24), (1 << 38) | (1 << 37)]
    assert all(c.weight == 0.5 for c in live)
    live[0].weight = 1.0
    assert r.valid_combos(1 << 51)[0].weight == 0.5
    with pytest.raises(TypeError):
        r.valid_combos()


def test_set_operations():
    quarter = Range.from_string("AKs:0.25")
    mixed = Range.from_string("AKs:0.75, AA")
    u = quarter | mixed
    assert u.size() == 10
    assert u.total_weight() == pytest.approx(4 * 0.75 + 6)
    assert [c.mask for c in u.combos()] == sorted(c.mask for c in u.combos())
    i = quarter & mixed
    assert [c.weight for c in i.combos()] == [0.25] * 4
    assert (mixed - quarter).total_weight() == pytest.approx(4 * 0.5 + 6)
    assert (quarter - mixed).empty()
    assert quarter.union(mixed).size() == 10
    assert quarter.intersection(mixed).size() == 4
    assert mixed.difference(quarter).size() == 10


@pytest.mark.parametrize(
    "apply, name",
    [
        (lambda a, b: a | b, "range_union"),
        (lambda a, b: a & b, "range_intersection"),
        (lambda a, b: a - b, "range_difference"),
        (lambda a, b: a.union(b), "range_union"),
    ],
)
def test_set_operation_game_mismatch(apply, name):
    with pytest.raises(ValueError) as info:
        apply(Range(), Range.from_string("AA**", GameType.Plo))
    assert str(info.value) == (
        name + ": left range is Hold'em but right range is PLO; both ranges must be the same game"
    )


def test_set_operation_with_non_range_operand():
    with pytest.raises(TypeError):
        Range() | 3
    with pytest.raises(TypeError):
        Range() - "AKs"


def test_set_operation_duplicate_combo():
    c = Combo()
    c.mask = AS_KS
    twice = Range([c, c], GameType.Holdem)
    with pytest.raises(ValueError, match="^range_intersection: duplicate combo KsAs in operand$"):
        twice & Range()


def test_try_parse_range():
    assert try_parse_range("AKx") is None
    empty = try_parse_range("")
    assert empty is not None and empty.empty() and empty.game == GameType.Holdem
    assert try_parse_range("AK,").size() == 16


def test_rank_starting_hands():
    names = rank_starting_hands()
    assert len(names) == 169 and names[0] == "AA" and names[-1] == "32o"
    assert len(set(names)) == 169
    assert rank_starting_hands(0.1) == [
        "AA", "KK", "QQ", "JJ", "TT", "99", "88", "AKs", "77", "AQs", "AJs", "AKo", "ATs", "AQo", "AJo", "KQs",
    ]
    assert rank_starting_hands(0.005) == []
    with pytest.raises(ValueError) as info:
        rank_starting_hands(0.5, game=GameType.Plo)
    assert str(info.value) == "rank_starting_hands" + PLO_RANKING
    with pytest.raises(ValueError) as info:
        rank_starting_hands(0.0)
    assert str(info.value) == "rank_starting_hands: top_percent must be in (0.0, 1.0], got 0.000000"
    with pytest.raises(ValueError, match="got nan$"):
        rank_starting_hands(math.nan)
    with pytest.raises(TypeError):
        rank_starting_hands(0.5, GameType.Holdem)  # game is keyword-only


def test_generate_top_percent_range():
    assert generate_top_percent_range(0.05).size() == 46
    none = generate_top_percent_range(0.005)
    assert none.empty() and none.game == GameType.Holdem
    full = generate_top_percent_range(1.0)
    masks = [c.mask for c in full.combos()]
    assert masks == sorted(masks) and len(masks) == 1326
    with pytest.raises(ValueError) as info:
        generate_top_percent_range(0.5, game=GameType.Plo)
    assert str(info.value) == "generate_top_percent_range" + PLO_RANKING
    with pytest.raises(TypeError):
        generate_top_percent_range()
