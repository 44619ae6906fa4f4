"""The operator's keypad, opened from the web window: the shutdown and shell codes start their
commands and leave the kiosk running; a wrong code does nothing; the service exit code and a
deployment's own two-digit exit code end the kiosk with the display put back.

Runs on Xorg with the dummy driver at 1280x1024, so that putting the display back shows."""

import subprocess
import sys

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
import harness  # noqa: E402

MENU_CITY_PORTAL = (615, 595)      # "岚川市行政权力公开透明运行网" (429, 578) 372x35
PANEL_HELP = (974, 664)            # Form2 side panel "帮助": (926 + 0, 648) 97x33

KEYPAD = (344, 249, 336, 270)      # centred on 1024x768
DIGIT_X = {"1": 40, "2": 84, "3": 128, "4": 172, "5": 216}


def digit_point(d: str) -> tuple[int, int]:
    return KEYPAD[0] + DIGIT_X[d] + 18, KEYPAD[1] + 126 + 16      # 37x33 buttons at y 126


CONFIRM = (KEYPAD[0] + 50 + 35, KEYPAD[1] + 192 + 15)              # "退出系统" 71x30 at (50, 192)
RETURN = (KEYPAD[0] + 188 + 31, KEYPAD[1] + 170 + 28)              # "返  回" 63x57 at (188, 170)
ENTRY_DISPLAY = (KEYPAD[0] + 40, KEYPAD[1] + 106, 250, 18)         # Label1 at (48, 110)

SERVICE_EXIT = "5142254"
SHUTDOWN = "4415241"
SHELL = "1445412"


def portal_page(_host, path, _query):
    if path == "/":
        return ("text/html; charset=utf-8",
                '<!DOCTYPE html><html><body style="background:#eee">portal</body></html>')
    return None


def main() -> int:
    cfg = harness.Config.from_argv()
    with harness.Session(cfg, "keypad") as s:
        r = s.results
        display = s.xorg_dummy()
        server = s.http_server(portal_page)
        marks = s.work / "marks"
        marks.mkdir()

        running = []  # the kiosk under test

        def front_is(name, timeout=10):
            return running[-1].wait(lambda: display.front_window_name() == name, timeout)

        def shutdowns():
            return sorted(p.name for p in marks.glob("shutdown.*"))

        def open_keypad(label):
            display.touch(*PANEL_HELP)
            r.require(f"{label}: keypad comes in front of the web window", front_is("Form26"),
                      str(display.windows_in_stacking_order()))

        def enter(code):
            for d in code:
                display.touch(*digit_point(d))

        def start_at_web_window(kiosk, label):
            running.append(kiosk)
            kiosk.start()
            r.require(f"{label}: kiosk starts", kiosk.wait_ready())
            r.equal(f"{label}: display switched to 1024x768", display.screen_size(), (1024, 768))
            display.touch(*MENU_CITY_PORTAL)
            r.require(f"{label}: web window in front", front_is("Form2"),
                      str(display.windows_in_stacking_order()))

        def ends_with_display_back(kiosk, label):
            status = kiosk.wait_exit(20)
            if status is None:
                display.screenshot(f"{label}-still-running")
                kiosk.print_stderr()
            r.require(f"{label}: kiosk ends", status is not None,
                      "still running 20 s after confirming" if status is None else "")
            r.equal(f"{label}: exit status", status, 0)
            r.equal(f"{label}: display back at 1280x1024", display.screen_size(), (1280, 1024))
            r.equal(f"{label}: no window left", [str(w) for w in display.visible_windows()], [])

        # Started without a shell: "$HOME" stays a file name (between double quotes, as the
        # settings check asks of shell syntax meant for the program itself; the whole value
        # quoted for the INI reader), and every start of mktemp makes a new file, so the files
        # count the starts. The shell command stays open as a terminal does (one that ends at
        # once is reported as failed): each flock makes its file and holds it while the next one
        # runs.
        kiosk = s.kiosk(display, server=server, label="codes", ini={
            "ShutdownCommand": f"/usr/bin/mktemp {marks}/shutdown.XXXXXX",
            "ShellCommand": harness.ini_quote(f'/usr/bin/flock {marks}/shell-marker '
                                              f'/usr/bin/flock "{marks}/$HOME" /usr/bin/sleep 600'),
        })

        with r.section("keypad opens from the web window"):
            r.require("display starts at 1280x1024", display.screen_size() == (1280, 1024),
                      str(display.screen_size()))
            start_at_web_window(kiosk, "codes")
            open_keypad("first opening")
            w = display.window("Form26")
            r.equal("keypad is 336x270, centred", (w.x, w.y, w.width, w.height), KEYPAD)
            order = display.windows_in_stacking_order()
            r.equal("keypad in front of the web window", order[-2:], ["Form2", "Form26"])
            shot = display.screenshot("keypad-open")
            empty = harness.fraction(display.region(shot, *ENTRY_DISPLAY),
                                     lambda p: max(p) < 100)
            r.check("entry display empty on opening", empty < 0.005, f"dark share {empty:.3f}")

        with r.section("shutdown code"):
            enter(SHUTDOWN)
            shot = display.screenshot("shutdown-code-entered")
            dots = harness.fraction(display.region(shot, *ENTRY_DISPLAY), lambda p: max(p) < 100)
            r.check("entry display shows dots", dots > 0.02, f"dark share {dots:.3f}")
            display.touch(*CONFIRM)
            r.check("shutdown command started",
                    harness.wait_until(lambda: len(shutdowns()) == 1, 10), str(shutdowns()))
            r.check("kiosk keeps running", harness.stays(kiosk.alive, 1.0))
            r.equal("keypad stays shown", display.front_window_name(), "Form26")
            r.equal("display stays at 1024x768", display.screen_size(), (1024, 768))
            display.touch(*CONFIRM)
            r.check("confirming again starts the shutdown command again",
                    harness.wait_until(lambda: len(shutdowns()) == 2, 10), str(shutdowns()))
            display.touch(*RETURN)
            r.check("返  回 hides the keypad", front_is("Form2"),
                    str(display.windows_in_stacking_order()))

        with r.section("shell code"):
            open_keypad("second opening")
            enter(SHELL)
            display.touch(*CONFIRM)
            r.check("shell command started", harness.wait_until(
                lambda: (marks / "shell-marker").exists(), 10), str(list(marks.iterdir())))
            r.check("shell command started without a shell ($HOME not expanded)",
                    (marks / "$HOME").exists(), str(sorted(p.name for p in marks.iterdir())))
            r.check("kiosk keeps running", harness.stays(kiosk.alive, 1.0))
            r.equal("no further shutdown", len(shutdowns()), 2)
            display.screenshot("after-shell-code")
            display.touch(*RETURN)
            r.require("keypad hidden", front_is("Form2"))

        with r.section("wrong code"):
            open_keypad("third opening")
            # The exit code with one digit more: no prefix match.
            enter(SERVICE_EXIT + "1")
            before = sorted(p.name for p in marks.iterdir())
            display.touch(*CONFIRM)
            r.check("wrong code leaves the kiosk running", harness.stays(kiosk.alive, 2.0))
            r.equal("wrong code starts nothing", sorted(p.name for p in marks.iterdir()), before)
            r.equal("no wrong-code notice or other window",
                    [w.name for w in display.visible_windows()
                     if not w.name.startswith("Form")], [])
            r.equal("keypad still in front", display.front_window_name(), "Form26")
            display.screenshot("after-wrong-code")
            display.touch(*RETURN)
            r.require("keypad hidden", front_is("Form2"))

        with r.section("service exit code"):
            open_keypad("fourth opening")
            enter(SERVICE_EXIT)
            display.touch(*CONFIRM)
            ends_with_display_back(kiosk, "service exit code")
            display.screenshot("after-service-exit")

        with r.section("operator log"):
            err = kiosk.stderr_path.read_text(errors="replace")
            lines = [line for line in err.splitlines() if line.startswith("kiosk: ")]
            r.equal("one line for each right code, in order",
                    [line for line in lines
                     if " code was entered" in line or line.startswith("kiosk: ended by")],
                    ["kiosk: the shutdown code was entered: running ShutdownCommand"] * 2 +
                    ["kiosk: the shell code was entered: running ShellCommand",
                     "kiosk: ended by the service exit code"])
            r.equal("no code in the log, right or wrong",
                    [code for code in (SHUTDOWN, SHELL, SERVICE_EXIT) if code in err], [])

        with r.section("deployment's two-digit exit code"):
            r.require("kiosk-passcode tool given", cfg.passcode is not None and
                      cfg.passcode.exists(), str(cfg.passcode))
            made = subprocess.run([str(cfg.passcode)], input="12\n", capture_output=True,
                                  text=True, timeout=60)
            hashed = made.stdout.strip()
            r.require("kiosk-passcode hashes 12", made.returncode == 0 and
                      hashed.startswith("$argon2id$"), made.stderr.strip())
            other = s.kiosk(display, server=server, label="exit-code",
                            ini={"ExitCode": harness.ini_quote(hashed)})
            start_at_web_window(other, "exit code")
            open_keypad("exit code")
            enter("123")
            display.touch(*CONFIRM)
            r.check("12 followed by another digit does not end the kiosk",
                    harness.stays(other.alive, 2.0))
            display.touch(*RETURN)
            r.require("keypad hidden", front_is("Form2"))
            open_keypad("exit code, again")
            enter("12")
            display.screenshot("exit-code-entered")
            display.touch(*CONFIRM)
            ends_with_display_back(other, "two-digit exit code")
            r.check("the exit code's line in the log", "kiosk: ended by the exit code\n" in
                    other.stderr_path.read_text(errors="replace"))
    return s.results.finish()


if __name__ == "__main__":
    sys.exit(main())
