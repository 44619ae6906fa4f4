#!/usr/bin/env python3
"""Starts a browser on the kiosk's introduction page and measures it from outside. Not a test.

    launch.py start STATE -- COMMAND [ARG ...]
        one start: prints `loaded_ms` (exec to the introduction page's load event), `cpu_ms`
        (user + system CPU time of the whole process tree, ended children included, read at the
        load event), and 5 s after exec `pss_mib` (summed PSS of the tree) and `unique_mib` (the
        tree's resident pages, each physical page counted once), then ends the command
    launch.py banner STATE -- KIOSK
        the kiosk's banner: prints the CPU % of its web processes (together, and the pages'
        and the banner's each, while it has one), of the kiosk's own process
        (`ui`) and of its whole tree over 10 s while the main menu plays the banner (from 20 s
        after its area is seen changing, when the engine has done compiling the player), then
        over 10 s while the introduction page, opened by a touch on its menu button, covers the
        main menu (from 3 s after the touch; `banner_area_still` says whether the banner's area
        then stood still), and over 10 s more from 20 s after the touch (`settled`: the page's
        load and the engine's fading of its scroll bar, seconds after the touch, are over)

STATE is a directory kept from start to start, as an installed browser keeps its home: HOME and
the XDG directories are in STATE/home, and the page is rewritten in the same place each time.
The same page serves every browser: a copy of the sample deployment whose introduction page
tells a loopback server when its load event has fired. In COMMAND, {page} stands for that page's
file URL and {state} for STATE; the kiosk finds it through KIOSK_SETTINGS, which points at the
copy's kiosk.ini. Needs DISPLAY; the unique pages need root (they are read from
/proc/PID/pagemap).
"""

import ctypes
import http.server
import os
import pathlib
import shutil
import signal
import subprocess
import sys
import threading
import time
import urllib.parse

ROOT = pathlib.Path(__file__).resolve().parent.parent.parent
INTRODUCTION = "单位简介.htm"
MEMORY_AFTER_S = 5.0
TIMEOUT_S = 60.0
TICKS = os.sysconf("SC_CLK_TCK")
PAGE = os.sysconf("SC_PAGE_SIZE")
# The main menu's banner area and the centre of its "单位简介" button, in screen pixels.
BANNER = (808, 544, 217, 153)
INTRODUCTION_BUTTON = (204, 301)
WINDOW_S = 10.0
SETTLE_S = 20.0
PR_SET_CHILD_SUBREAPER = 36


def serve_beacon(on_load):
    """A loopback server that notes the time of the first request for /loaded and calls
    on_load at once, from its own thread."""
    loaded = threading.Event()
    when = []

    class Handler(http.server.BaseHTTPRequestHandler):
        def log_message(self, *args):
            pass

        def do_GET(self):
            if self.path.startswith("/loaded") and not loaded.is_set():
                when.append(time.monotonic())
                on_load()
                loaded.set()
            self.send_response(204)
            self.send_header("Access-Control-Allow-Origin", "*")
            self.end_headers()

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server, loaded, when


def prepare(state: pathlib.Path, port: int) -> pathlib.Path:
    """The sample deployment in STATE with a load beacon in its introduction page; returns the
    page. The copy is made anew each start (the beacon's port changes), at the same path."""
    content = state / "content"
    shutil.rmtree(content, ignore_errors=True)
    shutil.copytree(ROOT / "deploy" / "content", content)
    page = content / INTRODUCTION
    html = page.read_text(encoding="utf-8")
    beacon = ("<script>addEventListener('load',function(){new Image().src="
              f"'http://127.0.0.1:{port}/loaded?'+Date.now();}});</script>")
    page.write_text(html.replace("</body>", beacon + "</body>"), encoding="utf-8")
    ini = (ROOT / "deploy" / "kiosk.ini").read_text(encoding="utf-8")
    lines = [line for line in ini.splitlines() if not line.startswith("ContentDir=")]
    (state / "kiosk.ini").write_text(f"ContentDir={content}\n" + "\n".join(lines) + "\n",
                                     encoding="utf-8")
    shutil.copy(ROOT / "deploy" / "循环播放.swf", state / "循环播放.swf")
    return page


def stat_fields(pid: int) -> list[str] | None:
    """/proc/PID/stat from the state field on (index 0 is the state), or None if it is gone."""
    try:
        stat = pathlib.Path(f"/proc/{pid}/stat").read_text()
    except OSError:
        return None
    return stat[stat.rfind(")") + 2:].split()


def comm(pid: int) -> str:
    try:
        return pathlib.Path(f"/proc/{pid}/comm").read_text().strip()
    except OSError:
        return ""


def our_tree() -> list[int]:
    """Every descendant of this process. This process is the subreaper of what it starts, so a
    process that left its parent (a sandbox's double fork) is still found, and one that ended
    stays as a zombie with its CPU time until this process ends."""
    parents = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            fields = stat_fields(int(entry))
            if fields:
                parents[int(entry)] = int(fields[1])
    found, frontier = [], [os.getpid()]
    while frontier:
        pid = frontier.pop()
        children = [child for child, parent in parents.items() if parent == pid]
        found.extend(children)
        frontier.extend(children)
    return found


def cpu_ticks(pids: list[int]) -> int:
    """utime + stime + cutime + cstime: each process's own time and that of the children it
    has waited for."""
    total = 0
    for pid in pids:
        fields = stat_fields(pid)
        if fields:
            total += sum(int(fields[i]) for i in (11, 12, 13, 14))
    return total


def pss_kib(pid: int) -> int:
    try:
        for line in pathlib.Path(f"/proc/{pid}/smaps_rollup").read_text().splitlines():
            if line.startswith("Pss:"):
                return int(line.split()[1])
    except OSError:
        pass
    return 0


def present_frames(pid: int, frames: set[int]) -> None:
    """Adds to frames the physical frame number of every present page that pid maps. Reads
    only the mappings that have resident pages, and each only as far as its last one (a
    JavaScript engine reserves tens of gigabytes and touches a few pages at the start)."""
    try:
        smaps = pathlib.Path(f"/proc/{pid}/smaps").read_text().splitlines()
        pagemap = open(f"/proc/{pid}/pagemap", "rb", buffering=0)
    except OSError:
        return
    with pagemap:
        start = end = 0
        for line in smaps:
            first = line.split(maxsplit=1)[0]
            if "-" in first and not first.endswith(":"):
                start, end = (int(x, 16) for x in first.split("-"))
            elif first == "Rss:" and int(line.split()[1]) > 0:
                wanted = int(line.split()[1]) * 1024 // PAGE
                left = (end - start) // PAGE * 8
                try:
                    pagemap.seek(start // PAGE * 8)
                    while left and wanted > 0:
                        data = pagemap.read(min(left, 1 << 16))
                        if not data:
                            break
                        left -= len(data)
                        # Bit 63: present; bits 0-54: the frame number (zero unless read as
                        # root). Most entries are alike (absent): the set drops repeats first.
                        entries = set(memoryview(data).cast("Q"))
                        present = {e & ((1 << 55) - 1) for e in entries if e >> 63}
                        wanted -= len(present)
                        frames.update(present)
                except OSError:
                    continue


def memory(pids: list[int]) -> tuple[float, float | None]:
    """(PSS in MiB, unique resident MiB or None without root) of the processes, stopped while
    they are read so that both figures see the same pages."""
    for pid in pids:
        with_ignored(os.kill, pid, signal.SIGSTOP)
    try:
        pss = sum(pss_kib(pid) for pid in pids) / 1024
        frames: set[int] = set()
        for pid in pids:
            present_frames(pid, frames)
        frames.discard(0)
        unique = len(frames) * PAGE / 2**20 if os.geteuid() == 0 else None
    finally:
        for pid in pids:
            with_ignored(os.kill, pid, signal.SIGCONT)
    return pss, unique


def with_ignored(call, *args):
    try:
        call(*args)
    except (ProcessLookupError, PermissionError):
        pass


def web_processes(pids: list[int]) -> list[int]:
    return [pid for pid in pids if comm(pid).startswith("WebKitWebProces")]


def own_ticks(pid: int) -> int:
    """utime + stime of the process itself (its threads), without its children's."""
    fields = stat_fields(pid)
    return sum(int(fields[i]) for i in (11, 12)) if fields else 0


def cpu_percent(select, seconds: float,
                own: int) -> tuple[float, float, float, int, list[float]]:
    """CPU % of the selected processes, of process `own` by itself and of the whole tree over
    `seconds`, how many processes were selected, and the CPU % of each of them in the order
    they started. The sets are taken at the start of the window."""
    pids = our_tree()
    chosen = sorted(select(pids), key=lambda pid: int((stat_fields(pid) or [0] * 20)[19]))
    t0, a0, o0, b0 = time.monotonic(), cpu_ticks(chosen), own_ticks(own), cpu_ticks(pids)
    each0 = [cpu_ticks([pid]) for pid in chosen]
    time.sleep(seconds)
    elapsed = time.monotonic() - t0
    a1, o1, b1 = cpu_ticks(chosen), own_ticks(own), cpu_ticks(pids)
    scale = 100.0 / TICKS / elapsed
    each = [(cpu_ticks([pid]) - t) * scale for pid, t in zip(chosen, each0)]
    return (a1 - a0) * scale, (o1 - o0) * scale, (b1 - b0) * scale, len(chosen), each


def print_each(window: str, each: list[float]) -> None:
    """The kiosk's web processes one by one: the pages' starts with the engine, the banner's
    player's once the first pages are in."""
    for name, pct in zip(("pages", "banner"), each):
        print(f"{window}_{name}_web_cpu_pct {pct:.2f}", flush=True)


def banner_region() -> bytes:
    x, y, w, h = BANNER
    return subprocess.run(["import", "-silent", "-window", "root", "-crop", f"{w}x{h}+{x}+{y}",
                           "+repage", "rgb:-"], capture_output=True).stdout


def wait_banner_playing(deadline: float) -> bool:
    """Whether the banner area changed between two looks half a second apart, before the
    deadline: the banner's player paints frames only once it has started."""
    earlier = banner_region()
    while time.monotonic() < deadline:
        time.sleep(0.5)
        now = banner_region()
        if earlier and now and now != earlier:
            return True
        earlier = now
    return False


def touch(x: int, y: int) -> None:
    subprocess.run(["xdotool", "mousemove", str(x), str(y), "click", "1"], check=False)


def main() -> int:
    if len(sys.argv) < 5 or sys.argv[1] not in ("start", "banner") or sys.argv[3] != "--":
        print(__doc__, file=sys.stderr)
        return 2
    what, state, command = sys.argv[1], pathlib.Path(sys.argv[2]).resolve(), sys.argv[4:]
    libc = ctypes.CDLL(None, use_errno=True)
    libc.prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0)
    (state / "home").mkdir(parents=True, exist_ok=True)
    at_load = []
    server, loaded, when = serve_beacon(lambda: at_load.append(cpu_ticks(our_tree())))
    page = prepare(state, server.server_address[1])
    url = urllib.parse.urljoin("file:", urllib.parse.quote(str(page)))
    command = [arg.replace("{page}", url).replace("{state}", str(state)) for arg in command]
    home = state / "home"
    env = dict(os.environ, KIOSK_SETTINGS=str(state / "kiosk.ini"), HOME=str(home),
               XDG_CONFIG_HOME=str(home / ".config"), XDG_CACHE_HOME=str(home / ".cache"),
               XDG_DATA_HOME=str(home / ".local/share"), QT_QPA_PLATFORM="xcb",
               LANG=os.environ.get("LANG", "C.UTF-8"))
    start = time.monotonic()
    proc = subprocess.Popen(command, env=env, cwd=home, stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                            start_new_session=True)
    try:
        if not loaded.wait(TIMEOUT_S):
            print("loaded_ms timeout", flush=True)
            return 1
        if what == "start":
            print(f"loaded_ms {1000 * (when[0] - start):.1f}", flush=True)
            print(f"cpu_ms {1000 * at_load[0] / TICKS:.0f}", flush=True)
            time.sleep(max(0.0, start + MEMORY_AFTER_S - time.monotonic()))
            pids = [pid for pid in our_tree() if (stat_fields(pid) or ["Z"])[0] != "Z"]
            pss, unique = memory(pids)
            print(f"pss_mib {pss:.1f}", flush=True)
            print(f"unique_mib {unique:.1f}" if unique is not None else "unique_mib n/a",
                  flush=True)
            print(f"processes {len(pids)}", flush=True)
        else:
            playing = wait_banner_playing(start + TIMEOUT_S)
            print(f"banner_seen_playing {'yes' if playing else 'no'}", flush=True)
            # The engine goes on compiling the player's WebAssembly for a while after the first
            # frames: the idle main menu, where a kiosk spends its day, is measured after that.
            time.sleep(SETTLE_S)
            web, ui, whole, n, each = cpu_percent(web_processes, WINDOW_S, proc.pid)
            print(f"menu_web_cpu_pct {web:.1f}\nmenu_ui_cpu_pct {ui:.1f}\n"
                  f"menu_tree_cpu_pct {whole:.1f}\nweb_processes {n}", flush=True)
            print_each("menu", each)
            touched = time.monotonic()
            touch(*INTRODUCTION_BUTTON)
            # The window in front, the page loaded and the player paused.
            time.sleep(3.0)
            moving = wait_banner_playing(time.monotonic() + 1)
            print(f"banner_area_still {'no' if moving else 'yes'}", flush=True)
            web, ui, whole, n, each = cpu_percent(web_processes, WINDOW_S, proc.pid)
            print(f"covered_web_cpu_pct {web:.1f}\ncovered_ui_cpu_pct {ui:.1f}\n"
                  f"covered_tree_cpu_pct {whole:.1f}", flush=True)
            print_each("covered", each)
            time.sleep(max(0.0, touched + SETTLE_S - time.monotonic()))
            web, ui, whole, n, each = cpu_percent(web_processes, WINDOW_S, proc.pid)
            print(f"settled_web_cpu_pct {web:.1f}\nsettled_ui_cpu_pct {ui:.1f}\n"
                  f"settled_tree_cpu_pct {whole:.1f}", flush=True)
            print_each("settled", each)
    finally:
        # The group, and every process that left it (a sandbox starts a session of its own).
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            for target in [-proc.pid] + our_tree():
                with_ignored(os.kill, target, signal.SIGKILL)
            try:
                while os.waitpid(-1, os.WNOHANG)[0] > 0:
                    pass
            except ChildProcessError:
                break
            time.sleep(0.05)
        server.shutdown()
    return 0


if __name__ == "__main__":
    sys.exit(main())
