"""Bad deployments, as an office's IT person makes them, against the real kiosk binary and
against kiosk-check: the same message, and the status that says the kiosk does not start.

The kiosk shows its message in a box on an X display (Xvfb) and on stderr; the box is
dismissed with one touch on OK. kiosk-check needs no display. Run as root, both run as user
nobody: root reads every file, the kiosk's own user does not.

    test_bad_deployments.py --kiosk KIOSK --check-tool KIOSK_CHECK --source-dir SRC
"""

from __future__ import annotations

import argparse
import dataclasses
import os
import pathlib
import shutil
import stat
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "e2e"))
import harness  # noqa: E402

NOBODY = 65534
NOT_RUN = None


@dataclasses.dataclass
class Row:
    name: str
    message: str          # in the kiosk's one "kiosk:" line and in kiosk-check's one FAIL line
    kiosk_status: int | None   # NOT_RUN: the kiosk would start
    check_status: int | None   # NOT_RUN: not for kiosk-check


ROWS = [
    # Lines name the file read, by its name.
    Row("settings file not found",
        "nowhere.ini: (file): settings file {d}/nowhere.ini not found", 2, 2),
    Row("settings file of another name", "site.ini: ExitCode: holds a code in the clear", 2, 2),
    Row("settings file is a directory", "{d}/empty is a directory, not a settings file", 2, 2),
    Row("settings file unreadable",
        "no permission to read settings file {d}/kiosk.ini (as user ", 2, 2),
    Row("settings file in utf-16", "{d}/kiosk.ini is UTF-16 (little-endian), not UTF-8", 2, 2),
    Row("settings file is binary", "{d}/kiosk.ini is not UTF-8 text", 2, 2),
    Row("settings file empty", "{d}/kiosk.ini is empty", 2, 2),
    Row("settings line without a value",
        "{d}/kiosk.ini line 4: not a setting (Name=value)", 2, 2),
    Row("code in the clear", "kiosk.ini: ExitCode: holds a code in the clear", 2, 2),
    # A misspelt name would leave its setting at the default without a word.
    Row("misspelt setting name",
        "kiosk.ini: WeatherHots: {d}/kiosk.ini line {last}: not a setting of the kiosk (did you "
        "mean WeatherHost?)", 2, 2),
    # The INI reader would take the last one without a word.
    Row("setting given twice",
        "kiosk.ini: IdleResetSeconds: {d}/kiosk.ini lines {first[IdleResetSeconds]} and {last}: "
        "given more than once, and only the last would count: keep one", 2, 2),
    # The command is started without a shell: "||" and what follows would be arguments.
    Row("shell syntax in the shutdown command",
        'kiosk.ini: ShutdownCommand: "||" is shell syntax, but the command is started without a '
        'shell: it would reach systemctl as the argument "||"', 2, 2),
    # The INI reader would make "xterm -T Operator shell-e bash -l" of it.
    Row("quotes in the shell command",
        "kiosk.ini: ShellCommand: {d}/kiosk.ini line {first[ShellCommand]}: the INI reader takes "
        "away double quotes inside a value", 2, 2),
    # The kiosk starts, and warns in its log; kiosk-check fails.
    Row("published default code left in force",
        "kiosk.ini: ShellCode: is still the published default code, which anyone can look up: "
        "set a code of your own (run kiosk-passcode, type the digits 1-5 at its prompt)",
        NOT_RUN, 1),
    Row("two-digit shell code",
        "kiosk.ini: ShellCode: is a code of fewer than 4 digits", NOT_RUN, 1),
    # The kiosk starts; its shell code would open nothing.
    Row("shell command's program not installed",
        "kiosk.ini: ShellCommand: shell command's program konsole: not found on PATH (",
        NOT_RUN, 1),
    # The office's hours and calendar: the key, and for the calendar its file and line.
    Row("working calendar line not a date",
        'kiosk.ini: WorkingCalendar: holidays.txt line 3: "National Day" is not a date '
        '(YYYY-MM-DD) followed by off or on', 2, 2),
    Row("office hours with the rest-day scheduler",
        "kiosk.ini: OfficeHours: cannot be used with RestDayScheduler=true", 2, 2),
    Row("maintenance time inside the office hours",
        "kiosk.ini: MaintenanceTime: 12:00 lies inside OfficeHours; it must be outside the hours",
        2, 2),
    Row("content directory missing",
        "kiosk.ini: ContentDir: content directory {d}/missing: does not exist", 2, 2),
    Row("content directory unreadable",
        "kiosk.ini: ContentDir: content directory {d}/content: no permission to read it", 2, 2),
    Row("blank page missing",
        "kiosk.ini: ContentDir: blank page {d}/content/blank.html: missing", 2, 2),
    Row("glyph bitmap in another case",
        "kiosk.ini: ContentDir: glyph bitmap {d}/content/snap1.BMP: missing (there is "
        "snap1.bmp: file names are case-sensitive)", 2, 2),
    Row("glyph bitmap missing",
        "kiosk.ini: ContentDir: glyph bitmap {d}/content/snap1r.BMP: missing", 2, 2),
    # The kiosk starts without these; kiosk-check says what visitors would miss.
    Row("catalogue page missing", "page {d}/content/jzm3.htm: missing", NOT_RUN, 1),
    Row("banner missing", "banner {d}/empty/循环播放.swf: cannot be played: not found", NOT_RUN, 1),
    # The operator's banner beside the settings file: one frame and nothing on its stage.
    Row("banner that shows nothing",
        "banner {d}/循环播放.swf: cannot be played: it places nothing on the stage", NOT_RUN, 1),
    # As on a kernel that lets no user create namespaces.
    Row("engine sandbox refused",
        "web engine sandbox: bubblewrap cannot start one (bwrap: No permissions to create new "
        "namespace", NOT_RUN, 1),
    Row("valid", "", NOT_RUN, 0),
    Row("run as root",
        "refusing to run as root: the kiosk runs as its own unprivileged user", 2, NOT_RUN),
]


def hashed(passcode_tool: str, code: str) -> str:
    done = subprocess.run([passcode_tool], input=code + "\n", capture_output=True, text=True,
                          check=True, timeout=60)
    return done.stdout.strip()


def own_codes(passcode_tool: str) -> bytes:
    """The three codes that have published defaults, set to codes of this deployment's own, as
    an operator does with kiosk-passcode."""
    lines = []
    for key, code in (("ShutdownCode", "3124"), ("ServiceExitCode", "4213"), ("ShellCode", "5231")):
        lines.append(f'{key}="{hashed(passcode_tool, code)}"\n')
    return "".join(lines).encode()


def set_setting(text: bytes, key: str, value: str) -> bytes:
    """`text` with the line of `key` replaced, as an operator edits it."""
    lines = text.splitlines(keepends=True)
    at = [i for i, l in enumerate(lines) if l.split(b"=", 1)[0].strip() == key.encode()]
    assert len(at) == 1, f"{key} on {len(at)} lines of the sample deployment"
    lines[at[0]] = f"{key}={value}\n".encode()
    return b"".join(lines)


def first_lines(ini: pathlib.Path) -> dict[str, int]:
    """The line number of each setting's first line in `ini`."""
    first: dict[str, int] = {}
    try:
        lines = ini.read_bytes().decode("utf-8").splitlines()
    except (OSError, UnicodeDecodeError):
        return first
    for number, line in enumerate(lines, 1):
        if "=" in line and not line.lstrip().startswith(";"):
            first.setdefault(line.split("=", 1)[0].strip(), number)
    return first


def prepare(row: Row, source: pathlib.Path, d: pathlib.Path, kiosk_dir: pathlib.Path,
            root: bool, codes: bytes, short_shell_code: str) -> tuple[pathlib.Path, pathlib.Path]:
    """Makes the deployment of `row` in d; returns the settings path and the kiosk directory."""
    os.chmod(d, 0o755)
    content = d / "content"
    shutil.copytree(source / "deploy" / "content", content)
    ini = d / "kiosk.ini"
    shutil.copy(source / "deploy" / "kiosk.ini", ini)
    (d / "empty").mkdir()
    text = ini.read_bytes() + codes
    ini.write_bytes(text)
    settings = ini
    name = row.name
    if name == "settings file not found":
        settings = d / "nowhere.ini"
    elif name == "settings file of another name":
        settings = d / "site.ini"
        settings.write_bytes(text + b"ExitCode=12\n")
    elif name == "settings file is a directory":
        settings = d / "empty"
    elif name == "settings file unreadable":
        # Nobody may read it; as its owner, the test's own user may not either.
        os.chmod(ini, 0o600 if root else 0o200)
    elif name == "settings file in utf-16":
        ini.write_bytes(b"\xff\xfe" + text.decode("utf-8").encode("utf-16-le"))
    elif name == "settings file is binary":
        ini.write_bytes(b"\x7fELF\x02\x01\x01" + bytes(9))
    elif name == "settings file empty":
        ini.write_bytes(b"")
    elif name == "settings line without a value":
        ini.write_bytes(b"; kiosk\nContentDir=content\n\nSupportPhone 0591-8765432\n" + text)
    elif name == "misspelt setting name":
        ini.write_bytes(text + b"WeatherHots=weather.example.com\n")
    elif name == "published default code left in force":
        ini.write_bytes(b"".join(l for l in text.splitlines(keepends=True)
                                 if not l.startswith(b"ShellCode=")))
    elif name == "two-digit shell code":
        ini.write_bytes(b"".join(l for l in text.splitlines(keepends=True)
                                 if not l.startswith(b"ShellCode="))
                        + f'ShellCode="{short_shell_code}"\n'.encode())
    elif name == "code in the clear":
        ini.write_bytes(text + b"ExitCode=12\n")
    elif name == "working calendar line not a date":
        (d / "holidays.txt").write_text("# holidays\n2026-10-01 off\nNational Day\n")
        ini.write_bytes(text + b"OfficeHours=08:00-17:30\nWorkingCalendar=holidays.txt\n")
    elif name == "office hours with the rest-day scheduler":
        ini.write_bytes(set_setting(text, "RestDayScheduler", "true") +
                        b"OfficeHours=08:00-17:30\n")
    elif name == "maintenance time inside the office hours":
        ini.write_bytes(text + b"OfficeHours=08:00-17:30\nMaintenanceTime=12:00\n")
    elif name == "content directory missing":
        ini.write_bytes(set_setting(text, "ContentDir", "missing"))
    elif name == "setting given twice":
        ini.write_bytes(text + b"IdleResetSeconds=60\n")
    elif name == "shell syntax in the shutdown command":
        ini.write_bytes(set_setting(text, "ShutdownCommand", "systemctl poweroff || poweroff -f"))
    elif name == "quotes in the shell command":
        ini.write_bytes(set_setting(text, "ShellCommand", 'xterm -T "Operator shell" -e bash -l'))
    elif name == "shell command's program not installed":
        ini.write_bytes(set_setting(text, "ShellCommand", "konsole -e bash -l"))
    elif name == "content directory unreadable":
        os.chmod(content, 0o700 if root else 0o200)
    elif name == "blank page missing":
        (content / "blank.html").unlink()
    elif name == "glyph bitmap in another case":
        (content / "snap1.BMP").rename(content / "snap1.bmp")
    elif name == "glyph bitmap missing":
        (content / "snap1r.BMP").unlink()
    elif name == "catalogue page missing":
        (content / "jzm3.htm").unlink()
    elif name == "banner missing":
        kiosk_dir = d / "empty"
    elif name == "banner that shows nothing":
        (d / "循环播放.swf").write_bytes(bytes.fromhex(
            "4657530618000000700008 7a00005fa0000c010040000000".replace(" ", "")))
    return settings, kiosk_dir


def as_nobody() -> None:
    os.setgroups([])
    os.setgid(NOBODY)
    os.setuid(NOBODY)


def run_kiosk(s: harness.Session, display: harness.Display, kiosk: pathlib.Path,
              settings: pathlib.Path, home: pathlib.Path, drop: bool, label: str):
    """Starts the kiosk, waits for its box, touches OK. Returns (status, stderr, box seen)."""
    env = dict(display.env)
    for k in ("KIOSK_ALLOW_ROOT", "KIOSK_SETTINGS", "QT_QPA_PLATFORM"):
        env.pop(k, None)
    env.update({"KIOSK_SETTINGS": str(settings), "HOME": str(home), "QT_QPA_PLATFORM": "xcb",
                "LANG": "C.UTF-8"})
    err_path = s.artifacts / f"{label}.stderr.txt"
    err = open(err_path, "wb")
    proc = subprocess.Popen([str(kiosk)], env=env, cwd=home, stdin=subprocess.DEVNULL,
                            stdout=err, stderr=err, start_new_session=True,
                            preexec_fn=as_nobody if drop else None)
    err.close()
    try:
        box = harness.wait_until(
            lambda: proc.poll() is not None or display.visible_windows(), 60, 0.1)
        seen = None
        if proc.poll() is None and box:
            seen = display.visible_windows()[-1]
            shot = display.screenshot(label)
            inner = dataclasses.replace(seen, x=seen.x + 3, y=seen.y + 3,
                                        width=seen.width - 6, height=seen.height - 6)
            ok = harness.box_button_centre(display, inner, shot)
            if ok:
                display.touch(*ok)
            else:
                display.key("Return")
        try:
            status = proc.wait(timeout=15)
        except subprocess.TimeoutExpired:
            status = None
        return status, err_path.read_text(errors="replace"), seen
    finally:
        harness._kill_group(proc)


def main() -> int:
    p = argparse.ArgumentParser()
    p.add_argument("--check-tool", required=True)
    p.add_argument("--passcode-tool", required=True)
    ours, rest = p.parse_known_args()
    cfg = harness.Config.from_argv(rest)
    root = os.geteuid() == 0
    with harness.Session(cfg, "bad-deployments") as s:
        r = s.results
        display = s.xvfb()
        codes = own_codes(ours.passcode_tool)
        short_shell_code = hashed(ours.passcode_tool, "52")
        for row in ROWS:
            with r.section(row.name):
                if row.name == "run as root" and not root:
                    print("    skipped: only root can be refused", flush=True)
                    continue
                with tempfile.TemporaryDirectory(prefix="kiosk-deployment-") as tmp:
                    d = pathlib.Path(tmp)
                    settings, kiosk_dir = prepare(row, cfg.source_dir, d, cfg.kiosk.parent, root,
                                                  codes, short_shell_code)
                    try:
                        last = len((d / "kiosk.ini").read_bytes().splitlines())
                    except OSError:
                        last = 0
                    message = row.message.format(d=d, last=last,
                                                 first=first_lines(d / "kiosk.ini"))
                    label = row.name.replace(" ", "-")
                    if row.kiosk_status is not NOT_RUN:
                        home = d / "home"
                        home.mkdir()
                        os.chmod(home, 0o777)
                        status, err, box = run_kiosk(s, display, cfg.kiosk, settings, home,
                                                     root and row.name != "run as root", label)
                        lines = [l for l in err.splitlines() if l.startswith("kiosk: ")]
                        r.check("kiosk: one stderr line with the message",
                                len(lines) == 1 and message in lines[0], err[-600:])
                        r.check("kiosk: the message in a box on screen", box is not None)
                        r.equal("kiosk: exit status", status, row.kiosk_status)
                    if row.check_status is not NOT_RUN:
                        args = [ours.check_tool, "--kiosk-dir", str(kiosk_dir), str(settings)]
                        if root:
                            args[1:1] = ["--user", "nobody"]
                        env = {k: v for k, v in os.environ.items()
                               if k not in ("KIOSK_SETTINGS", "DISPLAY")}
                        # The sample's terminal, whether or not this machine has one installed.
                        fake = d / "bin"
                        fake.mkdir()
                        os.chmod(fake, 0o755)
                        (fake / "xterm").write_text("#!/bin/sh\nexit 0\n")
                        os.chmod(fake / "xterm", 0o755)
                        if row.name == "engine sandbox refused":
                            (fake / "bwrap").write_text(
                                "#!/bin/sh\necho 'bwrap: No permissions to create new namespace, "
                                "likely because the kernel does not allow non-privileged user "
                                "namespaces.' >&2\nexit 1\n")
                            os.chmod(fake / "bwrap", 0o755)
                        env["PATH"] = f"{fake}:{env.get('PATH', '/usr/bin:/bin')}"
                        done = subprocess.run(args, capture_output=True, text=True, env=env,
                                              timeout=60)
                        fails = [l for l in done.stdout.splitlines() if l.startswith("FAIL ")]
                        if message:
                            r.check("kiosk-check: one FAIL line with the message",
                                    len(fails) == 1 and message in fails[0],
                                    done.stdout + done.stderr)
                        else:
                            r.equal("kiosk-check: no FAIL line", fails, [])
                        r.equal("kiosk-check: exit status", done.returncode, row.check_status)
                        if root:
                            r.check("kiosk-check: ran as user nobody",
                                    "checks run as user nobody" in done.stdout, done.stdout[:200])
                    # Let the temporary directory go whatever the row made unreadable.
                    for path in (d / "content", d / "kiosk.ini"):
                        if path.exists():
                            os.chmod(path, stat.S_IRWXU)
        return r.finish()


if __name__ == "__main__":
    sys.exit(main())
