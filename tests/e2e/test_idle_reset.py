"""The idle reset on a real display: the visitor's own input (a touch on the engine's pages
included, the kiosk's own injected clicks not) decides when the kiosk goes back to its main menu
and forgets the visit: its pages, a page's notice, a copied text, Caps Lock."""

import subprocess
import sys
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
import harness  # noqa: E402

MENU_INTRODUCTION = (204, 301)  # "单位简介" (104, 281) 201x40
MENU_CITY_PORTAL = (615, 595)   # "岚川市行政权力公开透明运行网" (429, 578) 372x35
MENU_DISTRICT = (615, 667)      # the district's portal (429, 650) 372x35
ON_THE_PAGE = (500, 400)        # inside the information window's browser
IDLE_SECONDS = 5
ASK_EVERY_MS = 4000             # after each answer: less than the idle period, more than a burst
ID_NUMBER = "350102199001011234"
ID_FIELD = (300, 120)           # the field that holds it
PASTE_FIELD = (300, 220)        # an empty field, where the next visitor pastes

# A page that asks for a refused window a few seconds after each answer, with the pointer on no
# link.
ASKING_PAGE = f"""<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>asking</title></head>
<body style="margin:0;background:#e8f0f8;font:20px sans-serif">
<p style="margin:300px 0 0 40px">广告</p>
<script>
new Image().src = '/report?page=asking&n=' + Math.random();
function ask() {{
  new Image().src = '/report?page=ask&n=' + Math.random();
  window.open('http://www.example.com/popup.htm');
  setTimeout(ask, {ASK_EVERY_MS});
}}
setTimeout(ask, {ASK_EVERY_MS});
</script></body></html>
"""

# A form with an identity number, and a field that tells the server what is typed into it.
FORM_PAGE = f"""<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>form</title>
<style>input {{ position: absolute; left: 100px; width: 400px; height: 40px;
               font: 20px monospace; }}</style></head>
<body style="margin:0;background:#f0f0e0">
<input id="id" style="top:100px" value="{ID_NUMBER}">
<input id="paste" style="top:200px" value="">
<script>
new Image().src = '/report?page=form&n=' + Math.random();
document.getElementById('paste').addEventListener('input', function (e) {{
  new Image().src = '/report?page=typed&value=' + encodeURIComponent(e.target.value) +
                    '&n=' + Math.random();
}});
</script></body></html>
"""


def pages(host, path, _query):
    if path.endswith("favicon.ico"):
        return None
    if host == "xzql.lanchuan.gov.cn":
        return "text/html; charset=utf-8", ASKING_PAGE
    if host == "xzql.songlin.gov.cn":
        return "text/html; charset=utf-8", FORM_PAGE
    return None


def main() -> int:
    cfg = harness.Config.from_argv()
    with harness.Session(cfg, "idle_reset") as s:
        r = s.results
        display = s.xvfb()
        server = s.http_server(pages)
        kiosk = s.kiosk(display, server=server, ini={"IdleResetSeconds": str(IDLE_SECONDS)},
                        content={
                            "单位简介.htm": harness.solid_page("单位简介", "rgb(31,138,76)",
                                                               "单位简介"),
                        })
        kiosk.start()

        def front_is(name, timeout=10):
            return kiosk.wait(lambda: display.front_window_name() == name, timeout)

        def resets():
            return kiosk.stderr_text().count(
                f"kiosk: no touch for {IDLE_SECONDS} s: back to the main menu")

        def strangers():
            """Viewable top-level windows that are not one of the kiosk's Form windows."""
            return [w for w in display.visible_windows() if not w.name.startswith("Form")]

        def selection(name):
            """The text a paste of that selection would give; None when nobody holds it."""
            out = subprocess.run(["xclip", "-o", "-selection", name], env=display.env,
                                 capture_output=True, text=True, timeout=10)
            return out.stdout if out.returncode == 0 else None

        def caps_lock_on():
            return "Caps Lock:   on" in display.run("xset", "q")

        def typed_since(t):
            return [rep["value"] for rep in server.report_list(page="typed")
                    if float(rep["_time"]) >= t]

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
            r.check("no reset while touched", resets() == 0)

        with r.section("the visitor leaves"):
            back = kiosk.wait(lambda: display.front_window_name() == "Form1", IDLE_SECONDS + 15)
            after = time.monotonic() - last_touch
            r.require("back at the main menu", back, str(display.windows_in_stacking_order()))
            r.check(f"not before {IDLE_SECONDS} s without a touch", after >= IDLE_SECONDS - 0.5,
                    f"{after:.1f} s")
            r.equal("only the main menu is shown", display.windows_in_stacking_order(),
                    ["Form1"])
            r.check("one line in the operator log", kiosk.wait(lambda: resets() == 1, 5),
                    kiosk.stderr_text()[-500:])
            display.screenshot("after-reset")
            r.check("kiosk still running", kiosk.alive())

        with r.section("a page that asks for a refused window every few seconds"):
            # The restricted-site notice closed by the reset gives the page its answer; the
            # kiosk's own click that follows is no touch, and the page's next request, with
            # nobody there, raises no notice: the reset completes.
            display.touch(*MENU_CITY_PORTAL)
            left_at = time.monotonic()
            r.require("the web window shows the asking page", kiosk.wait(
                lambda: server.report_list(page="asking") and front_is("Form2", 0), 15))
            notices = set()

            def reset_done():
                notices.update(w.id for w in strangers())
                return resets() == 2

            done = kiosk.wait(reset_done, IDLE_SECONDS + 20)
            after = time.monotonic() - left_at
            r.require("the reset comes although the page keeps asking", done,
                      f"{after:.1f} s after the last touch, {len(notices)} notices; "
                      + kiosk.stderr_text()[-600:])
            r.check(f"not before {IDLE_SECONDS} s without a touch", after >= IDLE_SECONDS - 0.5,
                    f"{after:.1f} s")
            r.check("the page asked meanwhile",
                    "refused new window" in kiosk.stderr_text(), kiosk.stderr_text()[-400:])
            r.check("at most the one notice before the visitor had gone", len(notices) <= 1,
                    str(notices))
            r.check("back at the main menu", front_is("Form1", 5),
                    str(display.windows_in_stacking_order()))
            r.check("no box left up", harness.stays(lambda: not strangers(), 2 * IDLE_SECONDS),
                    str([str(w) for w in strangers()]))
            r.equal("one reset", resets(), 2)

        with r.section("the visitor answers the page's notice, then leaves"):
            # The visitor's touch on the notice is the last input; the kiosk's own click at the
            # corner after it is none, so the page's next request finds nobody who touched
            # since, and the reset comes an idle period after the visitor's touch.
            display.touch(*MENU_CITY_PORTAL)
            r.require("the web window shows the asking page", kiosk.wait(
                lambda: len(server.report_list(page="asking")) == 2 and front_is("Form2", 0),
                15))
            box = kiosk.wait(strangers, ASK_EVERY_MS / 1000 + 10)
            r.require("the page's notice appears", box)
            first = box[-1]
            ok = harness.box_button_centre(display, first, display.screenshot("asking-notice"))
            if ok:
                display.touch(*ok)
            else:
                display.key("Return")
            answered_at = time.monotonic()
            r.require("the notice is dismissed", kiosk.wait(lambda: not strangers(), 5))
            notices = set()

            def reset_done():
                notices.update(w.id for w in strangers())
                return resets() == 3

            done = kiosk.wait(reset_done, IDLE_SECONDS + 20)
            after = time.monotonic() - answered_at
            r.require("the reset comes", done, f"{after:.1f} s after the visitor's answer")
            r.check(f"not before {IDLE_SECONDS} s after the visitor's answer",
                    after >= IDLE_SECONDS - 0.5, f"{after:.1f} s")
            asked = [rep for rep in server.report_list(page="ask")
                     if float(rep["_time"]) > answered_at]
            r.check("the page asked again before the reset", asked)
            r.check("its request raised no notice", not notices, str(notices))
            r.check("no box left up", not strangers(), str([str(w) for w in strangers()]))

        with r.section("a visitor copies an identity number and leaves Caps Lock on"):
            display.touch(*MENU_DISTRICT)
            r.require("the web window shows the form", kiosk.wait(
                lambda: server.report_list(page="form") and front_is("Form2", 0), 15))
            display.touch(*ID_FIELD)
            display.key("ctrl+a")
            display.key("ctrl+c")
            r.require("the copied number is on the clipboard", kiosk.wait(
                lambda: selection("clipboard") == ID_NUMBER, 5), str(selection("clipboard")))
            held_primary = selection("primary")
            print(f"    primary selection after the copy: {held_primary!r}", flush=True)
            t = time.monotonic()
            display.touch(*PASTE_FIELD)
            display.key("ctrl+v")
            display.key("x")
            r.require("a paste gives it to anyone at the kiosk", kiosk.wait(
                lambda: ID_NUMBER + "x" in typed_since(t), 5), str(typed_since(t)))
            display.key("Caps_Lock")
            r.require("Caps Lock is on", caps_lock_on())
            left_at = time.monotonic()

        with r.section("the next visitor finds none of it"):
            r.require("the reset comes", kiosk.wait(lambda: resets() == 4, IDLE_SECONDS + 20),
                      kiosk.stderr_text()[-400:])
            r.check(f"not before {IDLE_SECONDS} s without a touch",
                    time.monotonic() - left_at >= IDLE_SECONDS - 0.5)
            r.equal("the clipboard is empty", selection("clipboard"), None)
            r.equal("the primary selection is empty", selection("primary"), None)
            r.check("Caps Lock is off", not caps_lock_on())
            display.touch(*MENU_DISTRICT)
            r.require("the web window shows the form again", kiosk.wait(
                lambda: len(server.report_list(page="form")) == 2 and front_is("Form2", 0), 15))
            t = time.monotonic()
            display.touch(*PASTE_FIELD)
            display.key("ctrl+v")
            display.key("x")
            r.check("a key gives its small letter", kiosk.wait(
                lambda: "x" in typed_since(t), 5), str(typed_since(t)))
            r.check("a paste gives nothing", not any(ID_NUMBER in v for v in typed_since(t)),
                    str(typed_since(t)))
            r.check("kiosk still running", kiosk.alive())
    return s.results.finish()


if __name__ == "__main__":
    sys.exit(main())
