"""The office's hours on a real display: a kiosk started outside its hours shows nothing (a dark
window above its own, where the display has no power saving to switch the screen off), the
touch that wakes it opens nothing, and the next touch is a visitor's like any other."""

import datetime
import sys

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
import harness  # noqa: E402

MENU_INTRODUCTION = (204, 301)  # "单位简介" (104, 281) 201x40
COVER = "ScreenOffCover"


def hhmm(t: datetime.datetime) -> str:
    return t.strftime("%H:%M")


def main() -> int:
    cfg = harness.Config.from_argv()
    # Hours far from now on the machine's own clock, whatever the day: the kiosk starts
    # outside them, and neither they nor the nightly restart come during the test.
    now = datetime.datetime.now()
    opens = now + datetime.timedelta(hours=6)
    hours = f"{hhmm(opens)}-{hhmm(opens + datetime.timedelta(minutes=1))}"
    maintenance = hhmm(now + datetime.timedelta(hours=12))
    with harness.Session(cfg, "office_hours") as s:
        r = s.results
        display = s.xvfb()
        kiosk = s.kiosk(display, ini={"OfficeHours": hours, "MaintenanceTime": maintenance},
                        content={
                            "单位简介.htm": harness.solid_page("单位简介", "rgb(31,138,76)",
                                                               "单位简介"),
                        })
        kiosk.start()

        def cover_shown():
            return any(w.name == COVER and w.viewable for w in display.windows())

        with r.section("started outside the hours"):
            # The reset for the next visitor hides the content windows that a start shows
            # behind the main menu, so the harness's own sign of a start does not come.
            r.require("kiosk starts with the main menu in front", kiosk.wait(
                lambda: display.front_window_name() == "Form1", 60), display.describe())
            r.require("one line: screen off until the opening", kiosk.wait(
                lambda: "kiosk: outside the office hours: screen off until" in
                kiosk.stderr_text(), 20), kiosk.stderr_text()[-800:])
            r.require("the dark window covers the screen", kiosk.wait(cover_shown, 10),
                      display.describe())
            shot = display.screenshot("dark")
            w, h = display.screen_size()
            colours = set(display.region(shot, 0, 0, w, h)[::97])
            r.equal("nothing on the screen but black", colours, {(0, 0, 0)})

        with r.section("the waking touch opens nothing"):
            display.touch(*MENU_INTRODUCTION)
            r.require("the dark window goes", kiosk.wait(lambda: not cover_shown(), 10),
                      display.describe())
            r.check("one line: screen on", "kiosk: touched outside the office hours: screen on "
                    "for 10 min" in kiosk.stderr_text(), kiosk.stderr_text()[-800:])
            # The touch's release, the last of its events, took the dark window away: a click
            # it made would have been handled by then.
            r.equal("the main menu is still in front", display.front_window_name(), "Form1")
            display.screenshot("woken")

        with r.section("the next touch is a visitor's"):
            display.touch(*MENU_INTRODUCTION)
            r.check("the introduction comes in front",
                    kiosk.wait(lambda: display.front_window_name() == "Form6", 10),
                    str(display.windows_in_stacking_order()))
            r.check("kiosk still running", kiosk.alive())
        return r.finish()


if __name__ == "__main__":
    sys.exit(main())
