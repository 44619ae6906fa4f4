"""End-to-end harness: the real kiosk binary, the real web engine, a real X display.

Standard library only. A test file builds what it needs from these pieces:

    cfg = harness.Config.from_argv()
    with harness.Session(cfg, "startup") as s:
        display = s.xvfb()                     # or s.xorg_dummy() where the display mode matters
        server = s.http_server(pages)          # loopback server, every request recorded
        kiosk = s.kiosk(display, server=server, ini={...}, content={...})
        kiosk.start(); kiosk.wait_ready()
        display.touch(104, 301)
        display.screenshot("01-menu")
    sys.exit(s.results.finish())

Everything started here is stopped when the session ends, whatever happened in between.
Screenshots, the kiosk's settings and stderr and the X server's log are kept under the
artifacts directory (tests/e2e/artifacts/<test> in the build directory).

By hand, from a build directory:
    python3 -B ../../tests/e2e/test_startup.py --kiosk src/kiosk \
        --passcode tools/kiosk-passcode/kiosk-passcode --source-dir ../..
KIOSK_E2E_KEEP=1 keeps the temporary directory (content, settings, the kiosk's HOME).
"""

from __future__ import annotations

import argparse
import contextlib
import ctypes
import ctypes.util
import dataclasses
import http.server
import os
import pathlib
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import traceback
import urllib.parse

DISPLAY_NUMBERS = range(100, 141)


# ---------------------------------------------------------------------------------------------
# Configuration and results


@dataclasses.dataclass
class Config:
    kiosk: pathlib.Path
    passcode: pathlib.Path | None
    source_dir: pathlib.Path
    artifacts_dir: pathlib.Path

    @staticmethod
    def from_argv(argv: list[str] | None = None) -> "Config":
        here = pathlib.Path(__file__).resolve().parent
        p = argparse.ArgumentParser()
        p.add_argument("--kiosk", default=os.environ.get("KIOSK_BINARY"))
        p.add_argument("--passcode", default=os.environ.get("KIOSK_PASSCODE_TOOL"))
        p.add_argument("--source-dir", default=os.environ.get("KIOSK_SOURCE_DIR",
                                                              str(here.parent.parent)))
        p.add_argument("--artifacts-dir", default=os.environ.get("KIOSK_E2E_ARTIFACTS"))
        a = p.parse_args(argv)
        if not a.kiosk:
            p.error("--kiosk (or KIOSK_BINARY) names the kiosk binary")
        kiosk = pathlib.Path(a.kiosk).resolve()
        artifacts = pathlib.Path(a.artifacts_dir) if a.artifacts_dir else (
            kiosk.parent.parent / "tests" / "e2e" / "artifacts")
        return Config(kiosk=kiosk,
                      passcode=pathlib.Path(a.passcode) if a.passcode else None,
                      source_dir=pathlib.Path(a.source_dir).resolve(),
                      artifacts_dir=artifacts.resolve())


class Abort(Exception):
    """A required step failed: the rest of the section depends on it."""


class Results:
    """Soft checks: every check is reported; a failed `require` ends its section only."""

    def __init__(self, name: str):
        self.name = name
        self.passed = 0
        self.failed = 0
        self.failures: list[str] = []

    def check(self, label: str, ok: bool, detail: str = "") -> bool:
        if ok:
            self.passed += 1
            print(f"PASS {label}" + (f"  ({detail})" if detail else ""), flush=True)
        else:
            self.failed += 1
            self.failures.append(label)
            print(f"FAIL {label}" + (f"  ({detail})" if detail else ""), flush=True)
        return ok

    def require(self, label: str, ok: bool, detail: str = "") -> None:
        if not self.check(label, ok, detail):
            raise Abort(label)

    def equal(self, label: str, actual, expected) -> bool:
        return self.check(label, actual == expected, f"expected {expected!r}, got {actual!r}")

    def between(self, label: str, value, low, high) -> bool:
        return self.check(label, low <= value <= high, f"{value!r}, expected {low}..{high}")

    @contextlib.contextmanager
    def section(self, title: str):
        print(f"--- {title}", flush=True)
        try:
            yield
        except Abort as e:
            print(f"    section '{title}' stopped after: {e}", flush=True)
        except Exception as e:  # noqa: BLE001 - a broken step is a failure, not a crash
            self.failed += 1
            self.failures.append(f"{title}: {e!r}")
            print(f"FAIL {title}: unexpected {e!r}", flush=True)
            traceback.print_exc()

    def finish(self) -> int:
        if self.failures:
            print("failed checks:", flush=True)
            for f in self.failures:
                print(f"  - {f}", flush=True)
        print(f"{self.passed} passed, {self.failed} failed", flush=True)
        return 1 if self.failed else 0


def wait_until(predicate, timeout: float, interval: float = 0.1):
    """Polls until predicate() is truthy; returns its value, or None once the time is up."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() >= deadline:
            return None
        time.sleep(interval)


def stays(predicate, duration: float, interval: float = 0.1) -> bool:
    """True when predicate() holds at every poll for the whole duration."""
    deadline = time.monotonic() + duration
    while time.monotonic() < deadline:
        if not predicate():
            return False
        time.sleep(interval)
    return bool(predicate())


# ---------------------------------------------------------------------------------------------
# X11 through libX11 (ctypes): stacking order, map state, names, focus


class _XWindowAttributes(ctypes.Structure):
    _fields_ = [
        ("x", ctypes.c_int), ("y", ctypes.c_int),
        ("width", ctypes.c_int), ("height", ctypes.c_int),
        ("border_width", ctypes.c_int), ("depth", ctypes.c_int),
        ("visual", ctypes.c_void_p), ("root", ctypes.c_ulong),
        ("c_class", ctypes.c_int), ("bit_gravity", ctypes.c_int),
        ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int),
        ("backing_planes", ctypes.c_ulong), ("backing_pixel", ctypes.c_ulong),
        ("save_under", ctypes.c_int), ("colormap", ctypes.c_ulong),
        ("map_installed", ctypes.c_int), ("map_state", ctypes.c_int),
        ("all_event_masks", ctypes.c_long), ("your_event_mask", ctypes.c_long),
        ("do_not_propagate_mask", ctypes.c_long), ("override_redirect", ctypes.c_int),
        ("screen", ctypes.c_void_p),
    ]


IS_VIEWABLE = 2
_XERROR_HANDLER_TYPE = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)


@dataclasses.dataclass(frozen=True)
class XWindow:
    id: int
    name: str
    viewable: bool
    override_redirect: bool
    x: int
    y: int
    width: int
    height: int
    pid: int | None

    def __str__(self):
        state = "viewable" if self.viewable else "unmapped"
        extra = " override-redirect" if self.override_redirect else ""
        return (f"0x{self.id:x} {self.name!r} {self.width}x{self.height}+{self.x}+{self.y} "
                f"{state}{extra}")


class _Xlib:
    _lib = None
    _handler = None

    @classmethod
    def lib(cls):
        if cls._lib is None:
            lib = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
            lib.XOpenDisplay.restype = ctypes.c_void_p
            lib.XOpenDisplay.argtypes = [ctypes.c_char_p]
            lib.XCloseDisplay.argtypes = [ctypes.c_void_p]
            lib.XDefaultRootWindow.restype = ctypes.c_ulong
            lib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
            lib.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong,
                                       ctypes.POINTER(ctypes.c_ulong),
                                       ctypes.POINTER(ctypes.c_ulong),
                                       ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                                       ctypes.POINTER(ctypes.c_uint)]
            lib.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong,
                                                 ctypes.POINTER(_XWindowAttributes)]
            lib.XInternAtom.restype = ctypes.c_ulong
            lib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
            lib.XGetWindowProperty.argtypes = [
                ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long, ctypes.c_long,
                ctypes.c_int, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_ulong),
                ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_void_p)]
            lib.XGetInputFocus.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_ulong),
                                           ctypes.POINTER(ctypes.c_int)]
            lib.XFree.argtypes = [ctypes.c_void_p]
            lib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
            lib.XSetErrorHandler.restype = ctypes.c_void_p
            lib.XSetErrorHandler.argtypes = [_XERROR_HANDLER_TYPE]
            # Windows come and go between two requests; a BadWindow must not end the test.
            cls._handler = _XERROR_HANDLER_TYPE(lambda _d, _e: 0)
            lib.XSetErrorHandler(cls._handler)
            cls._lib = lib
        return cls._lib


class XConnection:
    def __init__(self, name: str):
        self.x = _Xlib.lib()
        self.dpy = self.x.XOpenDisplay(name.encode())
        if not self.dpy:
            raise RuntimeError(f"cannot open X display {name}")
        self.root = self.x.XDefaultRootWindow(self.dpy)
        self._atoms: dict[str, int] = {}
        self._lock = threading.Lock()

    def close(self):
        if self.dpy:
            self.x.XCloseDisplay(self.dpy)
            self.dpy = None

    def _atom(self, name: str) -> int:
        if name not in self._atoms:
            self._atoms[name] = self.x.XInternAtom(self.dpy, name.encode(), 0)
        return self._atoms[name]

    def _children(self, w: int) -> tuple[list[int], int]:
        root = ctypes.c_ulong()
        parent = ctypes.c_ulong()
        children = ctypes.POINTER(ctypes.c_ulong)()
        n = ctypes.c_uint()
        if not self.x.XQueryTree(self.dpy, w, ctypes.byref(root), ctypes.byref(parent),
                                 ctypes.byref(children), ctypes.byref(n)):
            return [], 0
        result = [children[i] for i in range(n.value)]
        if children:
            self.x.XFree(children)
        return result, parent.value

    def _property(self, w: int, name: str) -> bytes | None:
        actual_type = ctypes.c_ulong()
        fmt = ctypes.c_int()
        nitems = ctypes.c_ulong()
        after = ctypes.c_ulong()
        data = ctypes.c_void_p()
        status = self.x.XGetWindowProperty(self.dpy, w, self._atom(name), 0, 4096, 0, 0,
                                           ctypes.byref(actual_type), ctypes.byref(fmt),
                                           ctypes.byref(nitems), ctypes.byref(after),
                                           ctypes.byref(data))
        if status != 0 or not data.value:
            return None
        try:
            if fmt.value == 8:
                return ctypes.string_at(data.value, nitems.value)
            if fmt.value == 32:  # longs on the client side
                size = ctypes.sizeof(ctypes.c_long)
                return ctypes.string_at(data.value, nitems.value * size)
            return None
        finally:
            self.x.XFree(data)

    def _window(self, w: int) -> XWindow | None:
        attrs = _XWindowAttributes()
        if not self.x.XGetWindowAttributes(self.dpy, w, ctypes.byref(attrs)):
            return None
        raw = self._property(w, "_NET_WM_NAME") or self._property(w, "WM_NAME") or b""
        pid_raw = self._property(w, "_NET_WM_PID")
        pid = int.from_bytes(pid_raw[:ctypes.sizeof(ctypes.c_long)], sys.byteorder) \
            if pid_raw else None
        return XWindow(id=w, name=raw.decode("utf-8", "replace"),
                       viewable=attrs.map_state == IS_VIEWABLE,
                       override_redirect=bool(attrs.override_redirect),
                       x=attrs.x, y=attrs.y, width=attrs.width, height=attrs.height, pid=pid)

    def top_level_windows(self) -> list[XWindow]:
        """Children of the root window, bottom to top (the X stacking order)."""
        with self._lock:
            ids, _ = self._children(self.root)
            result = [self._window(w) for w in ids]
            return [w for w in result if w is not None]

    def focus_top_level(self) -> int | None:
        with self._lock:
            focus = ctypes.c_ulong()
            revert = ctypes.c_int()
            self.x.XGetInputFocus(self.dpy, ctypes.byref(focus), ctypes.byref(revert))
            w = focus.value
            if w in (0, 1):  # None, PointerRoot
                return None
            while True:
                _, parent = self._children(w)
                if parent in (0, self.root):
                    return w
                w = parent

    def root_size(self) -> tuple[int, int]:
        with self._lock:
            attrs = _XWindowAttributes()
            self.x.XGetWindowAttributes(self.dpy, self.root, ctypes.byref(attrs))
            return attrs.width, attrs.height


# ---------------------------------------------------------------------------------------------
# Pixels: screenshots are read back through ImageMagick as binary PPM


def read_region(png: pathlib.Path, x: int, y: int, w: int, h: int) -> list[tuple[int, int, int]]:
    data = subprocess.run(["convert", str(png), "-crop", f"{w}x{h}+{x}+{y}", "+repage",
                           "-depth", "8", "ppm:-"], capture_output=True, check=True).stdout
    # P6 header: magic, width, height, maxval, each followed by one whitespace byte.
    fields = []
    pos = 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos) + 1
            continue
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    pos += 1
    if fields[0] != b"P6":
        raise RuntimeError(f"unexpected image format {fields[0]!r}")
    width, height = int(fields[1]), int(fields[2])
    px = data[pos:pos + width * height * 3]
    return [(px[i], px[i + 1], px[i + 2]) for i in range(0, len(px), 3)]


def fraction(pixels, predicate) -> float:
    return sum(1 for p in pixels if predicate(p)) / max(1, len(pixels))


def near(rgb: tuple[int, int, int], tolerance: int = 24):
    return lambda p: all(abs(a - b) <= tolerance for a, b in zip(p, rgb))


def mean_colour(pixels) -> tuple[int, int, int]:
    n = max(1, len(pixels))
    return tuple(round(sum(p[i] for p in pixels) / n) for i in range(3))


def looks_like_error_page(pixels) -> bool:
    """The engine's error page: a line or two of plain text on the view's own ground, nothing
    else (the engine writes the reason for a failed load as text, in the view's colours).

    A blank view or the banner's ground has no text; the kiosk's pages have boxes, pictures and
    colour besides their text. A flat page with a short text, like the tests' stand-in pages,
    looks the same: this tells error pages only from real pages and empty views."""
    if not pixels:
        return False
    counts: dict[tuple[int, int, int], int] = {}
    for p in pixels:
        counts[p] = counts.get(p, 0) + 1
    ground = max(counts, key=counts.get)
    text = fraction(pixels, lambda p: sum(abs(a - b) for a, b in zip(p, ground)) > 90)
    return fraction(pixels, near(ground, 12)) >= 0.85 and 0.002 <= text <= 0.15


# ---------------------------------------------------------------------------------------------
# Processes


_PR_SET_PDEATHSIG = 1


def _die_with_parent() -> None:
    """Runs in each child before exec: if this test process is killed outright (a CTest
    timeout), the X server and the kiosk end with it instead of lingering."""
    libc = ctypes.CDLL(None, use_errno=True)
    libc.prctl(_PR_SET_PDEATHSIG, signal.SIGTERM, 0, 0, 0)


def _kill_group(proc: subprocess.Popen, grace: float = 5.0) -> None:
    if proc.poll() is not None:
        with contextlib.suppress(ProcessLookupError, PermissionError):
            os.killpg(proc.pid, signal.SIGKILL)  # leftovers of the group (helpers)
        return
    with contextlib.suppress(ProcessLookupError, PermissionError):
        os.killpg(proc.pid, signal.SIGTERM)
    try:
        proc.wait(timeout=grace)
    except subprocess.TimeoutExpired:
        pass
    with contextlib.suppress(ProcessLookupError, PermissionError):
        os.killpg(proc.pid, signal.SIGKILL)
    with contextlib.suppress(subprocess.TimeoutExpired):
        proc.wait(timeout=5)


def process_tree(root_pid: int) -> dict[int, str]:
    """pid -> command name of root_pid and all its descendants."""
    parents: dict[int, int] = {}
    names: dict[int, str] = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            stat = pathlib.Path(f"/proc/{entry}/stat").read_text()
        except OSError:
            continue
        # comm may contain spaces and brackets: it runs to the last ")".
        close = stat.rfind(")")
        comm = stat[stat.find("(") + 1:close]
        rest = stat[close + 2:].split()
        parents[int(entry)] = int(rest[1])
        names[int(entry)] = comm
    tree = {}
    frontier = [root_pid]
    while frontier:
        pid = frontier.pop()
        if pid in names and pid not in tree:
            tree[pid] = names[pid]
            frontier.extend(child for child, parent in parents.items() if parent == pid)
    return tree


# ---------------------------------------------------------------------------------------------
# Displays


XORG_DUMMY_CONF = """\
Section "ServerFlags"
    Option "DontVTSwitch" "true"
    Option "AllowMouseOpenFail" "true"
    Option "PciForceNone" "true"
    Option "AutoAddDevices" "false"
    Option "AutoEnableDevices" "false"
EndSection

Section "Device"
    Identifier "dummy-device"
    Driver "dummy"
    VideoRam 256000
EndSection

Section "Monitor"
    Identifier "dummy-monitor"
    HorizSync 5.0 - 1000.0
    VertRefresh 5.0 - 200.0
    Modeline "1280x1024" 108.00 1280 1328 1440 1688 1024 1025 1028 1066 +hsync +vsync
    Modeline "1024x768" 65.00 1024 1048 1184 1344 768 771 777 806 -hsync -vsync
EndSection

Section "Screen"
    Identifier "dummy-screen"
    Device "dummy-device"
    Monitor "dummy-monitor"
    DefaultDepth 24
    SubSection "Display"
        Depth 24
        Modes "1280x1024" "1024x768"
        Virtual 1280 1024
    EndSubSection
EndSection

Section "ServerLayout"
    Identifier "dummy-layout"
    Screen "dummy-screen"
EndSection
"""


class Display:
    def __init__(self, session: "Session", number: int, proc: subprocess.Popen, kind: str):
        self.session = session
        self.number = number
        self.name = f":{number}"
        self.proc = proc
        self.kind = kind
        self.env = dict(os.environ, DISPLAY=self.name)
        self.env.pop("XAUTHORITY", None)
        self.x = XConnection(self.name)
        self._shot = 0

    # -- tools
    def run(self, *args: str, check: bool = True, timeout: float = 30) -> str:
        return subprocess.run(list(args), env=self.env, capture_output=True, text=True,
                              check=check, timeout=timeout).stdout

    # -- input
    def move(self, x: int, y: int) -> None:
        self.run("xdotool", "mousemove", str(x), str(y))

    def touch(self, x: int, y: int) -> None:
        """A touch: the pointer goes to the point, then a left press and release there."""
        print(f"    touch ({x},{y})", flush=True)
        self.run("xdotool", "mousemove", str(x), str(y), "click", "1")

    def hold(self, x: int, y: int, seconds: float, button: int = 1) -> float:
        """Presses, waits, releases. Returns the longest the button can have been down: from
        before the press was sent to after the release was delivered."""
        print(f"    hold ({x},{y}) for {seconds}s", flush=True)
        start = time.monotonic()
        self.run("xdotool", "mousemove", str(x), str(y), "mousedown", str(button))
        try:
            time.sleep(seconds)  # the length of the touch, not a wait for a result
        finally:
            self.run("xdotool", "mouseup", str(button))
        return time.monotonic() - start

    def click(self, x: int, y: int, button: int) -> None:
        self.run("xdotool", "mousemove", str(x), str(y), "click", str(button))

    def key(self, name: str) -> None:
        self.run("xdotool", "key", name)

    def pointer(self) -> tuple[int, int]:
        out = self.run("xdotool", "getmouselocation", "--shell")
        values = dict(line.split("=", 1) for line in out.split() if "=" in line)
        return int(values["X"]), int(values["Y"])

    # -- windows
    def windows(self) -> list[XWindow]:
        """Top-level windows, bottom to top."""
        return self.x.top_level_windows()

    def visible_windows(self) -> list[XWindow]:
        return [w for w in self.windows() if w.viewable]

    def windows_in_stacking_order(self) -> list[str]:
        """Names of the kiosk's viewable windows (Form...), bottom to top."""
        return [w.name for w in self.visible_windows() if w.name.startswith("Form")]

    def front_window_name(self) -> str | None:
        order = self.windows_in_stacking_order()
        return order[-1] if order else None

    def window(self, name: str) -> XWindow | None:
        for w in self.windows():
            if w.name == name:
                return w
        return None

    def focused_window_name(self) -> str | None:
        focus = self.x.focus_top_level()
        if focus is None:
            return None
        for w in self.windows():
            if w.id == focus:
                return w.name
        return None

    def screen_size(self) -> tuple[int, int]:
        """The size xrandr reports ("current W x H"), from a fresh client."""
        out = self.run("xrandr", "--current")
        m = re.search(r"current (\d+) x (\d+)", out)
        if not m:
            raise RuntimeError(f"xrandr gave no screen size: {out[:200]}")
        return int(m.group(1)), int(m.group(2))

    # -- evidence
    def screenshot(self, name: str) -> pathlib.Path:
        self._shot += 1
        path = self.session.artifacts / f"{self._shot:02d}-{name}.png"
        self.run("import", "-display", self.name, "-window", "root", str(path))
        print(f"    screenshot {path}", flush=True)
        return path

    def region(self, shot: pathlib.Path, x: int, y: int, w: int, h: int):
        return read_region(shot, x, y, w, h)

    def describe(self) -> str:
        return "\n".join(f"      {w}" for w in self.windows())

    def stop(self) -> None:
        self.x.close()
        _kill_group(self.proc)
        for log in (self.session.work / f"{self.kind}-{self.number}.out",
                    self.session.work / f"xorg-{self.number}.log"):
            if log.exists():
                shutil.copy(log, self.session.artifacts / log.name)


def _start_x_server(session: "Session", kind: str, command) -> Display:
    for n in DISPLAY_NUMBERS:
        if os.path.exists(f"/tmp/.X{n}-lock") or os.path.exists(f"/tmp/.X11-unix/X{n}"):
            continue
        log = open(session.work / f"{kind}-{n}.out", "wb")
        proc = subprocess.Popen(command(n), stdout=log, stderr=subprocess.STDOUT,
                                stdin=subprocess.DEVNULL, start_new_session=True,
                                preexec_fn=_die_with_parent)
        log.close()
        up = wait_until(lambda: proc.poll() is not None or os.path.exists(f"/tmp/.X11-unix/X{n}"),
                        20)
        if proc.poll() is None and up:
            try:
                display = Display(session, n, proc, kind)
            except RuntimeError:
                # The socket can show up a moment before the server accepts clients.
                time.sleep(0.5)
                try:
                    display = Display(session, n, proc, kind)
                except RuntimeError:
                    _kill_group(proc)
                    continue
            session.cleanups.append(display.stop)
            print(f"    {kind} on :{n}", flush=True)
            return display
        _kill_group(proc)
    raise RuntimeError(f"no free display number in {DISPLAY_NUMBERS} for {kind}")


# ---------------------------------------------------------------------------------------------
# Loopback HTTP server


@dataclasses.dataclass(frozen=True)
class Request:
    method: str
    host: str
    path: str
    query: str
    time: float


class TestServer:
    """Serves pages by host and path and records every request it gets.

    `pages(host, path, query)` returns (content type, body[, extra headers]) or None for 404.
    GET /report?k=v&... on any host records the query as a dict (a page telling what it saw).
    """

    def __init__(self, pages):
        self.pages = pages
        self.requests: list[Request] = []
        self.reports: list[dict[str, str]] = []
        self._lock = threading.Lock()
        owner = self

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def log_message(self, *args):
                pass

            def _handle(self, send_body: bool):
                url = urllib.parse.urlsplit(self.path)
                host = (self.headers.get("Host") or "").rsplit(":", 1)[0] \
                    if not (self.headers.get("Host") or "").startswith("[") \
                    else self.headers.get("Host")
                if url.netloc:  # absolute form, as a proxy would see it
                    host = url.hostname or host
                with owner._lock:
                    owner.requests.append(Request(self.command, host, url.path, url.query,
                                                  time.monotonic()))
                if url.path == "/report":
                    report = dict(urllib.parse.parse_qsl(url.query, keep_blank_values=True))
                    report["_host"] = host
                    report["_time"] = f"{time.monotonic():.6f}"
                    with owner._lock:
                        owner.reports.append(report)
                    self._send(204, "text/plain", b"", {}, send_body)
                    return
                answer = owner.pages(host, url.path, url.query)
                if answer is None:
                    self._send(404, "text/plain", b"not here\n", {}, send_body)
                    return
                content_type, body = answer[0], answer[1]
                headers = answer[2] if len(answer) > 2 else {}
                if isinstance(body, str):
                    body = body.encode("utf-8")
                self._send(200, content_type, body, headers, send_body)

            def _send(self, status, content_type, body, headers, send_body):
                self.send_response(status)
                self.send_header("Content-Type", content_type)
                self.send_header("Content-Length", str(len(body)))
                # Every visit reaches the server, also a step back in the history.
                self.send_header("Cache-Control", "no-store")
                self.send_header("Access-Control-Allow-Origin", "*")
                for k, v in headers.items():
                    self.send_header(k, v)
                self.end_headers()
                if send_body:
                    self.wfile.write(body)

            def do_GET(self):
                self._handle(True)

            def do_HEAD(self):
                self._handle(False)

            def do_POST(self):
                length = int(self.headers.get("Content-Length") or 0)
                self.rfile.read(length)
                self._handle(True)

        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.httpd.daemon_threads = True
        self.port = self.httpd.server_address[1]
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def stop(self):
        self.httpd.shutdown()
        self.httpd.server_close()

    # -- what the server saw
    def page_requests(self) -> list[Request]:
        """Requests for pages and files: not the reports, not the engine's favicon look-ups."""
        with self._lock:
            return [r for r in self.requests
                    if r.path != "/report" and not r.path.endswith("favicon.ico")]

    def seen(self, host: str | None = None, path: str | None = None, since: float = 0) -> bool:
        return any((host is None or r.host == host) and (path is None or r.path == path)
                   and r.time >= since for r in self.page_requests())

    def hosts_seen(self) -> set[str]:
        return {r.host for r in self.page_requests()}

    def report_list(self, **match) -> list[dict[str, str]]:
        with self._lock:
            return [r for r in self.reports
                    if all(r.get(k) == v for k, v in match.items())]

    def last_report(self, **match) -> dict[str, str] | None:
        found = self.report_list(**match)
        return found[-1] if found else None


# ---------------------------------------------------------------------------------------------
# The kiosk


def read_ini(path: pathlib.Path) -> list[tuple[str, str]]:
    """Key=value lines of a flat INI file, in order, values as written (quotes kept)."""
    entries = []
    for line in path.read_text(encoding="utf-8").splitlines():
        s = line.strip()
        if not s or s.startswith((";", "#", "[")) or "=" not in s:
            continue
        k, v = s.split("=", 1)
        entries.append((k.strip(), v.strip()))
    return entries


def ini_quote(value: str) -> str:
    return '"' + value.replace("\\", "\\\\").replace('"', '\\"') + '"'


class Kiosk:
    def __init__(self, session: "Session", display: Display, server: TestServer | None,
                 ini: dict[str, str] | None, content: dict[str, str | bytes | None] | None,
                 binary: pathlib.Path | None, label: str, env: dict[str, str] | None = None):
        self.session = session
        self.extra_env = env or {}
        self.display = display
        self.server = server
        self.label = label
        self.dir = session.work / label
        self.dir.mkdir(parents=True, exist_ok=True)
        self.content_dir = self.dir / "content"
        self.home = self.dir / "home"
        self.home.mkdir(exist_ok=True)
        self.binary = binary or session.cfg.kiosk
        self.proc: subprocess.Popen | None = None
        self.stderr_path = session.artifacts / f"kiosk-{label}.stderr.txt"
        self._prepare_content(content or {})
        self.ini_path = self.dir / "kiosk.ini"
        self._write_ini(ini or {})

    def _prepare_content(self, overrides):
        deployed = self.session.cfg.source_dir / "deploy" / "content"
        if deployed.is_dir():
            shutil.copytree(deployed, self.content_dir, dirs_exist_ok=True)
        else:
            self.content_dir.mkdir(parents=True, exist_ok=True)
        blank = self.content_dir / "blank.html"
        if not blank.exists():
            print("    note: deploy/content has no blank.html; a minimal one stands in", flush=True)
            blank.write_text('<!DOCTYPE html><html><head><meta charset="utf-8"></head>'
                             "<body></body></html>\n", encoding="utf-8")
        for name, body in overrides.items():
            path = self.content_dir / name
            path.parent.mkdir(parents=True, exist_ok=True)
            if body is None:
                path.unlink(missing_ok=True)
            elif isinstance(body, bytes):
                path.write_bytes(body)
            else:
                path.write_text(body, encoding="utf-8")

    def _write_ini(self, overrides: dict[str, str]):
        entries = dict(read_ini(self.session.cfg.source_dir / "deploy" / "kiosk.ini"))
        entries["ContentDir"] = str(self.content_dir)
        # The kiosk's metrics file goes to a folder of the test's own, never the machine's.
        self.metrics_dir = self.dir / "metrics"
        self.metrics_dir.mkdir(exist_ok=True)
        entries["MetricsDir"] = str(self.metrics_dir)
        if self.server:
            # Every web address the kiosk loads reaches the loopback server, as a proxy.
            entries["ProxyUrl"] = f"http://127.0.0.1:{self.server.port}"
        entries.update(overrides)
        text = "; written by the end-to-end harness from deploy/kiosk.ini\n" + "".join(
            f"{k}={v}\n" for k, v in entries.items())
        self.ini_path.write_text(text, encoding="utf-8")
        shutil.copy(self.ini_path, self.session.artifacts / f"kiosk-{self.label}.ini")

    def environment(self) -> dict[str, str]:
        env = dict(self.display.env)
        # The machine's own proxy would take what the tests mean for their server.
        for k in ("QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "SESSION_MANAGER", "http_proxy",
                  "https_proxy", "no_proxy", "HTTP_PROXY", "HTTPS_PROXY", "NO_PROXY"):
            env.pop(k, None)
        runtime = self.dir / "runtime"
        runtime.mkdir(mode=0o700, exist_ok=True)
        env.update({
            "KIOSK_SETTINGS": str(self.ini_path),
            "QT_QPA_PLATFORM": "xcb",
            "HOME": str(self.home),
            "XDG_RUNTIME_DIR": str(runtime),
            "XDG_CONFIG_HOME": str(self.home / ".config"),
            "XDG_DATA_HOME": str(self.home / ".local" / "share"),
            "XDG_CACHE_HOME": str(self.home / ".cache"),
            "XDG_STATE_HOME": str(self.home / ".local" / "state"),
            "LANG": "C.UTF-8",
        })
        if os.geteuid() == 0:
            # The kiosk refuses root unless told that this is a test.
            env["KIOSK_ALLOW_ROOT"] = "1"
        env.update(self.extra_env)
        return env

    def start(self) -> "Kiosk":
        print(f"    starting {self.binary} on {self.display.name} "
              f"(settings {self.ini_path}, stderr {self.stderr_path})", flush=True)
        err = open(self.stderr_path, "wb")
        self.proc = subprocess.Popen([str(self.binary)], env=self.environment(), cwd=self.dir,
                                     stdin=subprocess.DEVNULL, stdout=err, stderr=err,
                                     start_new_session=True, preexec_fn=_die_with_parent)
        err.close()
        self.session.cleanups.append(self.stop)
        self.started_at = time.monotonic()
        return self

    def wait_ready(self, timeout: float = 60) -> bool:
        """Started: the main menu is in front of the content windows (and, given a moment,
        holds the input focus; a test that cares checks the focus itself)."""
        def ready():
            if not self.alive():
                return True
            order = self.display.windows_in_stacking_order()
            return bool(order) and order[-1] == "Form1" and {"Form2", "Form3", "Form6"} <= set(
                order)
        ok = wait_until(ready, timeout, 0.2) and self.alive()
        if ok:
            wait_until(lambda: self.display.focused_window_name() == "Form1", 3)
            print(f"    kiosk ready after {time.monotonic() - self.started_at:.1f}s", flush=True)
        else:
            print(f"    kiosk not ready; windows:\n{self.display.describe()}", flush=True)
            self.print_stderr()
        return bool(ok)

    def alive(self) -> bool:
        return self.proc is not None and self.proc.poll() is None

    def wait(self, predicate, timeout: float, interval: float = 0.1):
        """wait_until, giving up at once when the kiosk has ended."""
        value = wait_until(lambda: predicate() or not self.alive(), timeout, interval)
        if value is True and not self.alive():
            value = predicate()
        if not self.alive():
            print(f"    kiosk has ended (status {self.proc.returncode})", flush=True)
        return value if value else None

    def wait_exit(self, timeout: float) -> int | None:
        try:
            return self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            return None

    def processes(self) -> dict[int, str]:
        return process_tree(self.proc.pid) if self.alive() else {}

    def stderr_text(self) -> str:
        try:
            return self.stderr_path.read_text(errors="replace")
        except OSError:
            return ""

    def print_stderr(self, lines: int = 30) -> None:
        text = self.stderr_text().splitlines()[-lines:]
        print("    kiosk stderr (last lines):", flush=True)
        for line in text:
            print(f"      | {line}", flush=True)

    def stop(self) -> None:
        if self.proc is not None:
            _kill_group(self.proc)


# ---------------------------------------------------------------------------------------------
# Session


class Session:
    def __init__(self, cfg: Config, name: str):
        self.cfg = cfg
        self.name = name
        self.results = Results(name)
        self.cleanups: list = []
        self.artifacts = cfg.artifacts_dir / name
        if self.artifacts.exists():
            shutil.rmtree(self.artifacts)
        self.artifacts.mkdir(parents=True)
        self.work = pathlib.Path(tempfile.mkdtemp(prefix=f"kiosk-e2e-{name}-"))

    def __enter__(self) -> "Session":
        print(f"=== {self.name}: evidence in {self.artifacts}", flush=True)
        for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            signal.signal(sig, self._on_signal)
        return self

    def _on_signal(self, signum, _frame):
        # CTest's timeout sends SIGTERM: stop the servers and the kiosk before going.
        self.close()
        sys.exit(128 + signum)

    def __exit__(self, exc_type, exc, tb):
        if exc_type is not None and not isinstance(exc, SystemExit):
            self.results.failed += 1
            self.results.failures.append(f"harness: {exc!r}")
            traceback.print_exception(exc_type, exc, tb)
        self.close()
        return exc_type is not None and not isinstance(exc, SystemExit)

    def close(self):
        while self.cleanups:
            fn = self.cleanups.pop()
            with contextlib.suppress(Exception):
                fn()
        if os.environ.get("KIOSK_E2E_KEEP"):
            print(f"    kept {self.work}", flush=True)
        else:
            shutil.rmtree(self.work, ignore_errors=True)

    # -- building blocks
    def xvfb(self) -> Display:
        return _start_x_server(self, "xvfb", lambda n: [
            "Xvfb", f":{n}", "-screen", "0", "1024x768x24", "-nolisten", "tcp", "-noreset"])

    def xorg_dummy(self) -> Display:
        conf = self.work / "xorg-dummy.conf"
        conf.write_text(XORG_DUMMY_CONF)
        return _start_x_server(self, "xorg", lambda n: [
            "Xorg", f":{n}", "-config", str(conf), "-noreset", "-nolisten", "tcp",
            "-logfile", str(self.work / f"xorg-{n}.log")])

    def http_server(self, pages) -> TestServer:
        server = TestServer(pages)
        self.cleanups.append(server.stop)
        print(f"    http server on 127.0.0.1:{server.port}", flush=True)
        return server

    def kiosk(self, display: Display, server: TestServer | None = None,
              ini: dict[str, str] | None = None,
              content: dict[str, str | bytes | None] | None = None,
              binary: pathlib.Path | None = None, label: str = "kiosk",
              env: dict[str, str] | None = None) -> Kiosk:
        return Kiosk(self, display, server, ini, content, binary, label, env)


def solid_page(name: str, colour: str, text: str = "") -> str:
    """A local stand-in page that a screenshot tells apart: one flat colour, a short text."""
    return ("<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
            f"<meta name=\"kiosk-page\" content=\"{name}\"><title>{name}</title>"
            f"<style>html,body{{margin:0;height:100%;background:{colour};}}"
            "p{margin:0;padding:40px;font:bold 40px sans-serif;color:#fff;}</style></head>"
            f"<body><p>{text}</p></body></html>\n")


def box_button_centre(display: Display, win: XWindow, shot: pathlib.Path) -> tuple[int, int] | None:
    """Screen centre of the push button in the bottom half of a message box, found by its frame.

    The frame's top and bottom edges are the long horizontal lines of the box's lower half that
    differ from its ground and share the same left and right ends."""
    w, h = win.width, win.height
    px = read_region(shot, win.x, win.y, w, h)
    if len(px) != w * h:
        return None
    counts: dict[tuple[int, int, int], int] = {}
    for p in px:
        counts[p] = counts.get(p, 0) + 1
    ground = max(counts, key=counts.get)

    def differs(p):
        return sum(abs(a - b) for a, b in zip(p, ground)) > 30

    lines = []
    for y in range(h // 2, h):
        row = px[y * w:(y + 1) * w]
        best = (0, 0, 0)
        start = None
        for x in range(w // 4, w + 1):
            if x < w and differs(row[x]):
                if start is None:
                    start = x
            elif start is not None:
                if x - start > best[0]:
                    best = (x - start, start, x - 1)
                start = None
        if best[0] >= 40:
            lines.append((y, best[1], best[2]))
    if not lines:
        return None
    _, left, right = lines[-1]
    edges = [y for y, l, r in lines if abs(l - left) <= 3 and abs(r - right) <= 3]
    top, bottom = min(edges), max(edges)
    if bottom - top < 10:
        return None
    return win.x + (left + right) // 2, win.y + (top + bottom) // 2
