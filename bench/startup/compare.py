#!/usr/bin/env python3
"""The kiosk against Debian's Chromium in kiosk mode on the same introduction page: exec to the
page loaded, and the PSS of each whole process tree 5 s after exec. Runs the two in turn, run
after run, and prints medians and the ratio kiosk/other taken pair by pair (a machine whose
speed drifts moves both of a pair). Given a second kiosk binary (an earlier build), that is
the other instead of Chromium. Not a test.

    compare.py KIOSK_BINARY [RUNS [OTHER_KIOSK_BINARY]]   (needs DISPLAY; Chromium: /usr/bin/chromium)
"""

import os
import pathlib
import statistics
import subprocess
import sys
import tempfile

LAUNCH = pathlib.Path(__file__).resolve().parent / "launch.py"


def chromium(profile: str) -> list[str]:
    # As root Chromium cannot sandbox; the flags keep it off the network at start (this machine
    # has none) and out of its first-run screens.
    flags = ["--kiosk", "--no-first-run", "--no-default-browser-check",
             "--disable-background-networking", "--disable-component-update", "--disable-sync",
             f"--user-data-dir={profile}"]
    if os.geteuid() == 0:
        flags.insert(0, "--no-sandbox")
    return ["chromium"] + flags + ["{page}"]


def measure(what: str, command: list[str]) -> float | None:
    out = subprocess.run([sys.executable, str(LAUNCH), what, "--"] + command,
                         capture_output=True, text=True).stdout.split()
    try:
        return float(out[1])
    except (IndexError, ValueError):
        return None


def main() -> int:
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    kiosk = [str(pathlib.Path(sys.argv[1]).resolve())]
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    with tempfile.TemporaryDirectory() as profile:
        if len(sys.argv) > 3:
            other, name = [str(pathlib.Path(sys.argv[3]).resolve())], "earlier"
        else:
            other, name = chromium(profile), "chromium"
        print(f"{'measure':<40} {'kiosk':>9} {name:>9} {'ratio':>7} {'min':>7} {'max':>7}")
        for what, label in (("loaded", "exec -> introduction loaded (ms)"),
                            ("pss", "PSS of the process tree at 5 s (MiB)")):
            measure(what, kiosk), measure(what, other)  # warm-up: caches, Chromium's profile
            pairs = []
            for _ in range(runs):
                a, b = measure(what, kiosk), measure(what, other)
                if a is not None and b is not None:
                    pairs.append((a, b))
            if not pairs:
                print(f"{label:<40} no complete pair")
                continue
            ratios = [a / b for a, b in pairs]
            print(f"{label:<40} {statistics.median(a for a, _ in pairs):9.1f} "
                  f"{statistics.median(b for _, b in pairs):9.1f} {statistics.median(ratios):7.3f} "
                  f"{min(ratios):7.3f} {max(ratios):7.3f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
