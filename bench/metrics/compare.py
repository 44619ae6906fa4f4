#!/usr/bin/env python3
"""The cost of the kiosk's metrics: the kiosk on the sample deployment, once writing its metrics
file (MetricsDir a folder: a look at the screen and a write every 15 s) and once not (MetricsDir
empty), side by side. Each round starts both, the order reversed every other round; ratios
with/without are taken within a round and given as median and range. Per start, over the same
window after the start-up: the CPU (user+sys) of the kiosk's own process, where the metrics are
made, and of its whole tree; the PSS and the private memory of the kiosk's process at the
window's end. Not a test.

    compare.py KIOSK_BINARY SOURCE_DIR [ROUNDS [WINDOW_S]]      (needs DISPLAY)
"""

import os
import pathlib
import re
import statistics
import subprocess
import sys
import tempfile
import time

TICKS = os.sysconf("SC_CLK_TCK")
SETTLE_S = 20  # start-up, first pages, the banner's player started


def cpu_ms(pid: int) -> float:
    fields = pathlib.Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()
    # utime, stime, cutime, cstime: the process and its ended children.
    return sum(int(f) for f in fields[11:15]) * 1000.0 / TICKS


def tree(pid: int) -> list[int]:
    children: dict[int, list[int]] = {}
    for entry in pathlib.Path("/proc").iterdir():
        if entry.name.isdigit():
            try:
                ppid = int((entry / "stat").read_text().rsplit(")", 1)[1].split()[1])
            except OSError:
                continue
            children.setdefault(ppid, []).append(int(entry.name))
    out, todo = [], [pid]
    while todo:
        p = todo.pop()
        out.append(p)
        todo.extend(children.get(p, []))
    return out


def tree_cpu_ms(pid: int) -> float:
    total = 0.0
    for p in tree(pid):
        try:
            total += cpu_ms(p)
        except OSError:
            pass
    return total


def memory_mib(pid: int) -> tuple[float, float]:
    """PSS, and the private pages (what the process alone holds, whatever else runs)."""
    text = pathlib.Path(f"/proc/{pid}/smaps_rollup").read_text()

    def field(name):
        return int(re.search(rf"^{name}:\s+(\d+) kB", text, re.M).group(1)) / 1024.0
    return field("Pss"), field("Private_Clean") + field("Private_Dirty")


def run(kiosk: str, source: pathlib.Path, metrics: bool, window: float, work: pathlib.Path):
    home = pathlib.Path(tempfile.mkdtemp(prefix="home-", dir=work))
    folder = home / "metrics"
    folder.mkdir()
    ini = home / "kiosk.ini"
    text = (source / "deploy" / "kiosk.ini").read_text()
    text = text.replace("ContentDir=content", f"ContentDir={source / 'deploy' / 'content'}")
    ini.write_text(text + f"MetricsDir={folder if metrics else ''}\n")
    runtime = home / "runtime"
    runtime.mkdir(mode=0o700)
    env = dict(os.environ, KIOSK_SETTINGS=str(ini), HOME=str(home), XDG_RUNTIME_DIR=str(runtime),
               XDG_STATE_HOME=str(home / "state"), QT_QPA_PLATFORM="xcb", LANG="C.UTF-8")
    if os.geteuid() == 0:
        env["KIOSK_ALLOW_ROOT"] = "1"
    err = open(home / "stderr.txt", "wb")
    proc = subprocess.Popen([kiosk], env=env, stdout=err, stderr=err, start_new_session=True)
    err.close()
    try:
        time.sleep(SETTLE_S)
        own0, tree0 = cpu_ms(proc.pid), tree_cpu_ms(proc.pid)
        time.sleep(window)
        own1, tree1 = cpu_ms(proc.pid), tree_cpu_ms(proc.pid)
        pss, private = memory_mib(proc.pid)
        written = (folder / "kiosk.prom").exists()
    finally:
        os.killpg(proc.pid, 15)
        proc.wait(30)
    if metrics and not written:
        raise SystemExit("the kiosk wrote no metrics file:\n" +
                         (home / "stderr.txt").read_text(errors="replace")[-2000:])
    per_min = 60.0 / window
    return {"own_cpu_ms_min": (own1 - own0) * per_min, "tree_cpu_ms_min": (tree1 - tree0) * per_min,
            "own_pss_mib": pss, "own_private_mib": private}


def main() -> int:
    kiosk, source = sys.argv[1], pathlib.Path(sys.argv[2]).resolve()
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 3
    window = float(sys.argv[4]) if len(sys.argv) > 4 else 60.0
    figures = (("own_cpu_ms_min", "kiosk process CPU (ms per minute)"),
               ("tree_cpu_ms_min", "whole tree CPU (ms per minute)"),
               ("own_pss_mib", "kiosk process PSS (MiB)"),
               ("own_private_mib", "kiosk process private memory (MiB)"))
    results = {True: [], False: []}
    with tempfile.TemporaryDirectory(prefix="kiosk-bench-metrics-") as work:
        for r in range(rounds):
            order = (True, False) if r % 2 == 0 else (False, True)
            for metrics in order:
                results[metrics].append(run(kiosk, source, metrics, window, pathlib.Path(work)))
            print(f"  round {r + 1}: " + ", ".join(
                f"{key} {results[True][-1][key]:.1f} / {results[False][-1][key]:.1f}"
                for key, _ in figures), flush=True)
    print(f"\n{rounds} rounds, {window:.0f} s each after {SETTLE_S} s; medians, and per-round "
          "ratio with/without as median (range)")
    print(f"| figure | with metrics | without | ratio |\n|---|---|---|---|")
    for key, label in figures:
        on = [x[key] for x in results[True]]
        off = [x[key] for x in results[False]]
        ratios = [a / b for a, b in zip(on, off) if b]
        print(f"| {label} | {statistics.median(on):.1f} | {statistics.median(off):.1f} | "
              f"{statistics.median(ratios):.3f} ({min(ratios):.3f}-{max(ratios):.3f}) |")
    return 0


if __name__ == "__main__":
    sys.exit(main())
