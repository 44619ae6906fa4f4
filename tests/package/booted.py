"""A fresh Debian 12 booted in a container, for the package's test: a root file system made by
debootstrap (cached between runs in /var/cache/kiosk-test, with the packages apt downloads),
copied for each run, booted with systemd-nspawn as its own system with systemd as PID 1.

This machine has no systemd and no D-Bus of its own: `--register=no --keep-unit` keep nspawn
from asking for them. The container has a network of its own (`--private-network`), so that its
X server's abstract socket and its traffic stay inside; apt reaches the archive before the boot,
from a chroot of the same tree (lists and packages downloaded then), and installs offline
inside. Commands run inside with nsenter; this process joins the container's network to talk
to its X server (the abstract socket of display :0 there).
"""

from __future__ import annotations

import contextlib
import ctypes
import fcntl
import os
import pathlib
import shlex
import shutil
import signal
import subprocess
import time

CACHE = pathlib.Path(os.environ.get("KIOSK_TEST_CACHE", "/var/cache/kiosk-test"))
ROOT_CACHE = CACHE / "bookworm"
ARCHIVES = CACHE / "apt-archives"
MIRROR = "http://deb.debian.org/debian"
# A Debian 12 installation has its updates and its security archive besides the release.
SOURCES = (f"deb {MIRROR} bookworm main\n"
           f"deb {MIRROR} bookworm-updates main\n"
           "deb http://deb.debian.org/debian-security bookworm-security main\n")
PATH = "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin"
CLONE_NEWNET = 0x40000000


def _halt_with_parent() -> None:
    # A test that dies halts its container (nspawn's SIGTERM powers the system inside off).
    ctypes.CDLL(None).prctl(1, signal.SIGTERM)  # PR_SET_PDEATHSIG


def one_at_a_time():
    """Held for the whole of a booted test: one container on this machine at a time, whichever
    test and build directory boots it (they share the cached root and the machine's memory)."""
    lock = open("/tmp/kiosk-package-install.lock", "w")
    fcntl.flock(lock, fcntl.LOCK_EX)
    return lock


class Unavailable(Exception):
    """This machine cannot boot a container: the test is skipped with this reason."""


def _run(args, check=True, **kw) -> subprocess.CompletedProcess:
    print(f"    $ {shlex.join(str(a) for a in args)}", flush=True)
    done = subprocess.run([str(a) for a in args], capture_output=True, text=True, **kw)
    if check and done.returncode != 0:
        raise RuntimeError(f"{shlex.join(str(a) for a in args)} exited {done.returncode}: "
                           f"{(done.stdout + done.stderr)[-2000:]}")
    return done


def cached_root() -> pathlib.Path:
    """The pristine debootstrap tree, made once (about a minute) and kept."""
    for tool in ("debootstrap", "systemd-nspawn", "nsenter"):
        if not shutil.which(tool):
            raise Unavailable(f"no {tool} (scripts/install-deps installs it)")
    CACHE.mkdir(parents=True, exist_ok=True)
    ARCHIVES.joinpath("partial").mkdir(parents=True, exist_ok=True)
    with open(CACHE / ".lock", "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        if not (ROOT_CACHE / "etc/debian_version").exists():
            making = CACHE / "bookworm.new"
            shutil.rmtree(making, ignore_errors=True)
            started = time.monotonic()
            # dbus: logind needs it, and a Debian 12 installation has it.
            _run(["debootstrap", "--include=dbus,ca-certificates",
                  "--cache-dir", ARCHIVES, "bookworm", making, MIRROR], timeout=1200)
            making.rename(ROOT_CACHE)
            print(f"    debootstrap: {time.monotonic() - started:.0f} s", flush=True)
    return ROOT_CACHE


class Container:
    def __init__(self, work: pathlib.Path, log: pathlib.Path):
        self.work = work
        self.root = work / "root"
        self.log = log
        self.nspawn: subprocess.Popen | None = None
        self.init_pid = 0
        self.boots = 0
        # Cgroups this machine made for processes inside, removed once they are gone.
        self.cgroups: list[pathlib.Path] = []

    # -- the tree
    def prepare(self) -> None:
        """A copy of the cached tree with apt's lists updated, from a chroot with this
        machine's network."""
        source = cached_root()
        shutil.rmtree(self.root, ignore_errors=True)
        self.root.parent.mkdir(parents=True, exist_ok=True)
        _run(["cp", "-a", "--reflink=auto", source, self.root])
        (self.root / "etc/apt/sources.list").write_text(SOURCES)
        shutil.copy("/etc/resolv.conf", self.root / "etc/resolv.conf")
        self._chroot("apt-get", "update", "-q")

    def download(self, *packages: str) -> None:
        """Downloads what `apt-get install PACKAGES` needs (paths inside the tree), from the
        chroot, into the cache that the booted system installs from."""
        self._chroot("apt-get", "install", "-y", "-q", "--download-only", *packages)

    def install(self, *packages: str) -> None:
        """Installs PACKAGES into the tree before the boot, as a machine comes installed (the
        packages a test's target has before the software under test arrives). No service
        starts meanwhile: a daemon started in the chroot would run on this machine's network."""
        policy = self.root / "usr/sbin/policy-rc.d"
        policy.write_text("#!/bin/sh\n# No service starts while the tree is being made.\nexit 101\n")
        policy.chmod(0o755)
        try:
            self._chroot("apt-get", "install", "-y", "-q", "--no-install-recommends", *packages)
        finally:
            policy.unlink()

    def _chroot(self, *args: str) -> None:
        archives = self.root / "var/cache/apt/archives"
        _run(["mount", "--bind", ARCHIVES, archives])
        try:
            _run(["chroot", self.root, "env", "-i", f"PATH={PATH}",
                  "DEBIAN_FRONTEND=noninteractive", *args], timeout=1200)
        finally:
            _run(["umount", archives], check=False)

    # -- the system
    def boot(self, timeout: float = 120) -> None:
        self.boots += 1
        out = open(self.log, "ab")
        self.nspawn = subprocess.Popen(
            ["systemd-nspawn", "--boot", "--register=no", "--keep-unit", "--private-network",
             f"--machine=kiosk-test-{os.getpid()}", "-D", str(self.root),
             f"--bind={ARCHIVES}:/var/cache/apt/archives"],
            stdin=subprocess.DEVNULL, stdout=out, stderr=out, start_new_session=True,
            preexec_fn=_halt_with_parent)
        out.close()
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.nspawn.poll() is not None:
                raise Unavailable(f"systemd-nspawn ended with {self.nspawn.returncode}: "
                                  f"{self.log.read_text(errors='replace')[-300:].strip()}")
            self.init_pid = self._init_pid()
            if self.init_pid:
                state = self.run("systemctl", "is-system-running", "--wait", check=False,
                                 timeout=max(1, deadline - time.monotonic())).stdout.strip()
                if state in ("running", "degraded"):
                    print(f"    booted ({state}), init {self.init_pid}", flush=True)
                    return
            time.sleep(0.5)
        raise RuntimeError(f"the container did not boot within {timeout} s")

    def _init_pid(self) -> int:
        for entry in os.listdir("/proc"):
            if not entry.isdigit():
                continue
            try:
                stat = pathlib.Path(f"/proc/{entry}/stat").read_text()
            except OSError:
                continue
            fields = stat.rsplit(")", 1)[1].split()
            if int(fields[1]) == self.nspawn.pid and "systemd" in stat.split("(", 1)[1]:
                return int(entry)
        return 0

    def wait_down(self, timeout: float = 120) -> int | None:
        try:
            return self.nspawn.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            return None

    def kill(self) -> None:
        """Halts the system inside (nspawn's SIGTERM), else ends its every process."""
        if self.nspawn and self.nspawn.poll() is None:
            with contextlib.suppress(OSError):
                os.kill(self.nspawn.pid, signal.SIGTERM)
            if self.wait_down(30) is None:
                # The container's init ends every process of its PID namespace with it.
                with contextlib.suppress(OSError):
                    os.kill(self._init_pid() or self.init_pid, signal.SIGKILL)
                with contextlib.suppress(OSError):
                    os.killpg(self.nspawn.pid, signal.SIGKILL)
                self.nspawn.wait(timeout=30)

    def run(self, *args: str, check: bool = True, timeout: float = 300,
            input: str | None = None, quiet: bool = False) -> subprocess.CompletedProcess:
        """A command inside, as root, in the container's namespaces."""
        command = ["nsenter", "-t", str(self.init_pid), "-m", "-u", "-i", "-n", "-p", "-C",
                   "--root", "--wd=/", "env", "-i", f"PATH={PATH}", "LANG=C.UTF-8",
                   "DEBIAN_FRONTEND=noninteractive", *args]
        if not quiet:
            print(f"    # {shlex.join(args)}", flush=True)
        done = subprocess.run(command, capture_output=True, text=True, timeout=timeout,
                              input=input)
        if check and done.returncode != 0:
            raise RuntimeError(f"{shlex.join(args)} exited {done.returncode}: "
                               f"{(done.stdout + done.stderr)[-2000:]}")
        return done

    def path(self, inside: str) -> pathlib.Path:
        """A path inside the running container, as this process sees it."""
        return pathlib.Path(f"/proc/{self.init_pid}/root") / inside.lstrip("/")

    def join_network(self) -> None:
        """This process (single-threaded) talks to the container's X server from now on."""
        libc = ctypes.CDLL(None, use_errno=True)
        fd = os.open(f"/proc/{self.init_pid}/ns/net", os.O_RDONLY)
        try:
            if libc.setns(fd, CLONE_NEWNET) != 0:
                raise OSError(ctypes.get_errno(), "setns into the container's network")
        finally:
            os.close(fd)

    def close(self) -> None:
        self.kill()
        for cgroup in self.cgroups:
            with contextlib.suppress(OSError):
                cgroup.rmdir()
        shutil.rmtree(self.work, ignore_errors=True)
