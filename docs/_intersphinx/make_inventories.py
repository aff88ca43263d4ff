"""Write numpy.inv and matplotlib.inv, small intersphinx inventories of the names these pages link to.

The site is built offline, so it cannot download those projects' own inventories; the few
entries it needs are listed here with their places in each project's documentation.
Add a line when a page or a signature refers to another name, then run this script.
"""

import zlib
from pathlib import Path

INVENTORIES = {
    # file: (project, {name: (domain:role, uri relative to the project's documentation root)})
    "numpy.inv": ("NumPy", {
        "numpy.ndarray": ("py:class", "reference/generated/numpy.ndarray.html#$"),
        "numpy.asarray": ("py:function", "reference/generated/numpy.asarray.html#$"),
        "numpy.frombuffer": ("py:function", "reference/generated/numpy.frombuffer.html#$"),
        "numpy.array": ("py:function", "reference/generated/numpy.array.html#$"),
    }),
    "matplotlib.inv": ("Matplotlib", {
        "matplotlib.figure.Figure": ("py:class", "api/_as_gen/matplotlib.figure.Figure.html#$"),
        "matplotlib.figure.Figure.savefig": ("py:method", "api/_as_gen/matplotlib.figure.Figure.savefig.html#$"),
        "matplotlib.axes.Axes": ("py:class", "api/_as_gen/matplotlib.axes.Axes.html#$"),
    }),
}


def main() -> None:
    for filename, (project, entries) in INVENTORIES.items():
        header = f"# Sphinx inventory version 2\n# Project: {project}\n# Version: stable\n"
        header += "# The remainder of this file is compressed using zlib.\n"
        body = "".join(f"{name} {role} 1 {uri} -\n" for name, (role, uri) in entries.items())
        Path(__file__).with_name(filename).write_bytes(header.encode() + zlib.compress(body.encode(), 9))


if __name__ == "__main__":
    main()
