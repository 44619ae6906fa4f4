"""A stop (SIGTERM) at any moment of the kiosk's life ends it with status 0 and one log line,
the display mode put back: from its first code on, through the toolkit's and the engine's
start, the window set's creation and the mode switch, to the exit itself. The session starts a
kiosk that ends with status 0 again at once and counts any other status as a failure.

With every core busy the stop is not held up by the check for published default codes (which
in the idle class waited a minute for a free core), and the check's warnings still come.

Runs on Xorg with the dummy driver at 1280x1024, which can change its mode (Xvfb cannot)."""

import contextlib
import os
import pathlib
import signal
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
import harness  # noqa: E402

ENDED = "kiosk: ended by signal 15"
CODE_KEYS = ("ShutdownCode", "ServiceExitCode", "ShellCode")  # left out of deploy/kiosk.ini


def status_bits(pid: int, field: str) -> int:
    """A signal set of /proc/PID/status (SigCgt, SigBlk, SigIgn) as a bit mask; 0 when gone."""
    try:
        with open(f"/proc/{pid}/status") as status:
            for line in status:
                if line.startswith(field + ":"):
                    return int(line.split()[1], 16)
    except OSError:
        pass
    return 0


def has(mask: int, sig: signal.Signals) -> bool:
    return bool(mask & (1 << (int(sig) - 1)))


def threads(pid: int) -> int:
    try:
        return len(os.listdir(f"/proc/{pid}/task"))
    except OSError:
        return 0


def group_left(pgid: int) -> bool:
    """Whether a process of the kiosk's group (it leads one of its own) still runs."""
    try:
        os.killpg(pgid, 0)
        return True
    except ProcessLookupError:
        return False


def warnings(kiosk) -> list[str]:
    text = kiosk.stderr_text()
    return [key for key in CODE_KEYS
            if f"kiosk: warning: kiosk.ini: {key}: is still the published default code" in text]


def cpu_cgroups(name: str) -> tuple[pathlib.Path, pathlib.Path]:
    """This process's CPU cgroup, and a new one of that name beside the root's (cgroup v1's cpu
    hierarchy, else the unified one)."""
    for line in pathlib.Path("/proc/self/cgroup").read_text().splitlines():
        _, controllers, path = line.split(":", 2)
        if "cpu" in controllers.split(","):
            root = pathlib.Path("/sys/fs/cgroup/cpu")
            return root / path.lstrip("/"), root / name
    for line in pathlib.Path("/proc/self/cgroup").read_text().splitlines():
        if line.startswith("0::"):
            root = pathlib.Path("/sys/fs/cgroup")
            return root / line[3:].lstrip("/"), root / name
    raise RuntimeError("no CPU cgroup")


def main() -> int:
    cfg = harness.Config.from_argv()
    with harness.Session(cfg, "stops") as s:
        r = s.results
        display = s.xorg_dummy()

        def engine_up(kiosk):
            return any(name.startswith("WebKit") for name in kiosk.processes().values())

        def content_window_mapped():
            return any(w.viewable for w in display.windows() if w.name in ("Form2", "Form3",
                                                                            "Form6"))

        def after_second_thread(delay):
            def reached(kiosk):
                if threads(kiosk.proc.pid) < 2:
                    return False
                time.sleep(delay)  # a moment further into the start, not a wait for a result
                return True
            return reached

        # Each moment is an event the test can see; the delays after the application object's
        # first thread sample the settings, the toolkit's and the engine's start in between.
        moments = [
            ("its first code has run (its handler is in place)", 0.0005,
             lambda k: has(status_bits(k.proc.pid, "SigCgt"), signal.SIGTERM)),
            ("its application object is made (a second thread)", 0.0005, after_second_thread(0)),
            ("0.2 s after the second thread", 0.0005, after_second_thread(0.2)),
            ("0.6 s after the second thread", 0.0005, after_second_thread(0.6)),
            ("1.5 s after the second thread", 0.0005, after_second_thread(1.5)),
            ("the engine's first process is up", 0.005, engine_up),
            ("the display mode is switched, no window shown yet", 0.001,
             lambda k: display.x.root_size() == (1024, 768)),
            ("the first content window is mapped", 0.001, lambda k: content_window_mapped()),
        ]

        def ends_well(kiosk, label, line=True, within=60):
            status = kiosk.wait_exit(within)
            if status is None:
                display.screenshot(f"{label}-still-running")
                kiosk.print_stderr()
            r.require(f"{label}: the kiosk ends", status is not None,
                      "" if status is not None else f"still running {within} s after SIGTERM")
            r.equal(f"{label}: exit status", status, 0)
            if line:
                r.equal(f"{label}: the signal is in the operator log once",
                        kiosk.stderr_text().count(ENDED), 1)
            r.equal(f"{label}: xrandr reports 1280x1024 again", display.screen_size(),
                    (1280, 1024))
            r.equal(f"{label}: no window of the kiosk left on screen",
                    [str(w) for w in display.visible_windows()], [])
            r.check(f"{label}: none of its processes is left",
                    bool(harness.wait_until(lambda: not group_left(kiosk.proc.pid), 20)))

        with r.section("a stop at each moment of the start"):
            for n, (moment, interval, reached) in enumerate(moments):
                r.require("display at 1280x1024", display.screen_size() == (1280, 1024),
                          str(display.screen_size()))
                kiosk = s.kiosk(display, label=f"start-{n}")
                kiosk.start()
                seen = harness.wait_until(lambda: reached(kiosk) or not kiosk.alive(), 60,
                                          interval)
                r.require(f"{moment}: reached while the kiosk runs", bool(seen) and kiosk.alive(),
                          f"status {kiosk.proc.poll()}")
                kiosk.proc.send_signal(signal.SIGTERM)
                ends_well(kiosk, moment)

        with r.section("a stop while a settings error is on screen"):
            kiosk = s.kiosk(display, label="settings-error",
                            ini={"ContentDir": str(s.work / "no-such-directory")})
            kiosk.start()
            box = kiosk.wait(display.visible_windows, 60)
            r.require("the kiosk shows why it cannot start", bool(box),
                      f"status {kiosk.proc.poll()}")
            kiosk.proc.send_signal(signal.SIGTERM)
            ends_well(kiosk, "settings error")

        with r.section("a stop once the main menu is in front"):
            kiosk = s.kiosk(display, label="running")
            kiosk.start()
            r.require("the kiosk starts with the main menu in front", kiosk.wait_ready())
            # A handler is reset by exec, a blocked or ignored signal is not: the engine's
            # processes must stay stoppable.
            for pid, name in kiosk.processes().items():
                if pid != kiosk.proc.pid:
                    mask = status_bits(pid, "SigBlk") | status_bits(pid, "SigIgn")
                    r.check(f"{name} ({pid}) neither blocks nor ignores SIGTERM",
                            not has(mask, signal.SIGTERM), f"{mask:x}")
            r.check("the published default codes are warned of",
                    bool(harness.wait_until(lambda: len(warnings(kiosk)) == 3, 60)),
                    str(warnings(kiosk)))
            kiosk.proc.send_signal(signal.SIGTERM)
            ends_well(kiosk, "running")

        with r.section("stops all through the exit"):
            kiosk = s.kiosk(display, label="exit")
            kiosk.start()
            r.require("the kiosk starts with the main menu in front", kiosk.wait_ready())
            # One SIGTERM after another until the kiosk has ended: the first starts its exit,
            # the others come at every moment of it, the last ones after its event loop and the
            # reader of the signals are gone.
            sent = 0
            while kiosk.alive() and sent < 20000:
                with contextlib.suppress(ProcessLookupError):
                    kiosk.proc.send_signal(signal.SIGTERM)
                    sent += 1
                time.sleep(0.001)
            print(f"    {sent} SIGTERM sent", flush=True)
            ends_well(kiosk, "SIGTERM after SIGTERM")

        with r.section("every core busy: the kiosk and a busy loop share one core"):
            core = max(os.sched_getaffinity(0))
            own = os.sched_getaffinity(0)
            # The scheduler makes each session a group of its own (autogroup), and the kiosk
            # leads one: its threads would only compete with one another, never with the busy
            # loop. A CPU cgroup of their own puts them all in one group, as on a kiosk whose
            # own processes keep every core busy.
            home, group = cpu_cgroups(f"kiosk-e2e-stops-{os.getpid()}")
            group.mkdir()

            def remove_group():
                def removed():
                    for pid in (group / "cgroup.procs").read_text().split():
                        with contextlib.suppress(OSError):
                            (home / "cgroup.procs").write_text(pid)
                    with contextlib.suppress(OSError):
                        group.rmdir()
                    return not group.exists()
                harness.wait_until(removed, 10)
            s.cleanups.append(remove_group)

            def start_on_busy_core(label):
                (group / "cgroup.procs").write_text(str(os.getpid()))
                os.sched_setaffinity(0, {core})
                try:
                    busy = subprocess.Popen([sys.executable, "-c", "while True: pass"])
                    s.cleanups.append(lambda: (busy.kill(), busy.wait()))
                    kiosk = s.kiosk(display, label=label)
                    kiosk.start()
                finally:
                    os.sched_setaffinity(0, own)
                    (home / "cgroup.procs").write_text(str(os.getpid()))
                return kiosk, busy

            def ends_promptly(kiosk, label):
                # Generous on a loaded machine; the wait for the check was over a minute.
                status = kiosk.wait_exit(20)
                if not r.check(f"{label}: the kiosk ends within 20 s of SIGTERM",
                               status is not None):
                    kiosk.print_stderr(5)
                    kiosk.stop()
                r.equal(f"{label}: exit status", status, 0)
                r.equal(f"{label}: the signal is in the operator log once",
                        kiosk.stderr_text().count(ENDED), 1)
                r.equal(f"{label}: xrandr reports 1280x1024 again", display.screen_size(),
                        (1280, 1024))

            kiosk, busy = start_on_busy_core("busy-early")
            r.require("busy-early: its application object is made",
                      bool(kiosk.wait(lambda: threads(kiosk.proc.pid) >= 2, 60, 0.0005)))
            kiosk.proc.send_signal(signal.SIGTERM)
            ends_promptly(kiosk, "busy-early")
            busy.kill()
            busy.wait()

            kiosk, busy = start_on_busy_core("busy-menu")
            r.require("busy-menu: the kiosk starts with the main menu in front",
                      kiosk.wait_ready(180))
            kiosk.proc.send_signal(signal.SIGTERM)
            ends_promptly(kiosk, "busy-menu")
            busy.kill()
            busy.wait()

            kiosk, busy = start_on_busy_core("busy-warned")
            r.require("busy-warned: the kiosk starts with the main menu in front",
                      kiosk.wait_ready(180))
            started = time.monotonic()
            # In the idle class the check had a share of a third of a per cent of the core.
            r.check("busy-warned: the published default codes are warned of",
                    bool(kiosk.wait(lambda: len(warnings(kiosk)) == 3, 60)),
                    str(warnings(kiosk)))
            print(f"    warnings {time.monotonic() - started:.1f}s after the main menu",
                  flush=True)
            kiosk.proc.send_signal(signal.SIGTERM)
            ends_promptly(kiosk, "busy-warned")
            busy.kill()
            busy.wait()
    return s.results.finish()


if __name__ == "__main__":
    sys.exit(main())
