"""kelbo.tables: the canonical index, in-memory rows, Zarr stores, Dask builds, the CLI."""

from __future__ import annotations

import itertools
import json
import os
import subprocess
import sys

import pytest

np = pytest.importorskip("numpy")

import _kelbo
import kelbo
from kelbo import tables
from kelbo.cli import main

FLOP_SLICE = 6000  # several flop board classes: enough to compare builds, quick to compute
FLOP_CHUNK = 1500


def _permute(mask: int, perm: tuple[int, ...]) -> int:
    return sum(((mask >> (13 * s)) & 0x1FFF) << (13 * perm[s]) for s in range(4))


def test_counts_and_round_trip():
    assert [tables.situation_count(s) for s in ("flop", "turn", "river")] == [1_286_792, 13_960_050, 123_156_254]
    rng = np.random.default_rng(3)
    for street in ("flop", "turn", "river"):
        numbers = rng.integers(0, tables.situation_count(street), 500)
        heroes, boards = tables.situations(street, numbers)
        assert heroes.dtype == np.uint64 and boards.dtype == np.uint64
        assert np.array_equal(tables.indices(heroes, boards), numbers)
        for i in range(0, 500, 50):
            assert tables.situation(street, int(numbers[i])) == (int(heroes[i]), int(boards[i]))


def test_relabelled_situations_share_an_index():
    hero, board = kelbo.to_mask("AhKh"), kelbo.to_mask("Qh 7d 2c Kc")
    number = tables.index(hero, board)
    assert tables.index("AhKh", "Qh7d2cKc") == number
    for perm in itertools.permutations(range(4)):
        assert tables.index(_permute(hero, perm), _permute(board, perm)) == number
    assert tables.index("AhKh", "Qh7d2cKs") != number


@pytest.mark.parametrize(
    "call, error, text",
    [
        (lambda: tables.situation_count("preflop"), ValueError, "street must be 'flop', 'turn' or 'river'"),
        (lambda: tables.situation("river", 123_156_254), IndexError, "canonical_situation: index out of range"),
        (lambda: tables.index("AhAh", "2c3c4c"), ValueError, ""),
        (lambda: tables.index("AhKh", "2c3c"), ValueError, "canonical_index: board must hold 3, 4 or 5 cards"),
        (lambda: tables.compute("flop", bins=0), ValueError, "bins must be an integer in 1..1024"),
        (lambda: tables.compute("flop", bins=1025), ValueError, "bins must be an integer in 1..1024"),
        (lambda: tables.compute("turn", 10, 5), IndexError, "rows [10, 5) outside"),
        (lambda: tables.compute("river", 0, 123_156_255), IndexError, "outside [0, 123156254)"),
        (lambda: tables.situations("flop", [-1]), IndexError, "negative"),
    ],
)
def test_bad_input(call, error, text):
    with pytest.raises(error, match=None) as info:
        call()
    assert text in str(info.value)


def _reference_equity(hero: int, board: int) -> float:
    """All-in equity against a random hand from the range-equity engine."""
    combo = _kelbo.range.Combo()
    combo.mask, combo.weight = hero, 1.0
    hero_range = _kelbo.range.Range([combo], kelbo.GameType.Holdem)
    result = kelbo.calculate_range_equity(hero_range, _kelbo.range.Range.all(), board=board,
                                          mode=kelbo.RangeEquityMode.AggregateOnly)
    return result.hero_aggregate_equity


@pytest.mark.parametrize("street", ["river", "turn", "flop"])
def test_rows_agree_with_range_equity(street):
    rng = np.random.default_rng(17)
    start = int(rng.integers(0, tables.situation_count(street) - 300))
    rows = tables.compute(street, start, start + 300, bins=4)
    assert len(rows) == 300
    heroes, boards = tables.situations(street, np.arange(start, start + 300))
    for i in range(0, 300, 60 if street != "flop" else 150):
        assert rows.hs[i] == pytest.approx(_reference_equity(int(heroes[i]), int(boards[i])), abs=1e-12)
    if street == "river":
        assert np.all(rows["wins"].astype(int) + rows["ties"] <= 990)
        assert np.allclose(rows.ehs2, rows.hs**2)
    else:
        assert rows["histogram"].shape == (300, 4)
        assert np.all(rows["histogram"].sum(axis=1) == tables.RUNOUTS[street])
        # E[HS^2] >= E[HS]^2 over the runouts.
        assert np.all(rows.ehs2 >= rows.hs**2 - 1e-12)


def test_build_writes_a_complete_store_that_opens(tmp_path, monkeypatch):
    zarr = pytest.importorskip("zarr")
    path = tmp_path / "turn.zarr"
    seen = []
    monkeypatch.setattr(tables, "situation_count", lambda street: 200_000)  # the first 200,000 turn rows
    table = tables.build("turn", path, bins=5, chunk_rows=60_000, progress=lambda d, t: seen.append((d, t)))
    assert seen[0] == (0, 4) and seen[-1] == (4, 4)
    again = tables.open(path)
    assert again.complete and again.street == "turn" and again.bins == 5
    assert again.attrs["library_version"] == kelbo.__version__
    assert again.attrs["index_order"] == tables.INDEX_ORDER
    assert again.situations == 200_000 and again["histogram"].shape == (200_000, 5)
    sample = again.rows(119_500, 120_500)  # across a chunk boundary
    direct = tables.compute("turn", 119_500, 120_500, bins=5)
    for name in ("hs_points", "ehs2_points", "histogram"):
        assert np.array_equal(sample[name], direct[name])
    assert isinstance(zarr.open_group(str(path), mode="r"), zarr.Group)


def test_existing_path_is_refused_unless_overwrite(tmp_path, monkeypatch):
    path = tmp_path / "river.zarr"
    path.mkdir()
    with pytest.raises(FileExistsError, match="overwrite=True"):
        tables.build("river", path)
    with pytest.raises(ValueError, match="bins"):
        tables.build("flop", tmp_path / "x.zarr", bins=0)
    # overwrite=True replaces table stores only, never a directory of other files
    keep = tmp_path / "notes"
    keep.mkdir()
    (keep / "a.txt").write_text("mine")
    with pytest.raises(FileExistsError, match="holds no kelbo table"):
        tables.build("flop", keep, overwrite=True)
    assert (keep / "a.txt").read_text() == "mine"
    # ... and replaces a table store or an empty directory
    monkeypatch.setattr(tables, "situation_count", lambda street: 500)
    empty = tmp_path / "empty"
    empty.mkdir()
    assert tables.build("flop", empty, bins=2, overwrite=True).bins == 2
    again = tables.build("flop", empty, bins=3, overwrite=True)
    assert again.complete and again.bins == 3 and again["histogram"].shape == (500, 3)
    with pytest.raises(ValueError, match="street"):
        tables.build("preflop", tmp_path / "x.zarr")


def test_failed_chunks_are_reported_and_resumed(tmp_path, monkeypatch):
    path = tmp_path / "flop.zarr"
    real = tables._write_chunk
    calls = []

    def flaky(path_, street, bins, chunk, *rest):
        calls.append(chunk)
        if chunk in (3, 5):
            raise OSError(28, "No space left on device")
        return real(path_, street, bins, chunk, *rest)

    monkeypatch.setattr(tables, "_write_chunk", flaky)
    monkeypatch.setattr(tables, "situation_count", lambda street: FLOP_SLICE if street == "flop" else 0)
    with pytest.raises(tables.TableBuildError, match="chunk 3") as info:
        tables.build("flop", path, bins=3, chunk_rows=FLOP_CHUNK // 2)
    assert info.value.failed_chunks == [3]  # a full disk stops the build at once
    assert "incomplete" in str(info.value)
    with pytest.raises(tables.TableIncompleteError):
        tables.open(path)
    partial = tables.open(path, allow_incomplete=True)
    assert not partial.complete and partial.missing_chunks() == [3, 4, 5, 6, 7]

    calls.clear()
    monkeypatch.setattr(tables, "_write_chunk", real)
    table = tables.build("flop", path, bins=3, chunk_rows=FLOP_CHUNK // 2, resume=True)
    assert table.complete
    direct = tables.compute("flop", 0, FLOP_SLICE, bins=3)
    for name in ("hs_points", "ehs2_points", "histogram"):
        assert np.array_equal(table[name][:], direct[name])
    with pytest.raises(ValueError, match="same street, bins and chunk_rows"):
        tables.build("flop", path, bins=4, chunk_rows=FLOP_CHUNK // 2, resume=True)


@pytest.fixture(scope="module")
def cluster_client():
    distributed = pytest.importorskip("distributed")
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True, host="127.0.0.1",
                                  dashboard_address="127.0.0.1:0") as cluster, distributed.Client(cluster) as client:
        yield client


def test_cluster_build_is_byte_identical_to_local(tmp_path, cluster_client, monkeypatch):
    # Workers run in their own processes, so the slice is set by the store's
    # metadata, not by patching: both builds cover the first FLOP_SLICE rows.
    monkeypatch.setattr(tables, "situation_count", lambda street: FLOP_SLICE)
    local = tables.build("flop", tmp_path / "local.zarr", bins=3, chunk_rows=FLOP_CHUNK, threads=1)
    remote = tables.build("flop", tmp_path / "remote.zarr", bins=3, chunk_rows=FLOP_CHUNK, client=cluster_client)
    assert remote.complete
    for name in local.columns:
        assert local[name][:].tobytes() == remote[name][:].tobytes()
    assert {k: v for k, v in local.attrs.items()} == {k: v for k, v in remote.attrs.items()}


def _worker_dies_on_chunk_5(path, street, bins, chunk, *rest):
    # Runs in a cluster worker process, where kelbo.tables is not patched.
    if chunk == 5:
        os._exit(3)  # the worker process dies mid-chunk, as on a lost machine
    return tables._write_chunk(path, street, bins, chunk, *rest)


def test_a_worker_dying_mid_build_fails_its_chunk_and_resume_finishes(tmp_path, monkeypatch):
    distributed = pytest.importorskip("distributed")
    import dask

    path = tmp_path / "flop.zarr"
    monkeypatch.setattr(tables, "situation_count", lambda street: FLOP_SLICE)
    monkeypatch.setattr(tables, "_write_chunk", _worker_dies_on_chunk_5)  # what the cluster is sent
    # No retries of a chunk whose worker died, so the test sees the failure at once.
    with dask.config.set({"distributed.scheduler.allowed-failures": 0}), \
            distributed.LocalCluster(n_workers=1, threads_per_worker=1, processes=True, host="127.0.0.1",
                                     dashboard_address="127.0.0.1:0") as cluster, distributed.Client(cluster) as client:
        with pytest.raises(tables.TableBuildError, match=r"chunk\(s\) failed") as info:
            tables.build("flop", path, bins=3, chunk_rows=FLOP_CHUNK // 2, client=client)
    failed = info.value.failed_chunks
    # Chunk 5 and whatever else the lost worker held; the chunks finished before it are kept.
    assert 5 in failed and len(failed) < 8
    with pytest.raises(tables.TableIncompleteError):
        tables.open(path)
    assert tables.open(path, allow_incomplete=True).missing_chunks() == failed

    written = []
    monkeypatch.undo()
    real = tables._write_chunk
    monkeypatch.setattr(tables, "situation_count", lambda street: FLOP_SLICE)
    monkeypatch.setattr(tables, "_write_chunk", lambda *args: written.append(args[3]) or real(*args))
    table = tables.build("flop", path, bins=3, chunk_rows=FLOP_CHUNK // 2, resume=True)
    assert written == failed  # the chunks finished before the loss are not recomputed
    direct = tables.compute("flop", 0, FLOP_SLICE, bins=3)
    for name in ("hs_points", "ehs2_points", "histogram"):
        assert np.array_equal(table[name][:], direct[name])


def test_cli_builds_a_table(tmp_path):
    out = tmp_path / "flop.zarr"
    env = dict(os.environ)
    code = (
        "import sys; from kelbo import tables, cli; "
        f"tables.situation_count = lambda street: {FLOP_SLICE}; "
        "sys.exit(cli.main(sys.argv[1:]))"
    )
    result = subprocess.run(
        [sys.executable, "-c", code, "tables", "flop", str(out), "--bins", "3", "--chunk-rows", str(FLOP_CHUNK),
         "--json"], capture_output=True, text=True, env=env, check=False)
    assert result.returncode == 0, result.stderr
    data = json.loads(result.stdout)
    assert data["complete"] and data["bins"] == 3 and data["situations"] == FLOP_SLICE
    assert result.stderr == ""  # no bar when standard error is not a terminal
    assert main(["tables", "flop", str(out), "--quiet"]) == 2  # exists, no --overwrite
