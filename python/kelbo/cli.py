"""The `kelbo` command-line tool: equity, range equity, evaluation, ranges, canonical forms."""

from __future__ import annotations

import argparse
import json
import sys
from collections.abc import Sequence
from typing import Any, NoReturn

from _kelbo import canonicalize, eval as _eval, simulation, utils
from _kelbo.range import Range
from _kelbo.simulation import GameType, RangeEquityMode, SimulationOptions

from ._cards import mask_text, to_mask

RANKS = "23456789TJQKA"
GAMES = {"holdem": GameType.Holdem, "plo": GameType.Plo}


class UsageError(Exception):
    """A bad command line; reported in one line with exit status 2."""


class _Parser(argparse.ArgumentParser):
    def error(self, message: str) -> NoReturn:
        raise UsageError(message)


def _options(args: argparse.Namespace) -> SimulationOptions:
    if args.mc is None:
        if args.seed is not None:
            raise UsageError("--seed needs --mc")
        opts = SimulationOptions.exact()
    elif args.mc <= 0:
        raise UsageError("--mc must be a positive number of trials")
    elif args.seed is not None:
        opts = SimulationOptions.mc_seeded(args.mc, args.seed)
    else:
        opts = SimulationOptions.mc_random(args.mc)
    if getattr(args, "threads", None) is not None:
        if args.threads < 0:
            raise UsageError("--threads must not be negative")
        opts.threads = args.threads
    return opts


def _percent(x: float) -> str:
    return f"{100.0 * x:7.3f}%"


def _table(header: Sequence[str], rows: Sequence[Sequence[str]]) -> str:
    widths = [max(len(h), *(len(r[i]) for r in rows)) if rows else len(h) for i, h in enumerate(header)]
    lines = ["  ".join(h.ljust(w) for h, w in zip(header, widths)).rstrip()]
    lines += ["  ".join(c.rjust(w) if i else c.ljust(w) for i, (c, w) in enumerate(zip(r, widths))) for r in rows]
    return "\n".join(lines)


def cmd_equity(args: argparse.Namespace) -> dict[str, Any] | str:
    game = GAMES[args.game]
    masks = [to_mask(h) for h in args.hands]
    board = to_mask(args.board)
    result = simulation.calculate_equity(masks, board, _options(args), game=game)
    players = [
        {
            "hand": mask_text(m),
            "win": p.winrate,
            "tie": p.equity - p.winrate,
            "equity": p.equity,
            "std_error": p.std_error,
        }
        for m, p in zip(masks, result.players)
    ]
    data = {
        "game": args.game,
        "board": mask_text(board),
        "players": players,
        "chop_rate": result.chop_rate,
        "trials": result.trials,
        "exact": result.exact,
    }
    if args.json:
        return data
    rows = [
        [p["hand"], _percent(p["win"]), _percent(p["tie"]), _percent(p["equity"]), f"{p['std_error']:.6f}"]
        for p in players
    ]
    text = _table(["hand", "win", "tie", "equity", "std.err"], rows)
    kind = "exact" if result.exact else "Monte Carlo"
    return f"{text}\ntrials: {result.trials} ({kind})"


def _class_of(mask: int) -> tuple[int, int, str]:
    """Grid cell (row, column) and name of a two-card Hold'em combo."""
    a, b = utils.mask_to_ids(mask)
    ra, rb = max(a % 13, b % 13), min(a % 13, b % 13)
    hi, lo = RANKS[ra], RANKS[rb]
    if ra == rb:
        return 12 - ra, 12 - ra, hi + lo
    if a // 13 == b // 13:
        return 12 - ra, 12 - rb, hi + lo + "s"  # suited above the diagonal
    return 12 - rb, 12 - ra, hi + lo + "o"  # offsuit below


def _grid(entries: Sequence[Any]) -> list[list[float | None]]:
    sums = [[0.0] * 13 for _ in range(13)]
    weights = [[0.0] * 13 for _ in range(13)]
    for e in entries:
        row, col, _ = _class_of(e.combo_mask)
        sums[row][col] += e.equity * e.weight
        weights[row][col] += e.weight
    return [[sums[r][c] / weights[r][c] if weights[r][c] > 0 else None for c in range(13)] for r in range(13)]


def cmd_range_equity(args: argparse.Namespace) -> dict[str, Any] | str:
    game = GAMES[args.game]
    if args.grid and game != GameType.Holdem:
        raise UsageError("--grid is for Hold'em ranges")
    hero = Range.from_string(args.hero, game)
    villain = Range.from_string(args.villain, game)
    mode = RangeEquityMode.PerCombo if (args.mode == "per-combo" or args.grid) else RangeEquityMode.AggregateOnly
    board = to_mask(args.board)
    result = simulation.calculate_range_equity(hero, villain, board, _options(args), mode)
    data: dict[str, Any] = {
        "game": args.game,
        "board": mask_text(board),
        "hero_equity": result.hero_aggregate_equity,
        "villain_equity": result.villain_aggregate_equity,
        "std_error": result.aggregate_std_error,
        "trials": result.trials,
        "exact": result.exact,
    }
    grid = _grid(result.hero) if args.grid else None
    if args.json:
        if grid is not None:
            data["grid"] = grid
        return data
    kind = "exact" if result.exact else "Monte Carlo"
    lines = [
        f"hero     {_percent(result.hero_aggregate_equity)}",
        f"villain  {_percent(result.villain_aggregate_equity)}",
        f"std.err  {result.aggregate_std_error:.6f}",
        f"trials: {result.trials} ({kind})",
    ]
    if grid is not None:
        lines.append("")
        lines.append("      " + "".join(f"{r:>6}" for r in reversed(RANKS)))
        for r, row in enumerate(grid):
            cells = "".join("     -" if v is None else f"{100.0 * v:6.1f}" for v in row)
            lines.append(f"{RANKS[12 - r]:>6}{cells}")
    return "\n".join(lines)


def cmd_eval(args: argparse.Namespace) -> dict[str, Any] | str:
    game = GAMES[args.game]
    if args.board is None:
        value = _eval.evaluate_mask(to_mask(args.cards))
    else:
        value = _eval.evaluate_hand(to_mask(args.board), to_mask(args.cards), game=game)
    data = {"category": value.category.name, "kickers": value.kickers, "description": repr(value)}
    if args.json:
        return data
    return f"{value.category.name}: {repr(value)}"


def cmd_range(args: argparse.Namespace) -> dict[str, Any] | str:
    rng = Range.from_string(args.text, GAMES[args.game])
    combos = rng.combos()
    data: dict[str, Any] = {"game": args.game, "combos": rng.size(), "total_weight": rng.total_weight()}
    if args.list:
        data["list"] = [{"cards": mask_text(c.mask), "weight": c.weight} for c in combos]
    if args.json:
        return data
    lines = [f"combos: {rng.size()}", f"total weight: {rng.total_weight():g}"]
    if args.list:
        lines += [f"{mask_text(c.mask)}:{c.weight:g}" for c in combos]
    return "\n".join(lines)


def cmd_canon(args: argparse.Namespace) -> dict[str, Any] | str:
    hero, board = canonicalize.canonicalize_hero_and_board_masks(to_mask(args.hero), to_mask(args.board))
    data = {"hero": mask_text(hero), "board": mask_text(board)}
    if args.json:
        return data
    return f"{data['hero']} {data['board']}"


def cmd_tables(args: argparse.Namespace) -> dict[str, Any] | str:
    from . import tables

    client = None
    if args.scheduler is not None:
        try:
            from distributed import Client
        except ImportError as e:
            raise UsageError("--scheduler needs dask.distributed: pip install 'kelbo[tables]'") from e
        client = Client(args.scheduler)
    try:
        table = tables.build(args.street, args.out, bins=args.bins, chunk_rows=args.chunk_rows, client=client,
                             overwrite=args.overwrite, resume=args.resume, threads=args.threads or 0,
                             progress=None if args.quiet else tables._progress_bar(f"kelbo tables {args.street}"))
    except (FileExistsError, tables.TableBuildError) as e:
        raise UsageError(str(e)) from e
    finally:
        if client is not None:
            client.close()
    data = {"street": table.street, "path": table.path, "situations": table.situations, "bins": table.bins,
            "columns": table.columns, "complete": table.complete}
    if args.json:
        return data
    return f"{table.street}: {table.situations} situations written to {table.path} ({', '.join(table.columns)})"


def build_parser() -> argparse.ArgumentParser:
    parser = _Parser(prog="kelbo", description="Poker computation for Hold'em and PLO.")
    sub = parser.add_subparsers(dest="command", required=True, parser_class=_Parser)

    def common(p: argparse.ArgumentParser, game: bool = True) -> None:
        if game:
            p.add_argument("--game", choices=sorted(GAMES), default="holdem")
        p.add_argument("--json", action="store_true", help="machine-readable output")

    def simulation_args(p: argparse.ArgumentParser) -> None:
        p.add_argument("--board", help="known board cards, e.g. 'Ah Kd 2c'")
        p.add_argument("--mc", type=int, metavar="N", help="Monte Carlo with N trials (default: exact)")
        p.add_argument("--seed", type=int, metavar="S", help="seed for reproducible Monte Carlo")

    p = sub.add_parser("equity", help="equity of two or more hands")
    p.add_argument("hands", nargs="+", metavar="HAND")
    simulation_args(p)
    p.add_argument("--threads", type=int, metavar="T", help="worker threads (0: automatic)")
    common(p)
    p.set_defaults(run=cmd_equity)

    p = sub.add_parser("range-equity", help="equity of one range against another")
    p.add_argument("hero", metavar="RANGE")
    p.add_argument("villain", metavar="RANGE")
    simulation_args(p)
    p.add_argument("--mode", choices=["per-combo", "aggregate"], default="aggregate")
    p.add_argument("--grid", action="store_true", help="hero equity per starting-hand class (Hold'em)")
    common(p)
    p.set_defaults(run=cmd_range_equity)

    p = sub.add_parser("eval", help="category and description of a hand")
    p.add_argument("cards", metavar="CARDS")
    p.add_argument("--board", help="board cards; CARDS are then the hole cards")
    common(p)
    p.set_defaults(run=cmd_eval)

    p = sub.add_parser("range", help="size and weight of a range")
    p.add_argument("text", metavar="TEXT")
    p.add_argument("--list", action="store_true", help="list the combos")
    common(p)
    p.set_defaults(run=cmd_range)

    p = sub.add_parser("canon", help="suit-canonical form of a hero hand and board")
    p.add_argument("hero", metavar="HERO")
    p.add_argument("board", metavar="BOARD")
    common(p, game=False)
    p.set_defaults(run=cmd_canon)

    p = sub.add_parser("tables", help="hand-strength table of every canonical situation of a street")
    p.add_argument("street", choices=["river", "turn", "flop"])
    p.add_argument("out", metavar="OUT", help="path of the Zarr store to write")
    p.add_argument("--bins", type=int, default=50, help="histogram bins of river HS (flop, turn; default 50)")
    p.add_argument("--scheduler", metavar="ADDRESS", help="dask.distributed scheduler to run the chunks on")
    p.add_argument("--chunk-rows", type=int, metavar="N", help="situations per chunk")
    p.add_argument("--threads", type=int, metavar="T", help="threads per chunk (0: all cores)")
    p.add_argument("--overwrite", action="store_true", help="replace an existing OUT")
    p.add_argument("--resume", action="store_true", help="finish an unfinished build in OUT")
    p.add_argument("--quiet", action="store_true", help="no progress bar")
    common(p, game=False)
    p.set_defaults(run=cmd_tables)
    return parser


def main(argv: Sequence[str] | None = None) -> int:
    try:
        args = build_parser().parse_args(argv)
        out = args.run(args)
    except UsageError as e:
        print(f"kelbo: error: {e}", file=sys.stderr)
        return 2
    except (ValueError, RuntimeError, IndexError, TypeError, OverflowError, MemoryError) as e:
        print(f"kelbo: error: {e}", file=sys.stderr)
        return 2
    print(json.dumps(out) if isinstance(out, dict) else out)
    return 0
