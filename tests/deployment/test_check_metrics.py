"""kiosk-check's verdicts for the IT desk's Prometheus, against the real tool: written as
kiosk_check.prom into the deployment's MetricsDir (one gauge per check, its exit status, when it
ran; promtool has nothing to say about it), and one `metrics:` line that says what came of it
when the folder is missing, not writable or switched off, none of which fails a check.

    test_check_metrics.py --check-tool KIOSK_CHECK --kiosk KIOSK --source-dir SRC
"""

from __future__ import annotations

import argparse
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "e2e"))
import harness  # noqa: E402

NOBODY = 65534

# name, MetricsDir ({d}: the deployment's folder), the metrics line, whether the file is written
ROWS = [
    ("a folder of node exporter's", "{d}/node-exporter",
     "metrics: kiosk_check.prom written in {d}/node-exporter, beside the kiosk's kiosk.prom", True),
    ("no such folder", "{d}/missing",
     "metrics: no folder {d}/missing (install prometheus-node-exporter to watch this kiosk from "
     "Prometheus); none written", False),
    ("a folder the kiosk's user may not write into", "{d}/root-only",
     "metrics: {d}/root-only cannot be written by this user: neither can the kiosk's metrics "
     "(grant it: setfacl -m u:nobody:rwx {d}/root-only)", False),
    ("switched off", "", "metrics: off (MetricsDir is empty)", False),
]


def main() -> int:
    p = argparse.ArgumentParser()
    p.add_argument("--check-tool", required=True)
    ours, rest = p.parse_known_args()
    cfg = harness.Config.from_argv(rest)
    root = os.geteuid() == 0
    results = harness.Results("check-metrics")
    r = results
    statuses = {}
    for name, metrics_dir, line, written in ROWS:
        with r.section(name), tempfile.TemporaryDirectory(prefix="kiosk-check-metrics-") as tmp:
            d = pathlib.Path(tmp)
            os.chmod(d, 0o755)
            if name.startswith("a folder the kiosk's user") and not root:
                print("    skipped: only root can run the check as another user", flush=True)
                continue
            for sub, mode in (("node-exporter", 0o777), ("root-only", 0o755)):
                (d / sub).mkdir()
                os.chmod(d / sub, mode)
            shutil.copytree(cfg.source_dir / "deploy" / "content", d / "content")
            ini = (cfg.source_dir / "deploy" / "kiosk.ini").read_text()
            ini += f"MetricsDir={metrics_dir.format(d=d)}\n"
            (d / "kiosk.ini").write_text(ini)
            args = [ours.check_tool, "--kiosk-dir", str(cfg.kiosk.parent), str(d / "kiosk.ini")]
            if root:
                args[1:1] = ["--user", "nobody"]
            env = {k: v for k, v in os.environ.items() if k not in ("KIOSK_SETTINGS", "DISPLAY")}
            done = subprocess.run(args, capture_output=True, text=True, env=env, timeout=120)
            statuses[name] = done.returncode
            lines = [l.strip() for l in done.stdout.splitlines() if "metrics:" in l]
            r.equal("one metrics line", lines, [line.format(d=d)])
            prom = pathlib.Path(metrics_dir.format(d=d)) / "kiosk_check.prom" \
                if metrics_dir else None
            r.equal("kiosk_check.prom written", bool(prom and prom.exists()), written)
            if written and prom.exists():
                text = prom.read_text()
                # The sample deployment leaves the published default codes in force.
                for sample in ('kiosk_check_passed{check="settings"} 1',
                               'kiosk_check_passed{check="operator_codes"} 0',
                               'kiosk_check_passed{check="pages"} 1',
                               f"kiosk_check_exit_status {done.returncode}"):
                    r.check(f"the file holds {sample}", sample in text.splitlines(), text)
                if shutil.which("promtool"):
                    lint = subprocess.run(["promtool", "check", "metrics"], input=text,
                                          capture_output=True, text=True)
                    r.check("promtool check metrics says nothing",
                            lint.returncode == 0 and not lint.stdout.strip()
                            and not lint.stderr.strip(), lint.stdout + lint.stderr)
                r.equal("nothing else in the folder", sorted(os.listdir(prom.parent)),
                        ["kiosk_check.prom"])
    r.check("the metrics folder changes no exit status", len(set(statuses.values())) == 1,
            str(statuses))
    return r.finish()


if __name__ == "__main__":
    sys.exit(main())
