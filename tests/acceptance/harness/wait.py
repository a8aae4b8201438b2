"""Waiting for a condition of the program, the display or the disk, never for a fixed time."""

import os
import time

# The sanitizer build on a loaded machine is many times slower than a user's release build:
# every wait allows for it. ORVEX_ACCEPTANCE_TIME_SCALE stretches them further.
TIME_SCALE = float(os.environ.get("ORVEX_ACCEPTANCE_TIME_SCALE", "1"))
DEFAULT_TIMEOUT = 60.0


class ScenarioFailure(AssertionError):
    """What the user would have seen go wrong; the scenario stops here."""


def wait_for(condition, what, timeout=DEFAULT_TIMEOUT, interval=0.05):
    """Polls condition() until it gives a true value and returns that value.

    Raises ScenarioFailure naming what was awaited after timeout seconds (scaled)."""
    deadline = time.monotonic() + timeout * TIME_SCALE
    last_error = None
    while True:
        try:
            value = condition()
            if value:
                return value
            last_error = None
        except (OSError, ValueError, KeyError, LookupError) as error:
            # A file half there or a window just gone: asked again on the next round.
            last_error = error
        if time.monotonic() >= deadline:
            detail = f" (last error: {last_error})" if last_error else ""
            raise ScenarioFailure(f"timed out after {timeout * TIME_SCALE:.0f} s waiting for {what}{detail}")
        time.sleep(interval)
        # Slow rounds cost the machine little; a condition that flips quickly is still seen soon.
        interval = min(interval * 1.5, 0.5)


def check(condition, message):
    if not condition:
        raise ScenarioFailure(message)
