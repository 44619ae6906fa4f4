"""The Debian package on this machine, as an office's IT person uses it: installed with apt,
kiosk-check failing on the published default codes until they are set with kiosk-passcode, the
session started with the unit's own command line as user kiosk (startx, an X server without root
with the packaged X configuration, the packaged client; the dummy video driver and no virtual
terminal, which a container lacks), the introduction page seen on screen with the engine's
sandbox on, the main menu's exit touched again and again with the kiosk back each time and the
session never ending, the session stopped as systemd stops it, a kiosk that keeps failing left
stopped with a notice on screen, then enabled and purged, with every package the installation
brought removed again.

Root only (it installs a package and creates a user); exits 77 (skipped) otherwise.

    test_package_install.py --deb-dir DIR --kiosk BUILT_KIOSK --source-dir SRC
"""

from __future__ import annotations

import argparse
import contextlib
import dataclasses
import fcntl
import os
import pathlib
import grp
import pwd
import shlex
import signal
import subprocess
import sys
import time

sys.dont_write_bytecode = True
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "e2e"))
import harness  # noqa: E402

UNIT = pathlib.Path("/lib/systemd/system/kiosk.service")
MENU_INTRODUCTION = (204, 301)     # the main menu's "单位简介"
MENU_EXIT = (940, 28)              # the main menu's "退出"
EXIT_TOUCHES = 15
FAILURES_ALLOWED = 5               # kiosk-session's run of failures before it gives up
# Codes of this kiosk's own, in place of the published defaults, as the guide has them set.
OWN_CODES = {"ExitCode": "21", "ShutdownCode": "3124", "ServiceExitCode": "4213",
             "ShellCode": "5231"}
PAGE_AREA = (0, 0, 926, 768)       # Form6's browser
HEADING_RED = (0xa8, 0x14, 0x0e)   # the introduction page's title
# Options only Xorg on a virtual terminal takes; Xvfb refuses them.
XORG_ONLY = {"vt7", "-keeptty"}
APT = ["apt-get", "-y", "-q", "-o", "DPkg::Lock::Timeout=300"]
SANDBOX_OFF = ("no-sandbox", "disable-sandbox", "disable_sandbox", "DISABLE_SANDBOX")


def sh(*args: str, check: bool = False, **kw) -> subprocess.CompletedProcess:
    print(f"    $ {shlex.join(args)}", flush=True)
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    done = subprocess.run(list(args), capture_output=True, text=True, env=env, **kw)
    if check and done.returncode != 0:
        raise harness.Abort(f"{shlex.join(args)} exited {done.returncode}: "
                            f"{(done.stdout + done.stderr)[-1500:]}")
    return done


def installed_packages() -> set[str]:
    out = sh("dpkg-query", "-W", "-f=${Package}:${Architecture} ${db:Status-Abbrev}\n").stdout
    return {line.split()[0] for line in out.splitlines()
            if len(line.split()) > 1 and line.split()[1].startswith("i")}


def set_setting(path: pathlib.Path, key: str, value: str) -> None:
    """Sets `key` in an INI file as an operator would with an editor: its line replaced, or
    added at the end."""
    lines = path.read_text().splitlines()
    line = f"{key}={value}"
    for i, old in enumerate(lines):
        if old.split("=", 1)[0].strip() == key:
            lines[i] = line
            break
    else:
        lines.append(line)
    path.write_text("\n".join(lines) + "\n")


def installed() -> bool:
    status = sh("dpkg-query", "-W", "-f=${Status}", "kiosk").stdout
    return "installed" in status and "not-installed" not in status


def unit_settings() -> dict[str, list[str]]:
    settings: dict[str, list[str]] = {}
    for line in UNIT.read_text().splitlines():
        if "=" in line and not line.startswith(("#", "[")):
            key, value = line.split("=", 1)
            settings.setdefault(key, []).append(value)
    return settings


def session_server_options(settings) -> list[str]:
    """The X server options of the unit's ExecStart (after "--"), the display number and the
    options for a virtual terminal left out."""
    server = settings["ExecStart"][0].split(" -- ", 1)[1].split()
    return [o for o in server if o not in XORG_ONLY and not o.startswith(":")]


def process_details(pids) -> list[tuple[int, int, str, str]]:
    """(pid, uid, command line, environment) of each process still there."""
    details = []
    for pid in pids:
        try:
            cmdline = pathlib.Path(f"/proc/{pid}/cmdline").read_bytes().replace(b"\0", b" ")
            environ = pathlib.Path(f"/proc/{pid}/environ").read_bytes().replace(b"\0", b" ")
            status = pathlib.Path(f"/proc/{pid}/status").read_text()
        except OSError:
            continue
        uid = int(next(l for l in status.splitlines() if l.startswith("Uid:")).split()[2])
        details.append((pid, uid, cmdline.decode(errors="replace"),
                        environ.decode(errors="replace")))
    return details


def all_pids() -> list[int]:
    return [int(e) for e in os.listdir("/proc") if e.isdigit()]


def connect(session: harness.Session, number: int, proc) -> harness.Display | None:
    """A Display for the session's X server once it takes clients (as this test's own
    connection; stopping it stops the session)."""
    try:
        return harness.Display(session, number, proc, "session")
    except RuntimeError:
        return None


def main() -> int:
    p = argparse.ArgumentParser()
    p.add_argument("--deb-dir", required=True)
    ours, rest = p.parse_known_args()
    if os.geteuid() != 0:
        print("SKIP: installing a package needs root", flush=True)
        return 77
    cfg = harness.Config.from_argv(rest)
    debs = sorted(pathlib.Path(ours.deb_dir).glob("kiosk_*_amd64.deb"))

    # One package test on this machine at a time, whichever build directory it runs from.
    lock = open("/tmp/kiosk-package-install.lock", "w")
    fcntl.flock(lock, fcntl.LOCK_EX)

    with harness.Session(cfg, "package-install") as s:
        r = s.results
        runtime = pathlib.Path("/run/user/kiosk-test")
        proc = None

        before = installed_packages()

        def purge():
            if installed():
                sh(*APT, "purge", "kiosk")
            # What the installation brought (the X server, the terminal, ...) goes too.
            brought = sorted(installed_packages() - before)
            if brought:
                sh(*APT, "purge", *brought)
            with contextlib.suppress(OSError):
                subprocess.run(["rm", "-rf", str(runtime)], check=False)
        s.cleanups.append(purge)

        with r.section("install"):
            r.require("one package to install", len(debs) == 1, str(debs))
            if installed():  # left over by an interrupted run
                sh(*APT, "purge", "kiosk", check=True)
            done = sh(*APT, "install", str(debs[0].resolve()), check=True)
            r.require("apt-get install ./kiosk_*.deb", installed(), done.stdout[-500:])
            user = pwd.getpwnam("kiosk")
            r.check("user kiosk is a system user", user.pw_uid < 1000, str(user))
            r.equal("its home", user.pw_dir, "/var/lib/kiosk")
            home = os.stat("/var/lib/kiosk")
            r.equal("its home belongs to it", (home.st_uid, home.st_gid),
                    (user.pw_uid, user.pw_gid))
            ini = os.stat("/etc/kiosk/kiosk.ini")
            r.equal("kiosk.ini: root's, readable by group kiosk only",
                    (ini.st_uid, grp.getgrgid(ini.st_gid).gr_name, oct(ini.st_mode & 0o777)),
                    (0, "kiosk", "0o640"))

        with r.section("kiosk-check and kiosk-passcode as the guide says"):
            check = sh("kiosk-check")
            print(check.stdout, flush=True)
            fails = [l for l in check.stdout.splitlines() if l.startswith("FAIL")]
            r.equal("kiosk-check fails while the published default codes are in force",
                    (check.returncode, [l.split(":")[1].strip() for l in fails]),
                    (1, ["ShutdownCode", "ServiceExitCode", "ShellCode"]))
            ini_path = pathlib.Path("/etc/kiosk/kiosk.ini")
            for key, code in OWN_CODES.items():
                made = sh("kiosk-passcode", input=code + "\n", check=True)
                set_setting(ini_path, key, f'"{made.stdout.strip()}"')
            check = sh("kiosk-check")
            print(check.stdout, flush=True)
            r.equal("kiosk-check passes once the codes are the kiosk's own", check.returncode, 0)
            r.check("its checks ran as user kiosk", "checks run as user kiosk" in check.stdout)
            r.check("it read /etc/kiosk/kiosk.ini",
                    "settings file /usr/lib/kiosk/kiosk.ini (/etc/kiosk/kiosk.ini)" in
                    check.stdout, check.stdout[:300])
            r.equal("nothing on its stderr", check.stderr, "")

        settings = unit_settings()
        options = session_server_options(settings)
        user = pwd.getpwnam("kiosk")
        kiosk_uid = user.pw_uid
        runtime.mkdir(mode=0o700, exist_ok=True)
        os.chown(runtime, user.pw_uid, user.pw_gid)
        # An X server without root reads its configuration only from /etc/X11 and the like.
        # The unit's own -config (kiosk.conf) stays; the dummy video driver comes from a folder
        # of configuration beside it, as an office's own screen settings would.
        confdir = pathlib.Path(f"/etc/X11/kiosk-package-test-{os.getpid()}.d")
        confdir.mkdir(exist_ok=True)
        dummy = harness.XORG_DUMMY_CONF
        flags_end = dummy.index("EndSection") + len("EndSection\n")
        (confdir / "dummy.conf").write_text(dummy[flags_end:])
        s.cleanups.append(lambda: subprocess.run(["rm", "-rf", str(confdir)], check=False))
        env = {"HOME": user.pw_dir, "USER": "kiosk", "LOGNAME": "kiosk",
               "SHELL": user.pw_shell, "PATH": "/usr/local/bin:/usr/bin:/bin",
               "XDG_RUNTIME_DIR": str(runtime)}
        for assignment in settings.get("Environment", []):
            key, value = assignment.split("=", 1)
            env[key] = value
        startx, client = settings["ExecStart"][0].split(" -- ", 1)[0].split()
        r.equal("the session's client", client, "/usr/lib/kiosk/kiosk-session")
        xlog = pathlib.Path(user.pw_dir) / "xorg-test.log"

        def start_session(label: str):
            """The unit's command line as user kiosk: (process, its stderr's text, number)."""
            number = next(n for n in harness.DISPLAY_NUMBERS
                          if not os.path.exists(f"/tmp/.X{n}-lock") and
                          not os.path.exists(f"/tmp/.X11-unix/X{n}"))
            stderr_path = s.artifacts / f"{label}.stderr.txt"
            err = open(stderr_path, "wb")
            command = ["runuser", "-u", "kiosk", "--", "env", "-i",
                       *(f"{k}={v}" for k, v in env.items()), startx, client, "--",
                       f":{number}", "-configdir", confdir.name, "-noreset",
                       "-logfile", str(xlog), *options]
            print(f"    $ {shlex.join(command)}", flush=True)
            started = subprocess.Popen(command, cwd=user.pw_dir, stdin=subprocess.DEVNULL,
                                       stdout=err, stderr=err, start_new_session=True,
                                       preexec_fn=harness._die_with_parent)
            err.close()
            s.cleanups.append(lambda: harness._kill_group(started))
            text = lambda: stderr_path.read_text(errors="replace")  # noqa: E731
            r.require("the X server comes up", harness.wait_until(
                lambda: started.poll() is not None or
                os.path.exists(f"/tmp/.X11-unix/X{number}"), 30) and started.poll() is None,
                text()[-1500:])
            return started, text, number

        def stop_session(session_proc) -> None:
            """As systemd stops the unit: SIGTERM to every process of the session."""
            for pid in harness.process_tree(session_proc.pid):
                with contextlib.suppress(ProcessLookupError):
                    os.kill(pid, signal.SIGTERM)
            try:
                session_proc.wait(timeout=30)
            except subprocess.TimeoutExpired:
                pass

        def kiosks(session_proc) -> list[int]:
            return [pid for pid, _, cmd, _ in
                    process_details(harness.process_tree(session_proc.pid))
                    if cmd.split(" ", 1)[0] == "/usr/lib/kiosk/kiosk"]

        with r.section("the session as the unit starts it, as user kiosk"):
            # The unit's own command line: startx with the packaged client and the unit's X
            # server options, as user kiosk in the environment systemd gives the service. Only
            # what needs a virtual terminal and a screen differs: no "vt7 -keeptty", another
            # display number, and the dummy video driver's configuration.
            proc, stderr_text, number = start_session("session")

            # startx gave the server a cookie: without it no client gets in.
            bare = dict(os.environ, DISPLAY=f":{number}")
            bare.pop("XAUTHORITY", None)
            refused = subprocess.run(["xdpyinfo"], env=bare, capture_output=True, text=True,
                                     timeout=30)
            r.check("a client without the session's cookie is refused", refused.returncode != 0,
                    refused.stdout[:200] + refused.stderr[:200])
            os.environ["XAUTHORITY"] = f"{user.pw_dir}/.Xauthority"
            display = harness.wait_until(lambda: connect(s, number, proc), 10, 0.5)
            r.require("the test connects with the session's cookie", display is not None)
            display.env["XAUTHORITY"] = os.environ["XAUTHORITY"]  # for xset, xdotool, import
            xset = display.run("xset", "q")
            r.check("no screen saver (timeout 0)", "timeout:  0 " in xset, xset)
            if "does not have the DPMS Extension" in xset:
                print("    note: this X driver has no power management; -dpms is not visible "
                      "here", flush=True)
            else:
                r.check("no display power management", "DPMS is Disabled" in xset, xset)

            def ready():
                order = display.windows_in_stacking_order()
                return proc.poll() is not None or (
                    bool(order) and order[-1] == "Form1" and
                    {"Form2", "Form3", "Form6"} <= set(order))
            harness.wait_until(ready, 90, 0.2)
            harness.wait_until(lambda: display.focused_window_name() == "Form1", 5)
            r.require("the kiosk starts and shows the main menu",
                      proc.poll() is None and display.front_window_name() == "Form1",
                      f"status {proc.poll()}, windows {display.windows_in_stacking_order()}, "
                      f"stderr:\n{stderr_text()[-1500:]}")

            # The main menu's exit, touched again and again as soon as the menu is back: the
            # kiosk comes back each time, and the session and its X server never end.
            servers = [pid for pid, _, cmd, _ in process_details(harness.process_tree(proc.pid))
                       if "Xorg" in cmd]
            back = 0
            for _ in range(EXIT_TOUCHES):
                earlier = kiosks(proc)
                display.touch(*MENU_EXIT)
                if not harness.wait_until(lambda: (now := kiosks(proc)) and now != earlier and
                                          ready() and proc.poll() is None, 60, 0.2):
                    break
                back += 1
            r.equal(f"the kiosk is back with its main menu after each of {EXIT_TOUCHES} exits",
                    back, EXIT_TOUCHES)
            r.check("the session never ended (the unit stays active, no restart counted)",
                    proc.poll() is None and all(os.path.exists(f"/proc/{pid}") for pid in servers),
                    stderr_text()[-800:])
            r.check("no exit counted as a failure", "kiosk-session:" not in stderr_text(),
                    stderr_text()[-800:])

            display.touch(*MENU_INTRODUCTION)
            r.require("Form6 comes in front", harness.wait_until(
                lambda: display.front_window_name() == "Form6", 15),
                str(display.windows_in_stacking_order()))

            def introduction_drawn():
                page = display.region(display.screenshot("introduction"), *PAGE_AREA)
                red = harness.fraction(page, harness.near(HEADING_RED, 40))
                return page if red > 0.001 else None
            page = harness.wait_until(introduction_drawn, 30, 1.0)
            r.check("the introduction page is on screen (its red title)", page is not None)
            r.check("not the engine's error page",
                    page is not None and not harness.looks_like_error_page(page))

            tree = harness.process_tree(proc.pid)
            details = process_details(tree)
            print("    processes:\n" + "\n".join(
                f"      {pid} uid {uid}: {cmd[:160]}" for pid, uid, cmd, _ in details), flush=True)
            r.check("the X server is the session's own", any(
                "Xorg" in cmd and uid == kiosk_uid for _, uid, cmd, _ in details))
            r.check("the X server, the kiosk and its engine run as user kiosk", all(
                uid == kiosk_uid for pid, uid, cmd, _ in details if pid != proc.pid),
                str([(pid, uid) for pid, uid, _, _ in details]))
            engine = [d for d in details if "WebProcess" in d[2]]
            r.check("the engine's processes are there", bool(engine))
            switched_off = [(pid, cmd[:200]) for pid, _, cmd, environ in details
                            if any(flag in cmd or flag in environ for flag in SANDBOX_OFF)]
            r.equal("no sandbox-off switch in any command line or environment", switched_off, [])
            if any("WebKitWebProcess" in d[2] for d in details):
                sandboxes = [d[0] for d in details
                             if os.path.basename(d[2].split(" ", 1)[0]) == "bwrap"]
                r.check("WebKit's web processes run inside bubblewrap", bool(sandboxes),
                        f"bwrap processes {sandboxes}")
            r.check("nothing on stderr says error", "kiosk: error" not in stderr_text(),
                    stderr_text()[-800:])

            xorg_log = xlog.read_text(errors="replace")
            for flag in ("DontVTSwitch", "DontZap"):
                r.check(f"the X server runs with {flag} from /etc/X11/kiosk.conf",
                        f'(**) Option "{flag}" "true"' in xorg_log,
                        "\n".join(l for l in xorg_log.splitlines() if "Option" in l)[:800])
            r.check("the X server read the packaged kiosk.conf",
                    'Using config file: "/etc/X11/kiosk.conf"' in xorg_log)
        with r.section("stopped as systemd stops the unit"):
            # A SIGTERM to the kiosk alone ends it as its exit does: it comes back.
            earlier = kiosks(proc)
            r.require("the kiosk process is found", len(earlier) == 1, str(earlier))
            os.kill(earlier[0], signal.SIGTERM)
            r.check("a SIGTERM to the kiosk alone brings it back", harness.wait_until(
                lambda: (now := kiosks(proc)) and now != earlier and ready(), 60, 0.2))
            display.x.close()
            stop_session(proc)
            r.check("the session ends", proc.poll() is not None)
            r.check("no process of user kiosk is left", harness.wait_until(
                lambda: not [d for d in process_details(all_pids()) if d[1] == kiosk_uid], 10),
                str([d[2][:80] for d in process_details(all_pids()) if d[1] == kiosk_uid]))

        with r.section("a kiosk that keeps failing"):
            # A misspelt setting: each start stops with a box naming it, touched away.
            ini_path = pathlib.Path("/etc/kiosk/kiosk.ini")
            ini_path.write_text(ini_path.read_text() + "WeatherHots=weather.example.com\n")
            proc, stderr_text, number = start_session("failing")
            os.environ["XAUTHORITY"] = f"{user.pw_dir}/.Xauthority"
            display = harness.wait_until(lambda: connect(s, number, proc), 10, 0.5)
            r.require("the test connects with the session's cookie", display is not None)
            display.env["XAUTHORITY"] = os.environ["XAUTHORITY"]
            boxes = 0
            for attempt in range(FAILURES_ALLOWED):
                box = harness.wait_until(lambda: proc.poll() is None and kiosks(proc) and
                                         display.visible_windows(), 60, 0.2)
                if not box:
                    break
                earlier = kiosks(proc)
                seen = box[-1]
                shot = display.screenshot(f"failing-{attempt + 1}")
                inner = dataclasses.replace(seen, x=seen.x + 3, y=seen.y + 3,
                                            width=seen.width - 6, height=seen.height - 6)
                ok = harness.box_button_centre(display, inner, shot)
                if ok:
                    display.touch(*ok)
                else:
                    display.key("Return")
                if not harness.wait_until(lambda: not set(earlier) & set(kiosks(proc)), 30, 0.2):
                    break
                boxes += 1
            r.equal("each failing start says why in a box, touched away", boxes, FAILURES_ALLOWED)
            notice = harness.wait_until(
                lambda: [w for w in display.visible_windows() if w.name == "xmessage"], 30, 0.2)
            display.screenshot("given-up")
            r.check("after a run of failures the screen says the kiosk stopped", bool(notice),
                    str([w.name for w in display.visible_windows()]))
            r.check("and the kiosk is not started again", harness.wait_until(
                lambda: not kiosks(proc), 10) and proc.poll() is None)
            r.check("the session's log says so",
                    f"the kiosk failed {FAILURES_ALLOWED} times in a row" in stderr_text(),
                    stderr_text()[-800:])
            r.check("each failure names the misspelt setting", stderr_text().count(
                "kiosk.ini: WeatherHots:") == FAILURES_ALLOWED, stderr_text()[-800:])
            told = sh("/usr/lib/kiosk/kiosk-stopped").stdout
            r.check("the notice says where to look and how to start it again",
                    "journalctl -u kiosk" in told and "systemctl restart kiosk" in told, told)
            display.x.close()
            stop_session(proc)
            r.check("the given-up session ends when stopped", proc.poll() is not None)

        with r.section("purge"):
            # On a kiosk PC prerm stops the service; here the kiosk was started by hand.
            if proc is not None:
                harness._kill_group(proc)
            # Enabled as the README says (with no systemd running, only the link is made).
            sh("systemctl", "enable", "kiosk")
            wants = pathlib.Path("/etc/systemd/system/multi-user.target.wants/kiosk.service")
            r.check("systemctl enable links the unit", wants.is_symlink())
            sh(*APT, "purge", "kiosk", check=True)
            r.check("the unit's link is gone", not wants.is_symlink())
            r.check("package gone", not installed())
            r.check("user kiosk removed", all(u.pw_name != "kiosk" for u in pwd.getpwall()))
            r.check("group kiosk removed", all(g.gr_name != "kiosk" for g in grp.getgrall()))
            for path in ("/var/lib/kiosk", "/etc/kiosk", "/usr/lib/kiosk", str(UNIT),
                         "/usr/share/kiosk", "/etc/X11/kiosk.conf", "/usr/share/doc/kiosk"):
                r.check(f"{path} removed", not os.path.lexists(path))
            purge()
            r.equal("the machine's packages are as they were before the installation",
                    sorted(installed_packages() ^ before), [])
        return r.finish()


if __name__ == "__main__":
    sys.exit(main())
