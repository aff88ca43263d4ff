"""Write numpy.inv, the small intersphinx inventory of the numpy names these pages link to.

The site is built offline, so it cannot download numpy's own inventory; the few
entries it needs are listed here with their places in numpy's documentation.
Add a line when a page links to another numpy name, then run this script.
"""

import zlib
from pathlib import Path

ENTRIES = [
    # name, domain:role, uri relative to https://numpy.org/doc/stable/
    ("numpy.ndarray", "py:class", "reference/generated/numpy.ndarray.html#$"),
    ("numpy.asarray", "py:function", "reference/generated/numpy.asarray.html#$"),
    ("numpy.frombuffer", "py:function", "reference/generated/numpy.frombuffer.html#$"),
    ("numpy.array", "py:function", "reference/generated/numpy.array.html#$"),
]


def main() -> None:
    header = b"# Sphinx inventory version 2\n# Project: NumPy\n# Version: 2\n"
    header += b"# The remainder of this file is compressed using zlib.\n"
    body = "".join(f"{name} {role} 1 {uri} -\n" for name, role, uri in ENTRIES).encode()
    Path(__file__).with_name("numpy.inv").write_bytes(header + zlib.compress(body, 9))


if __name__ == "__main__":
    main()
