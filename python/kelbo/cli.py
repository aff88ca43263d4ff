"""The `kelbo` command-line tool: equity, range equity, evaluation, ranges, canonical forms."""

from __future__ import annotations

import argparse
import json
import os
import sys
from collections.abc import Callable, Sequence
from typing import Any, NoReturn

from _kelbo import canonicalize
from _kelbo.simulation import GameType, RangeEquityMode

from . import _notation
from ._cards import mask_text, parse_cards, to_mask
from ._grid import equity_grid, grid_json, text_grid
from ._progress import watch
from ._range import Range
from ._results import SimulationOptions

GAMES = {"holdem": GameType.Holdem, "plo": GameType.Plo}
HOLE_CARDS = {GameType.Holdem: 2, GameType.Plo: 4}
RANDOM_WORDS = ("random", "any")
INT32_MAX = 2**31 - 1
SEED_MAX = 2**64 - 1
# Exit status after Ctrl-C, as shells report a process ended by SIGINT.
INTERRUPTED = 130

GRID_LEGEND = (
    "rows: first rank, columns: second rank; pairs on the diagonal, suited hands above it, "
    "offsuit below; figures: hero equity in %, '-': class not in the range"
)


class UsageError(Exception):
    """A bad command line; reported in one line with exit status 2."""


class _Parser(argparse.ArgumentParser):
    def error(self, message: str) -> NoReturn:
        raise UsageError(message)


def _int_in(name: str, low: int, high: int) -> Any:
    """An argparse type: an integer in low..high, named in the message when it is not."""

    def convert(text: str) -> int:
        try:
            value = int(text, 10)
        except ValueError:
            raise argparse.ArgumentTypeError(f"{name} takes a whole number, got '{text}'") from None
        if not low <= value <= high:
            raise argparse.ArgumentTypeError(f"{name} must be in {low}..{high}, got {value}")
        return value

    return convert


def _options(args: argparse.Namespace) -> SimulationOptions:
    if args.mc is None:
        if args.seed is not None:
            raise UsageError("--seed needs --mc: a seed fixes the draws of a Monte Carlo run")
        opts = SimulationOptions.exact()
    elif args.seed is not None:
        opts = SimulationOptions.mc_seeded(args.mc, args.seed)
    else:
        opts = SimulationOptions.mc_random(args.mc)
    if getattr(args, "threads", None) is not None:
        opts.threads = args.threads
    return opts


def _percent(x: float | None) -> str:
    return "      -" if x is None else f"{100.0 * x:7.3f}%"


def _table(header: Sequence[str], rows: Sequence[Sequence[str]]) -> str:
    widths = [max(len(h), *(len(r[i]) for r in rows)) if rows else len(h) for i, h in enumerate(header)]
    lines = ["  ".join(h.ljust(w) for h, w in zip(header, widths)).rstrip()]
    lines += ["  ".join(c.rjust(w) if i else c.ljust(w) for i, (c, w) in enumerate(zip(r, widths))) for r in rows]
    return "\n".join(lines)


def _board(args: argparse.Namespace) -> int:
    try:
        cards = parse_cards(args.board)
    except ValueError as e:
        raise UsageError(f"--board '{args.board}': {e}") from None
    if len(cards) not in (0, 3, 4, 5):
        raise UsageError(f"--board '{args.board}' has {len(cards)} cards; a board has 3 (flop), 4 (turn) or 5 (river)")
    return to_mask(cards)


def _dead(args: argparse.Namespace) -> int:
    try:
        return to_mask(getattr(args, "dead", None))
    except ValueError as e:
        raise UsageError(f"--dead '{args.dead}': {e}") from None


def _game_hint(n: int, game: GameType) -> str:
    if game == GameType.Holdem and n == 4:
        return ": add --game plo for Omaha"
    if game == GameType.Plo and n == 2:
        return ": Hold'em hands need --game holdem (the default)"
    return ""


def _hand(text: str, index: int, game: GameType) -> int:
    try:
        cards = parse_cards(text)
    except ValueError as e:
        raise UsageError(f"hand {index} '{text}': {e}") from None
    want = HOLE_CARDS[game]
    if len(cards) != want:
        hint = _game_hint(len(cards), game) or f"; a {_game_label(game)} hand has {want} cards"
        raise UsageError(f"hand {index} '{text}' has {len(cards)} cards{hint}")
    return to_mask(cards)


def _game_label(game: GameType) -> str:
    return "PLO" if game == GameType.Plo else "Hold'em"


def _range(text: str, label: str, game: GameType) -> Range:
    if text.strip().lower() in RANDOM_WORDS:
        return Range.all(game)
    try:
        rng = Range(text, game)
    except ValueError as e:
        raise UsageError(f"{label} '{text}': {e}") from None
    if not rng:
        raise UsageError(f"{label} '{text}' is empty; give at least one hand, e.g. 'QQ+, AKs', or 'random'")
    return rng


def _looks_like_cards(text: str) -> bool:
    """True for text meant as exact cards ("AhKh", "Ah Kx"): rank-suit pairs, not range notation."""
    compact = "".join(text.split())
    if len(compact) < 4 or len(compact) % 2 or any(ch in compact for ch in "+-:,*"):
        return False
    # In range notation the second character of a pair is a rank or 's'/'o' ("AK", "AKs").
    return all(ch.isalpha() and ch.upper() not in "TJQKA" for ch in compact[1::2])


def _check_overlaps(named: Sequence[tuple[str, int]]) -> None:
    """Name the first card that two of the given (label, mask) pairs share."""
    for i, (label_a, a) in enumerate(named):
        for label_b, b in named[i + 1 :]:
            common = a & b
            if common:
                card = mask_text(common & -common)
                raise UsageError(f"card {card} is in both {label_a} and {label_b}; each card can be dealt once")


def _progress(args: argparse.Namespace, label: str, delay: float = 1.0) -> Any:
    """A bar on standard error for work that runs longer than `delay` seconds.

    Not with --quiet, not when standard error is not a terminal, and not
    without tqdm (kelbo[progress]); standard output is never touched.
    """
    return watch(not args.quiet, label, delay=delay, disable=None, notebook=False)


def cmd_equity(args: argparse.Namespace) -> dict[str, Any] | str:
    game = GAMES[args.game]
    if len(args.players) < 2:
        raise UsageError(
            "equity needs at least two players: add a hand, a range or 'random' for the opponent"
            f" (e.g. kelbo equity {args.players[0] if args.players else 'AhAs'} random)"
        )
    board = _board(args)
    dead = _dead(args)
    hands = [_looks_like_cards(p) and p.strip().lower() not in RANDOM_WORDS for p in args.players]
    if all(hands):
        masks = [_hand(p, i + 1, game) for i, p in enumerate(args.players)]
        named = [(f"hand {i + 1} '{p}'", m) for i, (p, m) in enumerate(zip(args.players, masks))]
        _check_overlaps(named + [(f"the board '{args.board}'", board), (f"--dead '{args.dead}'", dead)])
        return _hand_equity(args, game, masks, board, dead)
    if len(args.players) > 2:
        raise UsageError(
            "ranges work for two players; with three or more players give each one a hand"
            f" ('{args.players[hands.index(False)]}' is not a hand)"
        )
    sides = []
    for i, (text, is_hand) in enumerate(zip(args.players, hands)):
        if is_hand:
            sides.append(Range([_hand(text, i + 1, game)], game))
        else:
            sides.append(_range(text, f"range {i + 1}", game))
    _check_overlaps(
        [(f"hand {i + 1} '{p}'", next(iter(s)).mask) for i, (p, s, h) in enumerate(zip(args.players, sides, hands)) if h]
        + [(f"the board '{args.board}'", board), (f"--dead '{args.dead}'", dead)]
    )
    return _range_equity(args, game, sides[0], sides[1], board, dead, labels=list(args.players))


def _hand_equity(
    args: argparse.Namespace, game: GameType, masks: list[int], board: int, dead: int
) -> dict[str, Any] | str:
    from . import calculate_equity

    with _progress(args, "equity") as progress:
        result = calculate_equity(masks, board, _options(args), game=game, dead=dead, progress=progress)
    players = [
        {"hand": p.hand, "win": p.win, "tie": p.tie, "equity": p.equity, "std_error": p.std_error}
        for p in result.players
    ]
    data = {
        "game": args.game,
        "board": mask_text(board),
        "dead": mask_text(dead),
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


def _save_plot(path: str, draw: Callable[[], Any]) -> None:
    """Draws a figure and saves it to `path`, the format taken from the file's extension."""
    suffix = os.path.splitext(path)[1].lower().lstrip(".")
    try:
        from matplotlib.figure import Figure
    except ImportError:
        raise UsageError('--plot needs matplotlib: pip install "kelbo[plot]"') from None
    formats = Figure().canvas.get_supported_filetypes()
    if suffix not in formats:
        raise UsageError(f"--plot {path}: the file name must end in one of {', '.join('.' + f for f in sorted(formats))}")
    try:
        draw().savefig(path)
    except OSError as e:
        raise UsageError(f"--plot {path}: {e.strerror or e}") from None


def _combo_rows(entries: Sequence[Any]) -> list[dict[str, Any]]:
    ordered = sorted(entries, key=lambda e: (-e.equity, -e.weight, e.combo_mask))
    return [{"combo": e.combo, "weight": e.weight, "equity": e.equity} for e in ordered]


def _range_equity(
    args: argparse.Namespace,
    game: GameType,
    hero: Range,
    villain: Range,
    board: int,
    dead: int,
    labels: list[str] | None = None,
) -> dict[str, Any] | str:
    from . import calculate_range_equity

    grid_wanted = getattr(args, "grid", False)
    if grid_wanted and game != GameType.Holdem:
        raise UsageError("--grid is for Hold'em ranges (the 13x13 starting-hand grid); drop it for --game plo")
    plot_file = getattr(args, "plot", None)
    per_combo = getattr(args, "mode", "per-combo") == "per-combo"
    mode = RangeEquityMode.PerCombo if (per_combo or grid_wanted or plot_file) else RangeEquityMode.AggregateOnly
    with _progress(args, "range equity") as progress:
        result = calculate_range_equity(hero, villain, board, _options(args), mode, game=game, dead=dead,
                                        progress=progress)
    names = labels or [getattr(args, "hero", "hero"), getattr(args, "villain", "villain")]
    data: dict[str, Any] = {
        "game": args.game,
        "board": mask_text(board),
        "dead": mask_text(dead),
        "hero": names[0],
        "villain": names[1],
        "hero_equity": result.hero_equity,
        "villain_equity": result.villain_equity,
        "std_error": result.std_error,
        "trials": result.trials,
        "exact": result.exact,
    }
    hero_rows = _combo_rows(result.hero) if per_combo else None
    villain_rows = _combo_rows(result.villain) if per_combo else None
    grid = equity_grid(result.hero) if grid_wanted else None
    if plot_file:
        from . import plot

        draw = plot.plot_grid_equity if grid_wanted else plot.plot_equity_distribution
        _save_plot(plot_file, lambda: draw(result))
        data["plot"] = plot_file
    if args.json:
        if hero_rows is not None:
            data["hero_combos"] = hero_rows
            data["villain_combos"] = villain_rows
        if grid is not None:
            data["grid"] = grid_json(grid, "equity")
            data["grid_legend"] = GRID_LEGEND
        return data
    kind = "exact" if result.exact else "Monte Carlo"
    lines = [
        f"hero     {_percent(result.hero_equity)}  {names[0]}",
        f"villain  {_percent(result.villain_equity)}  {names[1]}",
        f"std.err  {result.std_error:.6f}",
        f"trials: {result.trials} ({kind})",
    ]
    for title, rows in (("hero", hero_rows), ("villain", villain_rows)):
        if rows and len(rows) > 1:
            lines += ["", f"{title} combos ({len(rows)}), best first:"]
            lines.append(
                _table(["combo", "weight", "equity"], [[r["combo"], f"{r['weight']:g}", _percent(r["equity"])] for r in rows])
            )
    if grid is not None:
        lines += ["", *text_grid(grid), GRID_LEGEND]
    if plot_file:
        lines.append(f"plot: {plot_file}")
    return "\n".join(lines)


def cmd_range_equity(args: argparse.Namespace) -> dict[str, Any] | str:
    game = GAMES[args.game]
    hero = _range(args.hero, "hero range", game)
    villain = _range(args.villain, "villain range", game)
    return _range_equity(args, game, hero, villain, _board(args), _dead(args))


def cmd_eval(args: argparse.Namespace) -> dict[str, Any] | str:
    from . import evaluate, evaluate_hand

    game = GAMES[args.game]
    try:
        cards = parse_cards(args.cards)
    except ValueError as e:
        raise UsageError(f"cards '{args.cards}': {e}") from None
    if args.board is None:
        if not 5 <= len(cards) <= 7:
            hint = ": add --board with the board's cards" if len(cards) < 5 else ""
            raise UsageError(f"eval needs 5 to 7 cards, '{args.cards}' has {len(cards)}{hint}")
        value = evaluate(cards)
    else:
        board = _board(args)
        if len(cards) != HOLE_CARDS[game]:
            hint = _game_hint(len(cards), game) or f"; a {_game_label(game)} hand has {HOLE_CARDS[game]} cards"
            raise UsageError(f"hand '{args.cards}' has {len(cards)} cards{hint}")
        if board == 0:
            raise UsageError("--board needs 3 to 5 cards to evaluate a hand on it")
        _check_overlaps([(f"hand '{args.cards}'", to_mask(cards)), (f"the board '{args.board}'", board)])
        value = evaluate_hand(board, cards, game=game)
    data = {"category": value.category.name, "kickers": list(value.kickers), "description": str(value)}
    if args.json:
        return data
    return str(value)


def cmd_range(args: argparse.Namespace) -> dict[str, Any] | str:
    game = GAMES[args.game]
    rng = _range(args.text, "range", game)
    data: dict[str, Any] = {
        "game": args.game,
        "combos": len(rng),
        "total_weight": rng.total_weight(),
        "text": str(rng),
    }
    if args.list:
        data["list"] = [{"cards": c.cards, "weight": c.weight} for c in rng]
    if args.plot:
        from . import plot

        _save_plot(args.plot, lambda: plot.plot_range(rng, title=args.text))
        data["plot"] = args.plot
    if args.json:
        return data
    lines = [f"combos: {len(rng)}", f"total weight: {rng.total_weight():g}"]
    if game == GameType.Holdem:
        lines.append(f"text: {rng}")
    if args.list:
        lines += [f"{c.cards}:{c.weight:g}" for c in rng]
    if args.plot:
        lines.append(f"plot: {args.plot}")
    return "\n".join(lines)


def cmd_canon(args: argparse.Namespace) -> dict[str, Any] | str:
    try:
        hero = parse_cards(args.hero)
    except ValueError as e:
        raise UsageError(f"hero '{args.hero}': {e}") from None
    if len(hero) != 2:
        raise UsageError(f"hero '{args.hero}' has {len(hero)} cards; canon takes a two-card Hold'em hand")
    board = _board(args)
    _check_overlaps([(f"hero '{args.hero}'", to_mask(hero)), (f"the board '{args.board}'", board)])
    hero_mask, board_mask = canonicalize.canonicalize_hero_and_board_masks(to_mask(hero), board)
    data = {"hero": mask_text(hero_mask), "board": mask_text(board_mask)}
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
        with _progress(args, f"kelbo tables {args.street}", delay=0.0) as progress:
            table = tables.build(args.street, args.out, bins=args.bins, chunk_rows=args.chunk_rows, client=client,
                                 overwrite=args.overwrite, resume=args.resume, threads=args.threads or 0,
                                 progress=progress)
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
    from . import __version__

    parser = _Parser(
        prog="kelbo",
        description="Poker computation for Hold'em and PLO: equity of hands and ranges, hand values, ranges.",
        epilog="Cards are written rank then suit: As, Td, 7c. Run 'kelbo COMMAND --help' for a command's options.",
    )
    parser.add_argument("--version", action="version", version=f"kelbo {__version__}", help="print the version and exit")
    sub = parser.add_subparsers(dest="command", required=True, parser_class=_Parser, metavar="COMMAND")

    def common(p: argparse.ArgumentParser, game: bool = True) -> None:
        if game:
            p.add_argument(
                "--game", choices=sorted(GAMES), default="holdem", help="holdem (2 hole cards, default) or plo (4)"
            )
        p.add_argument("--json", action="store_true", help="machine-readable output; errors too, as JSON on stderr")

    def simulation_args(p: argparse.ArgumentParser) -> None:
        p.add_argument("--board", metavar="CARDS", help="known board cards, 3 to 5, e.g. 'Ah Kd 2c'")
        p.add_argument(
            "--dead", metavar="CARDS", help="cards out of play (folded or seen), removed from the deck and the ranges"
        )
        p.add_argument(
            "--mc", type=_int_in("--mc", 1, INT32_MAX), metavar="N", help="Monte Carlo with N trials (default: exact)"
        )
        p.add_argument(
            "--seed", type=_int_in("--seed", 0, SEED_MAX), metavar="S", help="seed for reproducible Monte Carlo (needs --mc)"
        )
        p.add_argument(
            "--threads", type=_int_in("--threads", 0, 4096), metavar="T", help="worker threads (default 0: automatic)"
        )
        p.add_argument("--quiet", action="store_true", help="no progress bar on standard error")

    p = sub.add_parser(
        "equity",
        help="win, tie and equity of hands, or of a hand or range against a range",
        description="Win, tie and equity of two or more players. Each player is a hand ('AhKh'); with two "
        "players either may instead be a range ('QQ+, AKs') or 'random' (any hand).",
    )
    p.add_argument(
        "players",
        nargs="*",
        metavar="PLAYER",
        help="a hand such as 'AhKh' (4 cards with --game plo), a range such as 'QQ+,AKs', or 'random'",
    )
    simulation_args(p)
    common(p)
    p.set_defaults(run=cmd_equity)

    p = sub.add_parser(
        "range-equity",
        help="equity of one range against another",
        description="Equity of the hero range against the villain range, per combo or in total.",
    )
    p.add_argument("hero", metavar="HERO", help="hero range, e.g. 'QQ+, AKs, AKo:0.5', or 'random'")
    p.add_argument("villain", metavar="VILLAIN", help="villain range, e.g. '22+, A2s+', or 'random'")
    simulation_args(p)
    p.add_argument(
        "--mode",
        choices=["per-combo", "aggregate"],
        default="aggregate",
        help="aggregate: the two totals (default); per-combo: also each combo's equity, best first",
    )
    p.add_argument("--grid", action="store_true", help="hero equity per starting-hand class in a 13x13 grid (Hold'em)")
    p.add_argument(
        "--plot",
        metavar="FILE",
        help="save a picture (.png, .svg, ...): the equity distribution, or with --grid the equity heat map",
    )
    common(p)
    p.set_defaults(run=cmd_range_equity)

    p = sub.add_parser(
        "eval", help="category and ranks of a hand", description="The best five-card hand of 5 to 7 cards."
    )
    p.add_argument("cards", metavar="CARDS", help="5 to 7 cards, or the hole cards when --board is given")
    p.add_argument("--board", metavar="CARDS", help="board cards; CARDS are then the hole cards")
    common(p)
    p.set_defaults(run=cmd_eval)

    p = sub.add_parser(
        "range", help="size, weight and compact text of a range", description="Check and summarise a range."
    )
    p.add_argument("text", metavar="RANGE", help="range text, e.g. 'QQ+, AKs, AKo:0.5' (or 'AA**ds' with --game plo)")
    p.add_argument("--list", action="store_true", help="list every combo with its weight")
    p.add_argument("--plot", metavar="FILE", help="save the range's 13 x 13 grid as a picture (.png, .svg, ...)")
    common(p)
    p.set_defaults(run=cmd_range)

    p = sub.add_parser(
        "canon",
        help="suit-canonical form of a hero hand and board",
        description="The suit-canonical form of a two-card hero hand with its board.",
    )
    p.add_argument("hero", metavar="HERO", help="two hole cards, e.g. 'AhKh'")
    p.add_argument("board", metavar="BOARD", help="3 to 5 board cards, e.g. 'Qh 2c 3d'")
    common(p, game=False)
    p.set_defaults(run=cmd_canon)

    p = sub.add_parser(
        "tables",
        help="hand-strength table of every canonical situation of a street",
        description="Writes HS (and on the flop and turn EHS2 and river-HS histograms) of every suit-canonical "
        "situation of a street to a Zarr store, chunk by chunk, here or on a Dask cluster.",
    )
    p.add_argument("street", choices=["river", "turn", "flop"], help="the street: river, turn or flop")
    p.add_argument("out", metavar="OUT", help="path of the Zarr store to write")
    p.add_argument(
        "--bins", type=_int_in("--bins", 1, 1024), default=50, help="histogram bins of river HS (flop, turn; default 50)"
    )
    p.add_argument("--scheduler", metavar="ADDRESS", help="dask.distributed scheduler to run the chunks on")
    p.add_argument("--chunk-rows", type=_int_in("--chunk-rows", 1, 1 << 30), metavar="N", help="situations per chunk")
    p.add_argument(
        "--threads", type=_int_in("--threads", 0, 4096), metavar="T", help="threads per chunk (default 0: all cores)"
    )
    p.add_argument("--overwrite", action="store_true", help="replace an existing OUT")
    p.add_argument("--resume", action="store_true", help="finish an unfinished build in OUT")
    p.add_argument("--quiet", action="store_true", help="no progress bar on standard error")
    common(p, game=False)
    p.set_defaults(run=cmd_tables)
    return parser


def _report(message: str, as_json: bool) -> int:
    if as_json:
        print(json.dumps({"error": message, "status": 2}), file=sys.stderr)
    else:
        print(f"kelbo: error: {message}", file=sys.stderr)
    return 2


def main(argv: Sequence[str] | None = None) -> int:
    """Run the command line `argv` (default: the process's arguments); returns the exit status.

    >>> main(["range", "AKs, QQ:0.5"])
    combos: 10
    total weight: 7
    text: AKs, QQ:0.5
    0
    >>> main(["equity", "AhAs"])
    2
    """
    argv = list(sys.argv[1:] if argv is None else argv)
    as_json = "--json" in argv
    try:
        args = build_parser().parse_args(argv)
        out = args.run(args)
    except UsageError as e:
        return _report(str(e), as_json)
    except (ValueError, RuntimeError, IndexError, TypeError, OverflowError, MemoryError) as e:
        return _report(str(e), as_json)
    except KeyboardInterrupt:
        # Ctrl-C stops a running calculation within a tenth of a second.
        if as_json:
            print(json.dumps({"error": "interrupted", "status": INTERRUPTED}), file=sys.stderr)
        else:
            print("kelbo: interrupted", file=sys.stderr)
        return INTERRUPTED
    print(json.dumps(out) if isinstance(out, dict) else out)
    return 0
