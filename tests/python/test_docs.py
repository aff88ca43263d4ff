"""The examples of the README run, and the C header documents what it promises.

Every ```python block of the README is executed (```py blocks are recipes that
need outside resources, such as a cluster) (a `print(...)  # text` line must
print that text), every command line of its sh blocks runs through the command
line tool, with and without its optional parts, and every range text quoted in
the notation paragraph parses.
"""

import contextlib
import io
import json
import re
import shlex
from pathlib import Path

import pytest

import kelbo
from kelbo import GameType
from kelbo.cli import main

ROOT = Path(__file__).resolve().parents[2]
README = (ROOT / "README.md").read_text(encoding="utf-8")
HEADER = (ROOT / "waist" / "include" / "kelbo" / "waist.h").read_text(encoding="utf-8")


def _blocks(language):
    return re.findall(r"^```" + language + r"\n(.*?)^```", README, flags=re.S | re.M)


PYTHON_BLOCKS = _blocks("python")


def _checked_source(block):
    # `print(x)  # text` becomes a call that compares what print would write with the text.
    lines = []
    for line in block.splitlines():
        code, sep, comment = line.partition("  # ")
        stripped = code.strip()
        if sep and stripped.startswith("print(") and stripped.endswith(")"):
            indent = code[: len(code) - len(code.lstrip())]
            lines.append(f"{indent}__expect({comment.strip()!r}, {stripped[len('print('):]}")
        else:
            lines.append(line)
    return "\n".join(lines)


def _expect(expected, *values):
    printed = " ".join(str(v) for v in values)
    assert printed == expected, f"README says {expected!r}, the code prints {printed!r}"


@pytest.mark.parametrize("block", PYTHON_BLOCKS, ids=[f"python_block_{i}" for i in range(len(PYTHON_BLOCKS))])
def test_readme_python_blocks_run(block, tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)  # the pictures' example saves files to the working directory
    with contextlib.redirect_stdout(io.StringIO()):
        exec(compile(_checked_source(block), "README.md", "exec"), {"__expect": _expect, "__name__": "readme"})


# Placeholders of the command synopses and the values they run with.
PLACEHOLDERS = {"N": "2000", "S": "1", "T": "2", "FILE": "plot.svg"}


def _command_lines():
    commands = []
    for block in _blocks("sh"):
        for line in block.splitlines():
            line = re.sub(r"\s+#\s.*$", "", line.strip())  # a trailing comment
            if line.startswith("kelbo tables "):
                continue  # whole streets take minutes: test_tables runs the command on a slice
            if line.startswith("kelbo "):
                commands.append(line[len("kelbo "):])
            elif "python -m kelbo " in line:
                commands.append(line.split("python -m kelbo ", 1)[1])
    return commands


def _variants(synopsis):
    # Without the optional parts, and with all of them (first choice of a|b, placeholders filled in).
    bare = re.sub(r"\s*\[[^\]]*\]", "", synopsis)
    full = re.sub(r"\[([^\]]*)\]", r"\1", synopsis)
    tokens = []
    for token in shlex.split(full):
        if token in PLACEHOLDERS:
            token = PLACEHOLDERS[token]
        elif re.fullmatch(r"[A-Z]+", token):
            raise AssertionError(f"README synopsis {synopsis!r}: no value for the placeholder {token}")
        elif re.fullmatch(r"[a-z-]+(\|[a-z-]+)+", token):
            token = token.split("|")[0]
        tokens.append(token)
    return [shlex.split(bare), tokens]


COMMANDS = _command_lines()


def test_readme_has_command_examples():
    assert len(COMMANDS) >= 5


@pytest.mark.parametrize("synopsis", COMMANDS)
def test_readme_command_lines_run(synopsis, capsys, tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)  # plots are written to the working directory
    if synopsis == "--version":
        with pytest.raises(SystemExit) as exit_:
            main(["--version"])
        assert exit_.value.code == 0 and capsys.readouterr().out.startswith("kelbo ")
        return
    for argv in _variants(synopsis):
        assert main(argv) == 0, (argv, capsys.readouterr().err)
        capsys.readouterr()
        assert main([*argv, "--json"]) == 0, (argv, capsys.readouterr().err)
        json.loads(capsys.readouterr().out)


def _notation_examples():
    paragraph = re.search(r"^Hold'em ranges use .*?(?=\n\n)", README, flags=re.S | re.M)
    assert paragraph, "the README's range notation paragraph is missing"
    holdem, _, plo = paragraph.group(0).partition("PLO ranges use")
    return [(text, GameType.Holdem) for text in re.findall(r'"([^"]+)"', holdem)] + [
        (text, GameType.Plo) for text in re.findall(r'"([^"]+)"', plo)
    ]


@pytest.mark.parametrize("text, game", _notation_examples())
def test_readme_notation_examples_parse(text, game):
    assert kelbo.Range.from_string(text, game).size() > 0


def test_destroy_functions_document_double_destroy_and_use_after_destroy():
    destroys = re.findall(r"((?:/\*(?:[^*]|\*(?!/))*\*/\n)?)(?:KELBO_API )?void (kelbo_\w+_destroy)\(", HEADER)
    assert len(destroys) >= 4
    for comment, name in destroys:
        assert "undefined behaviour" in comment and "twice" in comment and "after" in comment, name
