"""The display mode: switched to 1024x768 at start, put back by the main menu's exit button.

Runs on Xorg with the dummy driver at 1280x1024, which can change its mode (Xvfb cannot)."""

import sys

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
import harness  # noqa: E402

EXIT_BUTTON = (940, 28)  # "退出": (912, 16), 57 x 25


def main() -> int:
    cfg = harness.Config.from_argv()
    with harness.Session(cfg, "display_mode") as s:
        r = s.results
        display = s.xorg_dummy()
        kiosk = s.kiosk(display)

        with r.section("switch at start"):
            r.require("display starts at 1280x1024", display.screen_size() == (1280, 1024),
                      str(display.screen_size()))
            kiosk.start()
            r.require("kiosk starts with the main menu in front", kiosk.wait_ready())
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
            display.touch(*EXIT_BUTTON)
            status = kiosk.wait_exit(20)
            if status is None:
                display.screenshot("after-exit-touch")
                kiosk.print_stderr()
            r.require("kiosk ends after touching 退出", status is not None,
                      "still running 20 s after the touch" if status is None else "")
            r.equal("exit status", status, 0)
            r.equal("xrandr reports 1280x1024 again", display.screen_size(), (1280, 1024))
            r.equal("root window is 1280x1024 again", display.x.root_size(), (1280, 1024))
            left = [str(w) for w in display.visible_windows()]
            r.equal("no window of the kiosk left on screen", left, [])
            display.screenshot("after-exit")
    return s.results.finish()


if __name__ == "__main__":
    sys.exit(main())
