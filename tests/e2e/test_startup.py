"""Start-up on a fixed 1024x768 display: the window set, the main menu in front, the banner."""

import os
import shutil
import sys
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
import harness  # noqa: E402

SHOWN = ["Form1", "Form2", "Form3", "Form6"]
HIDDEN = ["Form4", "Form5", "Form9", "Form26", "Form27"]
BANNER = (808, 544, 217, 153)
DATE_LABEL = (859, 384, 169, 16)
MENU_INTRODUCTION = (204, 301)     # "单位简介" (104, 281) 201x40
PAGE_AREA = (0, 0, 926, 768)       # Form6's browser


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
            # Windows wholly outside the screen (the toolkit's 1x1 helper windows) show nothing.
            width, height = display.screen_size()
            strangers = [str(w) for w in display.visible_windows()
                         if not w.name.startswith("Form") and w.x + w.width > 0
                         and w.y + w.height > 0 and w.x < width and w.y < height]
            r.equal("no other window on screen (no error box)", strangers, [])
            r.check("no error reported on stderr", "kiosk: error" not in kiosk.stderr_text(),
                    kiosk.stderr_text()[-300:])

        with r.section("the engine's processes"):
            def web_processes():
                return [pid for pid, name in kiosk.processes().items()
                        if name.startswith("WebKitWebProces")]
            found = kiosk.wait(web_processes, 10)
            # The four windows with a browser share one web process.
            r.equal("one web process for the kiosk's views", len(found or []), 1)
            own = os.readlink(f"/proc/{kiosk.proc.pid}/ns/mnt")
            for pid in found or []:
                r.check(f"web process {pid} runs in the engine's sandbox (a file system of its "
                        "own)", os.readlink(f"/proc/{pid}/ns/mnt") != own)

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

        with r.section("the deployed introduction page"):
            # Form6 loaded it at start; the main menu's first button brings it to the front.
            r.require("main menu still in front", display.front_window_name() == "Form1")
            display.touch(*MENU_INTRODUCTION)
            r.require("Form6 comes in front", harness.wait_until(
                lambda: display.front_window_name() == "Form6", 10),
                str(display.windows_in_stacking_order()))

            def page_drawn():
                page = display.region(display.screenshot("introduction"), *PAGE_AREA)
                white = harness.fraction(page, lambda p: min(p) >= 250)
                return None if white > 0.98 else page
            page = harness.wait_until(page_drawn, 10, 1.0)
            r.check("Form6 shows a page (not an empty white view)", page is not None)
            r.check("Form6 does not show an error page",
                    page is not None and not harness.looks_like_error_page(page))

        # The error-page checks only mean something if they see an error page where there is
        # one: a missing introduction makes the engine show its error page in Form6. A missing
        # banner shows the banner area's ground and no error page.
        kiosk.stop()
        with r.section("negative control: banner file and introduction page missing"):
            lonely = s.work / "no-banner"
            lonely.mkdir()
            shutil.copy2(cfg.kiosk, lonely / "kiosk")
            other = s.kiosk(display, binary=lonely / "kiosk", label="missing-files",
                            content={"单位简介.htm": None})
            other.start()
            r.require("kiosk without its banner file starts", other.wait_ready())
            shown = harness.stays(lambda: not harness.looks_like_error_page(
                display.region(display.screenshot("no-banner-file"), *BANNER)), 3, 1.0)
            r.check("no error page in the banner area when the file is missing", shown)
            display.touch(*MENU_INTRODUCTION)
            r.require("Form6 comes in front", harness.wait_until(
                lambda: display.front_window_name() == "Form6", 10))
            seen = harness.wait_until(lambda: harness.looks_like_error_page(
                display.region(display.screenshot("no-introduction"), *PAGE_AREA)), 10, 1.0)
            r.check("error page detected in Form6 when the introduction is missing", bool(seen))
            other.stop()
    return s.results.finish()


if __name__ == "__main__":
    sys.exit(main())
