"""Sphinx configuration of the kelbo documentation.

Build with ``sphinx-build -W -n -b html docs build/docs/html``; run every
example with ``-b doctest``. Nothing is fetched from the network: the
intersphinx inventories of Python and numpy live in ``_intersphinx/``.
"""

from __future__ import annotations

import sys
from pathlib import Path

import kelbo

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE / "_ext"))

project = "kelbo"
author = "the kelbo developers"
copyright = "the kelbo developers"
release = kelbo.__version__
version = ".".join(release.split(".")[:2])

extensions = [
    "sphinx.ext.autodoc",
    "sphinx.ext.doctest",
    "sphinx.ext.intersphinx",
    "sphinx.ext.viewcode",
    "kelbo_docs",
]

exclude_patterns = ["_build", "_intersphinx", "_ext"]
templates_path: list[str] = []
nitpicky = True
default_role = "literal"  # `name` in a docstring is code, never a dangling reference
primary_domain = "py"
highlight_language = "python3"

# Offline cross-references: inventories shipped in the repository (see _intersphinx/README).
intersphinx_mapping = {
    "python": ("https://docs.python.org/3", str(HERE / "_intersphinx" / "python.inv")),
    "numpy": ("https://numpy.org/doc/stable", str(HERE / "_intersphinx" / "numpy.inv")),
    "matplotlib": ("https://matplotlib.org/stable", str(HERE / "_intersphinx" / "matplotlib.inv")),
}
intersphinx_timeout = 1

# API reference.
python_use_unqualified_type_names = True
autodoc_member_order = "bysource"
autodoc_typehints = "signature"
autodoc_typehints_format = "short"
autodoc_preserve_defaults = True
# Names the package imports only for type checkers (matplotlib's), and its own aliases.
autodoc_type_aliases = {
    "CardsLike": "kelbo.CardsLike",
    "RangeLike": "kelbo.RangeLike",
    "Axes": "matplotlib.axes.Axes",
    "Figure": "matplotlib.figure.Figure",
}
autodoc_default_options = {"members": True}

# Examples: plain ">>>" blocks in the pages and in every docstring are doctests.
doctest_test_doctest_blocks = "default"
doctest_global_setup = """
import kelbo
from kelbo import *
"""
trim_doctest_flags = True

html_theme = "furo"
html_title = f"kelbo {release}"
html_short_title = "kelbo"
html_theme_options = {"navigation_with_keys": True}
html_copy_source = False
html_show_sourcelink = False
