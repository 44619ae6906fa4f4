"""The kiosk watched from Prometheus, on the real parts: the kiosk on Xvfb writes its metrics
file, the real prometheus-node-exporter serves it on a loopback port (textfile collector only),
and the real prometheus server scrapes it every second and evaluates the shipped alert rules (a
test copy with the `for:` durations and the staleness thresholds shortened). Touches in the
kiosk come back from the server's HTTP API as the counters they made; a screen made blank and a
kiosk that is stopped make their alerts fire; kiosk-check's verdicts arrive beside them.
Every wait polls the HTTP API up to a generous deadline.
"""

import ctypes
import json
import pathlib
import re
import shutil
import socket
import subprocess
import sys
import time
import urllib.parse
import urllib.request

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
import harness  # noqa: E402

MENU_INTRODUCTION = (204, 301)     # "单位简介" (104, 281) 201x40
PAGE = (460, 400)                  # inside Form6's page, a foreign GTK window
DEADLINE = 120                     # s: a loaded machine; the writes come every 15 s


def free_port() -> int:
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Prometheus:
    def __init__(self, port: int):
        self.base = f"http://127.0.0.1:{port}"

    def _get(self, path: str, **params):
        url = f"{self.base}{path}?{urllib.parse.urlencode(params)}"
        with urllib.request.urlopen(url, timeout=5) as reply:
            return json.load(reply)["data"]

    def value(self, query: str) -> float | None:
        """The value of a query that gives one series; None when it gives none (yet)."""
        try:
            result = self._get("/api/v1/query", query=query)["result"]
        except OSError:
            return None
        return float(result[0]["value"][1]) if len(result) == 1 else None

    def firing(self) -> set[str]:
        try:
            alerts = self._get("/api/v1/alerts")["alerts"]
        except OSError:
            return set()
        return {a["labels"]["alertname"] for a in alerts if a["state"] == "firing"}


def test_rules(source: pathlib.Path, into: pathlib.Path) -> pathlib.Path:
    """The shipped rules with every `for:` at 2 s and the 120 s staleness thresholds at 25 s
    (the kiosk still writes every 15 s); nothing else changed."""
    text = (source / "packaging" / "doc" / "examples" / "kiosk-alerts.yml").read_text()
    text = re.sub(r"for: \d+m", "for: 2s", text)
    text = text.replace("> 120", "> 25")
    path = into / "kiosk-alerts.yml"
    path.write_text(text)
    return path


class BlankWindow:
    """A black window over the whole screen, as a screen gone dark."""

    def __init__(self, display_name: str):
        x = ctypes.CDLL("libX11.so.6")
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x.XDefaultRootWindow.restype = ctypes.c_ulong
        x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x.XCreateSimpleWindow.restype = ctypes.c_ulong
        x.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int,
                                          ctypes.c_int, ctypes.c_uint, ctypes.c_uint,
                                          ctypes.c_uint, ctypes.c_ulong, ctypes.c_ulong]
        x.XMapRaised.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.x = x
        self.dpy = x.XOpenDisplay(display_name.encode())
        root = x.XDefaultRootWindow(self.dpy)
        self.window = x.XCreateSimpleWindow(self.dpy, root, 0, 0, 1024, 768, 0, 0, 0)
        x.XMapRaised(self.dpy, self.window)
        x.XSync(self.dpy, 0)

    def close(self):
        self.x.XCloseDisplay(self.dpy)


def main() -> int:
    cfg = harness.Config.from_argv()
    exporter_bin = shutil.which("prometheus-node-exporter")
    prometheus_bin = shutil.which("prometheus")
    with harness.Session(cfg, "prometheus") as s:
        r = s.results
        r.require("prometheus-node-exporter and prometheus are installed (scripts/install-deps)",
                  bool(exporter_bin and prometheus_bin))
        display = s.xvfb()
        kiosk = s.kiosk(display)
        metrics_dir = kiosk.metrics_dir

        exporter_port, prometheus_port = free_port(), free_port()
        exporter_log = open(s.artifacts / "node-exporter.log", "w")
        exporter = subprocess.Popen(
            [exporter_bin, f"--web.listen-address=127.0.0.1:{exporter_port}",
             "--collector.disable-defaults", "--collector.textfile",
             f"--collector.textfile.directory={metrics_dir}"],
            stdout=exporter_log, stderr=subprocess.STDOUT)
        s.cleanups.append(lambda: (exporter.terminate(), exporter.wait(10)))
        rules = test_rules(cfg.source_dir, s.work)
        config = s.work / "prometheus.yml"
        config.write_text(
            "global:\n  scrape_interval: 1s\n  evaluation_interval: 1s\n"
            f"rule_files:\n  - {rules}\n"
            "scrape_configs:\n  - job_name: kiosk\n    static_configs:\n"
            f"      - targets: ['127.0.0.1:{exporter_port}']\n")
        prometheus_log = open(s.artifacts / "prometheus.log", "w")
        server = subprocess.Popen(
            [prometheus_bin, f"--config.file={config}",
             f"--storage.tsdb.path={s.work / 'tsdb'}",
             f"--web.listen-address=127.0.0.1:{prometheus_port}"],
            stdout=prometheus_log, stderr=subprocess.STDOUT)
        s.cleanups.append(lambda: (server.terminate(), server.wait(10)))
        prom = Prometheus(prometheus_port)

        kiosk.start()
        with r.section("the kiosk's file, served and scraped"):
            r.require("kiosk starts and shows the main menu in front", kiosk.wait_ready())
            up = harness.wait_until(lambda: prom.value('kiosk_touches_total{job="kiosk"}')
                                    is not None, DEADLINE, 0.5)
            r.require("the server has the kiosk's counters through node exporter", bool(up))
            r.equal("the build is known", prom.value('count(kiosk_build_info{version="1.0"})'),
                    1.0)
            r.check("the collector read the file without error",
                    prom.value('node_textfile_scrape_error{job="kiosk"}') == 0.0)
            text = (metrics_dir / "kiosk.prom").read_text()
            (s.artifacts / "kiosk.prom").write_text(text)
            lint = subprocess.run(["promtool", "check", "metrics"], input=text,
                                  capture_output=True, text=True)
            r.check("promtool check metrics has nothing to say about the kiosk's file",
                    lint.returncode == 0 and not (lint.stdout + lint.stderr).strip(),
                    lint.stdout + lint.stderr)
            # Until the kiosk's first look at its screen, it has never seen it painted.
            r.check("the kiosk has seen its screen painted", bool(harness.wait_until(
                lambda: (prom.value("kiosk_screen_painted_timestamp_seconds") or 0) > 0,
                DEADLINE, 0.5)))
            harness.wait_until(lambda: "KioskScreenBlank" not in prom.firing(), 10, 0.5)
            quiet = prom.firing()
            r.check("no kiosk alert fires while the kiosk runs and shows its pages",
                    not quiet & {"KioskScreenBlank", "KioskMetricsStale", "KioskDown",
                                 "KioskRestarting", "KioskWebProcessRestarting"}, str(quiet))
            touches_before = prom.value("kiosk_touches_total") or 0.0

        with r.section("touches come back as the counters they made"):
            display.touch(*MENU_INTRODUCTION)   # a kiosk window: the introduction opens
            r.check("the introduction is in front",
                    bool(harness.wait_until(lambda: display.front_window_name() == "Form6", 15)),
                    str(display.front_window_name()))
            display.touch(*PAGE)                # on the page itself: the engine's window
            opened = 'kiosk_pages_opened_total{kind="menu",destination="单位简介"}'
            r.check("the server counts the opened introduction by its caption",
                    bool(harness.wait_until(lambda: prom.value(opened) == 1.0, DEADLINE, 0.5)),
                    str(prom.value(opened)))
            touched = harness.wait_until(
                lambda: (prom.value("kiosk_touches_total") or 0) - touches_before == 2,
                DEADLINE, 0.5)
            r.check("the server counts both touches, the page's too (not the kiosk's own click)",
                    bool(touched),
                    str(prom.value("kiosk_touches_total")))
            r.check("the window in front is the information page",
                    bool(harness.wait_until(lambda: prom.value(
                        'kiosk_window_in_front{window="information_page"}') == 1.0, DEADLINE, 0.5)))

        check_tool = cfg.kiosk.parent.parent / "tools" / "kiosk-check" / "kiosk-check"
        if check_tool.exists():
            with r.section("kiosk-check's verdicts beside the kiosk's metrics"):
                # The sample deployment leaves the published default codes in force.
                subprocess.run([str(check_tool), str(kiosk.ini_path)], capture_output=True,
                               timeout=120)
                r.check("its file is in the kiosk's metrics folder",
                        (metrics_dir / "kiosk_check.prom").exists())
                failed = 'kiosk_check_passed{check="operator_codes"}'
                r.check("the server has the failed check",
                        bool(harness.wait_until(lambda: prom.value(failed) == 0.0, DEADLINE, 0.5)))
                r.check("KioskCheckFailed fires",
                        bool(harness.wait_until(lambda: "KioskCheckFailed" in prom.firing(),
                                                DEADLINE, 0.5)), str(prom.firing()))

        with r.section("a screen made blank"):
            blank = BlankWindow(display.name)
            fired = harness.wait_until(lambda: "KioskScreenBlank" in prom.firing(), DEADLINE, 0.5)
            r.check("KioskScreenBlank fires", bool(fired), str(prom.firing()))
            r.equal("the kiosk's last look counted one colour",
                    prom.value("kiosk_screen_sample_colours"), 1.0)
            r.check("the kiosk itself still writes (not stale)",
                    "KioskMetricsStale" not in prom.firing())
            blank.close()  # its window goes with the connection
            r.check("KioskScreenBlank ends once the screen shows the kiosk again",
                    bool(harness.wait_until(lambda: "KioskScreenBlank" not in prom.firing(),
                                            DEADLINE, 0.5)), str(prom.firing()))

        with r.section("a kiosk that is stopped"):
            kiosk.stop()
            fired = harness.wait_until(lambda: "KioskMetricsStale" in prom.firing(), DEADLINE, 0.5)
            r.check("KioskMetricsStale fires", bool(fired), str(prom.firing()))
            r.check("node exporter itself is still up (only the kiosk stopped)",
                    prom.value('up{job="kiosk"}') == 1.0)
        return r.finish()


if __name__ == "__main__":
    sys.exit(main())
