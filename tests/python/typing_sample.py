"""Touches every submodule through its type stubs; checked by mypy and also run."""

from __future__ import annotations

import array

import _kelbo
import kelbo
from _kelbo import canonicalize, eval, range, simulation, utils
from _kelbo.card import Card
from _kelbo.deck import Deck
from _kelbo.simulation import GameType, RangeEquityMode, SimulationMode, SimulationOptions

version: str = _kelbo.__version__
ace: Card = Card.from_string("As")
king = Card(13, "d")
ids: list[int] = utils.mask_to_ids(utils.cards_to_mask([ace, king]))
cards: list[Card] = utils.mask_to_cards(utils.card_to_mask(ace))

deck = Deck()
deck.shuffle(42)
dealt: list[Card] = deck.deal(5)
size: int = deck.size()

value = eval.evaluate_mask(kelbo.to_mask("Ah Kh Qh Jh Th"))
category: eval.HandCategory = value.category
kickers: list[int] = value.kickers
winners: list[int] = eval.judge([kelbo.to_mask("AhAs"), kelbo.to_mask("KdKc")], kelbo.to_mask("2c7d9hTs3c"))
scores = eval.evaluate_masks(array.array("Q", [kelbo.to_mask("Ah Kh Qh Jh Th")]))
first_score: int = scores[0]

hero = range.Range.from_string("QQ+, AKs", GameType.Holdem)
villain = range.generate_top_percent_range(0.1)
both: range.Range = hero | villain
weight: float = both.total_weight()
names: list[str] = range.rank_starting_hands(0.05)

options = SimulationOptions.mc_seeded(2000, 7)
mode: SimulationMode = options.effective_mode()
eq = simulation.calculate_equity([kelbo.to_mask("AhAs"), kelbo.to_mask("KdKc")], 0, options)
equity: float = eq.players[0].equity
req = simulation.calculate_range_equity(hero, villain, kelbo.to_mask("2c7d9h"), SimulationOptions(),
                                        RangeEquityMode.AggregateOnly)
aggregate: float = req.hero_aggregate_equity

canon_hero, canon_board = canonicalize.canonicalize_hero_and_board([ace, king], dealt[:3])
hand_class: str = canonicalize.canonicalize_hand([ace, king])
wrapped = kelbo.calculate_equity(["AhAs", "KdKc"], "2c 7d 9h")
exact: bool = wrapped.exact

counts: tuple[int, int, int] = _kelbo.preflop.matchup_counts(kelbo.to_mask("AhAs"), kelbo.to_mask("KdKc"))
preflop_result = _kelbo.preflop.calculate_range_equity(kelbo.parse_range("QQ+"), kelbo.parse_range("random"))
preflop_equity: float = preflop_result.hero_aggregate_equity
grid: memoryview = _kelbo.preflop.class_matrix()
