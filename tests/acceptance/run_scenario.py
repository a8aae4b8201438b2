#!/usr/bin/env python3
"""Runs one scenario of the acceptance run: python3 run_scenario.py <scenario>.

ORVEX_PROGRAM_DIR names the build's program folder, ORVEX_SOURCE_DIR the source tree; pictures go
to ORVEX_ACCEPTANCE_SHOTS/<scenario> (default: screenshots/acceptance under the program folder's
parent) and the scenario's home, logs and control map to a work folder kept when it fails (or when
ORVEX_ACCEPTANCE_KEEP is set)."""

import importlib
import os
import shutil
import signal
import sys
import tempfile
import traceback

# Compiled modules stay out of the source tree.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from harness import ScenarioFailure, Session  # noqa: E402


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    name = sys.argv[1]
    # Stopped from outside (a time-out, Ctrl+C), the scenario still ends what it started.
    signal.signal(signal.SIGTERM, lambda number, frame: sys.exit(128 + number))
    program_dir = os.environ["ORVEX_PROGRAM_DIR"]
    source_dir = os.environ["ORVEX_SOURCE_DIR"]
    shots_root = os.environ.get("ORVEX_ACCEPTANCE_SHOTS",
                                os.path.join(os.path.dirname(program_dir), "screenshots", "acceptance"))
    scenario = importlib.import_module(f"scenarios.{name}")
    work = tempfile.mkdtemp(prefix=f"orvex-acceptance-{name}-")
    failed = True
    try:
        with Session(name, program_dir, source_dir, os.path.join(shots_root, name), work) as session:
            scenario.run(session)
            session.check_no_sanitizer_report()
        failed = False
    except ScenarioFailure as failure:
        print(f"FAILED: {failure}", file=sys.stderr)
    except Exception:  # a fault of the harness or the scenario itself
        traceback.print_exc()
    finally:
        if failed:
            print(f"the scenario's home, logs and control map are kept in {work}", file=sys.stderr)
            _print_program_output(work)
        elif os.environ.get("ORVEX_ACCEPTANCE_KEEP"):
            print(f"the scenario's home, logs and control map are kept in {work}")
        else:
            shutil.rmtree(work, ignore_errors=True)
    return 1 if failed else 0


def _print_program_output(work):
    path = os.path.join(work, "program-stderr.log")
    if os.path.exists(path):
        with open(path, encoding="utf-8", errors="replace") as file:
            text = file.read()
        print(f"--- the program's stderr (last part) ---\n{text[-6000:]}", file=sys.stderr)


if __name__ == "__main__":
    sys.exit(main())
