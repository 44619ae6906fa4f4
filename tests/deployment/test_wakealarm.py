"""The package's shutdown helper that sets the PC's real-time clock from the wake time the kiosk
left in its state folder: it runs as root on a file the kiosk's user writes, so it takes only a
plain file with one line of digits, a time ahead and within 40 days; anything else leaves the
clock alone. A clock and a file of the test's stand in for /sys/class/rtc/rtc0/wakealarm and the
kiosk's file.

    test_wakealarm.py --source-dir SRC
"""

from __future__ import annotations

import argparse
import pathlib
import subprocess
import sys
import tempfile
import time

UNTOUCHED = "untouched\n"


def main() -> int:
    p = argparse.ArgumentParser()
    p.add_argument("--source-dir", required=True, type=pathlib.Path)
    args = p.parse_args()
    helper = args.source_dir / "packaging" / "kiosk-wakealarm"
    now = int(time.time())
    tomorrow = str(now + 86400)
    # name, what the file holds (None: no file; "->": a link to a good file), what the clock
    # holds afterwards, a piece of the line said
    rows = [
        ("tomorrow", tomorrow + "\n", tomorrow + "\n", "the PC wakes at"),
        ("without a newline", tomorrow, tomorrow + "\n", "the PC wakes at"),
        ("no file", None, UNTOUCHED, None),
        ("passed", str(now - 60) + "\n", UNTOUCHED, "has passed"),
        ("beyond 40 days", str(now + 41 * 86400) + "\n", UNTOUCHED, "more than 40 days"),
        ("words", "tomorrow\n", UNTOUCHED, "holds no time"),
        ("a command", "$(touch {d}/ran)\n", UNTOUCHED, "holds no time"),
        ("digits and a command", tomorrow + ";touch {d}/ran\n", UNTOUCHED, "holds no time"),
        ("a leading zero", "0" + tomorrow + "\n", UNTOUCHED, "holds no time"),
        ("too many digits", "9" * 14 + "\n", UNTOUCHED, "holds no time"),
        ("empty", "", UNTOUCHED, "holds no time"),
        ("a link", "->", UNTOUCHED, "is not a plain file"),
    ]
    failures = 0
    for name, content, expected, said in rows:
        with tempfile.TemporaryDirectory() as tmp:
            d = pathlib.Path(tmp)
            wake = d / "wakealarm"
            clock = d / "rtc-wakealarm"
            clock.write_text(UNTOUCHED)
            if content == "->":
                good = d / "elsewhere"
                good.write_text(tomorrow + "\n")
                wake.symlink_to(good)
            elif content is not None:
                wake.write_text(content.replace("{d}", tmp))
            r = subprocess.run(["sh", str(helper), str(wake), str(clock)], capture_output=True,
                               text=True, timeout=30)
            problems = []
            if r.returncode != 0:
                problems.append(f"status {r.returncode}")
            if clock.read_text() != expected:
                problems.append(f"the clock holds {clock.read_text()!r}, not {expected!r}")
            if said is None and r.stderr:
                problems.append(f"said {r.stderr!r}")
            if said is not None and said not in r.stderr:
                problems.append(f"said {r.stderr!r}, not {said!r}")
            if (d / "ran").exists():
                problems.append("ran the file's content")
            print(("FAIL " if problems else "ok   ") + name + (": " + "; ".join(problems)
                                                             if problems else ""), flush=True)
            failures += bool(problems)
    # The unit's own call: its stop outside a shutdown (the package removed, the unit
    # restarted) leaves the clock alone, whatever the file holds.
    with tempfile.TemporaryDirectory() as tmp:
        d = pathlib.Path(tmp)
        (d / "wakealarm").write_text(tomorrow + "\n")
        (d / "rtc-wakealarm").write_text(UNTOUCHED)
        r = subprocess.run(["sh", str(helper), "--at-shutdown", str(d / "wakealarm"),
                            str(d / "rtc-wakealarm")], capture_output=True, text=True, timeout=30)
        quiet = (r.returncode == 0 and (d / "rtc-wakealarm").read_text() == UNTOUCHED and
                 not r.stderr)
        print(("ok   " if quiet else "FAIL ") + "the unit's stop outside a shutdown"
              + ("" if quiet else f": status {r.returncode}, {r.stderr!r}"), flush=True)
        failures += not quiet
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
