import pathlib
import shutil
import subprocess
import sys

import pytest

pytest.importorskip("mypy")

ROOT = pathlib.Path(__file__).resolve().parents[2]
SAMPLE = pathlib.Path(__file__).with_name("typing_sample.py")


@pytest.fixture(scope="module")
def typed_tree(tmp_path_factory):
    """The repository's stubs and package laid out as mypy expects them."""
    tree = tmp_path_factory.mktemp("typed")
    shutil.copytree(ROOT / "python" / "_kelbo-stubs", tree / "_kelbo")
    shutil.copytree(ROOT / "python" / "kelbo", tree / "kelbo")
    return tree


def run_mypy(tree, script):
    return subprocess.run(
        [sys.executable, "-m", "mypy", "--no-incremental", "--python-version", "3.11", str(script)],
        cwd=tree,
        env={"MYPYPATH": str(tree), "PATH": ""},
        capture_output=True,
        text=True,
        check=False,
    )


def test_sample_type_checks_and_runs(typed_tree):
    shutil.copy(SAMPLE, typed_tree / "sample.py")
    result = run_mypy(typed_tree, typed_tree / "sample.py")
    assert result.returncode == 0, result.stdout + result.stderr
    # The same code must run against the real module: the stubs describe it.
    run = subprocess.run([sys.executable, str(SAMPLE)], capture_output=True, text=True, check=False)
    assert run.returncode == 0, run.stderr


def test_stubs_catch_misuse(typed_tree):
    bad = typed_tree / "bad.py"
    bad.write_text(
        "from _kelbo.card import Card\n"
        "from _kelbo import eval\n"
        "Card.from_string(5)\n"
        "eval.evaluate_hand(1, 2, 3)\n"
        "x: str = eval.judge([1], 2)\n"
    )
    result = run_mypy(typed_tree, bad)
    assert result.returncode == 1
    flagged = {line.split(":")[1] for line in result.stdout.splitlines() if ": error:" in line}
    assert flagged == {"3", "4", "5"}, result.stdout
