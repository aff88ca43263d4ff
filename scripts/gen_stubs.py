"""Regenerate the type stubs of the extension module into python/_kelbo-stubs.

    pip install pybind11-stubgen
    PYTHONPATH=<dir holding _kelbo*.so> python scripts/gen_stubs.py

The generator reads the signatures pybind11 records; a few return types that
the bindings build as plain lists are made precise afterwards.
"""

from __future__ import annotations

import pathlib
import shutil
import subprocess
import sys
import tempfile

ROOT = pathlib.Path(__file__).resolve().parent.parent
TARGET = ROOT / "python" / "_kelbo-stubs"

# (file, text as generated, precise text)
PRECISE = [
    # Card compares only with Card (another type raises TypeError), which mypy calls an override.
    ("card.pyi", "def __eq__(self, arg0: Card) -> bool:", "def __eq__(self, arg0: Card) -> bool:  # type: ignore[override]"),
    ("utils.pyi", "def mask_to_cards(mask: typing.SupportsInt | typing.SupportsIndex) -> list:",
     "def mask_to_cards(mask: typing.SupportsInt | typing.SupportsIndex) -> list[_kelbo.card.Card]:"),
    ("utils.pyi", "def mask_to_ids(mask: typing.SupportsInt | typing.SupportsIndex) -> list:",
     "def mask_to_ids(mask: typing.SupportsInt | typing.SupportsIndex) -> list[int]:"),
    ("deck.pyi", "def deal(self, n: typing.SupportsInt | typing.SupportsIndex = 1) -> list:",
     "def deal(self, n: typing.SupportsInt | typing.SupportsIndex = 1) -> list[_kelbo.card.Card]:"),
    ("deck.pyi", "def cards(self) -> list:", "def cards(self) -> list[_kelbo.card.Card]:"),
    ("eval.pyi", "def kickers(self) -> list:", "def kickers(self) -> list[int]:"),
    ("canonicalize.pyi", "-> tuple[list, list]:", "-> tuple[list[_kelbo.card.Card], list[_kelbo.card.Card]]:"),
    ("canonicalize.pyi", "def canonicalize_board(board: collections.abc.Sequence[_kelbo.card.Card]) -> list:",
     "def canonicalize_board(board: collections.abc.Sequence[_kelbo.card.Card]) -> list[_kelbo.card.Card]:"),
    ("canonicalize.pyi", "def generate_canonical_situations(board_size: typing.SupportsInt | typing.SupportsIndex, *, "
     "progress: typing.Any = None) -> list:",
     "def generate_canonical_situations(board_size: typing.SupportsInt | typing.SupportsIndex, *, "
     "progress: typing.Any = None) -> list[tuple[int, int]]:"),
    ("preflop.pyi", "-> tuple:", "-> tuple[int, int, int]:"),
    ("preflop.pyi", "def class_matrix() -> typing.Any:", "def class_matrix() -> memoryview:"),
    ("preflop.pyi", "def hand_matrix() -> typing.Any:", "def hand_matrix() -> memoryview:"),
    ("simulation.pyi", "def hero_columns(self) -> tuple:",
     "def hero_columns(self) -> tuple[list[int], list[float], list[float]]:"),
    ("simulation.pyi", "def villain_columns(self) -> tuple:",
     "def villain_columns(self) -> tuple[list[int], list[float], list[float]]:"),
]

PROGRESS = "collections.abc.Callable[[int, int], object]"


def main() -> int:
    with tempfile.TemporaryDirectory() as tmp:
        subprocess.run(
            [sys.executable, "-m", "pybind11_stubgen", "_kelbo", "-o", tmp,
             "--enum-class-locations", "GameType:_kelbo.simulation",
             "--enum-class-locations", "RangeEquityMode:_kelbo.simulation"],
            check=True,
        )
        generated = pathlib.Path(tmp) / "_kelbo"
        for name, old, new in PRECISE:
            path = generated / name
            text = path.read_text()
            if old not in text:
                print(f"note: {name}: no '{old[:50]}...' to make precise", file=sys.stderr)
            path.write_text(text.replace(old, new))
        # progress= takes None or a callable of (done, total).
        for path in generated.glob("*.pyi"):
            text = path.read_text()
            if "progress: typing.Any = None" in text:
                text = text.replace("progress: typing.Any = None", f"progress: {PROGRESS} | None = None")
                if "import collections.abc\n" not in text:
                    text = text.replace("import typing\n", "import collections.abc\nimport typing\n", 1)
                path.write_text(text)
        eval_stub = generated / "eval.pyi"
        eval_stub.write_text(
            eval_stub.read_text()
            .replace(") -> typing.Any:", ") -> array.array[int]:")
            .replace("import typing\n", "import array\nimport typing\n", 1)
        )
        if TARGET.exists():
            shutil.rmtree(TARGET)
        shutil.copytree(generated, TARGET)
    print(f"stubs written to {TARGET.relative_to(ROOT)}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
