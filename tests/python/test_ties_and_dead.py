"""Per-player tie probability and dead cards, checked against brute force over every board."""

from itertools import combinations

import pytest

import _kelbo
import kelbo
from kelbo import GameType, SimulationOptions

sim = _kelbo.simulation


def _boards(board, blocked):
    """Every completion of `board` from the cards not in `blocked`."""
    rest = [1 << i for i in range(52) if not (blocked >> i) & 1]
    missing = 5 - bin(board).count("1")
    for extra in combinations(rest, missing):
        yield board | sum(extra)


def brute_equity(hands, board, dead=0, game=GameType.Holdem):
    """win, tie, equity per player by judging every board: the reference for the engines."""
    masks = [kelbo.to_mask(h) for h in hands]
    board, dead = kelbo.to_mask(board), kelbo.to_mask(dead)
    n = len(masks)
    win, tie, share, boards = [0] * n, [0] * n, [0.0] * n, 0
    for full in _boards(board, board | dead | sum(masks)):
        winners = _kelbo.eval.judge(masks, full, game=game)
        boards += 1
        for i in winners:
            share[i] += 1.0 / len(winners)
            if len(winners) == 1:
                win[i] += 1
            else:
                tie[i] += 1
    return [(w / boards, t / boards, s / boards) for w, t, s in zip(win, tie, share)]


@pytest.mark.parametrize(
    "hands, board, dead, game",
    [
        (["AhKh", "AdKd", "Ac7c"], "Qs Js 2c 3d", None, GameType.Holdem),
        (["AhKh", "AdKd", "Ac7c"], "Qs Js 2c", None, GameType.Holdem),
        (["AhKh", "AdKd"], "Qs Js 2c", None, GameType.Holdem),
        (["AhKh", "AdKd"], "Qs Js 2c", "Ts 9d", GameType.Holdem),
        (["AhKh", "AdKd", "Ac7c", "5s5c"], "Qs Js 2c", "Th", GameType.Holdem),
        (["2c3c", "2d3d", "2h3h"], "As Ks Qd Jc", "Tc Td Th", GameType.Holdem),
        (["AhAsKd2c", "QsJsTh9h", "7c7d6c6d"], "Qd 8s 2h 3c", None, GameType.Plo),
        (["AhAsKd2c", "QsJsTh9h"], "Qd 8s 2h", "9s Tc", GameType.Plo),
    ],
)
def test_exact_win_tie_equity_match_brute_force(hands, board, dead, game):
    result = kelbo.calculate_equity(hands, board, game=game, dead=dead)
    assert result.exact
    for player, (win, tie, equity) in zip(result.players, brute_equity(hands, board, dead, game)):
        assert player.win == pytest.approx(win, abs=1e-12)
        assert player.tie == pytest.approx(tie, abs=1e-12)
        assert player.equity == pytest.approx(equity, abs=1e-12)


def test_tie_is_the_chance_of_a_split_not_the_split_share():
    result = kelbo.calculate_equity(["AhKh", "AdKd", "Ac7c"], "Qs Js 2c 3d")
    assert result.players[0].tie == pytest.approx(39 / 42)  # 92.9 %
    assert result.players[0].equity - result.players[0].win < result.players[0].tie


@pytest.mark.parametrize(
    "hands, board, game",
    [
        (["AhAs", "KdKc"], 0, GameType.Holdem),
        (["AhAs", "KdKc", "QsJs"], "2c 7d 9h", GameType.Holdem),
        (["AhKh", "AdKd", "Ac7c", "5s5c", "9h9d"], 0, GameType.Holdem),
        (["AhAsKd2c", "QsJsTh9h", "7c7d6c6d"], 0, GameType.Plo),
    ],
)
def test_seeded_results_keep_every_field_bit_for_bit(hands, board, game):
    masks = [kelbo.to_mask(h) for h in hands]
    opts = sim.SimulationOptions.mc_seeded(20000, 12345)
    old = sim.calculate_equity(masks, kelbo.to_mask(board), opts, game=game)
    new = sim.calculate_equity_v2(masks, kelbo.to_mask(board), opts, game=game)
    assert (old.chop_rate, old.trials, old.exact) == (new.chop_rate, new.trials, new.exact)
    for a, b in zip(old.players, new.players):
        assert (a.winrate, a.equity, a.std_error) == (b.winrate, b.equity, b.std_error)
        assert a.tie != a.tie  # NaN: the original entry point does not count ties
        assert 0.0 <= b.tie <= 1.0


def test_monte_carlo_tie_estimates_the_exact_figure():
    hands, board = ["AhKh", "AdKd", "Ac7c"], "Qs Js 2c"
    exact = kelbo.calculate_equity(hands, board)
    mc = kelbo.calculate_equity(hands, board, SimulationOptions.mc_seeded(200000, 9))
    for e, m in zip(exact.players, mc.players):
        assert m.tie == pytest.approx(e.tie, abs=0.01)
        # Every board is a win, a tie or a loss for each player.
        assert 0.0 <= m.win + m.tie <= 1.0


def test_dead_cards_equal_a_hand_that_folded():
    """Dead cards change the deck exactly as a folded player's hand would, while the others' figures stay."""
    with_dead = kelbo.calculate_equity(["AhKh", "QsQd"], "Jh Th 2c", dead="9h 8h")
    brute = brute_equity(["AhKh", "QsQd"], "Jh Th 2c", dead="9h 8h")
    assert [p.equity for p in with_dead.players] == pytest.approx([b[2] for b in brute], abs=1e-12)
    no_dead = kelbo.calculate_equity(["AhKh", "QsQd"], "Jh Th 2c")
    assert with_dead.trials == 990 - 2 * 44 + 1 and no_dead.trials == 990
    assert with_dead.players[0].equity < no_dead.players[0].equity  # two of hero's outs are gone


@pytest.mark.parametrize(
    "call, message",
    [
        (lambda: kelbo.calculate_equity(["AhKh", "QsQd"], "Jh Th 2c", dead="Ah"), "a dead card is in a player's hand"),
        (lambda: kelbo.calculate_equity(["AhKh", "QsQd"], "Jh Th 2c", dead="Jh"), "a dead card is on the board"),
        (lambda: kelbo.calculate_range_equity("AA", "KK", "Jh Th 2c", dead="2c"), "a dead card is on the board"),
    ],
)
def test_dead_card_conflicts_are_errors(call, message):
    with pytest.raises(ValueError) as info:
        call()
    assert message in str(info.value)


def brute_range_equity(hero, villain, board, dead=0):
    """Weighted hero equity over every compatible pair of combos and every board."""
    board, dead = kelbo.to_mask(board), kelbo.to_mask(dead)
    num = den = 0.0
    for h in kelbo.Range(hero):
        for v in kelbo.Range(villain):
            if h.mask & v.mask or (h.mask | v.mask) & (board | dead):
                continue
            (_, _, eq), _ = brute_equity([h.mask, v.mask], board, dead)
            num += h.weight * v.weight * eq
            den += h.weight * v.weight
    return num / den


@pytest.mark.parametrize(
    "hero, villain, board, dead",
    [
        ("AA, KK:0.5", "QQ, AKs", "2c 7d 9h Ts", None),
        ("AA, KK:0.5", "QQ, AKs", "2c 7d 9h Ts", "Ah Qs"),
        ("AKs, 76s", "JJ+", "2c 7d 9h Ts", "Kh 6s 6d"),
    ],
)
def test_range_equity_with_dead_cards_matches_brute_force(hero, villain, board, dead):
    result = kelbo.calculate_range_equity(hero, villain, board, dead=dead)
    assert result.exact
    assert result.hero_equity == pytest.approx(brute_range_equity(hero, villain, board, dead), abs=1e-12)
    dead_mask = kelbo.to_mask(dead)
    assert all(not (e.combo_mask & dead_mask) for e in result.hero + result.villain)


def test_range_equity_without_dead_cards_is_unchanged():
    args = (kelbo.Range("QQ+, AKs").raw, kelbo.Range("22+").raw, kelbo.to_mask("2c 7d 9h"))
    for opts in (sim.SimulationOptions.exact(), sim.SimulationOptions.mc_seeded(3000, 4)):
        old = sim.calculate_range_equity(*args, opts)
        new = sim.calculate_range_equity_v2(*args, opts)
        assert (old.hero_aggregate_equity, old.aggregate_std_error, old.trials) == (
            new.hero_aggregate_equity,
            new.aggregate_std_error,
            new.trials,
        )
        assert [(e.combo_mask, e.equity) for e in old.hero] == [(e.combo_mask, e.equity) for e in new.hero]


def test_heads_up_preflop_with_dead_cards_enumerates_the_smaller_deck():
    """Before the flop, two players and dead cards: every board of the 46 cards left, judged in bulk."""
    from array import array

    hero, villain, dead = kelbo.to_mask("AhAs"), kelbo.to_mask("KdKc"), kelbo.to_mask("2c 7h")
    rest = [1 << i for i in range(52) if not ((hero | villain | dead) >> i) & 1]
    boards = [sum(c) for c in combinations(rest, 5)]
    hero_scores = _kelbo.eval.evaluate_masks(array("Q", (b | hero for b in boards)))
    villain_scores = _kelbo.eval.evaluate_masks(array("Q", (b | villain for b in boards)))
    wins = sum(map(int.__gt__, hero_scores, villain_scores))
    ties = sum(map(int.__eq__, hero_scores, villain_scores))

    result = kelbo.calculate_equity(["AhAs", "KdKc"], dead="2c 7h")
    assert result.exact and result.trials == len(boards) == 1_370_754
    assert result.players[0].win == wins / len(boards)
    assert result.players[0].tie == ties / len(boards)
