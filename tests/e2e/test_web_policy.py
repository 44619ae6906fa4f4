"""The web window keeps to its allow-list, never opens a second window and hands nothing to
the desktop: links, frames, new-window requests, popWin, window.close, menus, downloads, mailto.

Every host name (and the portal server's address) is mapped to one loopback server, which
serves the same page of links on every allowed address; the page reports each time it is
shown, so the test knows what the web window holds without reading the screen."""

import json
import os
import pathlib
import stat
import sys
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
import harness  # noqa: E402

MENU_CITY_PORTAL = (615, 595)      # "岚川市行政权力公开透明运行网" (429, 578) 372x35
PANEL_BACK = (974, 51)             # Form2 side panel "后退": (926 + 0, 32) 97x38
EMPTY_SPOT = (700, 300)            # on the page, away from every link

PORTAL = "xzql.lanchuan.gov.cn"
PORTAL_SERVER = "10.12.8.20"

# (id, href, target, text); the page draws them one under the other, 34 px high, 42 apart.
LINKS = [
    ("allowed", "http://www.songlin.gov.cn/policy/allowed.htm", "", "区政府网站"),
    ("refused", "http://www.example.com/refused.htm", "", "外部网站"),
    ("query", "http://www.example.com/q.htm?x=.lanchuan.gov.cn", "", "查询串带白名单"),
    ("userinfo", "http://xzql.lanchuan.gov.cn@www.example.com/u.htm", "", "用户名带白名单"),
    ("region-only", "http://www.lanchuan-travel.com/tour.htm", "", "仅有地区标签"),
    ("blank-allowed", "http://www.lanchuan.cn/news/blank-allowed.htm", "_blank", "新窗口(允许)"),
    ("blank-refused", "http://www.example.org/blank-refused.htm", "_blank", "新窗口(受限)"),
    ("popwin", "javascript:popWin('/detail/1.htm')", "", "popWin 详情"),
    ("open-button", None, "", "window.open 按钮"),
    ("close", "javascript:window.close()", "", "关闭窗口"),
    ("download", "http://www.lanchuan.cn/files/report.zip", "", "下载附件"),
    ("mailto", "mailto:xzql@lanchuan.cn", "", "发送邮件"),
    ("weather", "http://weather.example.com/weather/59134/today.htm", "", "天气"),
    ("weather-blank", "http://weather.example.com/weather/59134/blank.htm", "_blank",
     "天气(新窗口)"),
    # A local file behind an allowed host, opened by a script's window.open of the page's own
    # root while the pointer is on the link (the engine ignores a file: address's host).
    ("file-host", "file://WWW.lanchuan.gov.cn/etc/passwd", "open", "本机文件"),
    # A button (no link under the pointer) whose script asks for a hundred refused windows.
    ("storm-button", None, "storm", "一百个新窗口"),
]
OPENED_BY_BUTTON = "http://www.lanchuan.cn/opened.htm"
# From a timer the touch started, as a page's own script runs: the engine then asks for every one
# of them (straight from the touch's handler it asks for the first only).
STORM_SCRIPT = ("setTimeout(function () { for (var i = 0; i < 100; ++i) "
                "window.open('http://www.example.com/w' + i + '.htm'); "
                "new Image().src = '/report?page=storm-done&n=' + Math.random(); }, 0)")


def link_point(link_id: str) -> tuple[int, int]:
    index = [entry[0] for entry in LINKS].index(link_id)
    return 230, 16 + 42 * index + 17


def links_page(with_frames: bool) -> str:
    items = []
    for i, (link_id, href, target, text) in enumerate(LINKS):
        style = f"top:{16 + 42 * i}px"
        if href is None:
            script = STORM_SCRIPT if target == "storm" else f"window.open('{OPENED_BY_BUTTON}')"
            items.append(f'<button id="{link_id}" class="item" style="{style}" '
                         f'onclick="{script}">{text}</button>')
        else:
            t = f' target="{target}"' if target and target != "open" else ""
            if target == "open":
                t = " onclick=\"event.preventDefault(); window.open('/')\""
            items.append(f'<a id="{link_id}" class="item" style="{style}" href="{href}"{t}>'
                         f"{text}</a>")
    frames = ""
    if with_frames:
        frames = ('<iframe class="frame" style="top:20px" '
                  'src="http://www.lanchuan.cn/frame-allowed.htm"></iframe>'
                  '<iframe class="frame" style="top:110px" '
                  'src="http://ads.example.net/frame-refused.htm"></iframe>')
    return f"""<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>links</title>
<style>
body {{ margin: 0; background: #e8f0f8; font: 20px sans-serif; }}
.item {{ position: absolute; left: 20px; width: 420px; height: 34px; display: block;
        box-sizing: border-box; padding: 4px 10px; background: #2060a0; color: #fff;
        text-decoration: none; border: 0; text-align: left; font: 20px sans-serif; }}
.frame {{ position: absolute; left: 480px; width: 300px; height: 70px; border: 2px solid #888; }}
</style>
<script>
function popWin(path) {{ window.open(path, 'detail', 'width=600,height=400'); }}
var seq = 0;
window.addEventListener('pageshow', function () {{
  new Image().src = '/report?page=links&href=' + encodeURIComponent(location.href) +
                    '&seq=' + (seq++) + '&n=' + Math.random();
}});
</script></head>
<body>{''.join(items)}{frames}</body></html>
"""


FRAME_PAGE = ('<!DOCTYPE html><html><head><meta charset="utf-8"></head>'
              '<body style="margin:0;background:#3a3">frame</body></html>')

ALLOWED_HOSTS = {PORTAL, "www.songlin.gov.cn", "www.lanchuan.cn", PORTAL_SERVER,
                 "weather.example.com"}
REFUSED_HOSTS = {"www.example.com", "www.example.org", "ads.example.net",
                 "www.lanchuan-travel.com"}


def pages(host, path, _query):
    if path.endswith("favicon.ico"):
        return None
    if path == "/frame-allowed.htm" or path == "/frame-refused.htm":
        return "text/html; charset=utf-8", FRAME_PAGE
    if path == "/files/report.zip":
        return ("application/zip", b"PK\x05\x06" + b"\0" * 18,
                {"Content-Disposition": 'attachment; filename="report.zip"'})
    return "text/html; charset=utf-8", links_page(with_frames=(host == PORTAL and path == "/"))


# What the engine starts of its own: web processes and their sandbox (bubblewrap, D-Bus proxy).
ENGINE_PROCESSES = ("WebKit", "bwrap", "xdg-dbus-proxy")

PROBES = ["xdg-open", "xdg-email", "x-www-browser", "sensible-browser", "www-browser",
          "firefox", "chromium", "thunderbird", "evolution", "gio", "kde-open", "gnome-open"]


def write_probes(directory: pathlib.Path, marker_dir: pathlib.Path) -> None:
    """Stand-ins for the desktop's URL handlers: each one started leaves a marker file."""
    directory.mkdir(parents=True)
    marker_dir.mkdir(parents=True)
    for name in PROBES:
        script = directory / name
        script.write_text(f'#!/bin/sh\necho "$0 $*" > "{marker_dir}/{name}.$$"\n')
        script.chmod(script.stat().st_mode | stat.S_IXUSR | stat.S_IXGRP | stat.S_IXOTH)


def main() -> int:
    cfg = harness.Config.from_argv()
    with harness.Session(cfg, "web_policy") as s:
        r = s.results
        display = s.xvfb()
        server = s.http_server(pages)
        probes = s.work / "probes"
        markers = s.work / "markers"
        write_probes(probes, markers)
        kiosk = s.kiosk(display, server=server,
                        env={"PATH": f"{probes}:{os.environ.get('PATH', '/usr/bin:/bin')}"})
        kiosk.start()

        def front_is(name, timeout=10):
            return kiosk.wait(lambda: display.front_window_name() == name, timeout)

        def strangers():
            """Viewable top-level windows that are not one of the kiosk's Form windows."""
            return [w for w in display.visible_windows() if not w.name.startswith("Form")]

        def census(label):
            forms = [w.name for w in display.windows() if w.name.startswith("Form")]
            extra = [str(w) for w in strangers()]
            r.check(f"{label}: no window besides the kiosk's", not extra, str(extra))
            r.check(f"{label}: no Form window twice", len(forms) == len(set(forms)),
                    str(forms))

        def shown_since(t, host=None):
            """The links page reported being shown after t (on host, if given)."""
            for rep in server.report_list(page="links"):
                if float(rep["_time"]) >= t and (host is None or rep["_host"] == host):
                    return rep
            return None

        def touch_link(link_id):
            print(f"    link {link_id}", flush=True)
            t = time.monotonic()
            display.touch(*link_point(link_id))
            return t

        def back_to_portal(label):
            t = time.monotonic()
            display.touch(*PANEL_BACK)
            r.check(f"{label}: back button returns to the portal page",
                    kiosk.wait(lambda: shown_since(t, PORTAL), 10))

        def expect_notice(label, since):
            box = kiosk.wait(lambda: strangers(), 10)
            if not box:
                r.check(f"{label}: restricted-site notice appears", False,
                        "no new window within 10 s")
                return
            notice = box[-1]
            r.check(f"{label}: restricted-site notice appears", True, str(notice))
            r.check(f"{label}: notice is the topmost window",
                    display.visible_windows()[-1].id == notice.id,
                    str([str(w) for w in display.visible_windows()]))
            r.check(f"{label}: one notice only", len(box) == 1, str([str(w) for w in box]))
            shot = display.screenshot(f"notice-{label}")
            ok = harness.box_button_centre(display, notice, shot)
            if ok:
                display.touch(*ok)
                how = f"touched OK at {ok}"
            else:
                display.key("Return")
                how = "OK button not found in the screenshot; pressed Return"
            gone = kiosk.wait(lambda: not strangers(), 5)
            r.check(f"{label}: notice dismissed ({how})", bool(gone))
            if ok and gone:
                r.check(f"{label}: pointer back where the notice was dismissed",
                        kiosk.wait(lambda: display.pointer() == ok, 3),
                        f"pointer at {display.pointer()}")
            r.check(f"{label}: web window in front again", front_is("Form2", 3),
                    str(display.windows_in_stacking_order()))
            r.check(f"{label}: nothing loaded", not shown_since(since))

        with r.section("open the city portal"):
            r.require("kiosk starts with the main menu in front", kiosk.wait_ready())
            t = time.monotonic()
            display.touch(*MENU_CITY_PORTAL)
            r.require("Form2 comes in front", front_is("Form2"))
            r.require("portal page shown", kiosk.wait(lambda: shown_since(t, PORTAL), 15),
                      str(server.page_requests()))
            r.check("allowed frame is loaded", kiosk.wait(
                lambda: server.seen("www.lanchuan.cn", "/frame-allowed.htm"), 10))
            display.screenshot("portal-links")
            census("portal")

        with r.section("same-window links"):
            t = touch_link("allowed")
            r.require("allowed link loads in the web window",
                      kiosk.wait(lambda: shown_since(t, "www.songlin.gov.cn"), 10),
                      str(server.page_requests()[-3:]))
            display.screenshot("allowed-page")
            t = touch_link("close")
            r.check("window.close() steps back to the portal page",
                    kiosk.wait(lambda: shown_since(t, PORTAL), 10))
            r.check("web window still shown after window.close()", front_is("Form2", 3))
            for link_id in ("refused", "query", "userinfo", "region-only"):
                href = dict((e[0], e[1]) for e in LINKS)[link_id]
                t = touch_link(link_id)
                quiet = harness.stays(lambda: not shown_since(t), 1.5)
                r.check(f"{link_id} link is refused ({href})", quiet,
                        str(shown_since(t)))
            census("after same-window links")

        with r.section("new-window links"):
            t = touch_link("blank-allowed")
            r.check("target=_blank to an allowed site loads in the web window",
                    kiosk.wait(lambda: shown_since(t, "www.lanchuan.cn"), 10))
            r.check("no second window for target=_blank", harness.stays(lambda: not strangers(),
                                                                       1.0))
            display.screenshot("blank-allowed")
            back_to_portal("after target=_blank")

            t = touch_link("blank-refused")
            expect_notice("target=_blank to a refused site", t)

            t = touch_link("popwin")
            r.check("popWin link loads its path from the portal server",
                    kiosk.wait(lambda: shown_since(t, PORTAL_SERVER), 10),
                    str(server.page_requests()[-3:]))
            r.check("popWin path never asked of the page's own host",
                    not server.seen(PORTAL, "/detail/1.htm"))
            r.check("no second window for popWin", not strangers())
            display.screenshot("popwin-detail")
            back_to_portal("after popWin")

            # Not a link: the window asked for is judged by the status text, which is empty
            # once the pointer has left every link.
            display.move(*EMPTY_SPOT)
            time.sleep(0.3)
            t = touch_link("open-button")
            expect_notice("window.open from a button", t)

            t = touch_link("weather")
            r.check("weather page loads in place",
                    kiosk.wait(lambda: shown_since(t, "weather.example.com"), 10))
            back_to_portal("after weather page")
            t = touch_link("weather-blank")
            expect_notice("weather page asked for in a new window", t)

            # The address under the pointer decides; a file is no web page, whatever host it
            # names. Before the fix this showed /etc/passwd.
            t = touch_link("file-host")
            expect_notice("local file behind an allowed host, by window.open", t)
            r.check("the local file is logged as a refused new window",
                    "refused new window: file://www.lanchuan.gov.cn/etc/passwd"
                    in kiosk.stderr_text(), kiosk.stderr_text()[-400:])

            # The page waits for each answer and asks again at once: the one notice, the one
            # touch, answers every request (and the kiosk's own click after it is no touch). A
            # page shown afresh, so that no request before counts against it.
            t = touch_link("allowed")
            r.check("an allowed link leaves the portal page",
                    kiosk.wait(lambda: shown_since(t, "www.songlin.gov.cn"), 10))
            back_to_portal("before the storm")
            display.move(*EMPTY_SPOT)
            time.sleep(0.3)
            t = touch_link("storm-button")
            expect_notice("a hundred window.open calls", t)
            r.check("the page has asked for every window", kiosk.wait(
                lambda: server.report_list(page="storm-done"), 10))
            r.check("no further notice for them", harness.stays(lambda: not strangers(), 2.0),
                    str([str(w) for w in strangers()]))
            census("after new-window links")

        with r.section("download, mail link, context menu"):
            before_files = {str(p.relative_to(s.work)) for p in s.work.rglob("*")}
            t = touch_link("download")
            r.check("download request reaches the allowed server", kiosk.wait(
                lambda: server.seen("www.lanchuan.cn", "/files/report.zip", t), 10))
            harness.stays(lambda: kiosk.alive(), 2.0)
            new_files = sorted({str(p.relative_to(s.work)) for p in s.work.rglob("*")}
                               - before_files)
            saved = [f for f in new_files if "report" in f or f.endswith(".crdownload")]
            r.equal("nothing saved to disk by the download link", saved, [])
            downloads = kiosk.home / "Downloads"
            r.check("no Downloads folder content",
                    not downloads.exists() or not any(downloads.iterdir()))
            r.check("web window still in front after the download link", front_is("Form2", 2))

            before = kiosk.processes()
            t = touch_link("mailto")
            grown = kiosk.wait(lambda: any(markers.iterdir()) or [
                n for pid, n in kiosk.processes().items()
                if pid not in before and not n.startswith(ENGINE_PROCESSES)], 2.0)
            r.check("mailto: link starts nothing", not grown,
                    f"{grown}; markers {[p.name for p in markers.iterdir()]}")
            r.check("mailto: link opens no window", not strangers())
            r.check("mailto: link leaves the page as it was", not shown_since(t))

            display.click(*EMPTY_SPOT, button=3)
            appeared = kiosk.wait(lambda: strangers(), 1.5)
            r.check("right click shows no context menu", not appeared,
                    str([str(w) for w in appeared or []]))
            display.screenshot("after-right-click")
            if appeared:
                display.key("Escape")
            census("end")

        with r.section("what the server saw"):
            seen = sorted({(q.host, q.path) for q in server.page_requests()})
            print("    requests: " + json.dumps(seen), flush=True)
            expected = sorted({
                (PORTAL, "/"),
                ("www.lanchuan.cn", "/frame-allowed.htm"),
                ("www.songlin.gov.cn", "/policy/allowed.htm"),
                ("www.lanchuan.cn", "/news/blank-allowed.htm"),
                (PORTAL_SERVER, "/detail/1.htm"),
                ("weather.example.com", "/weather/59134/today.htm"),
                ("www.lanchuan.cn", "/files/report.zip"),
            })
            r.equal("exactly the allowed requests reached the server", seen, expected)
            r.equal("refused hosts never requested", sorted(server.hosts_seen() & REFUSED_HOSTS),
                    [])
            r.check("only allowed hosts requested", server.hosts_seen() <= ALLOWED_HOSTS,
                    str(server.hosts_seen()))
            r.check("kiosk still running", kiosk.alive())
            if not kiosk.alive() or r.failed:
                kiosk.print_stderr()
    return s.results.finish()


if __name__ == "__main__":
    sys.exit(main())
