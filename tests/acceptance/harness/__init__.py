"""The acceptance run's harness: the real program on a private display with a window manager,
driven with the mouse and keys, checked with tools that did not make what they check."""

from .session import Session, Window
from .wait import ScenarioFailure, check, wait_for

__all__ = ["Session", "Window", "ScenarioFailure", "check", "wait_for"]
