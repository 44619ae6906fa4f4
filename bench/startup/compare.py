#!/usr/bin/env python3
"""The kiosk against other browsers on the same introduction page, each started as it runs when
installed: with its home (profile, caches) kept from start to start, after one warm-up start
that is not counted. The anchors are Debian's Chromium in kiosk mode (`chromium --kiosk`, on
X11) and cog (WPE WebKit, a Wayland client of weston's X11 back end on the same display), each
where installed; given an earlier kiosk build, it runs beside them. Each round starts every
browser once, in turn, the order reversed every other round; ratios kiosk/other are taken
within a round (a machine whose speed drifts moves both) and given as median and range. Then
the banner's cost: the web processes' CPU % while the main menu plays it and while a content
window covers it. The start-up rounds are run on 1, 2 and 4 cores (taskset; KIOSK_BENCH_CORES
chooses others), and a last table sums it all up. Not a test.

    compare.py KIOSK_BINARY [RUNS [EARLIER_KIOSK_BINARY]]     (needs DISPLAY; run as root for
                                                               the unique-memory figure)
"""

import os
import pathlib
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

LAUNCH = pathlib.Path(__file__).resolve().parent / "launch.py"

START_FIGURES = (
    ("loaded_ms", "exec -> introduction load event (ms)"),
    ("cpu_ms", "CPU user+sys of the tree to the load (ms)"),
    ("pss_mib", "PSS of the process tree at 5 s (MiB)"),
    ("unique_mib", "unique resident pages of the tree at 5 s (MiB)"),
)
BANNER_FIGURES = (
    ("menu_web_cpu_pct", "web processes, main menu with banner (% CPU)"),
    ("covered_web_cpu_pct", "web processes, main menu covered (% CPU)"),
    ("settled_web_cpu_pct", "web processes, covered, from 20 s after the touch (% CPU)"),
    ("menu_ui_cpu_pct", "kiosk's own process, main menu with banner (% CPU)"),
    ("covered_ui_cpu_pct", "kiosk's own process, main menu covered (% CPU)"),
    ("settled_ui_cpu_pct", "kiosk's own process, covered, from 20 s after the touch (% CPU)"),
    ("menu_tree_cpu_pct", "whole tree, main menu with banner (% CPU)"),
    ("covered_tree_cpu_pct", "whole tree, main menu covered (% CPU)"),
    ("settled_tree_cpu_pct", "whole tree, covered, from 20 s after the touch (% CPU)"),
)


def chromium() -> list[str]:
    # As root Chromium cannot sandbox; the flags keep it off the network at start (this machine
    # has none) and out of its first-run screens. Its profile is kept in the browser's state.
    flags = ["--kiosk", "--no-first-run", "--no-default-browser-check",
             "--disable-background-networking", "--disable-component-update", "--disable-sync",
             "--user-data-dir={state}/home/chromium"]
    if os.geteuid() == 0:
        flags.insert(0, "--no-sandbox")
    return ["chromium"] + flags + ["{page}"]


class Weston:
    """weston on the X display, for cog; started before cog is timed and kept for the run."""

    SOCKET = "kiosk-bench-wayland"

    def __init__(self):
        self.runtime = tempfile.mkdtemp(prefix="kiosk-bench-xdg-")
        os.chmod(self.runtime, 0o700)
        self.env = dict(os.environ, XDG_RUNTIME_DIR=self.runtime, WAYLAND_DISPLAY=self.SOCKET)
        self.log = open(pathlib.Path(self.runtime) / "weston.log", "w")
        self.proc = subprocess.Popen(
            ["weston", "--backend=x11-backend.so", "--use-pixman", "--width=1024",
             "--height=768", "--shell=kiosk-shell.so", f"--socket={self.SOCKET}",
             "--idle-time=0"], env=self.env, stdin=subprocess.DEVNULL, stdout=self.log,
            stderr=subprocess.STDOUT)
        socket = pathlib.Path(self.runtime) / self.SOCKET
        deadline = time.monotonic() + 20
        while not socket.exists() and self.proc.poll() is None and time.monotonic() < deadline:
            time.sleep(0.1)
        self.ready = socket.exists() and self.proc.poll() is None

    def close(self):
        self.proc.kill()
        self.proc.wait()
        self.log.close()
        shutil.rmtree(self.runtime, ignore_errors=True)


def measure(what: str, state: pathlib.Path, command: list[str], env=None) -> dict[str, float]:
    out = subprocess.run([sys.executable, str(LAUNCH), what, str(state), "--"] + command,
                         capture_output=True, text=True, env=env).stdout
    figures = {}
    for line in out.splitlines():
        key, _, value = line.partition(" ")
        try:
            figures[key] = float(value)
        except ValueError:
            figures[key] = value
    return figures


def median_and_range(values: list[float]) -> str:
    if not values:
        return "-"
    return f"{statistics.median(values):.2f} ({min(values):.2f}-{max(values):.2f})"


def table(title: str, figures, names: list[str], rounds: list[dict]) -> None:
    """Medians per browser, then per-round ratios kiosk/other as median (min-max)."""
    print(title)
    print(f"{'median':<48}" + "".join(f"{name:>12}" for name in names))
    for key, label in figures:
        cells = []
        for name in names:
            values = [r[name][key] for r in rounds
                      if isinstance(r.get(name, {}).get(key), float)]
            cells.append(f"{statistics.median(values):12.1f}" if values else f"{'n/a':>12}")
        print(f"{label:<48}" + "".join(cells))
    others = [name for name in names if name != "kiosk"]
    if not others:
        return
    print(f"{'ratio kiosk/other: median (min-max)':<48}" + "".join(f"{n:>20}" for n in others))
    for key, label in figures:
        cells = []
        for other in others:
            ratios = [r["kiosk"][key] / r[other][key] for r in rounds
                      if isinstance(r.get("kiosk", {}).get(key), float)
                      and isinstance(r.get(other, {}).get(key), float) and r[other][key] > 0]
            cells.append(f"{median_and_range(ratios):>20}")
        print(f"{label:<48}" + "".join(cells))


def cpu_sets() -> list[tuple[int, str]]:
    """(cores, the processors for taskset) for each count in KIOSK_BENCH_CORES (default 1 2 4),
    taken from the processors this process may run on."""
    allowed = sorted(os.sched_getaffinity(0))
    counts = [int(n) for n in os.environ.get("KIOSK_BENCH_CORES", "1 2 4").split()]
    return [(n, ",".join(map(str, allowed[:n]))) for n in counts if 0 < n <= len(allowed)]


def median_of(rounds: list[dict], name: str, key: str) -> float | None:
    values = [r[name][key] for r in rounds if isinstance(r.get(name, {}).get(key), float)]
    return statistics.median(values) if values else None


def summary(names: list[str], by_cores: dict, banner_rounds: list[dict]) -> None:
    """One table: start-up on each core count and the idle cost, medians, and the kiosk's
    per-round ratio to Chromium's."""
    print("-- summary: medians; kiosk/Chromium as the median of per-round ratios")
    print(f"{'':<40}" + "".join(f"{name:>10}" for name in names) + f"{'kiosk/chr':>11}")

    def row(label, rounds, key, with_ratio):
        cells = []
        for name in names:
            value = median_of(rounds, name, key)
            cells.append(f"{value:10.1f}" if value is not None else f"{'-':>10}")
        ratio = "-"
        if with_ratio:
            ratios = [r["kiosk"][key] / r["chromium"][key] for r in rounds
                      if isinstance(r.get("kiosk", {}).get(key), float)
                      and isinstance(r.get("chromium", {}).get(key), float)
                      and r["chromium"][key] > 0]
            ratio = f"{statistics.median(ratios):.2f}" if ratios else "-"
        print(f"{label:<40}" + "".join(cells) + f"{ratio:>11}")

    for n, rounds in by_cores.items():
        row(f"exec -> load event, {n} core(s) (ms)", rounds, "loaded_ms", True)
        row(f"CPU to the load event, {n} core(s) (ms)", rounds, "cpu_ms", True)
    widest = by_cores[max(by_cores)] if by_cores else []
    row("unique memory at 5 s (MiB)", widest, "unique_mib", True)
    row("idle main menu with banner, tree (% CPU)", banner_rounds, "menu_tree_cpu_pct", False)
    row("main menu covered, tree (% CPU)", banner_rounds, "covered_tree_cpu_pct", False)
    row("covered, settled, tree (% CPU)", banner_rounds, "settled_tree_cpu_pct", False)
    row("covered, settled, kiosk's process (% CPU)", banner_rounds, "settled_ui_cpu_pct", False)


def run_rounds(what: str, browsers: dict, runs: int, warm_up: bool) -> list[dict]:
    names = list(browsers)
    for name in names if warm_up else []:  # caches, profiles, the page cache
        measure(what, *browsers[name])
    rounds = []
    for i in range(runs):
        rounds.append({name: measure(what, *browsers[name])
                       for name in (names if i % 2 == 0 else names[::-1])})
    return rounds


def main() -> int:
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    kiosk = [str(pathlib.Path(sys.argv[1]).resolve())]
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    earlier = [str(pathlib.Path(sys.argv[3]).resolve())] if len(sys.argv) > 3 else None
    states = pathlib.Path(tempfile.mkdtemp(prefix="kiosk-bench-state-"))
    weston = None
    try:
        # name -> (state directory kept for the whole run, command, environment)
        browsers = {"kiosk": (states / "kiosk", kiosk, None)}
        if earlier:
            browsers["earlier"] = (states / "earlier", earlier, None)
        if shutil.which("chromium"):
            browsers["chromium"] = (states / "chromium", chromium(), None)
        else:
            print("(chromium is not installed: scripts/install-deps bench)")
        if shutil.which("cog") and shutil.which("weston"):
            weston = Weston()
            if weston.ready:
                browsers["cog"] = (states / "cog", ["cog", "--platform=wl", "{page}"], weston.env)
            else:
                print("(weston did not start on this display: no cog figures)")
        else:
            print("(cog or weston is not installed: scripts/install-deps bench)")

        by_cores = {}
        for n, cpus in cpu_sets():
            pinned = {name: (state, ["taskset", "-c", cpus] + command, env)
                      for name, (state, command, env) in browsers.items()}
            rounds = run_rounds("start", pinned, runs, warm_up=not by_cores)
            by_cores[n] = rounds
            table(f"-- start-up and memory on {n} core(s) (taskset -c {cpus}): {runs} rounds, "
                  "each browser's home kept,\n   one warm-up start each before the first "
                  "(unique: the tree's present pages read from\n   /proc/PID/pagemap, each "
                  "physical page once, shared libraries included; PSS splits shared\n   pages "
                  "among their users)", START_FIGURES, list(browsers), rounds)

        kiosks = {name: browsers[name] for name in ("kiosk", "earlier") if name in browsers}
        # Their homes are warm from the start-up rounds.
        rounds = run_rounds("banner", kiosks, runs, warm_up=False)
        seen = sum(r["kiosk"].get("banner_seen_playing") == "yes" for r in rounds)
        still = sum(r["kiosk"].get("banner_area_still") == "yes" for r in rounds)
        table(f"-- the banner's cost: {runs} rounds, 10 s windows from 20 s after the banner is "
              f"seen playing ({seen}/{runs}),\n   and 3 s after a touch on \"单位简介\" "
              f"(banner area covered and still in {still}/{runs}),\n   settled: from 20 s "
              "after the touch", BANNER_FIGURES,
              list(kiosks), rounds)
        summary(list(browsers), by_cores, rounds)
    finally:
        if weston:
            weston.close()
        shutil.rmtree(states, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
