"""The idle reset on a real display: the X server's idle time, the engine's pages included,
decides when the kiosk goes back to its main menu and forgets the visit."""

import sys
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
import harness  # noqa: E402

MENU_INTRODUCTION = (204, 301)  # "单位简介" (104, 281) 201x40
ON_THE_PAGE = (500, 400)        # inside the information window's browser
IDLE_SECONDS = 5


def main() -> int:
    cfg = harness.Config.from_argv()
    with harness.Session(cfg, "idle_reset") as s:
        r = s.results
        display = s.xvfb()
        kiosk = s.kiosk(display, ini={"IdleResetSeconds": str(IDLE_SECONDS)}, content={
            "单位简介.htm": harness.solid_page("单位简介", "rgb(31,138,76)", "单位简介"),
        })
        kiosk.start()

        def front_is(name, timeout=10):
            return kiosk.wait(lambda: display.front_window_name() == name, timeout)

        with r.section("a visitor reads the introduction"):
            r.require("kiosk starts with the main menu in front", kiosk.wait_ready())
            display.touch(*MENU_INTRODUCTION)
            r.require("Form6 comes in front", front_is("Form6"),
                      str(display.windows_in_stacking_order()))
            # Touches on the page go to the engine, not to the kiosk's own widgets; they keep
            # the visit going all the same.
            for _ in range(4):
                time.sleep(IDLE_SECONDS / 2)  # the visitor's pace, not a wait for a result
                display.touch(*ON_THE_PAGE)
            last_touch = time.monotonic()
            r.equal("still in the introduction after twice the idle time of touches",
                    display.front_window_name(), "Form6")
            r.check("no reset while touched", "no touch for" not in kiosk.stderr_text())

        with r.section("the visitor leaves"):
            back = kiosk.wait(lambda: display.front_window_name() == "Form1", IDLE_SECONDS + 15)
            after = time.monotonic() - last_touch
            r.require("back at the main menu", back, str(display.windows_in_stacking_order()))
            r.check(f"not before {IDLE_SECONDS} s without a touch", after >= IDLE_SECONDS - 0.5,
                    f"{after:.1f} s")
            r.equal("only the main menu is shown", display.windows_in_stacking_order(),
                    ["Form1"])
            r.check("one line in the operator log", kiosk.wait(
                lambda: kiosk.stderr_text().count(
                    f"kiosk: no touch for {IDLE_SECONDS} s: back to the main menu") == 1, 5),
                kiosk.stderr_text()[-500:])
            display.screenshot("after-reset")
            r.check("kiosk still running", kiosk.alive())
    return s.results.finish()


if __name__ == "__main__":
    sys.exit(main())
