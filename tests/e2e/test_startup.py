"""Start-up on a fixed 1024x768 display: the window set, the main menu in front, the banner."""

import shutil
import sys
import time

import harness

SHOWN = ["Form1", "Form2", "Form3", "Form6"]
HIDDEN = ["Form4", "Form5", "Form9", "Form26", "Form27"]
BANNER = (808, 544, 217, 153)
DATE_LABEL = (859, 384, 169, 16)


def main() -> int:
    cfg = harness.Config.from_argv()
    with harness.Session(cfg, "startup") as s:
        r = s.results
        display = s.xvfb()
        kiosk = s.kiosk(display)
        kiosk.start()

        with r.section("window set after start"):
            r.require("kiosk starts and shows the main menu in front", kiosk.wait_ready())
            windows = {w.name: w for w in display.windows() if w.name.startswith("Form")}
            for name in SHOWN:
                w = windows.get(name)
                r.check(f"{name} is mapped", w is not None and w.viewable, str(w))
                r.check(f"{name} fills the 1024x768 screen",
                        w is not None and (w.x, w.y, w.width, w.height) == (0, 0, 1024, 768),
                        str(w))
            for name in HIDDEN:
                w = windows.get(name)
                r.check(f"{name} is not mapped", w is None or not w.viewable, str(w))
            order = display.windows_in_stacking_order()
            r.equal("kiosk windows bottom to top end with Form1", order[-1:], ["Form1"])
            r.equal("Form1 has the input focus", display.focused_window_name(), "Form1")
            strangers = [str(w) for w in display.visible_windows()
                         if not w.name.startswith("Form")]
            r.equal("no other window on screen (no error box)", strangers, [])
            r.check("no error reported on stderr", "kiosk: error" not in kiosk.stderr_text(),
                    kiosk.stderr_text()[-300:])

        with r.section("what the visitor sees"):
            # Give the banner time to load or fail before looking at it.
            time.sleep(3)
            shot = display.screenshot("main-menu")
            r.require("kiosk still running 3 s after start", kiosk.alive())
            date = display.region(shot, *DATE_LABEL)
            purple = harness.fraction(date, harness.near((128, 0, 128), 40))
            lime = harness.fraction(date, harness.near((0, 255, 0), 60))
            r.check("the date label (lime on purple) is on screen", purple > 0.3 and lime > 0.02,
                    f"purple {purple:.2f}, lime {lime:.2f}")
            banner = display.region(shot, *BANNER)
            r.check("the banner area shows no error page",
                    not harness.looks_like_error_page(banner),
                    f"mean colour {harness.mean_colour(banner)}")
            kiosk.print_stderr(10)

        # The check above only means something if it sees an error page where there is one: an
        # executable with no banner file beside it makes the engine show its error page there.
        kiosk.stop()
        with r.section("negative control: banner file missing"):
            lonely = s.work / "no-banner"
            lonely.mkdir()
            shutil.copy2(cfg.kiosk, lonely / "kiosk")
            other = s.kiosk(display, binary=lonely / "kiosk", label="no-banner")
            other.start()
            r.require("kiosk without banner file starts", other.wait_ready())
            seen = harness.wait_until(lambda: harness.looks_like_error_page(
                display.region(display.screenshot("no-banner-file"), *BANNER)), 10, 1.0)
            r.check("error page detected in the banner area when the file is missing",
                    bool(seen))
            other.stop()
    return s.results.finish()


if __name__ == "__main__":
    sys.exit(main())
