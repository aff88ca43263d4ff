"""Bad input at the edges of the module.

Every case ends either in the library's own exception with its own text, in
pybind11's TypeError for an argument that does not convert, or in the
documented result; never in a crash or in some other exception.
"""

import pickle

import pytest

from _kelbo import canonicalize as canon
from _kelbo import eval as ev
from _kelbo import simulation as sim
from _kelbo import utils
from _kelbo.card import Card
from _kelbo.deck import Deck
from _kelbo.range import Combo, Range, generate_top_percent_range, rank_starting_hands, try_parse_range
from _kelbo.simulation import GameType, SimulationOptions

HIGH = 0xFFF << 52  # bits 52..63: never a card
AS_KS = (1 << 51) | (1 << 50)
QC_QD = (1 << 10) | (1 << 23)
BOARD = (1 << 0) | (1 << 18) | (1 << 33)  # 2c 7d 9h
ROYAL = 0b11111 << 47  # Ts Js Qs Ks As
MB = 1 << 20


def _set(obj, name, value):
    setattr(obj, name, value)


# (thunk, expected result) for inputs that carry bits 52..63: those bits are ignored.
HIGH_BITS = {
    "mask_to_ids": (lambda: utils.mask_to_ids(HIGH | 7), [0, 1, 2]),
    "mask_to_cards_only_high": (lambda: utils.mask_to_cards(HIGH), []),
    "evaluate_mask": (lambda: repr(ev.evaluate_mask(ROYAL | HIGH)), "Straight Flush [14]"),
    "evaluate_hand_board": (
        lambda: repr(ev.evaluate_hand(BOARD | HIGH, AS_KS)),
        repr(ev.evaluate_hand(BOARD, AS_KS)),
    ),
    "judge": (lambda: ev.judge([AS_KS | HIGH, QC_QD | (1 << 60)], BOARD | HIGH), ev.judge([AS_KS, QC_QD], BOARD)),
    "canonicalize_board_mask": (
        lambda: canon.canonicalize_board_mask(BOARD | HIGH),
        canon.canonicalize_board_mask(BOARD),
    ),
    "canonicalize_hand_mask": (lambda: canon.canonicalize_hand_mask(AS_KS | HIGH), "AKs"),
    "canonicalize_hero_and_board_masks": (
        lambda: canon.canonicalize_hero_and_board_masks(AS_KS | HIGH, BOARD | HIGH),
        canon.canonicalize_hero_and_board_masks(AS_KS, BOARD),
    ),
    "valid_combos_dead": (lambda: len(Range.from_string("AKs").valid_combos(HIGH)), 4),
    "total_weight_dead": (lambda: Range.from_string("AKs").total_weight(HIGH), 4.0),
}


@pytest.mark.parametrize("thunk, expected", HIGH_BITS.values(), ids=HIGH_BITS.keys())
def test_bits_above_the_deck_are_ignored(thunk, expected):
    assert thunk() == expected


def test_board_and_hole_overlap_is_checked_on_all_64_bits():
    with pytest.raises(RuntimeError, match="^evaluate_hand: board and hole overlap$"):
        ev.evaluate_hand(BOARD | (1 << 60), AS_KS | (1 << 60))


# (thunk, exception type, full message or None) for inputs that must fail.
FAILURES = {
    # integers that do not fit the C type
    "mask_to_ids_2**64": (lambda: utils.mask_to_ids(1 << 64), TypeError, None),
    "mask_to_cards_negative": (lambda: utils.mask_to_cards(-1), TypeError, None),
    "evaluate_mask_huge": (lambda: ev.evaluate_mask(10**100), TypeError, None),
    "evaluate_hand_2**64": (lambda: ev.evaluate_hand(1 << 64, AS_KS), TypeError, None),
    "judge_negative_mask": (lambda: ev.judge([-1], BOARD), TypeError, None),
    "judge_2**64_mask": (lambda: ev.judge([AS_KS, 1 << 64], BOARD), TypeError, None),
    "canonicalize_board_mask_negative": (lambda: canon.canonicalize_board_mask(-1), TypeError, None),
    "canonicalize_hand_mask_2**64": (lambda: canon.canonicalize_hand_mask(1 << 64), TypeError, None),
    "canonicalize_hero_board_2**64": (lambda: canon.canonicalize_hero_and_board_masks(0, 1 << 64), TypeError, None),
    "situations_2**31": (lambda: canon.generate_canonical_situations(1 << 31), TypeError, None),
    "valid_combos_2**64": (lambda: Range().valid_combos(1 << 64), TypeError, None),
    "total_weight_negative": (lambda: Range().total_weight(-1), TypeError, None),
    "from_id_256": (lambda: Card.from_id(256), TypeError, None),
    "from_id_negative": (lambda: Card.from_id(-1), TypeError, None),
    "card_rank_2**64": (lambda: Card(1 << 64, "s"), TypeError, None),
    "shuffle_2**64": (lambda: Deck().shuffle(1 << 64), TypeError, None),
    "shuffle_negative": (lambda: Deck().shuffle(-1), TypeError, None),
    "deal_2**31": (lambda: Deck().deal(1 << 31), TypeError, None),
    "burn_below_int32": (lambda: Deck().burn(-(1 << 31) - 1), TypeError, None),
    "has_cards_2**40": (lambda: Deck().has_cards(1 << 40), TypeError, None),
    "combo_mask_2**64": (lambda: _set(Combo(), "mask", 1 << 64), TypeError, None),
    "combo_mask_negative": (lambda: _set(Combo(), "mask", -1), TypeError, None),
    "options_iterations_2**31": (lambda: _set(SimulationOptions(), "iterations", 1 << 31), TypeError, None),
    "options_seed_negative": (lambda: _set(SimulationOptions(), "seed", -1), TypeError, None),
    "options_threads_below_int32": (lambda: _set(SimulationOptions(), "threads", -(1 << 31) - 1), TypeError, None),
    "mc_random_2**31": (lambda: SimulationOptions.mc_random(1 << 31), TypeError, None),
    "mc_seeded_seed_2**64": (lambda: SimulationOptions.mc_seeded(1, 1 << 64), TypeError, None),
    # counts and fractions out of their range
    "situations_negative_board": (
        lambda: canon.generate_canonical_situations(-3),
        ValueError,
        "generate_canonical_situations: board_size must be 3 (flop), 4 (turn), or 5 (river)",
    ),
    "rank_negative_fraction": (
        lambda: rank_starting_hands(-0.5),
        ValueError,
        "rank_starting_hands: top_percent must be in (0.0, 1.0], got -0.500000",
    ),
    "top_percent_nan": (
        lambda: generate_top_percent_range(float("nan")),
        ValueError,
        "generate_top_percent_range: top_percent must be in (0.0, 1.0], got nan",
    ),
    "evaluate_cards_many": (
        lambda: ev.evaluate_cards([Card.from_id(i % 52) for i in range(1000)]),
        RuntimeError,
        "evaluate_cards requires 5 to 7 cards",
    ),
    "canonicalize_hand_many": (
        lambda: canon.canonicalize_hand([Card.from_id(i % 52) for i in range(1000)]),
        ValueError,
        "canonicalize_hand expects exactly 2 cards",
    ),
    "deck_many_cards": (
        lambda: Deck([Card.from_id(i % 52) for i in range(100)]),
        ValueError,
        "Deck::set_cards: duplicate card",
    ),
    "judge_many_players": (lambda: ev.judge([AS_KS] * 100_000, BOARD), RuntimeError, "judge (Hold'em): overlapping cards"),
    # very long texts
    "card_text_1mb": (lambda: Card.from_string("A" * MB), ValueError, "Card string must be 2 characters"),
    "holdem_text_1mb": (lambda: Range.from_string("x" * MB), ValueError, "invalid rank char"),
    "holdem_repeats_1mb": (lambda: Range.from_string("AKs, " * (MB // 5)), ValueError, "range contains duplicate combo"),
    "holdem_weight_1mb": (
        lambda: Range.from_string("AKs:0." + "0" * MB + "5"),
        ValueError,
        "range weight is out of the representable range: 0." + "0" * MB + "5",
    ),
    "plo_text_1mb": (lambda: Range.from_string("x" * MB, GameType.Plo), ValueError, None),
    "plo_empty_items_1mb": (
        lambda: Range.from_string("AA**," + " ," * (MB // 2), GameType.Plo),
        ValueError,
        "PLO range: item 2 is empty; items are separated by ',' and every item must hold a hand, pattern or progression",
    ),
    # non-ASCII and non-UTF-8 bytes
    "card_text_two_byte_char": (lambda: Card.from_string("é"), ValueError, "Invalid rank char"),
    "card_text_three_bytes": (lambda: Card.from_string("Aé"), ValueError, "Card string must be 2 characters"),
    "card_text_raw_byte": (lambda: Card.from_string(b"\xffs"), ValueError, "Invalid rank char"),
    "card_suit_latin1": (lambda: Card(14, "é"), ValueError, "Invalid suit char"),
    "card_suit_outside_latin1": (lambda: Card(14, "\U0001f0a1"), ValueError, None),
    "holdem_non_ascii": (
        lambda: Range.from_string("AKé"),
        ValueError,
        "non-pair starting hand must end with 's' or 'o': AKé",
    ),
    # The parser echoes the offending bytes; they reach Python escaped, with the error's own type and text.
    "holdem_weight_raw_byte": (lambda: Range.from_string(b"AKs:\xff"), ValueError, "range weight is not a number: \\xff"),
    "holdem_hand_raw_byte": (
        lambda: Range.from_string(b"AK\xff\xfe"),
        ValueError,
        "non-pair starting hand must end with 's' or 'o': AK\\xff\\xfe",
    ),
    "plo_non_ascii": (lambda: Range.from_string("AKé", GameType.Plo), ValueError, None),
    "range_text_nul": (
        lambda: Range.from_string("AKs\0QQ"),
        ValueError,
        "kelbo.range: text must not contain NUL characters",
    ),
    "range_text_lone_surrogate": (lambda: Range.from_string("\ud800"), TypeError, None),
    # None where an object is expected
    "card_from_string_none": (lambda: Card.from_string(None), TypeError, None),
    "card_rank_none": (lambda: Card(None, "s"), TypeError, None),
    "card_suit_none": (lambda: Card(14, None), ValueError, None),
    "card_eq_none": (lambda: Card.from_id(0) == None, TypeError, None),  # noqa: E711
    "card_to_mask_none": (lambda: utils.card_to_mask(None), TypeError, None),
    "cards_to_mask_none": (lambda: utils.cards_to_mask(None), TypeError, None),
    "cards_to_mask_none_element": (lambda: utils.cards_to_mask([Card.from_id(0), None]), TypeError, None),
    "mask_to_cards_none": (lambda: utils.mask_to_cards(None), TypeError, None),
    "deck_none": (lambda: Deck(None), TypeError, None),
    "deck_none_element": (lambda: Deck([Card.from_id(0), None]), TypeError, None),
    "deck_remove_none": (lambda: Deck().remove_cards(None), TypeError, None),
    "deck_set_none_element": (lambda: Deck().set_cards([None]), TypeError, None),
    "deck_deal_none": (lambda: Deck().deal(None), TypeError, None),
    "deck_shuffle_none": (lambda: Deck().shuffle(None), TypeError, None),
    "evaluate_cards_none": (lambda: ev.evaluate_cards(None), TypeError, None),
    "evaluate_cards_none_elements": (lambda: ev.evaluate_cards([None] * 5), TypeError, None),
    "evaluate_mask_none": (lambda: ev.evaluate_mask(None), TypeError, None),
    "evaluate_hand_none": (lambda: ev.evaluate_hand(None, AS_KS), TypeError, None),
    "evaluate_hand_game_none": (lambda: ev.evaluate_hand(BOARD, AS_KS, game=None), TypeError, None),
    "judge_none": (lambda: ev.judge(None, BOARD), TypeError, None),
    "judge_none_player": (lambda: ev.judge([AS_KS, None], BOARD), TypeError, None),
    "describe_hand_none": (lambda: ev.describe_hand(None), TypeError, None),
    "canonicalize_board_none": (lambda: canon.canonicalize_board(None), TypeError, None),
    "canonicalize_hand_none_elements": (lambda: canon.canonicalize_hand([None, None]), TypeError, None),
    "canonicalize_hero_and_board_none": (lambda: canon.canonicalize_hero_and_board(None, []), TypeError, None),
    "canonicalize_board_mask_none": (lambda: canon.canonicalize_board_mask(None), TypeError, None),
    "situations_none": (lambda: canon.generate_canonical_situations(None), TypeError, None),
    "range_from_string_none": (lambda: Range.from_string(None), TypeError, None),
    "range_game_none": (lambda: Range.from_string("AKs", None), TypeError, None),
    "range_game_int": (lambda: Range.from_string("AKs", 1), TypeError, None),
    "range_combos_none": (lambda: Range(None, GameType.Holdem), TypeError, None),
    "range_combos_none_element": (lambda: Range([None], GameType.Holdem), TypeError, None),
    "range_union_none": (lambda: Range().union(None), TypeError, None),
    "range_or_none": (lambda: Range() | None, TypeError, None),
    "range_sub_none": (lambda: Range() - None, TypeError, None),
    "range_valid_combos_none": (lambda: Range().valid_combos(None), TypeError, None),
    "range_all_none": (lambda: Range.all(None), TypeError, None),
    "try_parse_none": (lambda: try_parse_range(None), TypeError, None),
    "rank_none": (lambda: rank_starting_hands(None), TypeError, None),
    "top_percent_none": (lambda: generate_top_percent_range(None), TypeError, None),
    "combo_mask_none": (lambda: _set(Combo(), "mask", None), TypeError, None),
    "combo_weight_none": (lambda: _set(Combo(), "weight", None), TypeError, None),
    "options_seed_none": (lambda: _set(SimulationOptions(), "seed", None), TypeError, None),
}


@pytest.mark.parametrize("thunk, error, message", FAILURES.values(), ids=FAILURES.keys())
def test_bad_input_raises_its_exception(thunk, error, message):
    with pytest.raises(Exception) as info:
        thunk()
    assert type(info.value) is error, repr(info.value)
    if message is not None:
        assert str(info.value) == message


# (thunk, expected result) for inputs that are odd but not errors.
ACCEPTED = {
    "deal_negative": (lambda: Deck().deal(-5), []),
    "deal_int32_min": (lambda: Deck().deal(-(1 << 31)), []),
    "deal_int32_max": (lambda: len(Deck().deal((1 << 31) - 1)), 52),
    "burn_negative": (lambda: (lambda d: (d.burn(-3), d.size())[1])(Deck()), 52),
    "has_cards_negative": (lambda: Deck().has_cards(-(1 << 31)), True),
    "mc_random_negative": (
        lambda: SimulationOptions.mc_random(-5).effective_mode(),
        sim.SimulationMode.Exact,
    ),
    "from_id_past_deck": (lambda: Card.from_id(200).id, 255),
    "holdem_separators_1mb": (lambda: Range.from_string(" ," * (MB // 2) + "AKs").size(), 4),
    "try_parse_1mb": (lambda: try_parse_range("x" * MB), None),
    "try_parse_raw_bytes": (lambda: try_parse_range(b"\xff\xfe"), None),
    "cards_to_mask_many": (lambda: utils.cards_to_mask([Card.from_id(i % 52) for i in range(100_000)]), (1 << 52) - 1),
    # A combo mask with two cards' worth of bits is accepted, even above the deck.
    "range_combo_above_deck": (
        lambda: Range([(lambda c: (_set(c, "mask", (1 << 52) | (1 << 53)), c)[1])(Combo())], GameType.Holdem).size(),
        1,
    ),
}


@pytest.mark.parametrize("thunk, expected", ACCEPTED.values(), ids=ACCEPTED.keys())
def test_odd_but_valid_input(thunk, expected):
    assert thunk() == expected


# The equity functions arrive with the simulation submodule's computing half.
has_equity = hasattr(sim, "calculate_equity") and hasattr(sim, "calculate_range_equity")


@pytest.mark.skipif(not has_equity, reason="calculate_equity and calculate_range_equity are not built yet")
@pytest.mark.parametrize(
    "call, error, message",
    [
        pytest.param(lambda: sim.calculate_equity([1 << 64], 0, SimulationOptions()), TypeError, None, id="mask_2**64"),
        pytest.param(lambda: sim.calculate_equity([-1], 0, SimulationOptions()), TypeError, None, id="mask_negative"),
        pytest.param(lambda: sim.calculate_equity(None, 0, SimulationOptions()), TypeError, None, id="masks_none"),
        pytest.param(lambda: sim.calculate_equity([AS_KS, None], 0, SimulationOptions()), TypeError, None, id="mask_none"),
        pytest.param(lambda: sim.calculate_equity([AS_KS, QC_QD], 0, None), TypeError, None, id="options_none"),
        pytest.param(
            lambda: sim.calculate_equity([AS_KS, QC_QD], 0, SimulationOptions.mc_seeded(-5, 1)),
            RuntimeError,
            "calculate_equity: iterations must be >= 0",
            id="negative_iterations",
        ),
        pytest.param(
            lambda: sim.calculate_equity([AS_KS, AS_KS], 0, SimulationOptions.mc_seeded(100, 1)),
            RuntimeError,
            "calculate_equity: overlapping cards between players or board",
            id="overlap",
        ),
        pytest.param(
            lambda: sim.calculate_range_equity(None, Range(), 0, SimulationOptions()), TypeError, None, id="range_none"
        ),
        pytest.param(
            lambda: sim.calculate_range_equity(Range(), Range(), 1 << 64, SimulationOptions()),
            TypeError,
            None,
            id="board_2**64",
        ),
        pytest.param(
            lambda: sim.calculate_range_equity(Range(), Range(), 0, SimulationOptions(), None),
            TypeError,
            None,
            id="mode_none",
        ),
    ],
)
def test_equity_bad_input(call, error, message):
    with pytest.raises(Exception) as info:
        call()
    assert type(info.value) is error, repr(info.value)
    if message is not None:
        assert str(info.value) == message


def _bare(cls):
    # An instance that skipped __init__, as T.__new__(T) or a crafted pickle makes it.
    return cls.__new__(cls)


# Every method of an object that owns a handle, on an object that never got one.
BARE = {
    "deck_shuffle": lambda: _bare(Deck).shuffle(),
    "deck_shuffle_seeded": lambda: _bare(Deck).shuffle(1),
    "deck_deal": lambda: _bare(Deck).deal(3),
    "deck_deal_one": lambda: _bare(Deck).deal_one(),
    "deck_burn": lambda: _bare(Deck).burn(),
    "deck_remove_cards": lambda: _bare(Deck).remove_cards([]),
    "deck_reset": lambda: _bare(Deck).reset(),
    "deck_set_cards": lambda: _bare(Deck).set_cards([]),
    "deck_size": lambda: _bare(Deck).size(),
    "deck_empty": lambda: _bare(Deck).empty(),
    "deck_has_cards": lambda: _bare(Deck).has_cards(),
    "deck_cards": lambda: _bare(Deck).cards,
    "deck_card_ids": lambda: _bare(Deck).card_ids,
    "deck_repr": lambda: repr(_bare(Deck)),
    "deck_pickle": lambda: pickle.dumps(_bare(Deck)),
    "range_combos": lambda: _bare(Range).combos(),
    "range_valid_combos": lambda: _bare(Range).valid_combos(0),
    "range_total_weight": lambda: _bare(Range).total_weight(),
    "range_size": lambda: _bare(Range).size(),
    "range_empty": lambda: _bare(Range).empty(),
    "range_union_left": lambda: _bare(Range).union(Range()),
    "range_union_right": lambda: Range() | _bare(Range),
    "range_difference_right": lambda: Range() - _bare(Range),
    "range_pickle": lambda: pickle.dumps(_bare(Range)),
}


@pytest.mark.parametrize("call", BARE.values(), ids=BARE.keys())
def test_objects_that_skipped_init_refuse_instead_of_crashing(call):
    with pytest.raises(ValueError, match="must not be NULL$"):
        call()


def test_pickle_still_builds_through_new():
    deck = Deck()
    deck.shuffle(3)
    assert pickle.loads(pickle.dumps(deck)).cards == deck.cards
    assert pickle.loads(pickle.dumps(Range.from_string("AKs:0.5"))).total_weight() == 2.0


# Value objects that skipped __init__ read as the default object, never as heap bits.
def _fields(obj, names):
    return {name: getattr(obj, name) for name in names}


DEFAULT_FIELDS = {
    Card: (["id"], {"id": 255}),
    ev.HandValue: (["kickers"], {"kickers": []}),
    SimulationOptions: (["iterations", "seed", "deterministic", "threads"], None),
    sim.PlayerEquity: (["winrate", "equity", "std_error"], {"winrate": 0.0, "equity": 0.0, "std_error": 0.0}),
    sim.EquityResult: (["players", "chop_rate", "trials", "exact"], {"players": [], "chop_rate": 0.0, "trials": 0,
                                                                     "exact": False}),
    sim.RangeEquityEntry: (["combo_mask", "equity", "weight"], {"combo_mask": 0, "equity": 0.0, "weight": 0.0}),
    sim.RangeEquityResult: (
        ["hero", "villain", "hero_aggregate_equity", "villain_aggregate_equity", "trials", "exact",
         "aggregate_std_error"],
        {"hero": [], "villain": [], "hero_aggregate_equity": 0.0, "villain_aggregate_equity": 0.0, "trials": 0,
         "exact": False, "aggregate_std_error": 0.0},
    ),
    Combo: (["mask", "weight"], None),
}


@pytest.mark.parametrize("cls", DEFAULT_FIELDS, ids=[c.__name__ for c in DEFAULT_FIELDS])
def test_value_objects_that_skipped_init_read_as_defaults(cls):
    names, expected = DEFAULT_FIELDS[cls]
    if expected is None:
        expected = _fields(cls(), names)
    # Many of them, so that recycled heap memory would show if the storage were not initialised.
    for _ in range(200):
        assert _fields(_bare(cls), names) == expected


def test_bare_card_is_the_invalid_card():
    assert _bare(Card) == Card.from_id(255)


def test_bare_options_compute_as_the_default_options():
    direct = sim.calculate_equity([AS_KS, QC_QD], BOARD, SimulationOptions())
    bare = sim.calculate_equity([AS_KS, QC_QD], BOARD, _bare(SimulationOptions))
    assert [p.equity for p in bare.players] == [p.equity for p in direct.players]
    assert bare.exact and bare.trials == direct.trials


def test_crafted_pickle_without_state_gives_an_empty_result():
    # Protocol 2: NEWOBJ on EquityResult with no arguments and no BUILD.
    result = pickle.loads(b"\x80\x02c_kelbo.simulation\nEquityResult\n)\x81.")
    assert result.players == [] and result.trials == 0


# __setstate__ with a value of the wrong type: TypeError naming the class and the field.
SETSTATE = {
    "options_iterations": (SimulationOptions, ("x", 0, False, 0), "iterations", "str"),
    "options_seed": (SimulationOptions, (0, -1, False, 0), "seed", "int"),
    "options_threads": (SimulationOptions, (0, 0, False, 1 << 40), "threads", "int"),
    "player_equity": (sim.PlayerEquity, (0.5, "x", 0.0), "equity", "str"),
    "equity_result_players": (sim.EquityResult, (1, 0.0, 0, False), "players", "int"),
    "equity_result_player_item": (sim.EquityResult, ([1], 0.0, 0, False), "players", "list"),
    "equity_result_trials": (sim.EquityResult, ([], 0.0, -5, False), "trials", "int"),
    "range_entry": (sim.RangeEquityEntry, (None, 0.5, 1.0), "combo_mask", "NoneType"),
    "range_result_villain": (sim.RangeEquityResult, ([], 3, 0.5, 0.5, 1, True, 0.0), "villain", "int"),
    "range_result_trials": (sim.RangeEquityResult, ([], [], 0.5, 0.5, 1.5, True, 0.0), "trials", "float"),
    "combo_weight": (Combo, (3, "heavy"), "weight", "str"),
    "range_game": (Range, ("Plo", []), "game", "str"),
    "range_combos": (Range, (GameType.Holdem, 7), "combos", "int"),
    "range_combo_item": (Range, (GameType.Holdem, [5]), "combos", "int"),
    "range_combo_mask": (Range, (GameType.Holdem, [("AKs", 1.0)]), "combos", "str"),
}


@pytest.mark.parametrize("cls, state, field, type_name", SETSTATE.values(), ids=SETSTATE.keys())
def test_setstate_type_errors_name_class_and_field(cls, state, field, type_name):
    with pytest.raises(TypeError) as info:
        _bare(cls).__setstate__(state)
    assert str(info.value) == (
        f"{cls.__name__}.__setstate__: field '{field}' of the pickled state has the wrong type ({type_name})"
    )


# A GameType that is not one of the two games is refused wherever a game is passed on.
NOT_A_GAME = GameType(5)
GAME_USES = {
    "range_from_combos": lambda: Range([Combo()], NOT_A_GAME),
    "range_from_string": lambda: Range.from_string("AA", NOT_A_GAME),
    "range_all": lambda: Range.all(NOT_A_GAME),
    "range_setstate": lambda: _bare(Range).__setstate__((NOT_A_GAME, [])),
    "rank_starting_hands": lambda: rank_starting_hands(0.5, game=NOT_A_GAME),
    "top_percent_range": lambda: generate_top_percent_range(0.5, game=NOT_A_GAME),
    "evaluate_hand": lambda: ev.evaluate_hand(BOARD | (1 << 40) | (1 << 41), AS_KS, game=NOT_A_GAME),
    "judge": lambda: ev.judge([AS_KS, QC_QD], BOARD | (1 << 40) | (1 << 41), game=NOT_A_GAME),
    "calculate_equity": lambda: sim.calculate_equity([AS_KS, QC_QD], BOARD, SimulationOptions(), game=NOT_A_GAME),
}


@pytest.mark.parametrize("call", GAME_USES.values(), ids=GAME_USES.keys())
def test_game_values_other_than_the_two_games_are_refused(call):
    with pytest.raises(ValueError, match=r"^game must be GameType.Holdem or GameType.Plo, not GameType\(5\)$"):
        call()


@pytest.mark.parametrize("text", ["As\0junk", "As\0", "\0As"])
def test_card_text_with_nul_is_refused(text):
    with pytest.raises(ValueError, match="^Card.from_string: text must not contain NUL characters$"):
        Card.from_string(text)


class _ClaimsToBeLong:
    def __init__(self, length):
        self.length = length

    def __len__(self):
        return self.length

    def __getitem__(self, index):
        raise IndexError(index)


@pytest.mark.parametrize("length", [1 << 40, (1 << 62) + 3])
def test_bulk_input_with_a_huge_length_names_function_and_size(length):
    with pytest.raises(MemoryError) as info:
        ev.evaluate_masks(_ClaimsToBeLong(length))
    assert str(info.value) == (
        f"evaluate_masks: a sequence of {length} items does not fit in memory as unsigned 64-bit integers"
    )


def test_long_plo_parse_lets_other_threads_run():
    import threading

    text = ", ".join(["AA**ds", "KKQQ", "JT98+"] * 4000)
    started = threading.Event()
    done = threading.Event()
    result = []

    def parse():
        started.set()
        result.append(Range.from_string(text, GameType.Plo))
        done.set()

    worker = threading.Thread(target=parse)
    worker.start()
    started.wait()
    turns = 0
    while not done.is_set():
        turns += 1
    worker.join()
    assert result[0].size() == Range.from_string("AA**ds, KKQQ, JT98+", GameType.Plo).size()
    # With the interpreter lock held for the whole parse this thread would not run until it ended.
    assert turns > 100
