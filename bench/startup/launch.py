#!/usr/bin/env python3
"""Starts a browser on the kiosk's introduction page and measures it from outside. Not a test.

    launch.py loaded -- COMMAND [ARG ...]   exec to the introduction page loaded: prints the
                                            milliseconds, then ends the command
    launch.py pss -- COMMAND [ARG ...]      5 s after exec: prints the summed PSS of the
                                            command's whole process tree in MiB, then ends it

The same page serves both browsers: a copy of the sample deployment whose introduction page
tells a loopback server when its load event has fired. In COMMAND, {page} stands for that
page's file URL; the kiosk finds it through KIOSK_SETTINGS, which points at the copy's
kiosk.ini. Needs DISPLAY. A whole-process timer can pair two of these commands, e.g. the kiosk
against `chromium --kiosk ... {page}`, run after run.
"""

import http.server
import os
import pathlib
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse

ROOT = pathlib.Path(__file__).resolve().parent.parent.parent
INTRODUCTION = "单位简介.htm"
PSS_AFTER_S = 5.0
TIMEOUT_S = 60.0


def serve_beacon():
    """A loopback server that notes the time of the first request for /loaded."""
    loaded = threading.Event()
    when = []

    class Handler(http.server.BaseHTTPRequestHandler):
        def log_message(self, *args):
            pass

        def do_GET(self):
            if self.path.startswith("/loaded") and not loaded.is_set():
                when.append(time.monotonic())
                loaded.set()
            self.send_response(204)
            self.send_header("Access-Control-Allow-Origin", "*")
            self.end_headers()

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server, loaded, when


def prepare(work: pathlib.Path, port: int) -> pathlib.Path:
    """The sample deployment with a load beacon in its introduction page; returns the page."""
    content = work / "content"
    shutil.copytree(ROOT / "deploy" / "content", content)
    page = content / INTRODUCTION
    html = page.read_text(encoding="utf-8")
    beacon = ("<script>addEventListener('load',function(){new Image().src="
              f"'http://127.0.0.1:{port}/loaded?'+Date.now();}});</script>")
    page.write_text(html.replace("</body>", beacon + "</body>"), encoding="utf-8")
    ini = (ROOT / "deploy" / "kiosk.ini").read_text(encoding="utf-8")
    lines = [line for line in ini.splitlines() if not line.startswith("ContentDir=")]
    (work / "kiosk.ini").write_text(f"ContentDir={content}\n" + "\n".join(lines) + "\n",
                                    encoding="utf-8")
    shutil.copy(ROOT / "deploy" / "循环播放.swf", work / "循环播放.swf")
    return page


def tree(root: int) -> list[int]:
    """root and all its descendants."""
    parents = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                stat = pathlib.Path(f"/proc/{entry}/stat").read_text()
            except OSError:
                continue
            parents[int(entry)] = int(stat[stat.rfind(")") + 2:].split()[1])
    found, frontier = [], [root]
    while frontier:
        pid = frontier.pop()
        found.append(pid)
        frontier.extend(child for child, parent in parents.items() if parent == pid)
    return found


def pss_kib(pid: int) -> int:
    try:
        for line in pathlib.Path(f"/proc/{pid}/smaps_rollup").read_text().splitlines():
            if line.startswith("Pss:"):
                return int(line.split()[1])
    except OSError:
        pass
    return 0


def main() -> int:
    if len(sys.argv) < 4 or sys.argv[1] not in ("loaded", "pss") or sys.argv[2] != "--":
        print(__doc__, file=sys.stderr)
        return 2
    what, command = sys.argv[1], sys.argv[3:]
    work = pathlib.Path(tempfile.mkdtemp(prefix="kiosk-bench-"))
    server, loaded, when = serve_beacon()
    page = prepare(work, server.server_address[1])
    url = urllib.parse.urljoin("file:", urllib.parse.quote(str(page)))
    command = [arg.replace("{page}", url) for arg in command]
    env = dict(os.environ, KIOSK_SETTINGS=str(work / "kiosk.ini"), HOME=str(work / "home"),
               XDG_CONFIG_HOME=str(work / "home/.config"),
               XDG_CACHE_HOME=str(work / "home/.cache"),
               XDG_DATA_HOME=str(work / "home/.local/share"))
    (work / "home").mkdir()
    start = time.monotonic()
    proc = subprocess.Popen(command, env=env, cwd=work, stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                            start_new_session=True)
    status = 0
    try:
        if what == "loaded":
            if loaded.wait(TIMEOUT_S):
                print(f"loaded_ms {1000 * (when[0] - start):.1f}", flush=True)
            else:
                print("loaded_ms timeout", flush=True)
                status = 1
        else:
            time.sleep(max(0.0, start + PSS_AFTER_S - time.monotonic()))
            pids = tree(proc.pid)
            total = sum(pss_kib(pid) for pid in pids)
            print(f"pss_mib {total / 1024:.1f} processes {len(pids)} "
                  f"loaded {'yes' if loaded.is_set() else 'no'}", flush=True)
    finally:
        # The group, and any process that left it (a sandbox starts a session of its own).
        leftovers = tree(proc.pid)
        for target in [-proc.pid] + leftovers:
            try:
                os.kill(target, signal.SIGKILL)
            except ProcessLookupError:
                pass
        proc.wait()
        server.shutdown()
        shutil.rmtree(work, ignore_errors=True)
    return status


if __name__ == "__main__":
    sys.exit(main())
