"""
Kelbo: an experimental Python binding for the library's modern native programming interface.
"""
from __future__ import annotations
from . import card
from . import deck
from . import simulation
from . import eval
from . import range
from . import utils
from . import canonicalize
from . import preflop
from . import tables
__all__: list[str] = ['canonicalize', 'card', 'deck', 'eval', 'preflop', 'range', 'simulation', 'tables', 'utils']
__version__: str = '0.1.0'
