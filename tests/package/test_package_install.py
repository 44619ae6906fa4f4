"""The Debian package on a booted Debian 12, as an office's IT person uses it: a fresh root file
system from debootstrap booted in a container with systemd as PID 1, the package installed
with the guide's command (`apt-get install ./kiosk_<version>_amd64.deb`), kiosk-check failing
on the published default codes until they are set with kiosk-passcode, the kiosk enabled and
started with the units as shipped, and then the guide's commands: status, restart, stop,
journalctl -u kiosk, an upgrade, a reboot, purge.

What the test changes from a kiosk PC: the container has no virtual terminal and no GPU, so one
drop-in (for kiosk.service and kiosk-stopped.service) takes the unit's terminal away (no tty7,
no chvt, no vt7), and the X server gets the dummy video driver from /etc/X11/xorg.conf.d, as an
office's own screen settings would come. Everything else is the package's.

Root only (it boots a container); exits 77 (skipped) with one line where this machine cannot.

    test_package_install.py --deb-dir DIR --kiosk BUILT_KIOSK --source-dir SRC
"""

from __future__ import annotations

import argparse
import contextlib
import json
import os
import pathlib
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import urllib.request

sys.dont_write_bytecode = True
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "e2e"))
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import booted  # noqa: E402
import harness  # noqa: E402

MENU_INTRODUCTION = (204, 301)     # the main menu's "单位简介"
MENU_EXIT = (940, 28)              # the main menu's "退出"
EXIT_TOUCHES = 15
FAILURES_ALLOWED = 5               # kiosk-session's run of failures before it gives up
OWN_CODES = {"ExitCode": "21", "ShutdownCode": "3124", "ServiceExitCode": "4213",
             "ShellCode": "5231"}
PAGE_AREA = (0, 0, 926, 768)       # Form6's browser
HEADING_RED = (0xa8, 0x14, 0x0e)   # the introduction page's title
KIOSK = "/usr/lib/kiosk/kiosk"
TEXTFILE_DIR = "/var/lib/prometheus/node-exporter"   # node exporter's textfile collector
NODE_EXPORTER = "http://127.0.0.1:9100/metrics"     # inside the container's network
APT = ["apt-get", "-y", "-q", "-o", "DPkg::Lock::Timeout=300"]
# The test's one drop-in: a container has no virtual terminal.
DROP_IN = """\
# The test's container has no virtual terminal (no tty7, no chvt, no vt7 for X).
[Service]
ExecStartPre=
StandardInput=null
TTYReset=no
TTYVHangup=no
TTYVTDisallocate=no
Environment=KIOSK_VT=
"""


def set_setting(path: pathlib.Path, key: str, value: str) -> None:
    """Sets `key` in an INI file as an operator would with an editor."""
    lines = path.read_text().splitlines()
    line = f"{key}={value}"
    for i, old in enumerate(lines):
        if old.split("=", 1)[0].strip() == key:
            lines[i] = line
            break
    else:
        lines.append(line)
    path.write_text("\n".join(lines) + "\n")


def acl_users(path: pathlib.Path) -> dict[int, int]:
    """The named users' entries of a file's access ACL, uid to permission bits, read from its
    extended attribute as the kernel keeps it (a 4-byte header, then 8-byte entries: tag,
    permissions, id; tag 2 is a named user): the container has no getfacl."""
    try:
        raw = os.getxattr(path, "system.posix_acl_access")
    except OSError:
        return {}
    entries = (struct.unpack_from("<HHI", raw, offset) for offset in range(4, len(raw), 8))
    return {uid: perm for tag, perm, uid in entries if tag == 2}


def scrape(url: str) -> str:
    """The node exporter's page, fetched directly (no proxy of this machine's environment)."""
    try:
        opener = urllib.request.build_opener(urllib.request.ProxyHandler({}))
        with opener.open(url, timeout=10) as answer:
            return answer.read().decode(errors="replace")
    except OSError:
        return ""


def with_version(deb: pathlib.Path, version: str, out: pathlib.Path) -> pathlib.Path:
    """The same package with a higher version, as an upgrade brings it."""
    tree = out / "tree"
    subprocess.run(["dpkg-deb", "-R", str(deb), str(tree)], check=True)
    control = tree / "DEBIAN/control"
    control.write_text(re.sub(r"^Version: .*$", f"Version: {version}", control.read_text(),
                              flags=re.M))
    built = out / f"kiosk_{version}_amd64.deb"
    subprocess.run(["dpkg-deb", "--root-owner-group", "-b", str(tree), str(built)], check=True,
                   capture_output=True)
    shutil.rmtree(tree)
    return built


# The viewable top-level windows' names, bottom to top, from a process of its own: Xlib ends the
# process whose connection loses its server, and the session's X server is ended on purpose here.
WINDOWS = """
import json, sys
sys.path.insert(0, sys.argv[1])
import harness
print(json.dumps([w.name for w in harness.XConnection(":0").top_level_windows() if w.viewable]))
"""


class Screen:
    """The session's X server (display :0 in the container's network), with the cookie of its
    current start; each look and each touch is a client of its own."""

    def __init__(self, box: booted.Container, work: pathlib.Path, artifacts: pathlib.Path):
        self.box = box
        self.cookie = work / "Xauthority"
        self.artifacts = artifacts
        self.shots = 0

    def _run(self, *args: str) -> subprocess.CompletedProcess | None:
        try:
            shutil.copy(self.box.path("/run/kiosk/Xauthority"), self.cookie)
            return subprocess.run(list(args), capture_output=True, text=True, timeout=60,
                                  env={"PATH": os.environ["PATH"], "DISPLAY": ":0",
                                       "XAUTHORITY": str(self.cookie)})
        except (OSError, subprocess.SubprocessError):
            return None

    def windows(self) -> list[str] | None:
        done = self._run(sys.executable, "-B", "-c", WINDOWS, str(pathlib.Path(
            harness.__file__).parent))
        if done is None or done.returncode != 0:
            return None
        return json.loads(done.stdout)

    def forms(self) -> list[str]:
        return [n for n in self.windows() or [] if n.startswith("Form")]

    def front(self) -> str | None:
        forms = self.forms()
        return forms[-1] if forms else None

    def menu_up(self) -> bool:
        forms = self.forms()
        return bool(forms) and forms[-1] == "Form1" and {"Form2", "Form3", "Form6"} <= set(forms)

    def touch(self, x: int, y: int) -> None:
        print(f"    touch ({x},{y})", flush=True)
        self._run("xdotool", "mousemove", str(x), str(y), "click", "1")

    def screenshot(self, name: str) -> pathlib.Path:
        self.shots += 1
        path = self.artifacts / f"{self.shots:02d}-{name}.png"
        done = self._run("import", "-display", ":0", "-window", "root", str(path))
        print(f"    screenshot {path}" + ("" if done and done.returncode == 0 else " (failed)"),
              flush=True)
        return path


# Eight workers that allocate and touch 64 MiB blocks in a loop, and a WebAssembly memory that
# grows by 64 MiB every 10 ms: the page takes all it can get, as fast as it can.
ALLOCATING_PAGE = """<!DOCTYPE html><html><head><meta charset="utf-8"><title>allocating</title>
</head><body><h1>allocating</h1><script>
const work = "const kept = []; for (;;) { const b = new Uint8Array(64 << 20); b.fill(7); " +
             "kept.push(b); }";
for (let i = 0; i < 8; i++)
  new Worker(URL.createObjectURL(new Blob([work], {type: "text/javascript"})));
const memory = new WebAssembly.Memory({initial: 1, maximum: 65536});
(function grow() {
  try { memory.grow(1024); new Uint8Array(memory.buffer).fill(7); } catch (e) {}
  setTimeout(grow, 10);
})();
</script></body></html>
"""


def session_pids(box: booted.Container) -> dict[int, str]:
    """This machine's ids of the processes of kiosk.service inside the container (the web
    processes among them, in PID namespaces of their sandbox's own), with their names as the
    kernel keeps them (15 characters)."""
    parents, names = {}, {}
    for entry in os.listdir("/proc"):
        with contextlib.suppress(OSError, ValueError, IndexError):
            if entry.isdigit() and "/system.slice/kiosk.service" in pathlib.Path(
                    f"/proc/{entry}/cgroup").read_text():
                stat = pathlib.Path(f"/proc/{entry}/stat").read_text()
                names[int(entry)] = stat.split("(", 1)[1].rsplit(")", 1)[0]
                parents[int(entry)] = int(stat.rsplit(")", 1)[1].split()[1])
    found = {}
    for pid, name in names.items():
        p, depth = pid, 0
        while p in parents and depth < 64:
            p, depth = parents[p], depth + 1
        with contextlib.suppress(OSError, ValueError, IndexError):
            # The first ancestor outside the unit is the container's systemd.
            if p == box.init_pid:
                found[pid] = name
    return found


def host_pids(box: booted.Container, name: str) -> list[int]:
    return [pid for pid, n in session_pids(box).items() if n == name]


def memory_bound(box: booted.Container, limit: int) -> pathlib.Path:
    """The memory cgroup that holds the session to the unit's MemoryMax=. Where the system
    inside has a memory controller of its own (cgroup v2), systemd's. Where this machine keeps
    the legacy hierarchy, which nspawn hands to the container read-only (so that the system
    inside cannot apply MemoryMax=), this machine applies the unit's value itself: a memory
    cgroup with the same limit, the session's processes moved into it (what they had taken
    before stays charged where it was: this kernel moves no charges), so that what the page
    takes is bounded."""
    own = box.path("/sys/fs/cgroup/system.slice/kiosk.service/memory.max")
    if own.exists():
        return own.parent
    mine = next(l for l in pathlib.Path("/proc/self/cgroup").read_text().splitlines()
                if l.split(":")[1] == "memory").split(":", 2)[2]
    bound = pathlib.Path("/sys/fs/cgroup/memory") / mine.lstrip("/") / f"kiosk-session-{os.getpid()}"
    bound.mkdir(exist_ok=True)
    box.cgroups.append(bound)
    (bound / "memory.limit_in_bytes").write_text(str(limit))
    for pid in session_pids(box):
        with contextlib.suppress(OSError):
            (bound / "cgroup.procs").write_text(str(pid))
    return bound


def bound_peak(bound: pathlib.Path) -> int:
    for name in ("memory.peak", "memory.max_usage_in_bytes"):
        with contextlib.suppress(OSError, ValueError):
            return int((bound / name).read_text())
    return 0


def main() -> int:
    p = argparse.ArgumentParser()
    p.add_argument("--deb-dir", required=True)
    ours, rest = p.parse_known_args()
    if os.geteuid() != 0:
        print("SKIP: booting a container needs root", flush=True)
        return 77
    cfg = harness.Config.from_argv(rest)
    debs = sorted(pathlib.Path(ours.deb_dir).glob("kiosk_*_amd64.deb"))
    started = time.monotonic()

    lock = booted.one_at_a_time()  # noqa: F841 (held until the test ends)

    with harness.Session(cfg, "package-install") as s:
        r = s.results
        r.require("one package to install", len(debs) == 1, str(debs))
        work = pathlib.Path(tempfile.mkdtemp(prefix="kiosk-booted-", dir="/var/tmp"))
        box = booted.Container(work, s.artifacts / "container.log")
        s.cleanups.append(box.close)
        upgrade = with_version(debs[0], "1.0+upgrade1", work)
        try:
            box.prepare()
            for deb in (debs[0], upgrade):
                shutil.copy(deb, box.root / "root" / deb.name)
            # Downloaded before the boot (the container has no network of its own); installed
            # inside with the guide's command.
            box.download(f"/root/{debs[0].name}", "xserver-xorg-video-dummy",
                         "prometheus-node-exporter")
            box.boot()
        except booted.Unavailable as why:
            print(f"SKIP: this machine cannot boot a Debian container: {why}", flush=True)
            return 77
        box.join_network()
        run = box.run

        def journal(since: str, unit: str = "kiosk") -> str:
            return run("journalctl", "-u", unit, "--since", since, "-o", "cat", "--no-pager",
                       check=False, quiet=True).stdout

        def now() -> str:
            return run("date", "+%Y-%m-%d %H:%M:%S", quiet=True).stdout.strip()

        def prop(name: str, unit: str = "kiosk") -> str:
            return run("systemctl", "show", "-P", name, unit, quiet=True).stdout.strip()

        def kiosk_processes() -> list[tuple[int, str, str]]:
            """(pid, cgroup, command line) of every process of user kiosk inside."""
            out = run("ps", "-u", "kiosk", "-o", "pid=,cgroup:200=,args=", check=False,
                      quiet=True).stdout
            return [(int(parts[0]), parts[1], parts[2]) for parts in
                    (line.split(None, 2) for line in out.splitlines()) if len(parts) == 3]

        def kiosks() -> list[int]:
            return [pid for pid, _, cmd in kiosk_processes() if cmd.split()[0] == KIOSK]

        screen = Screen(box, work, s.artifacts)

        def main_menu_back(label: str, timeout: float = 120) -> bool:
            back = harness.wait_until(screen.menu_up, timeout, 0.5)
            screen.screenshot(label)
            return bool(back)

        with r.section("install with the guide's command"):
            before = run("dpkg-query", "-W", "-f=${Package}\n", quiet=True).stdout.split()
            # The test's own: the X server's dummy video driver.
            run(*APT, "install", "xserver-xorg-video-dummy", timeout=600)
            done = run("sh", "-c", f"cd /root && {' '.join(APT)} install ./{debs[0].name}",
                       check=False, timeout=900)
            print(done.stdout[-1500:], done.stderr[-1500:], flush=True)
            r.require("apt-get install ./kiosk_*.deb on a fresh Debian 12", done.returncode == 0,
                      done.stderr[-800:])
            after = run("dpkg-query", "-W", "-f=${Package} ${Installed-Size}\n",
                        quiet=True).stdout.splitlines()
            brought = [line.split() for line in after if line.split()[0] not in before]
            size = sum(int(parts[1]) for parts in brought if len(parts) > 1) / 1024
            print(f"    the installation brought {len(brought)} packages, {size:.0f} MiB "
                  "(with recommends)", flush=True)
            passwd = run("getent", "passwd", "kiosk", check=False).stdout.split(":")
            r.check("user kiosk is a system user", len(passwd) > 3 and int(passwd[2]) < 1000,
                    str(passwd))
            r.equal("its home", passwd[5] if len(passwd) > 5 else None, "/var/lib/kiosk")

        with r.section("node exporter installed after the kiosk, as the guide says"):
            installing = time.monotonic()
            done = run(*APT, "install", "prometheus-node-exporter", check=False, timeout=600)
            r.require("apt-get install prometheus-node-exporter", done.returncode == 0,
                      done.stderr[-800:])
            print(f"    installed in {time.monotonic() - installing:.0f} s", flush=True)
            uid = int(passwd[2])
            folder = box.path(TEXTFILE_DIR)
            # What getfacl shows as user:kiosk:rwx, and the folder still root's.
            r.equal("user kiosk may write into node exporter's textfile folder at once",
                    (acl_users(folder).get(uid), folder.stat().st_uid), (0o7, 0))

        with r.section("kiosk-check and kiosk-passcode as the guide says"):
            check = run("kiosk-check", check=False)
            fails = [l for l in check.stdout.splitlines() if l.startswith("FAIL")]
            r.equal("kiosk-check fails while the published default codes are in force",
                    (check.returncode, [l.split(":")[1].strip() for l in fails]),
                    (1, ["ShutdownCode", "ServiceExitCode", "ShellCode"]))
            ini = box.path("/etc/kiosk/kiosk.ini")
            for key, code in OWN_CODES.items():
                made = run("kiosk-passcode", input=code + "\n")
                set_setting(ini, key, f'"{made.stdout.strip()}"')
            check = run("kiosk-check", check=False)
            r.equal("kiosk-check passes once the codes are the kiosk's own", check.returncode, 0)
            r.check("its checks ran as user kiosk", "checks run as user kiosk" in check.stdout)

        # The test's changes: the drop-in and the dummy video driver.
        for unit in ("kiosk.service", "kiosk-stopped.service"):
            drop = box.path(f"/etc/systemd/system/{unit}.d")
            drop.mkdir(parents=True, exist_ok=True)
            (drop / "container.conf").write_text(DROP_IN)
        conf = box.path("/etc/X11/xorg.conf.d")
        conf.mkdir(parents=True, exist_ok=True)
        dummy = harness.XORG_DUMMY_CONF
        (conf / "50-dummy.conf").write_text(dummy[dummy.index("EndSection") + 11:])
        run("systemctl", "daemon-reload")

        with r.section("systemctl enable --now kiosk"):
            since = enabled = now()
            # Type=notify: this returns once the kiosk's main menu is painted.
            done = run("systemctl", "enable", "--now", "kiosk", check=False, timeout=300)
            r.require("the unit starts", done.returncode == 0, done.stderr + journal(since)[-1500:])
            r.require("the main menu is on screen", main_menu_back("started"))
            processes = kiosk_processes()
            print("    processes of user kiosk:\n" + "\n".join(
                f"      {pid} {cg[-40:]} {cmd[:120]}" for pid, cg, cmd in processes), flush=True)
            r.check("the kiosk runs as user kiosk", len(kiosks()) == 1, str(processes))
            r.check("its X server runs as user kiosk, unprivileged",
                    any("/usr/lib/xorg/Xorg" in cmd for _, _, cmd in processes))
            r.check("every process of the session is in the unit's cgroup",
                    all(cg.endswith("/system.slice/kiosk.service") for _, cg, _ in processes),
                    str([(pid, cg) for pid, cg, _ in processes]))
            r.check("the web processes run inside bubblewrap",
                    any(cmd.startswith("/usr/bin/bwrap") and "WebKitWebProcess" in cmd
                        for _, _, cmd in processes))
            status = run("systemctl", "status", "kiosk", "--no-pager", check=False).stdout
            r.check("systemctl status: active (running)", "Active: active (running)" in status,
                    status[:600])
            bare = {"PATH": os.environ["PATH"], "DISPLAY": ":0"}
            refused = subprocess.run(["xdotool", "getmouselocation"], env=bare,
                                     capture_output=True, text=True, timeout=30)
            r.check("a client without the session's cookie is refused",
                    refused.returncode != 0, refused.stdout + refused.stderr)

        with r.section("node exporter serves the kiosk's metrics"):
            scraping = time.monotonic()
            # The kiosk writes kiosk.prom soon after its start and every 15 s.
            page = harness.wait_until(
                lambda: (text := scrape(NODE_EXPORTER)) and "kiosk_build_info{" in text and
                re.search(r"^node_textfile_scrape_error 0$", text, re.M) and text, 60, 1.0)
            print(f"    served after {time.monotonic() - scraping:.1f} s", flush=True)
            seen = [l for l in scrape(NODE_EXPORTER).splitlines()
                    if "textfile" in l or l.startswith("kiosk_build")] or ["no answer"]
            r.check("its /metrics has kiosk_build_info and no textfile error", bool(page),
                    "\n".join(seen) + "\n" +
                    run("ls", "-la", TEXTFILE_DIR, check=False, quiet=True).stdout +
                    "\n".join(l for l in journal(enabled).splitlines() if "metrics" in l))

        with r.section(f"退出 touched {EXIT_TOUCHES} times"):
            touched_from = time.monotonic()
            back = 0
            for _ in range(EXIT_TOUCHES):
                earlier = kiosks()
                screen.touch(*MENU_EXIT)
                if not harness.wait_until(lambda: (n := kiosks()) and n != earlier and
                                          screen.menu_up(), 60, 0.2):
                    break
                back += 1
            print(f"    {back} exits in {time.monotonic() - touched_from:.0f} s", flush=True)
            r.equal("the kiosk is back with its main menu after each exit", back, EXIT_TOUCHES)
            r.equal("the unit never restarted and stays active",
                    (prop("NRestarts"), prop("ActiveState")), ("0", "active"))

        with r.section("the introduction page"):
            screen.touch(*MENU_INTRODUCTION)

            def introduction_drawn():
                if screen.front() != "Form6":
                    return None
                shot = screen.screenshot("introduction")
                if not shot.exists():
                    return None
                page = harness.read_region(shot, *PAGE_AREA)
                return page if harness.fraction(page, harness.near(HEADING_RED, 40)) > 0.001 \
                    else None
            page = harness.wait_until(introduction_drawn, 60, 1.0)
            r.check("the introduction page is on screen, not an error page",
                    page is not None and not harness.looks_like_error_page(page))

        with r.section("a stopped kiosk (kill -STOP): systemd's watchdog"):
            since = now()
            pid = kiosks()[0]
            run("kill", "-STOP", str(pid))
            fired = harness.wait_until(lambda: "Watchdog timeout" in journal(since), 90, 1.0)
            r.check("systemd's watchdog ends the session (journal line)", bool(fired),
                    journal(since)[-1000:])
            r.check("as a failure", "Failed with result 'watchdog'" in journal(since),
                    journal(since)[-800:])
            r.check("and starts it again: the main menu is back",
                    main_menu_back("after-watchdog") and pid not in kiosks())

        with r.section("a page that allocates all it can (workers, WebAssembly)"):
            page_file = box.path("/usr/share/kiosk/content/单位简介.htm")
            original = page_file.read_bytes()
            limit = int(prop("MemoryMax"))
            bound = memory_bound(box, limit)
            print(f"    the session's bound: {limit >> 20} MiB ({bound})", flush=True)
            server = [pid for pid, _, cmd in kiosk_processes() if "/usr/lib/xorg/Xorg" in cmd]
            kiosk_before = kiosks()
            page_file.write_text(ALLOCATING_PAGE)
            since = now()
            peak = {"web": 0}

            def web_rss() -> None:
                for pid in host_pids(box, "WebKitWebProces"):
                    with contextlib.suppress(OSError, StopIteration, ValueError):
                        status = pathlib.Path(f"/proc/{pid}/status").read_text()
                        hwm = next(l for l in status.splitlines() if l.startswith("VmHWM:"))
                        peak["web"] = max(peak["web"], int(hwm.split()[1]) << 10)

            def ended() -> str | None:
                web_rss()
                lines = [l for l in journal(since).splitlines() if "renderer of Form6" in l]
                return lines[0] if lines else None
            touched = time.monotonic()
            screen.touch(*MENU_INTRODUCTION)
            line = harness.wait_until(ended, 180, 0.1)
            waited = time.monotonic() - touched
            screen.screenshot("allocating-page-ended")
            session_peak = bound_peak(bound)
            print(f"    web process peak {peak['web'] >> 20} MiB, the session's peak "
                  f"{session_peak >> 20} MiB, ended {waited:.1f} s after the touch: {line}",
                  flush=True)
            r.check("the allocating page's web process is ended", bool(line),
                    journal(since)[-1500:])
            # The kernel's peak counter may run a page or two past the limit while it charges
            # the allocation that it then refuses (seen: 4096 bytes past 2 GiB).
            r.check("within the session's bound", 0 < session_peak <= limit + (1 << 20),
                    f"{session_peak} of {limit}")
            r.check("X and the kiosk survive it",
                    all(box.path(f"/proc/{pid}").exists() for pid in server) and
                    kiosks() == kiosk_before and prop("ActiveState") == "active",
                    f"{server} {kiosk_before} -> {kiosks()}")
            oom = run("dmesg", check=False, quiet=True).stdout
            print("    " + "\n    ".join(l for l in oom.splitlines()[-40:]
                                        if "Killed process" in l or "oom" in l.lower())[-1500:],
                  flush=True)
            page_file.write_bytes(original)

            def introduction_back():
                if screen.front() != "Form6":
                    return None
                shot = screen.screenshot("after-allocating-page")
                if not shot.exists():
                    return None
                page = harness.read_region(shot, *PAGE_AREA)
                return page if harness.fraction(page, harness.near(HEADING_RED, 40)) > 0.001 \
                    else None
            r.check("the kiosk reloads the page as after a crash",
                    harness.wait_until(introduction_back, 120, 2.0) is not None,
                    journal(since)[-800:])
            adjustments = [pathlib.Path(f"/proc/{pid}/oom_score_adj").read_text().strip()
                           for pid in host_pids(box, "WebKitWebProces")]
            r.check("the web processes are first in line for the OOM killer",
                    adjustments and set(adjustments) == {"1000"}, str(adjustments))

        with r.section("systemctl restart kiosk"):
            old = prop("MainPID")
            done = run("systemctl", "restart", "kiosk", check=False, timeout=300)
            r.check("returns at once with the kiosk ready", done.returncode == 0, done.stderr)
            r.check("a new session, the main menu back",
                    prop("MainPID") != old and main_menu_back("restarted"))
            servers = [cmd for _, _, cmd in kiosk_processes() if "/usr/lib/xorg/Xorg" in cmd]
            r.equal("one X server", len(servers), 1)

        with r.section("the X server ends"):
            restarts = int(prop("NRestarts"))
            server = [pid for pid, _, cmd in kiosk_processes() if "/usr/lib/xorg/Xorg" in cmd]
            run("kill", "-KILL", *map(str, server))
            r.check("systemd starts the session again, the main menu back",
                    harness.wait_until(lambda: int(prop("NRestarts")) > restarts, 60, 0.5) and
                    main_menu_back("after-x-ended"), journal(since)[-800:])

        with r.section("journalctl -u kiosk"):
            text = journal(enabled)
            r.check("the kiosk's own lines", "kiosk: " in text, text[-800:])
            r.check("the X server's lines", "(II) " in text and "X.Org" in text, text[-800:])
            identifiers = run("journalctl", "-u", "kiosk", "-o", "verbose", "--no-pager",
                              "--since", enabled, check=False, quiet=True).stdout
            r.check("no line in a login session's scope",
                    "session-" not in "".join(re.findall(r"_SYSTEMD_UNIT=.*", identifiers)))

        with r.section("a kiosk that crashes again and again"):
            since = now()
            crashes = 0
            for _ in range(FAILURES_ALLOWED):
                # Each kiosk aborts once its main menu is up. (Not SIGSEGV sent from outside:
                # the engine's own handler of it does not always end the process.)
                running = harness.wait_until(lambda: screen.menu_up() and kiosks(), 90, 0.5)
                if not running:
                    break
                run("kill", "-ABRT", str(running[0]))
                harness.wait_until(lambda: running[0] not in kiosks(), 30, 0.2)
                crashes += 1
            r.equal("each crash is counted", crashes, FAILURES_ALLOWED)
            failed = harness.wait_until(
                lambda: prop("ActiveState") == "failed" and
                prop("ActiveState", "kiosk-stopped") == "active", 60, 0.5)
            status = run("systemctl", "status", "kiosk", "--no-pager", check=False).stdout
            print(status[:800], flush=True)
            r.check("systemctl status says failed", bool(failed) and "failed" in status,
                    status[:600])
            told = "\n".join(l for l in journal(since).splitlines() if "kiosk-session:" in l)
            print(told, flush=True)
            r.check("the session's log says it gave up",
                    f"the kiosk failed {FAILURES_ALLOWED} times in a row" in told, told)

            shown = harness.wait_until(lambda: "kiosk-stopped" in (screen.windows() or []),
                                       60, 1.0)
            screen.screenshot("given-up")
            r.check("the screen says the kiosk has stopped", bool(shown))
            run("systemctl", "restart", "kiosk", timeout=300)
            r.check("systemctl restart kiosk brings it back",
                    main_menu_back("back-after-given-up") and
                    prop("ActiveState", "kiosk-stopped") == "inactive")

        with r.section("systemctl stop kiosk"):
            since = now()
            run("systemctl", "stop", "kiosk", timeout=60)
            gone = harness.wait_until(lambda: not kiosk_processes(), 5, 0.1)
            r.check("no process of user kiosk within 5 s", bool(gone), str(kiosk_processes()))
            r.equal("a clean stop: inactive, no notice",
                    (prop("ActiveState"), prop("Result"), prop("ActiveState", "kiosk-stopped")),
                    ("inactive", "success", "inactive"))
            r.check("nothing left of the X session",
                    not box.path("/tmp/.X0-lock").exists() and
                    not box.path("/run/kiosk").exists())

        with r.section("a reboot"):
            run("systemctl", "start", "kiosk", timeout=300)
            run("systemctl", "reboot", check=False)
            code = box.wait_down(120)
            r.equal("the system inside reboots (nspawn's 133)", code, 133)
            box.boot()
            box.join_network()
            r.check("the kiosk starts again", main_menu_back("after-reboot"))
            shutdown = run("journalctl", "-b", "-1", "-u", "kiosk", "-o", "cat", "--no-pager",
                           check=False).stdout
            r.check("the shutdown was a clean stop", "Deactivated successfully" in shutdown and
                    "Failed with result" not in shutdown.split("Stopping")[-1], shutdown[-800:])

        with r.section("an upgrade with the kiosk running"):
            old = kiosks()
            done = run("sh", "-c", f"cd /root && {' '.join(APT)} install ./{upgrade.name}",
                       check=False, timeout=600)
            r.require("apt-get install of the higher version", done.returncode == 0,
                      done.stderr[-800:])
            r.check("the new kiosk runs in place of the old",
                    main_menu_back("upgraded") and kiosks() and not set(old) & set(kiosks()))
            exe = [os.readlink(box.path(f"/proc/{pid}/exe")) for pid in kiosks()]
            r.check("from the new files", exe and all("(deleted)" not in e for e in exe), str(exe))

        with r.section("apt-get purge kiosk with the kiosk running"):
            done = run(*APT, "purge", "kiosk", check=False, timeout=600)
            r.check("purge succeeds", done.returncode == 0, done.stderr[-800:])
            r.check("nothing said of a user left", "not removed" not in done.stdout + done.stderr,
                    done.stderr[-400:])
            r.check("no user kiosk", run("getent", "passwd", "kiosk", check=False).returncode != 0)
            r.check("no entry of the user left on node exporter's folder",
                    uid not in acl_users(box.path(TEXTFILE_DIR)), str(acl_users(folder)))
            r.check("no group kiosk", run("getent", "group", "kiosk", check=False).returncode != 0)
            r.equal("no process of the kiosk", run("ps", "-eo", "args=", quiet=True).stdout.count(
                "/usr/lib/kiosk/"), 0)
            for path in ("/var/lib/kiosk", "/etc/kiosk", "/usr/lib/kiosk", "/run/kiosk",
                         "/tmp/.X0-lock", "/lib/systemd/system/kiosk.service",
                         "/run/user/101"):
                r.check(f"{path} removed", not os.path.lexists(box.path(path)))
            units = run("systemctl", "list-units", "--all", "--no-legend", "kiosk*",
                        check=False).stdout.strip()
            r.equal("no unit of the kiosk, failed or not", units, "")

        print(f"    the package test took {time.monotonic() - started:.0f} s", flush=True)
        return r.finish()


if __name__ == "__main__":
    sys.exit(main())
