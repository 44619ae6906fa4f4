"""The Debian package as built: its files, its conffile, its dependencies, its maintainer
scripts and its systemd unit (systemd-analyze verify). Reads the package, installs nothing.

    check_package.py --deb-dir DIR --source-dir SRC
"""

from __future__ import annotations

import argparse
import json
import pathlib
import re
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "e2e"))
import harness  # noqa: E402

# Packages that belong on a build machine or a test machine, never on a kiosk.
FORBIDDEN_DEPENDS = re.compile(
    r"(-dev|-dbg|-dev-tools)$|^(cmake|ninja-build|g\+\+|gcc|clang|clang-format|pkg-config|xvfb|"
    r"xdotool|imagemagick|python3|git|libqt6test6|x11-apps|nodejs|openssl)$|"
    # Qt's Chromium-based web engine, which the kiosk left: no security updates in Debian 12.
    r"^libqt6web(engine)")
REQUIRED_DEPENDS = [
    "libwebkit2gtk-4.1-0", "libgtk-3-0", "bubblewrap", "xdg-dbus-proxy", "libsodium23", "libxrandr2", "libxtst6", "libqt6widgets6", "libqt6gui6",
    "xserver-xorg-core", "xserver-xorg-input-libinput", "xauth", "kbd", "polkitd",
    "fonts-noto-cjk", "xterm", "adduser",
    # setfacl: user kiosk's entry on node exporter's textfile folder (postinst).
    "acl",
]
# x11-utils cannot be installed beside xterm's recommended luit in Debian 12 (luit breaks
# x11-utils << 7.7+6, and apt takes luit): depending on it fails `apt-get install` on a fresh
# system. xinit (startx) keeps what it started running past a stop of the unit.
UNINSTALLABLE_DEPENDS = ["x11-utils", "xinit"]


def run(*args: str, **kw) -> subprocess.CompletedProcess:
    return subprocess.run(list(args), capture_output=True, text=True, **kw)


def package_names(depends: str) -> list[str]:
    """The names in a Depends field; for "a | b" both."""
    names = []
    for item in depends.split(","):
        for alternative in item.split("|"):
            name = alternative.strip().split(" ", 1)[0].split(":", 1)[0]
            if name:
                names.append(name)
    return names


def library_package(soname: str) -> str:
    """The package that holds the 64-bit library the loader finds for `soname`."""
    for line in run("ldconfig", "-p").stdout.splitlines():
        m = re.match(r"\s*(\S+) \((.*?)\) => (\S+)", line)
        if m and m.group(1) == soname and "x86-64" in m.group(2):
            path = m.group(3)
            for candidate in (path, "/usr" + path if not path.startswith("/usr/") else path[4:]):
                owner = run("dpkg", "-S", candidate)
                if owner.returncode == 0:
                    return owner.stdout.split(":", 1)[0]
    return ""


# Runs a polkit rules file as polkitd would (JavaScript, a polkit object with addRule) and
# asks it for each (action, user): what the first rule that answers says, or None.
POLKIT_HARNESS = r"""
const fs = require("fs");
const rules = [];
const polkit = {addRule: f => rules.push(f), log: () => {},
                Result: {YES: "yes", NO: "no", AUTH_ADMIN: "auth_admin",
                         AUTH_ADMIN_KEEP: "auth_admin_keep", AUTH_SELF: "auth_self",
                         AUTH_SELF_KEEP: "auth_self_keep", NOT_HANDLED: null}};
new Function("polkit", fs.readFileSync(process.argv[1], "utf8"))(polkit);
const asked = JSON.parse(process.argv[2]);
console.log(JSON.stringify(asked.map(([id, user]) => {
    for (const rule of rules) {
        const answer = rule({id: id}, {user: user, local: true, active: true});
        if (answer !== undefined && answer !== null) return answer;
    }
    return null;
})));
"""


def polkit_decisions(rules_file: pathlib.Path, asked) -> list | str:
    done = run("node", "-e", POLKIT_HARNESS, "--", str(rules_file), json.dumps(asked))
    if done.returncode != 0:
        return f"the rules file does not run: {done.stderr.strip()}"
    return json.loads(done.stdout)


def main() -> int:
    p = argparse.ArgumentParser()
    p.add_argument("--deb-dir", required=True)
    p.add_argument("--source-dir", required=True)
    a = p.parse_args()
    source = pathlib.Path(a.source_dir)
    debs = sorted(pathlib.Path(a.deb_dir).glob("kiosk_*_amd64.deb"))
    r = harness.Results("package")
    with r.section("the package file"):
        r.require(f"one kiosk_<version>_amd64.deb in {a.deb_dir}", len(debs) == 1, str(debs))
        deb = debs[0]
        print(f"    {deb}: {deb.stat().st_size} bytes", flush=True)

    with tempfile.TemporaryDirectory(prefix="kiosk-deb-") as tmp:
        root = pathlib.Path(tmp) / "root"
        control = pathlib.Path(tmp) / "control"
        subprocess.run(["dpkg-deb", "-x", str(deb), str(root)], check=True)
        subprocess.run(["dpkg-deb", "-e", str(deb), str(control)], check=True)
        fields = {k: run("dpkg-deb", "-f", str(deb), k).stdout.strip()
                  for k in ("Package", "Version", "Architecture", "Depends", "Suggests")}
        listing = run("dpkg-deb", "-c", str(deb)).stdout.splitlines()
        modes = {}
        for line in listing:
            parts = line.split(None, 5)
            path = parts[5].split(" -> ")[0].removeprefix(".")
            modes[path.rstrip("/") or "/"] = (parts[0], parts[1])

        with r.section("control"):
            r.equal("package name", fields["Package"], "kiosk")
            r.equal("architecture", fields["Architecture"], "amd64")
            # Its textfile collector serves the kiosk's metrics to the office's Prometheus.
            r.equal("suggests node exporter", fields["Suggests"], "prometheus-node-exporter")
            r.check("file named after name, version and architecture",
                    deb.name == f"kiosk_{fields['Version']}_amd64.deb", deb.name)

        with r.section("files"):
            expected = {
                "/usr/lib/kiosk/kiosk": "-rwxr-xr-x",
                "/usr/lib/kiosk/kiosk-session": "-rwxr-xr-x",
                "/usr/lib/kiosk/kiosk-stopped": "-rwxr-xr-x",
                "/usr/lib/kiosk/kiosk-wakealarm": "-rwxr-xr-x",
                "/lib/systemd/system/kiosk-wakealarm.service": "-rw-r--r--",
                "/usr/share/doc/kiosk/examples/working-calendar.txt": "-rw-r--r--",
                "/lib/systemd/system/kiosk-stopped.service": "-rw-r--r--",
                "/etc/X11/kiosk.conf": "-rw-r--r--",
                # The operator's documentation, as Debian packages carry it.
                "/usr/share/doc/kiosk/guide.md": "-rw-r--r--",
                "/usr/share/doc/kiosk/copyright": "-rw-r--r--",
                "/usr/share/doc/kiosk/changelog.gz": "-rw-r--r--",
                # What the IT desk loads into its Prometheus (the guide, section 12).
                "/usr/share/doc/kiosk/examples/kiosk-alerts.yml": "-rw-r--r--",
                "/usr/share/doc/kiosk/examples/prometheus-kiosks.yml": "-rw-r--r--",
                "/usr/share/doc/kiosk/examples/kiosks.yml": "-rw-r--r--",
                "/usr/share/man/man8/kiosk.8.gz": "-rw-r--r--",
                "/usr/share/man/man8/kiosk-check.8.gz": "-rw-r--r--",
                "/usr/share/man/man1/kiosk-passcode.1.gz": "-rw-r--r--",
                "/usr/lib/kiosk/循环播放.swf": "-rw-r--r--",
                "/usr/lib/kiosk/kiosk.ini": "lrwxrwxrwx",
                "/usr/bin/kiosk-passcode": "-rwxr-xr-x",
                "/usr/bin/kiosk-check": "-rwxr-xr-x",
                "/lib/systemd/system/kiosk.service": "-rw-r--r--",
                "/usr/share/polkit-1/rules.d/50-kiosk.rules": "-rw-r--r--",
                # Holds the codes' hashes: not for every user (postinst gives it to group kiosk).
                "/etc/kiosk/kiosk.ini": "-rw-r-----",
            }
            # The Ansible role and its sample playbook, as in the source.
            ansible = source / "packaging" / "ansible"
            for item in sorted(ansible.rglob("*")):
                inside = f"/usr/share/doc/kiosk/examples/ansible/{item.relative_to(ansible)}"
                expected[inside] = "drwxr-xr-x" if item.is_dir() else "-rw-r--r--"
            expected["/usr/share/doc/kiosk/examples/ansible"] = "drwxr-xr-x"
            for content in sorted((source / "deploy" / "content").iterdir()):
                expected[f"/usr/share/kiosk/content/{content.name}"] = "-rw-r--r--"
            # The banner's Flash player: its runtime only (its files' names carry the hashes of
            # its build).
            player = sorted(p for p in modes if p.startswith("/usr/lib/kiosk/ruffle/"))
            r.check("the banner's player: ruffle.js and its WebAssembly",
                    "/usr/lib/kiosk/ruffle/ruffle.js" in player
                    and any(p.endswith(".wasm") for p in player), str(player))
            for path in player:
                if path.endswith((".js", ".wasm")):
                    expected[path] = "-rw-r--r--"
            for path, mode in expected.items():
                r.equal(f"{path} ({mode})", modes.get(path, ("absent",))[0], mode)
            r.equal("kiosk.ini beside the kiosk points to /etc/kiosk/kiosk.ini",
                    str((root / "usr/lib/kiosk/kiosk.ini").readlink()), "/etc/kiosk/kiosk.ini")
            owners = {owner for _, owner in modes.values()}
            r.equal("every file belongs to root", owners, {"root/root"})
            directories = {"/", "/etc", "/etc/kiosk", "/etc/X11", "/usr/share/man",
                           "/usr/share/man/man1", "/usr/share/man/man8", "/lib", "/lib/systemd", "/lib/systemd/system",
                           "/usr", "/usr/bin", "/usr/lib", "/usr/lib/kiosk",
                           "/usr/lib/kiosk/ruffle", "/usr/share",
                           "/usr/share/doc", "/usr/share/doc/kiosk", "/usr/share/kiosk",
                           "/usr/share/doc/kiosk/examples",
                           "/usr/share/kiosk/content", "/usr/share/polkit-1",
                           "/usr/share/polkit-1/rules.d"}
            extra = sorted(set(modes) - set(expected) - directories)
            r.equal("nothing else (no tests, headers, libraries or build files)", extra, [])
            for binary in ("usr/lib/kiosk/kiosk", "usr/bin/kiosk-check", "usr/bin/kiosk-passcode"):
                info = run("file", "-b", str(root / binary)).stdout
                r.check(f"/{binary} is a stripped x86-64 executable",
                        "x86-64" in info and ", stripped" in info, info.strip())

        with r.section("settings installed"):
            conffiles = (control / "conffiles").read_text().split()
            r.equal("the settings and the session's X configuration are the conffiles",
                    conffiles, ["/etc/kiosk/kiosk.ini", "/etc/X11/kiosk.conf"])
            ini = dict(harness.read_ini(root / "etc/kiosk/kiosk.ini"))
            r.equal("ContentDir is the packaged sample content", ini.get("ContentDir"),
                    "/usr/share/kiosk/content")
            # User kiosk's login shell is nologin: the terminal must run a shell itself.
            r.equal("ShellCommand is the terminal the package brings, with a shell",
                    ini.get("ShellCommand"), "xterm -e bash -l")
            r.equal("ShutdownCommand is what the polkit rule allows", ini.get("ShutdownCommand"),
                    "systemctl poweroff")
            rule = root / "usr/share/polkit-1/rules.d/50-kiosk.rules"
            decisions = polkit_decisions(rule, [
                ("org.freedesktop.login1.power-off", "kiosk"),
                ("org.freedesktop.login1.power-off-multiple-sessions", "kiosk"),
                ("org.freedesktop.login1.reboot", "kiosk"),
                ("org.freedesktop.login1.power-off", "alice"),
                ("org.freedesktop.packagekit.package-install", "kiosk"),
            ])
            r.equal("the polkit rule lets user kiosk power off, nothing else and no one else",
                    decisions, ["yes", "yes", None, None, None])

        with r.section("dependencies"):
            names = package_names(fields["Depends"])
            print(f"    Depends: {fields['Depends']}", flush=True)
            for name in REQUIRED_DEPENDS:
                r.check(f"depends on {name}", name in names)
            r.equal("no package that breaks the installation or the unit's stop",
                    [n for n in names if n in UNINSTALLABLE_DEPENDS], [])
            r.equal("no build or test packages", [n for n in names
                                                  if FORBIDDEN_DEPENDS.search(n)], [])
            # Every library the programs load comes from a package it depends on.
            for binary in ("usr/lib/kiosk/kiosk", "usr/bin/kiosk-check"):
                needed = re.findall(r"\(NEEDED\)\s+Shared library: \[(.+?)\]",
                                    run("readelf", "-d", str(root / binary)).stdout)
                missing = []
                for lib in needed:
                    owner = library_package(lib)
                    if owner not in names:
                        missing.append(f"{lib} ({owner or 'no package'})")
                r.equal(f"/{binary}: every library's package is a dependency", missing, [])

        with r.section("maintainer scripts and session"):
            for script in ("postinst", "prerm", "postrm"):
                path = control / script
                r.check(f"{script} is an executable shell script",
                        path.exists() and path.stat().st_mode & 0o111 != 0)
                syntax = run("sh", "-n", str(path))
                r.check(f"{script}: shell syntax", syntax.returncode == 0, syntax.stderr)
            syntax = run("sh", "-n", str(root / "usr/lib/kiosk/kiosk-session"))
            r.check("kiosk-session: shell syntax", syntax.returncode == 0, syntax.stderr)
            postinst = (control / "postinst").read_text()
            r.check("postinst creates the system user kiosk",
                    re.search(r"adduser .*--system .*kiosk", postinst.replace("\\\n", " "))
                    is not None)
            # Installing node exporter after the kiosk gives user kiosk its folder at once.
            triggers = control / "triggers"
            r.equal("a trigger on node exporter's textfile folder",
                    triggers.read_text() if triggers.exists() else None,
                    "interest-noawait /var/lib/prometheus/node-exporter\n")
            postrm = (control / "postrm").read_text()
            r.check("postrm removes the user on purge", "deluser" in postrm and "purge" in postrm)

        with r.section("the session's X server"):
            xconf = (root / "etc/X11/kiosk.conf").read_text()
            flags = dict(re.findall(r'^\s*Option\s+"(\w+)"\s+"(\w+)"', xconf, re.M))
            r.equal("no switch to a text console, no Ctrl+Alt+Backspace",
                    (flags.get("DontVTSwitch"), flags.get("DontZap")), ("true", "true"))

        with r.section("documentation"):
            for page in ("man8/kiosk.8.gz", "man8/kiosk-check.8.gz", "man1/kiosk-passcode.1.gz"):
                shown = run("man", "--warnings", "-l", "-Tutf8", str(root / "usr/share/man" / page),
                            env={"LANG": "C.UTF-8", "MANWIDTH": "80", "PATH": "/usr/bin:/bin"})
                r.check(f"{page}: renders without warnings",
                        shown.returncode == 0 and not shown.stderr.strip(), shown.stderr[-500:])
            guide = (root / "usr/share/doc/kiosk/guide.md").read_text()
            for topic in ("apt-get install", "kiosk-passcode", "kiosk-check",
                          "systemctl enable --now kiosk", "journalctl -u kiosk", "Xorg.0.log",
                          "ContentDir", "apt-get purge", "su -"):
                r.check(f"the guide tells of {topic}", topic in guide)
            lint = run("lintian", "--no-tag-display-limit", str(deb))
            errors = [l for l in lint.stdout.splitlines() if l.startswith("E:")]
            print("    lintian:\n" + "\n".join("      " + l for l in lint.stdout.splitlines()),
                  flush=True)
            r.equal("lintian: no errors", errors, [])

        with r.section("systemd unit"):
            unit = root / "lib/systemd/system/kiosk.service"
            stopped = root / "lib/systemd/system/kiosk-stopped.service"
            wakealarm = root / "lib/systemd/system/kiosk-wakealarm.service"
            # The units as installed: their programs are looked up in the package's tree, beside
            # this machine's own units (the targets they are ordered against). The man page
            # they name is checked above.
            for host_unit in pathlib.Path("/lib/systemd/system").iterdir():
                if host_unit.is_file() and not (unit.parent / host_unit.name).exists():
                    (unit.parent / host_unit.name).write_bytes(host_unit.read_bytes())
            # The programs of other packages they run (chvt) come from this machine.
            for unit_file in (unit, stopped, wakealarm):
                for program in re.findall(r"^Exec\w+=[-+!@:]*(/\S+)", unit_file.read_text(), re.M):
                    inside = root / program.lstrip("/")
                    if not inside.exists() and pathlib.Path(program).exists():
                        inside.parent.mkdir(parents=True, exist_ok=True)
                        inside.write_bytes(pathlib.Path(program).read_bytes())
                        inside.chmod(0o755)
            verify = run("systemd-analyze", "verify", "--man=no", f"--root={root}",
                         "/lib/systemd/system/kiosk.service",
                         "/lib/systemd/system/kiosk-stopped.service",
                         "/lib/systemd/system/kiosk-wakealarm.service")
            r.check("systemd-analyze verify: no complaint",
                    verify.returncode == 0 and not verify.stdout.strip() and
                    not verify.stderr.strip(), (verify.stdout + verify.stderr).strip())
            settings = {}
            for line in unit.read_text().splitlines():
                if "=" in line and not line.startswith(("#", "[")):
                    key, value = line.split("=", 1)
                    settings.setdefault(key, []).append(value)
            r.equal("runs as user kiosk", settings.get("User"), ["kiosk"])
            r.equal("restarts whenever it ends", settings.get("Restart"), ["always"])
            r.equal("the notice on screen when the kiosk is given up", settings.get("OnFailure"),
                    ["kiosk-stopped.service"])
            r.check("a start limit as back-off",
                    "StartLimitBurst" in settings and "StartLimitIntervalSec" in settings)
            r.equal("stderr into the journal", settings.get("StandardError"), ["journal"])
            # A login session (PAMName=) would take every process of the session out of the
            # unit's cgroup: its stop, its journal and its memory bound would not reach them.
            r.equal("no login session", settings.get("PAMName"), None)
            r.equal("ready when the kiosk says so, with the kiosk's watchdog",
                    (settings.get("Type"), settings.get("NotifyAccess"),
                     settings.get("WatchdogSec")), (["notify"], ["all"], ["30"]))
            r.check("a memory bound the kernel keeps, and the unit lives on after an OOM kill",
                    "MemoryMax" in settings and settings.get("OOMPolicy") == ["continue"])
            server = settings.get("ExecStart", [""])[0].split(" -- ", 1)[-1].split()
            for flag in (["-nocursor"], ["-nolisten", "tcp"], ["-s", "0"], ["-dpms"],
                         ["-config", "kiosk.conf"]):
                r.check(f"X server started with {' '.join(flag)}",
                        any(server[i:i + len(flag)] == flag for i in range(len(server))),
                        " ".join(server))
            client = settings.get("ExecStart", [""])[0].split(" -- ", 1)[0].split()
            r.check("the session's client is the packaged kiosk-session",
                    "/usr/lib/kiosk/kiosk-session" in client, " ".join(client))
    return r.finish()


if __name__ == "__main__":
    sys.exit(main())
