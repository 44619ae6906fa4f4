"""A deployment the kiosk cannot use stops its start in a box on screen, not only on stderr:
the message naming the key, one touch on OK, exit status 2, no kiosk window shown."""

import dataclasses
import sys

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
import harness  # noqa: E402


def main() -> int:
    cfg = harness.Config.from_argv()
    with harness.Session(cfg, "deployment-box") as s:
        r = s.results
        display = s.xvfb()
        kiosk = s.kiosk(display, content={"blank.html": None},
                        env={"KIOSK_NO_ERROR_BOX": None})
        kiosk.start()
        with r.section("blank page missing"):
            box = kiosk.wait(lambda: [w for w in display.visible_windows()], 60)
            r.require("a window appears", bool(box), kiosk.stderr_text()[-500:])
            r.equal("it is the only window: no kiosk window is shown",
                    [w.name for w in display.visible_windows() if w.name.startswith("Form")],
                    [])
            lines = [line for line in kiosk.stderr_text().splitlines()
                     if line.startswith("kiosk: ")]
            r.check("stderr names the key and the file",
                    len(lines) == 1 and "kiosk.ini: ContentDir: blank page " in lines[0] and
                    lines[0].endswith("blank.html: missing"), str(lines))
            shot = display.screenshot("error-box")
            # Inside the box's own frame, whose bottom edge would pass for the button's.
            win = box[-1]
            inner = dataclasses.replace(win, x=win.x + 3, y=win.y + 3, width=win.width - 6,
                                        height=win.height - 6)
            ok = harness.box_button_centre(display, inner, shot)
            r.require("the box has an OK button", ok is not None, str(box[-1]))
            display.touch(*ok)
            r.equal("after OK the kiosk ends with status 2", kiosk.wait_exit(10), 2)
        return r.finish()


if __name__ == "__main__":
    sys.exit(main())
