"""Progress bars for long calls, drawn by tqdm (the optional extra ``kelbo[progress]``).

A long call of the extension reports (done, total) to a callable every 50 ms or
so; `watch` turns the ``progress=`` argument of the package's functions into
such a callable. Without tqdm installed, ``progress=True`` shows nothing and
raises nothing: a bar is a convenience, never a reason for a call to fail.
"""

from __future__ import annotations

import contextlib
import importlib
import sys
from collections.abc import Callable, Iterator
from typing import Any, Union

ProgressCallback = Callable[[int, int], None]
ProgressLike = Union[bool, ProgressCallback, None]


def _tqdm(notebook: bool) -> Any:
    try:
        module = importlib.import_module("tqdm.auto" if notebook else "tqdm")
    except ImportError:
        return None
    return module.tqdm


class _Bar:
    """A tqdm bar fed with (done, total) counts; the total may grow while the call runs."""

    def __init__(self, tqdm: Any, label: str, delay: float, disable: bool | None) -> None:
        self._tqdm = tqdm
        self._label = label
        self._delay = delay
        self._disable = disable
        self._bar: Any = None

    def __call__(self, done: int, total: int) -> None:
        if self._bar is None:
            self._bar = self._tqdm(
                total=total, desc=self._label, file=sys.stderr, delay=self._delay, disable=self._disable,
                leave=False, dynamic_ncols=True, unit_scale=True,
            )
        if total != self._bar.total:
            self._bar.total = total
        self._bar.update(done - self._bar.n)

    def close(self) -> None:
        if self._bar is not None:
            self._bar.close()


def watch(
    progress: ProgressLike, label: str, *, delay: float = 0.0, disable: bool | None = False, notebook: bool = True
) -> contextlib.AbstractContextManager[ProgressCallback | None]:
    """The callable to hand to the extension for `progress`, and the bar closed afterwards.

    `progress` is None or False (nothing), True (a tqdm bar when tqdm is
    installed) or a callable taking (done, total), passed on as it is. `delay`
    seconds pass before the bar appears; `disable=None` leaves it off when
    standard error is not a terminal.
    """
    if progress is None or progress is False:
        return _NO_PROGRESS  # the common case, without a generator per call
    return _watch(progress, label, delay, disable, notebook)


_NO_PROGRESS = contextlib.nullcontext()


@contextlib.contextmanager
def _watch(progress: ProgressLike, label: str, delay: float, disable: bool | None,
           notebook: bool) -> Iterator[ProgressCallback | None]:
    if progress is True:
        tqdm = _tqdm(notebook)
        if tqdm is None:
            yield None
            return
        bar = _Bar(tqdm, label, delay, disable)
        try:
            yield bar
        finally:
            bar.close()
        return
    if not callable(progress):
        raise TypeError(f"progress must be True, False, None or a callable taking (done, total), "
                        f"got {type(progress).__name__}")
    yield progress
