"""Sphinx helpers of the kelbo documentation.

Everything a page shows about kelbo's behaviour is computed by kelbo while the
site is built, so the pages cannot drift from the library:

``.. kelbo-cli:: ARGS``
    Runs the command-line tool with ARGS and shows the command and its output.
    A non-zero exit status (other than one given with ``:status:``) is a build
    warning, so ``sphinx-build -W`` fails on a broken example.

``.. kelbo-range-table::``
    One row per content line ``notation | meaning``; the combo count (and for
    Hold'em the starting-hand classes and the range written back as text) come
    from parsing the notation with ``kelbo.Range``.

``.. kelbo-extension-api::``
    One section per submodule of ``_kelbo``. Signatures, overloads and types
    come from the type stubs (``python/_kelbo-stubs``), docstrings from the
    compiled module; a name the stubs lack yet is documented by introspection.

``.. kelbo-module-api:: kelbo.NAME``
    A submodule of the package with its members; its docstring examples run with
    the module's globals.

``.. kelbo-package-api::``
    The reference of the ``kelbo`` package, generated from ``kelbo.__all__``:
    names defined in the package get their autodoc entry; names re-exported
    from the ``_kelbo`` extension get a row linking to their entry there.

Cross-references to a re-exported name (``kelbo.Card``, ``kelbo.eval``) are
resolved to the place where the object is documented.
"""

from __future__ import annotations

import ast
import copy
import importlib
import inspect
import io
import re
import shlex
from contextlib import redirect_stderr, redirect_stdout
from pathlib import Path
from typing import Any

from docutils import nodes
from docutils.parsers.rst import directives
from docutils.statemachine import StringList
from sphinx.application import Sphinx
from sphinx.util import logging
from sphinx.util.docutils import SphinxDirective
from sphinx.util.nodes import nested_parse_with_titles

logger = logging.getLogger(__name__)

RANKS = "23456789TJQKA"


def _parse(directive: SphinxDirective, rst: list[str]) -> list[nodes.Node]:
    container = nodes.container()
    source = directive.get_source_info()[0] or directive.env.docname
    nested_parse_with_titles(directive.state, StringList(rst, source=source), container)
    return list(container.children)


class CliExample(SphinxDirective):
    """Run the kelbo command-line tool and show command and output."""

    required_arguments = 1
    final_argument_whitespace = True
    option_spec = {"status": directives.nonnegative_int}

    def run(self) -> list[nodes.Node]:
        from kelbo import cli

        argv = shlex.split(self.arguments[0])
        out, err = io.StringIO(), io.StringIO()
        with redirect_stdout(out), redirect_stderr(err):
            try:
                status = cli.main(argv)
            except SystemExit as exc:  # --help and friends
                status = int(exc.code or 0)
        expected = self.options.get("status", 0)
        if status != expected:
            logger.warning(
                "kelbo %s exited with status %s (expected %s): %s",
                self.arguments[0], status, expected, err.getvalue().strip(),
                location=self.get_location(),
            )
        text = f"$ kelbo {self.arguments[0]}\n{out.getvalue()}{err.getvalue()}".rstrip("\n")
        block = nodes.literal_block(text, text)
        block["language"] = "console"
        self.set_source_info(block)
        return [block]


def _class_name(mask: int) -> str:
    from _kelbo import utils

    a, b = utils.mask_to_ids(mask)
    ra, rb = max(a % 13, b % 13), min(a % 13, b % 13)
    name = RANKS[ra] + RANKS[rb]
    if ra == rb:
        return name
    return name + ("s" if a // 13 == b // 13 else "o")


def _class_key(name: str) -> tuple[int, int, int]:
    hi, lo = RANKS.index(name[0]), RANKS.index(name[1])
    kind = 0 if hi == lo else (1 if name.endswith("s") else 2)
    return (kind, -hi, -lo)


def _classes(combos: list[Any], limit: int = 10) -> str:
    names = sorted({_class_name(c.mask) for c in combos}, key=_class_key)
    shown = ", ".join(names[:limit])
    return shown + (f", ... ({len(names)} classes)" if len(names) > limit else "")


class RangeTable(SphinxDirective):
    """A table of range notations with their combo counts, computed by parsing them."""

    has_content = True
    option_spec = {"game": lambda arg: directives.choice(arg, ("holdem", "plo"))}

    def run(self) -> list[nodes.Node]:
        from kelbo import GameType, Range

        game_name = self.options.get("game", "holdem")
        game = GameType.Plo if game_name == "plo" else GameType.Holdem
        holdem = game == GameType.Holdem
        header = ["Notation", "Meaning", "Combos"]
        if holdem:
            header += ["Starting-hand classes", "Written back"]
        rows: list[list[str]] = []
        for line in self.content:
            if not line.strip():
                continue
            notation, _, meaning = (part.strip() for part in line.partition("|"))
            try:
                rng = Range(notation, game)
            except ValueError as exc:
                logger.warning("range %r does not parse: %s", notation, exc, location=self.get_location())
                continue
            combos = rng.combos()
            weights = {c.weight for c in combos}
            count = f"{len(rng):,}"
            if weights and weights != {1.0}:
                count += " (weight " + ", ".join(f"{w:g}" for w in sorted(weights)) + ")"
            row = [f"``{notation}``", meaning or " ", count]
            if holdem:
                row += [_classes(combos) if combos else "none", f"``{rng}``"]
            rows.append(row)
        rst = [".. list-table::", "   :header-rows: 1", "   :widths: auto", ""]
        for row in [header, *rows]:
            rst.append(f"   * - {row[0]}")
            rst.extend(f"     - {cell}" for cell in row[1:])
        return _parse(self, rst)


# What the package's type aliases stand for, with an example each; an alias missing here is a
# build warning, so a new one gets its description.
ALIAS_DOCS = {
    "CardsLike": [
        "A hand or a board wherever the package wants cards: a card text (``\"AhAs\"``,",
        "``\"Ah As\"``, ``\"Ah,As\"``), a :class:`~kelbo.Card`, a sequence of cards and card",
        "texts, a card mask (an ``int`` or a numpy integer), or ``None`` for no cards.",
        "",
        ">>> kelbo.to_mask(\"Ah As\") == kelbo.to_mask([kelbo.Card(\"Ah\"), \"As\"]) == (1 << 51) | (1 << 38)",
        "True",
    ],
    "RangeLike": [
        "A range wherever the package wants one: a :class:`~kelbo.Range` or range text,",
        "parsed for the game of the call.",
        "",
        ">>> kelbo.parse_range(\"QQ+\") == kelbo.Range(\"QQ+\")",
        "True",
    ],
}


class PackageApi(SphinxDirective):
    """Reference entries for every name in ``kelbo.__all__``."""

    def run(self) -> list[nodes.Node]:
        import kelbo

        own: list[str] = []
        reexported: list[tuple[str, str, str]] = []
        for name in kelbo.__all__:
            obj = getattr(kelbo, name)
            if inspect.ismodule(obj):
                reexported.append((name, "mod", obj.__name__))
                continue
            module = getattr(obj, "__module__", None) or ""
            if module.split(".")[0] == "_kelbo":
                role = "class" if inspect.isclass(obj) else "func"
                reexported.append((name, role, f"{module}.{obj.__qualname__}"))
            elif inspect.isclass(obj):
                self._require_example(name, obj)
                own += [f".. autoclass:: kelbo.{name}", "   :members:", "   :undoc-members:", ""]
            elif callable(obj) and not _is_alias(obj):
                self._require_example(name, obj)
                own += [f".. autofunction:: kelbo.{name}", ""]
            elif _is_alias(obj):
                if name not in ALIAS_DOCS:
                    logger.warning("type alias kelbo.%s has no description in ALIAS_DOCS", name,
                                   location=self.get_location())
                own += [f".. autodata:: kelbo.{name}", "   :no-value:", ""]
                own += [f"   {line}".rstrip() for line in ALIAS_DOCS.get(name, [])]
                own += ["", "   In full:", ""]  # autodoc's "alias of ..." follows
            else:  # a plain value such as __version__: its type's docstring says nothing about it
                own += [f".. py:data:: kelbo.{name}", f"   :type: {type(obj).__name__}", f"   :value: {obj!r}", ""]
        rst = own
        if reexported:
            rst += [
                ".. rubric:: Re-exported from the extension module",
                "",
                "These names of the :mod:`_kelbo` extension are available from ``kelbo`` as well.",
                "",
                ".. list-table::",
                "   :header-rows: 1",
                "   :widths: auto",
                "",
                "   * - Name",
                "     - Documented as",
            ]
            for name, role, target in reexported:
                rst += [f"   * - ``kelbo.{name}``", f"     - :{role}:`{target}`"]
        return _parse(self, rst)

    def _require_example(self, name: str, obj: Any) -> None:
        """Every class and function of the package shows how it is used."""
        if ">>>" not in (inspect.getdoc(obj) or ""):
            logger.warning("kelbo.%s has no example in its docstring", name, location=self.get_location())


class ModuleApi(SphinxDirective):
    """A module of the package with all its public members; its examples run with the
    module's own globals, as ``doctest.testmod`` runs them."""

    required_arguments = 1

    def run(self) -> list[nodes.Node]:
        name = self.arguments[0]
        importlib.import_module(name)
        rst = [
            ".. testsetup:: *",
            "",
            f"   import {name} as _module",
            "   globals().update({k: v for k, v in vars(_module).items() if not k.startswith('__')})",
            "",
            f".. automodule:: {name}",
            "   :members:",
            "",
        ]
        return _parse(self, rst)


# Submodules in the order a reader meets them; any other submodule follows alphabetically.
SUBMODULE_ORDER = ["card", "utils", "deck", "eval", "range", "simulation", "canonicalize"]
STUBS = Path(__file__).resolve().parents[2] / "python" / "_kelbo-stubs"


def _runtime_doc(obj: Any, name: str) -> list[str]:
    """A compiled object's docstring without the signature lines pybind11 puts first."""
    doc = inspect.cleandoc(getattr(obj, "__doc__", None) or "")
    if type(obj).__doc__ == doc or (inspect.isclass(obj) and doc.startswith("Members:")):
        return []
    lines = doc.splitlines()
    if lines and lines[0].startswith(f"{name}("):
        lines = lines[1:]
        if lines and lines[0].strip() == "Overloaded function.":
            return []  # the rest repeats the signatures, which the stubs give with their types
    return lines


def _params(node: ast.FunctionDef, method: bool) -> str:
    """The parameter list and return annotation of a stub function; a method loses self."""
    args = copy.deepcopy(node.args)
    if method:
        for group in (args.posonlyargs, args.args):
            if group and group[0].arg in ("self", "cls"):
                group.pop(0)
                break
    return f"({ast.unparse(args)})" + (f" -> {ast.unparse(node.returns)}" if node.returns is not None else "")


def _decorators(node: ast.FunctionDef) -> set[str]:
    return {ast.unparse(d) for d in node.decorator_list}


def _signature_block(directive: str, name: str, overloads: list[ast.FunctionDef], method: bool,
                     indent: str) -> list[str]:
    head = f"{indent}.. py:{directive}:: "
    lines = [head + name + _params(overloads[0], method)]
    lines += [" " * len(head) + name + _params(o, method) for o in overloads[1:]]
    if "staticmethod" in _decorators(overloads[0]):
        lines.append(f"{indent}   :staticmethod:")
    return lines


def _body(doc: list[str], indent: str) -> list[str]:
    return ([""] + [f"{indent}   {line}".rstrip() for line in doc] + [""]) if doc else [""]


def _group(nodes_: list[ast.stmt]) -> list[list[ast.FunctionDef]]:
    """Function definitions grouped by name, overloads together, in stub order."""
    groups: dict[str, list[ast.FunctionDef]] = {}
    for node in nodes_:
        if isinstance(node, ast.FunctionDef):
            groups.setdefault(node.name, []).append(node)
    return list(groups.values())


def _class_rst(node: ast.ClassDef, module: Any) -> list[str]:
    cls = getattr(module, node.name)
    methods = _group(node.body)
    init = next((g for g in methods if g[0].name == "__init__"), None)
    head = ".. py:class:: "
    if init:
        lines = [head + node.name + _params(init[0], True).split(" -> ")[0]]
        lines += [" " * len(head) + node.name + _params(o, True).split(" -> ")[0] for o in init[1:]]
    else:
        lines = [head + node.name]
    doc = ast.get_docstring(node)
    lines += _body(doc.splitlines() if doc and not doc.startswith("Members:") else _runtime_doc(cls, node.name), "")
    for stmt in node.body:  # enumeration members and plain attributes
        if isinstance(stmt, ast.AnnAssign) and isinstance(stmt.target, ast.Name):
            attr = stmt.target.id
            if attr.startswith("_"):
                continue
            ann = ast.unparse(stmt.annotation)
            if ann.startswith("typing.ClassVar["):
                ann = ann[len("typing.ClassVar["):-1]
            lines += [f"   .. py:attribute:: {attr}", f"      :type: {ann}"]
            value = getattr(cls, attr, None)
            if ann == node.name and hasattr(value, "__int__"):
                lines.append(f"      :value: {int(value)}")
            lines.append("")
    for group in methods:
        name = group[0].name
        if name.startswith("_"):
            continue
        decorators = _decorators(group[0])
        member = inspect.getattr_static(cls, name, None)
        doc_lines = _runtime_doc(getattr(cls, name, None), name) if member is not None else []
        if "property" in decorators:
            ret = group[0].returns
            lines += [f"   .. py:property:: {name}"] + ([f"      :type: {ast.unparse(ret)}"] if ret else [])
        else:
            lines += _signature_block("method", name, group, True, "   ")
        stub_doc = ast.get_docstring(group[0])
        lines += _body(stub_doc.splitlines() if stub_doc else doc_lines, "   ")
    return lines


def _module_rst(name: str) -> list[str]:
    module = importlib.import_module(f"_kelbo.{name}")
    title = f"``_kelbo.{name}``"
    rst = [title, "-" * len(title), ""]
    stub = STUBS / f"{name}.pyi"
    if not stub.exists():  # a submodule without stubs yet: what introspection finds
        return rst + [f".. automodule:: _kelbo.{name}", "   :members:", "   :undoc-members:", ""]
    tree = ast.parse(stub.read_text(encoding="utf-8"))
    rst += [f".. py:module:: _kelbo.{name}", ""]
    doc = ast.get_docstring(tree)
    rst += [doc.strip(), ""] if doc else []
    stubbed: set[str] = set()
    for node in tree.body:
        if isinstance(node, ast.ClassDef):
            stubbed.add(node.name)
            rst += _class_rst(node, module)
    for group in _group(tree.body):
        fname = group[0].name
        stubbed.add(fname)
        rst += _signature_block("function", fname, group, False, "")
        stub_doc = ast.get_docstring(group[0])
        rst += _body(stub_doc.splitlines() if stub_doc else _runtime_doc(getattr(module, fname, None), fname), "")
    for extra in sorted(set(getattr(module, "__all__", ())) - stubbed):  # names newer than the stubs
        obj = getattr(module, extra)
        kind = "autoclass" if inspect.isclass(obj) else "autofunction" if callable(obj) else "autodata"
        rst += [f".. {kind}:: _kelbo.{name}.{extra}", ""]
    return rst


class ExtensionApi(SphinxDirective):
    """One section per submodule of ``_kelbo``, its signatures and types taken from the stubs."""

    def run(self) -> list[nodes.Node]:
        import _kelbo

        names = [n for n, obj in vars(_kelbo).items() if inspect.ismodule(obj) and obj.__name__ == f"_kelbo.{n}"]
        names.sort(key=lambda n: (SUBMODULE_ORDER.index(n) if n in SUBMODULE_ORDER else len(SUBMODULE_ORDER), n))
        self.env.note_dependency(str(STUBS / "__init__.pyi"))
        rst: list[str] = []
        for name in names:
            self.env.note_dependency(str(STUBS / f"{name}.pyi"))
            rst += _module_rst(name)
        return _parse(self, rst)


def _is_alias(obj: Any) -> bool:
    return type(obj).__module__ == "typing" or hasattr(obj, "__origin__")


# -- Cross-references to re-exported names ------------------------------------------------------

def _import_path(path: str) -> Any:
    """The object a dotted name refers to, or None."""
    parts = path.split(".")
    for cut in range(len(parts), 0, -1):
        try:
            obj: Any = importlib.import_module(".".join(parts[:cut]))
        except ImportError:
            continue
        try:
            for attr in parts[cut:]:
                obj = getattr(obj, attr)
        except AttributeError:
            return None
        return obj
    return None


def _documented_objects(env: Any) -> dict[int, tuple[str, str]]:
    cache = getattr(env, "_kelbo_documented", None)
    if cache is None:
        cache = {}
        for fullname, entry in env.get_domain("py").objects.items():
            obj = _import_path(fullname)
            if inspect.ismodule(obj) or inspect.isclass(obj) or inspect.isroutine(obj):
                cache.setdefault(id(obj), (fullname, entry.objtype))
        env._kelbo_documented = cache
    return cache


def _resolve_reexport(app: Sphinx, env: Any, node: Any, contnode: Any) -> Any:
    if node.get("refdomain") != "py":
        return None
    target = node.get("reftarget", "")
    if not (target.startswith("kelbo.") or target.startswith("_kelbo.")):
        return None
    obj = _import_path(target)
    if obj is None:
        return None
    documented = _documented_objects(env).get(id(obj))
    if documented is None or documented[0] == target:
        return None
    domain = env.get_domain("py")
    return domain.resolve_xref(env, node["refdoc"], app.builder, "obj", documented[0], node, contnode)


_ALIAS_REF = re.compile(r"TypeAliasForwardRef\('([^']+)'\)")


def _alias_names(app: Sphinx, what: str, name: str, obj: Any, options: Any, signature: str | None,
                 return_annotation: str | None) -> tuple[str | None, str | None] | None:
    """Show a type alias nested in another annotation (``Sequence[CardsLike]``) by its name."""
    fix = (lambda text: _ALIAS_REF.sub(r"\1", text) if text else text)
    return fix(signature), fix(return_annotation)


def _reset_cache(app: Sphinx, env: Any, *args: Any) -> None:
    env._kelbo_documented = None


def setup(app: Sphinx) -> dict[str, Any]:
    app.add_directive("kelbo-cli", CliExample)
    app.add_directive("kelbo-range-table", RangeTable)
    app.add_directive("kelbo-package-api", PackageApi)
    app.add_directive("kelbo-extension-api", ExtensionApi)
    app.add_directive("kelbo-module-api", ModuleApi)
    app.connect("missing-reference", _resolve_reexport)
    app.connect("env-updated", _reset_cache)
    app.connect("autodoc-process-signature", _alias_names)
    return {"version": "1", "parallel_read_safe": True, "parallel_write_safe": True}
