"""A visit: main menu, introduction, procedure catalogue and its page, the city portal, and
holding the page-down button of the web window's side panel."""

import math
import sys
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
import harness  # noqa: E402

# Touch points: the centres of the documented controls (1024x768 screen).
MENU_INTRODUCTION = (204, 301)     # "单位简介" (104, 281) 201x40
MENU_PROCEDURES = (420, 438)       # "行政职权" (320, 420) 201x36
MENU_DEPARTMENTS = (332, 370)      # "科室设置" (232, 352) 201x36
MENU_CITY_PORTAL = (615, 595)      # "岚川市行政权力公开透明运行网" (429, 578) 372x35
CATALOGUE_ENTRY = (270, 244)       # Form4 "救济金的发放" (112, 226) 317x36
CATALOGUE_RETURN = (822, 223)      # Form4 return control (771, 186) 102x75
DEPARTMENTS_RETURN = (835, 142)    # Form5 return control (789, 106) 92x73
PANEL_HOME = (973, 120)            # side panel (926 + 6, 80) 83x81
PANEL_PAGE_DOWN = (973, 333)       # side panel (926 + 6, 318) 83x31

# Page area well inside the browser of a content window, clear of the stand-in pages' text.
PAGE_PROBE = (200, 250, 500, 300)
CATALOGUE_MARGIN = (10, 300, 80, 400)  # left of the catalogue pictures: clHotLight ground

INTRO_COLOUR = (31, 138, 76)
ENTRY_COLOUR = (122, 47, 176)
PORTAL_COLOUR = (211, 84, 0)
HOT_LIGHT = (0, 102, 204)

PORTAL_HOST = "xzql.lanchuan.gov.cn"

PORTAL_PAGE = """<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>portal</title>
<style>
body { margin: 0; background: #d35400; color: #fff; font: 22px sans-serif; }
.row { height: 96px; padding: 2px 20px; border-bottom: 2px solid #f0a070; }
</style></head>
<body>
<div id="rows"></div>
<script>
var rows = document.getElementById('rows');
for (var i = 1; i <= 600; ++i) {
  var d = document.createElement('div');
  d.className = 'row';
  d.textContent = '\\u7b2c ' + i + ' \\u884c';
  rows.appendChild(d);
}
var downs = 0, seq = 0, last = '';
document.addEventListener('keydown', function (e) { if (e.key === 'PageDown') ++downs; }, true);
function report(event) {
  var q = 'page=portal&downs=' + downs + '&scroll=' + Math.round(window.scrollY) +
          '&focus=' + (document.hasFocus() ? 1 : 0);
  if (event === 'tick' && q === last) return;
  last = q;
  new Image().src = '/report?' + q + '&event=' + event + '&seq=' + (seq++);
}
window.addEventListener('pageshow', function () { report('show'); });
setInterval(function () { report('tick'); }, 100);
</script>
</body></html>
"""


def portal_pages(host, path, _query):
    if host == PORTAL_HOST and path == "/":
        return "text/html; charset=utf-8", PORTAL_PAGE
    return None


def main() -> int:
    cfg = harness.Config.from_argv()
    with harness.Session(cfg, "menu_and_content") as s:
        r = s.results
        display = s.xvfb()
        server = s.http_server(portal_pages)
        kiosk = s.kiosk(display, server=server, content={
            "单位简介.htm": harness.solid_page("单位简介", "rgb%r" % (INTRO_COLOUR,), "单位简介"),
            "救济金发放.htm": harness.solid_page("救济金发放", "rgb%r" % (ENTRY_COLOUR,),
                                               "救济金发放"),
        })
        kiosk.start()

        def front_is(name, timeout=10):
            return kiosk.wait(lambda: display.front_window_name() == name, timeout)

        def page_shows(colour, name, timeout=15):
            """Polls screenshots until the page area is mostly the colour; keeps the last."""
            def look():
                shot = display.screenshot(name)
                share = harness.fraction(display.region(shot, *PAGE_PROBE),
                                         harness.near(colour))
                return share if share > 0.9 else None
            return kiosk.wait(look, timeout, 0.5)

        def back_at_menu(point, control, window, must=False):
            """Touches a window's home or return control: the main menu is in front again and
            the window is hidden. `must` stops the section when the menu does not come back."""
            display.touch(*point)
            uncovered = r.require if must else r.check
            uncovered(f"{control} uncovers the main menu", front_is("Form1"),
                      str(display.windows_in_stacking_order()))
            r.check(f"{window} is hidden", window not in display.windows_in_stacking_order())

        def open_catalogue(point, window, shot_name, ground):
            """From the main menu to a catalogue, which shows its clHotLight ground."""
            r.require("main menu in front", front_is("Form1", 2))
            display.touch(*point)
            r.require(f"{window} comes in front", front_is(window),
                      str(display.windows_in_stacking_order()))
            shot = display.screenshot(shot_name)
            margin = harness.fraction(display.region(shot, *CATALOGUE_MARGIN),
                                      harness.near(HOT_LIGHT, 30))
            r.check(f"{ground} shows its clHotLight ground", margin > 0.9, f"{margin:.2f}")

        def portal_report():
            reports = server.report_list(page="portal")
            return max(reports, key=lambda x: int(x["seq"])) if reports else None

        def settle(timeout=10.0):
            """The portal page's report once its key count has held still for a second."""
            deadline = time.monotonic() + timeout
            while True:
                seen = portal_report()
                if harness.stays(lambda: portal_report()["downs"] == seen["downs"], 1.0) \
                        or time.monotonic() >= deadline:
                    return seen

        with r.section("start"):
            r.require("kiosk starts with the main menu in front", kiosk.wait_ready())
            display.screenshot("main-menu")

        with r.section("introduction in the information window"):
            display.touch(*MENU_INTRODUCTION)
            r.require("Form6 comes in front", front_is("Form6"),
                      str(display.windows_in_stacking_order()))
            r.check("Form6 has the input focus", kiosk.wait(
                lambda: display.focused_window_name() == "Form6", 5),
                str(display.focused_window_name()))
            r.check("Form6 shows 单位简介.htm", page_shows(INTRO_COLOUR, "introduction"))
            back_at_menu(PANEL_HOME, "home button", "Form6")
            display.screenshot("back-at-menu")

        with r.section("city portal in the web window"):
            r.require("main menu in front", front_is("Form1", 2))
            since = time.monotonic()
            display.touch(*MENU_CITY_PORTAL)
            r.require("Form2 comes in front", front_is("Form2"),
                      str(display.windows_in_stacking_order()))
            r.require(f"server gets GET / on {PORTAL_HOST}", kiosk.wait(
                lambda: server.seen(PORTAL_HOST, "/", since), 15),
                str(server.page_requests()))
            r.require("the portal page runs and reports", kiosk.wait(portal_report, 15))
            r.check("Form2 shows the portal page", page_shows(PORTAL_COLOUR, "city-portal"))
            r.check("the portal page has the keyboard focus", kiosk.wait(
                lambda: (portal_report() or {}).get("focus") == "1", 5), str(portal_report()))

        with r.section("holding 下翻 for one second"):
            before = portal_report()
            r.require("portal page reporting", before is not None)
            r.equal("no key-down before the touch", before["downs"], "0")
            held = display.hold(*PANEL_PAGE_DOWN, 1.0)
            released = time.monotonic()
            # Key events already queued when the finger lifts still arrive (the engine hands
            # them to the page one by one); then nothing more. A key left held would keep the
            # count growing at the X server's repeat rate and never let it settle.
            settled = settle()
            time.sleep(1.5)
            later = portal_report()
            downs = int(settled["downs"])
            # 1 at once, 1 after 300 ms, then one per 10 ms tick on average.
            most = 2 + math.ceil((held - 0.3) * 100)
            print(f"    page saw {downs} PageDown key-downs for a hold of at most {held:.2f} s "
                  f"({most} at full rate); scrollY {settled['scroll']}", flush=True)
            r.between("PageDown key-downs for a 1 s hold", downs, 20, most)
            r.check("the page has scrolled", int(settled["scroll"]) > 0, settled["scroll"])
            r.equal("no key stays held: the count stops growing after release",
                    int(later["downs"]), downs)
            display.screenshot("after-page-down-hold")
            print(f"    ({time.monotonic() - released:.1f}s observed after release)")

            display.touch(*PANEL_PAGE_DOWN)
            kiosk.wait(lambda: int(portal_report()["downs"]) > downs, 3)
            settle()  # a repeat would come 300 ms after the press
            r.equal("a short touch of 下翻 sends exactly one key-down",
                    int(portal_report()["downs"]), downs + 1)

        with r.section("home from the web window"):
            back_at_menu(PANEL_HOME, "home button", "Form2")
            display.screenshot("menu-after-web-window")

        with r.section("procedure catalogue and its page"):
            open_catalogue(MENU_PROCEDURES, "Form4", "procedure-catalogue", "catalogue")
            display.touch(*CATALOGUE_ENTRY)
            r.require("Form3 comes in front", front_is("Form3"),
                      str(display.windows_in_stacking_order()))
            order = display.windows_in_stacking_order()
            r.check("Form4 stays shown beneath Form3", order[-2:] == ["Form4", "Form3"],
                    str(order))
            r.check("Form3 shows 救济金发放.htm", page_shows(ENTRY_COLOUR, "procedure-page"))
            display.touch(*PANEL_HOME)
            r.require("Form3's home button uncovers Form4", front_is("Form4"),
                      str(display.windows_in_stacking_order()))
            r.check("Form3 is hidden", "Form3" not in display.windows_in_stacking_order())
            display.screenshot("catalogue-again")
            back_at_menu(CATALOGUE_RETURN, "return control", "Form4", must=True)
            display.screenshot("menu-after-catalogue")

        with r.section("department catalogue"):
            open_catalogue(MENU_DEPARTMENTS, "Form5", "department-catalogue",
                           "department catalogue")
            back_at_menu(DEPARTMENTS_RETURN, "return control", "Form5")

        r.check("kiosk still running at the end", kiosk.alive())

    return s.results.finish()


if __name__ == "__main__":
    sys.exit(main())
