"""The display mode: switched to 1024x768 at start, put back by the main menu's exit button and
when the kiosk is ended by a signal; the primary output's own mode is what is put back, and the
screen's physical size is never touched.

Runs on Xorg with the dummy driver at 1280x1024, which can change its mode (Xvfb cannot)."""

import re
import signal
import sys

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
import harness  # noqa: E402

EXIT_BUTTON = (940, 28)  # "退出": (912, 16), 57 x 25


def output_mode(display) -> tuple[int, int, float] | None:
    """The primary output's current mode: width, height and refresh rate, from xrandr."""
    out = display.run("xrandr", "--current")
    size = None
    for line in out.splitlines():
        m = re.match(r"\S+ connected (?:primary )?(\d+)x(\d+)\+\d+\+\d+", line)
        if m:
            size = (int(m.group(1)), int(m.group(2)))
            continue
        m = re.match(r"\s+(\d+)x(\d+)\s+(.*)", line)
        if size and m and (int(m.group(1)), int(m.group(2))) == size:
            for rate in re.finditer(r"([\d.]+)\*", m.group(3)):
                return size[0], size[1], float(rate.group(1))
    return None


def output_place(display, name: str) -> tuple[int, int, int, int] | None:
    """An output's size and its top-left corner on the screen, from xrandr."""
    out = display.run("xrandr", "--current")
    m = re.search(rf"^{name} (?:dis)?connected (?:primary )?(\d+)x(\d+)\+(\d+)\+(\d+)", out, re.M)
    return tuple(int(g) for g in m.groups()) if m else None


def physical_size(display) -> tuple[int, int]:
    """The screen's size in millimetres, as a fresh client reads it."""
    out = display.run("xdpyinfo")
    m = re.search(r"dimensions:\s+\d+x\d+ pixels \((\d+)x(\d+) millimeters\)", out)
    if not m:
        raise RuntimeError("xdpyinfo gave no dimensions")
    return int(m.group(1)), int(m.group(2))


def catches(pid: int, sig: signal.Signals) -> bool:
    """Whether the process has a handler of its own for the signal (SigCgt in its status)."""
    try:
        with open(f"/proc/{pid}/status") as status:
            for line in status:
                if line.startswith("SigCgt:"):
                    return bool(int(line.split()[1], 16) & (1 << (int(sig) - 1)))
    except OSError:
        pass
    return False


def wait_until_catches(pid: int, sig: signal.Signals, timeout: float) -> bool:
    return bool(harness.wait_until(lambda: catches(pid, sig), timeout, 0.001))


def main() -> int:
    cfg = harness.Config.from_argv()
    with harness.Session(cfg, "display_mode") as s:
        r = s.results
        display = s.xorg_dummy()

        def run_kiosk(label: str):
            kiosk = s.kiosk(display, label=label)
            kiosk.start()
            r.require(f"{label}: kiosk starts with the main menu in front", kiosk.wait_ready())
            r.equal(f"{label}: the primary output shows 1024x768 once the kiosk runs",
                    (output_mode(display) or (0, 0, 0))[:2], (1024, 768))
            return kiosk

        def exit_by_touch(kiosk, label: str, at=EXIT_BUTTON):
            # A finger comes from elsewhere; the pointer may still rest where the last kiosk's
            # exit button was.
            kiosk.wait(lambda: display.focused_window_name() == "Form1", 5)
            display.move(at[0] - 440, 500)
            display.touch(*at)
            status = kiosk.wait_exit(20)
            if status is None:
                display.screenshot(f"{label}-after-exit-touch")
                kiosk.print_stderr()
            r.require(f"{label}: kiosk ends after touching 退出", status is not None,
                      "still running 20 s after the touch" if status is None else "")
            r.equal(f"{label}: exit status", status, 0)

        with r.section("switch at start"):
            r.require("display starts at 1280x1024", display.screen_size() == (1280, 1024),
                      str(display.screen_size()))
            kiosk = run_kiosk("touch")
            r.equal("xrandr reports 1024x768 once the kiosk runs", display.screen_size(),
                    (1024, 768))
            r.equal("root window is 1024x768", display.x.root_size(), (1024, 768))
            for w in display.visible_windows():
                if w.name.startswith("Form"):
                    r.equal(f"{w.name} covers the 1024x768 screen",
                            (w.x, w.y, w.width, w.height), (0, 0, 1024, 768))
            display.screenshot("menu-at-1024x768")

        with r.section("exit button puts the display back"):
            r.require("kiosk still running before the exit touch", kiosk.alive())
            exit_by_touch(kiosk, "touch")
            r.equal("xrandr reports 1280x1024 again", display.screen_size(), (1280, 1024))
            r.equal("root window is 1280x1024 again", display.x.root_size(), (1280, 1024))
            left = [str(w) for w in display.visible_windows()]
            r.equal("no window of the kiosk left on screen", left, [])
            display.screenshot("after-exit")

        with r.section("the physical size is left alone"):
            display.run("xrandr", "--fbmm", "500x400")
            r.require("screen set to 500x400 mm", physical_size(display) == (500, 400),
                      str(physical_size(display)))
            kiosk = run_kiosk("physical")
            r.equal("500x400 mm while the kiosk runs", physical_size(display), (500, 400))
            exit_by_touch(kiosk, "physical")
            r.equal("500x400 mm after it", physical_size(display), (500, 400))

        with r.section("the output's own mode comes back, not another of its size"):
            # Two modes are 1280x960: 85 Hz and 60 Hz. The kiosk's mode runs at 60 Hz.
            display.run("xrandr", "--output", "DUMMY0", "--mode", "1280x960", "--rate", "85")
            before = output_mode(display)
            r.require("1280x960 at 85 Hz before the start",
                      before is not None and before[:2] == (1280, 960) and abs(before[2] - 85) < 1,
                      str(before))
            kiosk = run_kiosk("rate")
            exit_by_touch(kiosk, "rate")
            after = output_mode(display)
            r.check("1280x960 at 85 Hz again", after is not None and after[:2] == (1280, 960)
                    and abs(after[2] - 85) < 1, str(after))
            display.run("xrandr", "--output", "DUMMY0", "--mode", "1280x1024")

        with r.section("a screen larger than the output"):
            # The saved size was the screen's (the root window's), which no mode has.
            display.run("xrandr", "--fb", "1600x1200")
            r.require("screen 1600x1200 around a 1280x1024 output",
                      display.screen_size() == (1600, 1200)
                      and (output_mode(display) or (0, 0))[:2] == (1280, 1024),
                      f"{display.screen_size()} {output_mode(display)}")
            kiosk = run_kiosk("screen")
            exit_by_touch(kiosk, "screen")
            r.equal("the output shows 1280x1024 again", (output_mode(display) or (0, 0))[:2],
                    (1280, 1024))
            r.equal("the screen is 1600x1200 again", display.screen_size(), (1600, 1200))
            display.run("xrandr", "--fb", "1280x1024")

        for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            name = sig.name
            with r.section(f"{name} ends the kiosk the way its exit button does"):
                r.require("display at 1280x1024", display.screen_size() == (1280, 1024),
                          str(display.screen_size()))
                kiosk = run_kiosk(name)
                kiosk.proc.send_signal(sig)
                status = kiosk.wait_exit(20)
                if status is None:
                    kiosk.print_stderr()
                r.require(f"kiosk ends after {name}", status is not None)
                r.equal("exit status", status, 0)
                r.equal("xrandr reports 1280x1024 again", display.screen_size(), (1280, 1024))
                r.check("the signal is in the operator log",
                        f"kiosk: ended by signal {int(sig)}" in kiosk.stderr_text())
        with r.section("a signal as soon as the kiosk catches it ends the kiosk"):
            # The kiosk catches SIGTERM from its first code on, long before it switches the
            # display; test_stops sends it at each moment of the start.
            r.require("display at 1280x1024", display.screen_size() == (1280, 1024),
                      str(display.screen_size()))
            kiosk = s.kiosk(display, label="early-signal")
            kiosk.start()
            caught = wait_until_catches(kiosk.proc.pid, signal.SIGTERM, 30)
            r.require("the kiosk catches SIGTERM during its start-up", caught)
            kiosk.proc.send_signal(signal.SIGTERM)
            status = kiosk.wait_exit(30)
            if status is None:
                display.screenshot("early-signal-still-running")
                kiosk.print_stderr()
            r.require("the kiosk ends", status is not None, "still running 30 s after SIGTERM")
            r.equal("exit status", status, 0)
            r.check("the signal is in the operator log",
                    "kiosk: ended by signal 15" in kiosk.stderr_text())
            r.equal("xrandr reports 1280x1024 again", display.screen_size(), (1280, 1024))
            r.equal("no window of the kiosk left on screen",
                    [str(w) for w in display.visible_windows()], [])
        with r.section("two outputs: the kiosk is on the primary one, wherever it lies"):
            # A second output left of the primary one: the primary's corner is at +1280+0.
            display.run("xrandr", "--addmode", "DUMMY1", "1280x1024", check=False)
            display.run("xrandr", "--fb", "2560x1024",
                        "--output", "DUMMY1", "--mode", "1280x1024", "--pos", "0x0",
                        "--output", "DUMMY0", "--mode", "1280x1024", "--pos", "1280x0",
                        "--primary")
            r.require("DUMMY0 primary at +1280+0", output_place(display, "DUMMY0")
                      == (1280, 1024, 1280, 0), str(output_place(display, "DUMMY0")))
            ox = 1280
            kiosk = s.kiosk(display, label="two-outputs")
            kiosk.start()
            r.require("the kiosk starts with the main menu in front", kiosk.wait_ready())
            r.equal("the primary output shows 1024x768 in its place",
                    output_place(display, "DUMMY0"), (1024, 768, 1280, 0))
            r.equal("the other output is left as it was", output_place(display, "DUMMY1"),
                    (1280, 1024, 0, 0))
            for w in display.visible_windows():
                if w.name.startswith("Form"):
                    r.equal(f"{w.name} covers the primary output",
                            (w.x, w.y, w.width, w.height), (ox, 0, 1024, 768))
            r.check("nothing of the kiosk on the other output",
                    all(w.x >= ox for w in display.visible_windows()),
                    " ".join(str(w) for w in display.visible_windows()))
            # Mapped in its place at once; painted a moment later on a loaded machine.
            r.check("the main menu is drawn on the primary output", harness.wait_until(
                lambda: harness.fraction(
                    display.region(display.screenshot("two-outputs-menu"), ox, 0, 1024, 768),
                    harness.near((0, 0, 0), 8)) < 0.5, 15, 0.5))

            # Touches land where a visitor sees the buttons; the side panel's auto-scroll puts
            # the pointer back on its own button, on the primary output.
            display.touch(ox + 204, 301)  # "单位简介"
            r.check("the introduction's window is in front",
                    kiosk.wait(lambda: display.front_window_name() == "Form6", 10) is not None,
                    str(display.front_window_name()))
            display.touch(ox + 970, 529)  # auto-scroll (926 + 16, 512) 57x34
            r.check("the pointer is back on the auto-scroll button",
                    kiosk.wait(lambda: display.pointer() == (ox + 970, 515), 5) is not None,
                    str(display.pointer()))
            display.touch(ox + 973, 120)  # home
            kiosk.wait(lambda: display.front_window_name() == "Form1", 10)
            exit_by_touch(kiosk, "two-outputs", at=(ox + EXIT_BUTTON[0], EXIT_BUTTON[1]))
            r.equal("the primary output shows 1280x1024 in its place again",
                    output_place(display, "DUMMY0"), (1280, 1024, 1280, 0))
            r.equal("the other output is still as it was", output_place(display, "DUMMY1"),
                    (1280, 1024, 0, 0))
            display.run("xrandr", "--output", "DUMMY1", "--off", "--output", "DUMMY0", "--pos",
                        "0x0", "--fb", "1280x1024")
    return s.results.finish()


if __name__ == "__main__":
    sys.exit(main())
