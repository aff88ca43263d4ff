"""Hand-strength tables for every canonical Hold'em situation.

Every (hero, board) situation of a street, up to suit relabelling, has a number
in ``range(situation_count(street))`` (`index`, `situation`). Against one
uniformly random opponent hand the tables hold, exactly:

- river: ``wins`` and ``ties`` out of the 990 opponent hands;
  HS = (wins + ties / 2) / 990;
- flop and turn: sums over the runouts (1081 on the flop, 46 on the turn) of
  the river points p = 2 * wins + ties (0..1980): ``hs_points`` (sum of p),
  ``ehs2_points`` (sum of p * p) and ``histogram`` (runouts per bin of river HS,
  ``bins`` equal bins over [0, 1]); HS = hs_points / (runouts * 1980) is the
  all-in equity against a random hand, EHS2 = ehs2_points / (runouts * 1980**2).

`compute` returns rows in memory as numpy arrays. `build` writes a whole street
chunk by chunk to a Zarr store, on this machine or, given a
``dask.distributed`` client, over a cluster, and `open` reads it back. numpy is
needed for the arrays, zarr and dask[distributed] for the stores and clusters:
``pip install kelbo[tables]``.
"""

from __future__ import annotations

import os
import shutil
import sys
import time
from collections.abc import Callable, Iterable
from dataclasses import dataclass, field
from typing import Any

import _kelbo
from _kelbo import tables as _native

from ._cards import CardsLike, to_mask

__all__ = [
    "STREETS", "RUNOUTS", "RIVER_POINTS", "DEFAULT_BINS", "MAX_BINS", "INDEX_ORDER",
    "Rows", "Table", "TableBuildError", "TableIncompleteError",
    "situation_count", "index", "situation", "indices", "situations", "compute", "build", "open",
]

STREETS = {"flop": 3, "turn": 4, "river": 5}
RUNOUTS = {"flop": 1081, "turn": 46, "river": 1}
RIVER_POINTS = 1980
DEFAULT_BINS = 50
MAX_BINS = 1024
FORMAT = "kelbo-hand-strength"
FORMAT_VERSION = 1
INDEX_ORDER = (
    "kelbo canonical index 1: board-major; boards by canonical_board_index, then the hero classes of the board "
    "(one suit of a set of interchangeable suits, two suits of one set, suits of two sets)"
)
_DEFAULT_CHUNK_ROWS = {"flop": 1 << 16, "turn": 1 << 18, "river": 1 << 21}


class TableBuildError(RuntimeError):
    """Some chunks of a build failed; the others are kept and `build(..., resume=True)` finishes it."""

    def __init__(self, message: str, failed_chunks: list[int]):
        super().__init__(message)
        self.failed_chunks = failed_chunks


class TableIncompleteError(RuntimeError):
    """The store holds a table whose build has not finished."""


def _numpy() -> Any:
    try:
        import numpy
    except ImportError as e:  # pragma: no cover - depends on the environment
        raise ImportError("kelbo.tables needs numpy: pip install 'kelbo[tables]'") from e
    return numpy


def _zarr() -> Any:
    try:
        import zarr
    except ImportError as e:  # pragma: no cover - depends on the environment
        raise ImportError("kelbo.tables needs zarr to write and read table stores: pip install 'kelbo[tables]'") from e
    return zarr


def _street(street: str | int) -> str:
    if isinstance(street, str) and street.lower() in STREETS:
        return street.lower()
    if isinstance(street, int) and not isinstance(street, bool):
        for name, cards in STREETS.items():
            if cards == street:
                return name
    raise ValueError(f"street must be 'flop', 'turn' or 'river' (or 3, 4, 5), got {street!r}")


def _bins(bins: int) -> int:
    if isinstance(bins, bool) or not isinstance(bins, int) or not 1 <= bins <= MAX_BINS:
        raise ValueError(f"bins must be an integer in 1..{MAX_BINS}, got {bins!r}")
    return bins


def situation_count(street: str | int) -> int:
    """Number of canonical situations of a street."""
    return _native.situation_count(STREETS[_street(street)])


def index(hero: CardsLike, board: CardsLike) -> int:
    """The number of a situation; situations equal up to suit relabelling share it."""
    return _native.canonical_index(to_mask(hero), to_mask(board))


def situation(street: str | int, number: int) -> tuple[int, int]:
    """(hero mask, board mask) of a situation number, in strict canonical form."""
    return _native.canonical_situation(STREETS[_street(street)], number)


def indices(hero_masks: Any, board_masks: Any) -> Any:
    """Numbers of many situations given as two equally long arrays of masks (int64 array)."""
    np = _numpy()
    heroes = np.ascontiguousarray(hero_masks, dtype=np.uint64)
    boards = np.ascontiguousarray(board_masks, dtype=np.uint64)
    out = np.empty(heroes.shape, dtype=np.int64)
    _native.canonical_indices(heroes.reshape(-1), boards.reshape(-1), out.reshape(-1))
    return out


def situations(street: str | int, numbers: Any) -> tuple[Any, Any]:
    """(hero masks, board masks) of many situation numbers, as two uint64 arrays."""
    np = _numpy()
    idx = np.ascontiguousarray(numbers, dtype=np.int64)
    if idx.size and idx.min() < 0:
        raise IndexError("situations: negative situation number")
    heroes = np.empty(idx.shape, dtype=np.uint64)
    boards = np.empty(idx.shape, dtype=np.uint64)
    _native.canonical_situations(STREETS[_street(street)], idx.reshape(-1).view(np.uint64), heroes.reshape(-1),
                                 boards.reshape(-1))
    return heroes, boards


def _columns(street: str, bins: int) -> dict[str, tuple[str, tuple[int, ...]]]:
    """Column name -> (numpy dtype, shape of one row)."""
    if street == "river":
        return {"wins": ("uint16", ()), "ties": ("uint16", ())}
    return {"hs_points": ("uint32", ()), "ehs2_points": ("uint64", ()), "histogram": ("uint16", (bins,))}


def _compute_arrays(street: str, begin: int, end: int, bins: int, threads: int) -> dict[str, Any]:
    np = _numpy()
    n = end - begin
    arrays = {name: np.zeros((n, *shape), dtype=dtype) for name, (dtype, shape) in _columns(street, bins).items()}
    if street == "river":
        _native.river_strength(begin, end, arrays["wins"], arrays["ties"], threads=threads)
    else:
        _native.runout_strength(STREETS[street], begin, end, bins, arrays["hs_points"], arrays["ehs2_points"],
                                arrays["histogram"], threads=threads)
    return arrays


def _figures(street: str, arrays: dict[str, Any], name: str) -> Any:
    np = _numpy()
    if street == "river":
        if name == "ehs2":
            hs = _figures(street, arrays, "hs")
            return hs * hs
        return (2.0 * arrays["wins"].astype(np.float64) + arrays["ties"]) / RIVER_POINTS
    runouts = RUNOUTS[street]
    if name == "hs":
        return arrays["hs_points"].astype(np.float64) / (runouts * RIVER_POINTS)
    return arrays["ehs2_points"].astype(np.float64) / (runouts * RIVER_POINTS * RIVER_POINTS)


@dataclass
class Rows:
    """Rows [begin, begin + len) of a street's table, held in memory as numpy arrays."""

    street: str
    begin: int
    bins: int
    arrays: dict[str, Any] = field(repr=False)

    def __len__(self) -> int:
        return len(next(iter(self.arrays.values())))

    def __getitem__(self, name: str) -> Any:
        return self.arrays[name]

    @property
    def hs(self) -> Any:
        """Hand strength: equity against a random hand (float64)."""
        return _figures(self.street, self.arrays, "hs")

    @property
    def ehs2(self) -> Any:
        """Mean over the runouts of the squared river hand strength (float64)."""
        return _figures(self.street, self.arrays, "ehs2")


def compute(street: str | int, begin: int = 0, end: int | None = None, *, bins: int = DEFAULT_BINS,
            threads: int = 0) -> Rows:
    """The rows [begin, end) of a street's table in memory (the whole street by default)."""
    name = _street(street)
    bins = _bins(bins)
    total = situation_count(name)
    end = total if end is None else end
    if not 0 <= begin <= end <= total:
        raise IndexError(f"rows [{begin}, {end}) outside [0, {total})")
    return Rows(name, begin, bins, _compute_arrays(name, begin, end, bins, threads))


# ---------------------------------------------------------------------------
# Stores
# ---------------------------------------------------------------------------


@dataclass
class Table:
    """A street's table in a Zarr store: its metadata and lazily read columns."""

    path: str
    street: str
    bins: int
    situations: int
    chunk_rows: int
    attrs: dict[str, Any]
    group: Any = field(repr=False)

    @property
    def complete(self) -> bool:
        return bool(self.attrs.get("complete", False))

    @property
    def columns(self) -> list[str]:
        return list(_columns(self.street, self.bins))

    def __getitem__(self, name: str) -> Any:
        """The Zarr array of a column (slice it to read)."""
        if name not in self.columns:
            raise KeyError(name)
        return self.group[name]

    def rows(self, begin: int = 0, end: int | None = None) -> Rows:
        """Rows [begin, end) read into memory."""
        end = self.situations if end is None else end
        if not 0 <= begin <= end <= self.situations:
            raise IndexError(f"rows [{begin}, {end}) outside [0, {self.situations})")
        return Rows(self.street, begin, self.bins, {name: self.group[name][begin:end] for name in self.columns})

    def missing_chunks(self) -> list[int]:
        done = self.group["done"][:]
        return [int(i) for i in (done == 0).nonzero()[0]]


def _store_path(path: str | os.PathLike[str]) -> str:
    return os.fspath(path)


def _open_group(path: str, mode: str) -> Any:
    zarr = _zarr()
    return zarr.open_group(path, mode=mode)


def _is_table_store(path: str) -> bool:
    """Whether `path` holds a store written by `build`, finished or not."""
    try:
        return dict(_open_group(path, "r").attrs).get("format") == FORMAT
    except Exception:
        return False


def open(path: str | os.PathLike[str], *, allow_incomplete: bool = False) -> Table:  # noqa: A001 - module API
    """Opens a table store written by `build`. An unfinished build raises
    TableIncompleteError unless allow_incomplete is true."""
    path = _store_path(path)
    try:
        group = _open_group(path, "r")
    except (FileNotFoundError, KeyError) as e:
        raise FileNotFoundError(f"kelbo.tables.open: no table store at {path}") from e
    except Exception as e:
        raise ValueError(f"kelbo.tables.open: {path} is not a table store ({e})") from e
    attrs = dict(group.attrs)
    if attrs.get("format") != FORMAT:
        raise ValueError(f"kelbo.tables.open: {path} is not a kelbo hand-strength table")
    table = Table(path, attrs["street"], int(attrs["bins"]), int(attrs["situations"]), int(attrs["chunk_rows"]), attrs,
                  group)
    if not table.complete and not allow_incomplete:
        missing = table.missing_chunks()
        raise TableIncompleteError(
            f"kelbo.tables.open: {path} holds an unfinished build ({len(missing)} of {attrs['chunks']} chunks "
            "missing); finish it with build(..., resume=True) or pass allow_incomplete=True")
    return table


def _chunk_bounds(chunk: int, chunk_rows: int, total: int) -> tuple[int, int]:
    begin = chunk * chunk_rows
    return begin, min(total, begin + chunk_rows)


def _write_chunk(path: str, street: str, bins: int, chunk: int, chunk_rows: int, total: int, threads: int) -> int:
    """Computes one chunk and writes it into the store; runs locally or on a cluster worker."""
    begin, end = _chunk_bounds(chunk, chunk_rows, total)
    arrays = _compute_arrays(street, begin, end, bins, threads)
    group = _open_group(path, "r+")
    for name, data in arrays.items():
        group[name][begin:end] = data
    return chunk


def _create(path: str, street: str, bins: int, chunk_rows: int) -> Any:
    zarr = _zarr()
    total = situation_count(street)
    chunks = -(-total // chunk_rows)
    group = zarr.open_group(path, mode="w")
    for name, (dtype, shape) in _columns(street, bins).items():
        group.create_array(name, shape=(total, *shape), chunks=(chunk_rows, *shape), dtype=dtype, fill_value=0)
    group.create_array("done", shape=(chunks,), chunks=(chunks,), dtype="uint8", fill_value=0)
    group.attrs.update({
        "format": FORMAT,
        "format_version": FORMAT_VERSION,
        "street": street,
        "board_cards": STREETS[street],
        "bins": bins,
        "situations": total,
        "runouts": RUNOUTS[street],
        "river_points": RIVER_POINTS,
        "chunk_rows": chunk_rows,
        "chunks": chunks,
        "columns": {name: dtype for name, (dtype, _) in _columns(street, bins).items()},
        "library_version": _kelbo.__version__,
        "index_order": INDEX_ORDER,
        "complete": False,
    })
    return group


ProgressCallback = Callable[[int, int], None]


def build(street: str | int, path: str | os.PathLike[str], *, bins: int = DEFAULT_BINS,
          chunk_rows: int | None = None, client: Any = None, overwrite: bool = False, resume: bool = False,
          threads: int = 0, progress: ProgressCallback | None = None) -> Table:
    """Writes a whole street's table to a Zarr store at `path`, chunk by chunk.

    Without `client` the chunks run here one after another, each on `threads`
    threads (0: all cores). With a ``dask.distributed`` client they are spread
    over its workers, which write their chunks into the store themselves, so
    `path` must be reachable from every worker (shared disk or an fsspec URL);
    the result is byte-identical to a local build. `progress(done, total)` is
    called after every chunk.

    An existing `path` is refused unless overwrite=True (replace it: a
    table store, an empty directory or a file, never a directory of anything
    else) or
    resume=True (finish an unfinished build with the same street, bins and
    chunk_rows: completed chunks are kept). Failed chunks raise
    TableBuildError naming them; the store stays marked incomplete, and
    `open` refuses it until a resumed build completes it.
    """
    name = _street(street)
    bins = _bins(bins)
    if chunk_rows is None:
        chunk_rows = _DEFAULT_CHUNK_ROWS[name]
    if isinstance(chunk_rows, bool) or not isinstance(chunk_rows, int) or chunk_rows < 1:
        raise ValueError(f"chunk_rows must be a positive integer, got {chunk_rows!r}")
    path = _store_path(path)
    exists = os.path.exists(path)
    if exists and resume:
        table = open(path, allow_incomplete=True)
        if (table.street, table.bins, table.chunk_rows) != (name, bins, chunk_rows):
            raise ValueError(
                f"kelbo.tables.build: {path} holds a {table.street} table with bins={table.bins}, "
                f"chunk_rows={table.chunk_rows}; resume needs the same street, bins and chunk_rows")
        if table.attrs.get("library_version") != _kelbo.__version__:
            raise ValueError(f"kelbo.tables.build: {path} was written by kelbo {table.attrs.get('library_version')}")
        group = _open_group(path, "r+")
    elif exists and not overwrite:
        raise FileExistsError(
            f"kelbo.tables.build: {path} exists; pass overwrite=True to replace it or resume=True to finish it")
    else:
        if exists and os.path.isdir(path) and os.listdir(path) and not _is_table_store(path):
            # overwrite=True replaces a table, never a directory of anything else
            raise FileExistsError(
                f"kelbo.tables.build: {path} is a directory that holds no kelbo table; overwrite=True replaces "
                "only table stores")
        if exists:
            if os.path.isdir(path):
                shutil.rmtree(path)
            else:
                os.remove(path)
        group = _create(path, name, bins, chunk_rows)
    total = int(group.attrs["situations"])
    chunks = int(group.attrs["chunks"])
    done = group["done"][:]
    todo = [c for c in range(chunks) if not done[c]]
    finished = chunks - len(todo)
    if progress is not None:
        progress(finished, chunks)

    def mark(chunk: int) -> None:
        nonlocal finished
        done[chunk] = 1
        group["done"][:] = done
        finished += 1
        if progress is not None:
            progress(finished, chunks)

    failures: dict[int, str] = {}
    if client is None:
        for chunk in todo:
            try:
                _write_chunk(path, name, bins, chunk, chunk_rows, total, threads)
            except OSError as e:
                failures[chunk] = f"{type(e).__name__}: {e}"
                if e.errno is not None and e.errno in _DISK_FULL:
                    break  # no point in trying the rest on a full disk
                continue
            mark(chunk)
    else:
        failures = _run_on_cluster(client, path, name, bins, todo, chunk_rows, total, threads, mark)
    if failures:
        first = min(failures)
        raise TableBuildError(
            f"kelbo.tables.build: {len(failures)} chunk(s) failed, for example chunk {first}: {failures[first]}; "
            f"the store at {path} stays marked incomplete and build(..., resume=True) computes only the missing "
            "chunks", sorted(failures))
    group.attrs["complete"] = True
    return open(path)


_DISK_FULL = {28, 122}  # ENOSPC, EDQUOT


def _run_on_cluster(client: Any, path: str, street: str, bins: int, todo: Iterable[int], chunk_rows: int,
                    total: int, threads: int, mark: Callable[[int], None]) -> dict[int, str]:
    try:
        from distributed import as_completed
    except ImportError as e:  # pragma: no cover - depends on the environment
        raise ImportError("kelbo.tables.build(client=...) needs dask.distributed: pip install 'kelbo[tables]'") from e
    futures = {
        client.submit(_write_chunk, path, street, bins, chunk, chunk_rows, total, threads, pure=False,
                      key=f"kelbo-tables-{street}-{chunk}-{time.monotonic_ns()}"): chunk
        for chunk in todo
    }
    failures: dict[int, str] = {}
    try:
        for future in as_completed(list(futures)):
            chunk = futures[future]
            if future.status == "finished":
                mark(chunk)
            else:
                try:
                    error = future.exception()
                    failures[chunk] = f"{type(error).__name__}: {error}"
                except Exception as e:  # the cluster itself is gone
                    failures[chunk] = f"{type(e).__name__}: {e}"
    except Exception as e:  # lost the scheduler: every chunk not marked done failed
        for future, chunk in futures.items():
            if future.status != "finished" and chunk not in failures:
                failures[chunk] = f"{type(e).__name__}: {e}"
    return failures
