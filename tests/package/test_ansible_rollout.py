"""The package's Ansible role and playbook rolled out to a booted Debian 12, as an office's IT
person runs them: the target is a fresh root file system from debootstrap with an ssh server
(and python3-apt, as a Debian 12 installation has it), booted in a container with systemd as PID
1 (booted.py); ansible-playbook reaches it over ssh on the container's loopback, as root, with a
key made for this run. The operator codes come from a vault encrypted for this run.

- first run: the kiosk package (copied to the unit) and node exporter installed, kiosk.ini
  written and checked, the codes hashed, the kiosk enabled and running; no code and no hash in
  the playbook's output (with -vvv --diff), no code on any command line inside while it runs;
- second run: nothing changed (changed=0), the kiosk not restarted;
- a portal address the kiosk's allow-list refuses, given to the pilot: the run stops at
  kiosk-check with its message, the pilot keeps its settings and its kiosk running, and the
  unit after the pilot is never reached.

The container has no virtual terminal and no GPU: as in the package's test, one drop-in takes
the unit's terminal away and the X server gets the dummy video driver (both put into the tree
before the boot, as an office's own screen settings would be).

Root only; exits 77 (skipped) with one line where this machine cannot boot a container.

    test_ansible_rollout.py --deb-dir DIR --kiosk BUILT_KIOSK --source-dir SRC
"""

from __future__ import annotations

import argparse
import base64
import os
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time

sys.dont_write_bytecode = True
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "e2e"))
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import booted  # noqa: E402
import harness  # noqa: E402
from test_package_install import DROP_IN  # noqa: E402

# Long enough that none of them turns up in a log by chance.
CODES = {"kiosk_exit_code": "3412354", "kiosk_service_exit_code": "4135213",
         "kiosk_shutdown_code": "2531451", "kiosk_shell_code": "5314215"}
CODE_KEYS = {"kiosk_exit_code": "ExitCode", "kiosk_service_exit_code": "ServiceExitCode",
             "kiosk_shutdown_code": "ShutdownCode", "kiosk_shell_code": "ShellCode"}
# An address outside every allow-listed domain: kiosk-check refuses it, so would the kiosk.
REFUSED_PORTAL = "http://www.example.com/"
PILOT = "kiosk-pilot"
NEXT = "kiosk-next"


def base64_forms(text: str) -> list[str]:
    """How `text` shows inside any base64 text, whatever its place in the encoded bytes: the
    middle of its encoding at each of the three alignments."""
    raw = text.encode()
    return [base64.b64encode(b"\0" * shift + raw).decode()[4:-4] for shift in range(3)]


def recap(output: str) -> dict[str, dict[str, int]]:
    """The PLAY RECAP's counts per host."""
    found = {}
    for line in output.splitlines():
        m = re.match(r"^(\S+)\s+:\s+((?:\w+=\d+\s*)+)$", line.strip())
        if m:
            found[m.group(1)] = {k: int(v) for k, v in re.findall(r"(\w+)=(\d+)", m.group(2))}
    return found


class CommandLineWatch:
    """Reads the command line of every process inside the container while a run goes on, and
    keeps those that hold one of the codes."""

    def __init__(self, box: booted.Container, secrets: list[str]):
        self.box = box
        self.secrets = secrets
        self.seen: list[str] = []
        self.looks = 0
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._watch, daemon=True)

    def _inside(self) -> set[int]:
        # The container's processes are those whose PID namespace is its init's.
        try:
            ns = os.readlink(f"/proc/{self.box.init_pid}/ns/pid")
        except OSError:
            return set()
        pids = set()
        for entry in os.listdir("/proc"):
            if entry.isdigit():
                try:
                    if os.readlink(f"/proc/{entry}/ns/pid") == ns:
                        pids.add(int(entry))
                except OSError:
                    pass
        return pids

    def _watch(self) -> None:
        while not self._stop.is_set():
            for pid in self._inside():
                try:
                    line = pathlib.Path(f"/proc/{pid}/cmdline").read_bytes().replace(b"\0", b" ")
                except OSError:
                    continue
                text = line.decode(errors="replace")
                if any(secret in text for secret in self.secrets):
                    self.seen.append(text[:200])
            self.looks += 1
            self._stop.wait(0.05)

    def __enter__(self) -> "CommandLineWatch":
        self._thread.start()
        return self

    def __exit__(self, *exc) -> None:
        self._stop.set()
        self._thread.join()


def main() -> int:
    p = argparse.ArgumentParser()
    p.add_argument("--deb-dir", required=True)
    ours, rest = p.parse_known_args()
    if os.geteuid() != 0:
        print("SKIP: booting a container needs root", flush=True)
        return 77
    for tool in ("ansible-playbook", "ansible-vault", "ssh", "ssh-keygen"):
        if not shutil.which(tool):
            print(f"FAIL: no {tool} (scripts/install-deps installs it)", flush=True)
            return 1
    cfg = harness.Config.from_argv(rest)
    debs = sorted(pathlib.Path(ours.deb_dir).resolve().glob("kiosk_*_amd64.deb"))
    started = time.monotonic()

    lock = booted.one_at_a_time()  # noqa: F841 (held until the test ends)

    with harness.Session(cfg, "ansible-rollout") as s:
        r = s.results
        r.require("one package to roll out", len(debs) == 1, str(debs))
        work = pathlib.Path(tempfile.mkdtemp(prefix="kiosk-ansible-", dir="/var/tmp"))
        box = booted.Container(work / "box", s.artifacts / "container.log")
        s.cleanups.append(box.close)
        s.cleanups.append(lambda: shutil.rmtree(work, ignore_errors=True))

        # The throwaway key the controller logs in with.
        key = work / "id_ed25519"
        subprocess.run(["ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", str(key)],
                       check=True)
        try:
            box.prepare()
            # The target as installed: an ssh server, python3-apt for Ansible's apt module;
            # and the test's own X video driver.
            box.install("openssh-server", "python3-apt", "xserver-xorg-video-dummy")
            shutil.copy(debs[0], box.root / "root" / debs[0].name)
            # Downloaded before the boot (the container has no network of its own); the role
            # installs them inside, offline, from the cache.
            box.download(f"/root/{debs[0].name}", "prometheus-node-exporter")
            (box.root / "root" / debs[0].name).unlink()
        except booted.Unavailable as why:
            print(f"SKIP: this machine cannot boot a Debian container: {why}", flush=True)
            return 77
        ssh_dir = box.root / "root/.ssh"
        ssh_dir.mkdir(mode=0o700, exist_ok=True)
        (ssh_dir / "authorized_keys").write_text(key.with_suffix(".pub").read_text())
        (ssh_dir / "authorized_keys").chmod(0o600)
        (box.root / "etc/ssh/sshd_config.d/test.conf").write_text(
            "# The test's controller: root with its key, on the container's loopback only.\n"
            "ListenAddress 127.0.0.1\nPermitRootLogin prohibit-password\n"
            "PasswordAuthentication no\n")
        for unit in ("kiosk.service", "kiosk-stopped.service"):
            drop = box.root / f"etc/systemd/system/{unit}.d"
            drop.mkdir(parents=True, exist_ok=True)
            (drop / "container.conf").write_text(DROP_IN)
        conf = box.root / "etc/X11/xorg.conf.d"
        conf.mkdir(parents=True, exist_ok=True)
        dummy = harness.XORG_DUMMY_CONF
        (conf / "50-dummy.conf").write_text(dummy[dummy.index("EndSection") + 11:])
        try:
            box.boot()
        except booted.Unavailable as why:
            print(f"SKIP: this machine cannot boot a Debian container: {why}", flush=True)
            return 77
        # From here on this process and its children (ansible-playbook, ssh) are in the
        # container's network: 127.0.0.1 is the container's loopback.
        box.join_network()
        run = box.run
        r.require("the container's ssh server runs",
                  bool(harness.wait_until(lambda: run("systemctl", "is-active", "ssh",
                                                      check=False, quiet=True).stdout.strip()
                                          == "active", 60, 0.5)))

        # The shipped playbook and role, with this run's inventory and vault beside them.
        playbook = work / "ansible"
        shutil.copytree(cfg.source_dir / "packaging/ansible", playbook)
        vault_password = work / "vault-password"
        vault_password.write_text("a password of this run only\n")
        vault = playbook / "group_vars/kiosks/vault.yml"
        vault.write_text("".join(f'{name}: "{code}"\n' for name, code in CODES.items()))
        env = {"PATH": os.environ["PATH"], "HOME": str(work), "LANG": "C.UTF-8",
               "ANSIBLE_VAULT_PASSWORD_FILE": str(vault_password),
               "ANSIBLE_NOCOLOR": "1", "ANSIBLE_RETRY_FILES_ENABLED": "0",
               "ANSIBLE_HOST_KEY_CHECKING": "0", "ANSIBLE_LOCAL_TEMP": str(work / "tmp"),
               "ANSIBLE_SSH_CONTROL_PATH_DIR": str(work / "cp")}
        subprocess.run(["ansible-vault", "encrypt", str(vault)], check=True, env=env,
                       capture_output=True)
        r.check("the vault file is encrypted",
                vault.read_text().startswith("$ANSIBLE_VAULT;") and
                not any(code in vault.read_text() for code in CODES.values()))

        def inventory(pilot_vars: dict[str, str], with_next: bool) -> pathlib.Path:
            # Per unit, beside its connection: the playbook's group_vars would win over the
            # inventory's group variables.
            unit = {"ansible_host": "127.0.0.1", "ansible_port": "22", "ansible_user": "root",
                    "ansible_become": "false",
                    "ansible_python_interpreter": "/usr/bin/python3",
                    "ansible_ssh_private_key_file": f'"{key}"',
                    "ansible_ssh_common_args":
                        '"-o UserKnownHostsFile=/dev/null -o StrictHostKeyChecking=no"',
                    "kiosk_deb": f'"{debs[0]}"',
                    # The container installs offline: what the kiosk itself needs.
                    "kiosk_install_recommends": "false",
                    "kiosk_banner": f'"{cfg.source_dir / "deploy/循环播放.swf"}"'}
            hosts = [(PILOT, {**unit, **pilot_vars})]
            if with_next:
                # The same machine under a second name: were the rollout to go on past the
                # pilot, this unit's good settings would replace the pilot's.
                hosts.append((NEXT, unit))
            text = "kiosks:\n  hosts:\n"
            for name, variables in hosts:
                text += f"    {name}:\n" + "".join(f"      {k}: {v}\n"
                                                  for k, v in variables.items())
            path = work / "inventory.yml"
            path.write_text(text)
            return path

        runs = {"n": 0}

        def playbook_run(inventory_file: pathlib.Path) -> tuple[int, str, float]:
            runs["n"] += 1
            began = time.monotonic()
            # As talkative as it gets: every module's arguments (-vvv) and every file's diff.
            done = subprocess.run(["ansible-playbook", "-vvv", "--diff", "-i",
                                   str(inventory_file), "site.yml"], cwd=playbook, env=env, capture_output=True,
                                  text=True, timeout=1200)
            took = time.monotonic() - began
            out = done.stdout + done.stderr
            (s.artifacts / f"run-{runs['n']}.log").write_text(out)
            print(f"    ansible-playbook run {runs['n']}: exit {done.returncode} in {took:.0f} s "
                  f"({s.artifacts}/run-{runs['n']}.log)", flush=True)
            print("    " + "\n    ".join(out.strip().splitlines()[-12:]), flush=True)
            return done.returncode, out, took

        def hashes_in_force() -> dict[str, str]:
            ini = dict(harness.read_ini(box.path("/etc/kiosk/kiosk.ini")))
            return {key: ini.get(key, "").strip('"') for key in CODE_KEYS.values()}

        def leaks(out: str) -> list[str]:
            """What of the codes and their hashes the output shows: the codes as they are, the
            hashes also in base64 (a file's content read back by a module). The codes are
            never in a file the role reads, and their base64 is too short to look for."""
            shown = [name for name, code in CODES.items() if code in out]
            for name, text in [*hashes_in_force().items(), ("a hash string", "$argon2id$v=19$")]:
                if text and any(form in out for form in (text, *base64_forms(text))):
                    shown.append(name)
            return shown

        def main_pid() -> str:
            return run("systemctl", "show", "-P", "MainPID", "kiosk", quiet=True).stdout.strip()

        def active() -> str:
            return run("systemctl", "is-active", "kiosk", check=False, quiet=True).stdout.strip()

        times = {}
        set_up = {"ok": False}
        with r.section("first run: the kiosk installed, set up and running"):
            with CommandLineWatch(box, list(CODES.values())) as watch:
                code, out, times["first"] = playbook_run(inventory({}, with_next=False))
            r.require("ansible-playbook succeeds", code == 0, out[-1500:])
            set_up["ok"] = True
            counts = recap(out).get(PILOT, {})
            r.check("it changed the unit", counts.get("changed", 0) > 0, str(counts))
            r.equal("the kiosk service runs (ready: its main menu is painted)", active(),
                    "active")
            r.equal("it starts at every boot",
                    run("systemctl", "is-enabled", "kiosk", check=False,
                        quiet=True).stdout.strip(), "enabled")
            r.equal("node exporter runs", run("systemctl", "is-active",
                                              "prometheus-node-exporter", check=False,
                                              quiet=True).stdout.strip(), "active")
            kiosk_procs = run("ps", "-u", "kiosk", "-o", "args=", check=False,
                              quiet=True).stdout
            r.check("the kiosk runs as user kiosk", "/usr/lib/kiosk/kiosk" in kiosk_procs,
                    kiosk_procs[:400])
            check = run("kiosk-check", check=False)
            r.equal("kiosk-check passes the settings in force (the codes are not the defaults)",
                    check.returncode, 0)
            hashes = hashes_in_force()
            for name, setting in CODE_KEYS.items():
                verified = run("kiosk-passcode", "--verify", check=False, quiet=True,
                               input=f"{hashes[setting]}\n{CODES[name]}\n")
                r.equal(f"{setting} is the hash of the vault's code", verified.returncode, 0)
            r.equal("the settings file is root's, readable by group kiosk only",
                    run("stat", "-c", "%U:%G %a", "/etc/kiosk/kiosk.ini",
                        quiet=True).stdout.strip(), "root:kiosk 640")
            r.equal("the office's banner beside the settings",
                    box.path("/etc/kiosk/循环播放.swf").read_bytes(),
                    (cfg.source_dir / "deploy/循环播放.swf").read_bytes())
            r.equal("no code and no hash in the playbook's output (-vvv --diff)", leaks(out), [])
            r.check("no code on a command line inside while it ran", not watch.seen,
                    f"{watch.seen[:3]} in {watch.looks} looks")

        with r.section("second run: nothing to change"):
            r.require("the first run set the unit up", set_up["ok"])
            pid = main_pid()
            code, out, times["second"] = playbook_run(inventory({}, with_next=False))
            r.require("ansible-playbook succeeds", code == 0, out[-1500:])
            counts = recap(out).get(PILOT, {})
            r.equal("changed=0", counts.get("changed"), 0)
            r.equal("the kiosk was not restarted", (main_pid(), active()), (pid, "active"))
            r.equal("no code and no hash in the playbook's output (-vvv --diff)", leaks(out), [])

        with r.section("a portal address the allow-list refuses, given to the pilot"):
            r.require("the first run set the unit up", set_up["ok"])
            pid = main_pid()
            before = box.path("/etc/kiosk/kiosk.ini").read_bytes()
            code, out, times["refused"] = playbook_run(inventory(
                {"kiosk_city_portal_url": REFUSED_PORTAL}, with_next=True))
            r.check("ansible-playbook fails", code != 0, f"exit {code}")
            said = [l for l in out.splitlines() if "kiosk-check refused the new settings" in l]
            r.check("it stops at kiosk-check, with its message",
                    bool(said) and "CityPortalUrl" in said[0] and REFUSED_PORTAL in said[0] and
                    "allow-list" in said[0], "\n".join(said)[:800] or out[-1500:])
            counts = recap(out)
            r.equal("the pilot failed", counts.get(PILOT, {}).get("failed"), 1)
            r.check("the unit after the pilot was never reached",
                    counts.get(NEXT, {}).get("ok", 0) == 0, str(counts))
            r.check("the pilot keeps its settings",
                    box.path("/etc/kiosk/kiosk.ini").read_bytes() == before)
            r.equal("and its kiosk runs on, not restarted", (main_pid(), active()),
                    (pid, "active"))
            r.equal("no code and no hash in the playbook's output (-vvv --diff)", leaks(out), [])

        print("    took: " + ", ".join(f"{k} run {v:.0f} s" for k, v in times.items()) +
              f"; the whole test {time.monotonic() - started:.0f} s", flush=True)
        return r.finish()


if __name__ == "__main__":
    sys.exit(main())
