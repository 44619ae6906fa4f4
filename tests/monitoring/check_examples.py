"""The monitoring examples the package ships, as an office loads them: promtool finds nothing to
say about the alert rules and the scrape configuration, and each alert passes its own series
(kiosk-alerts.test.yml: it fires when it should and stays quiet when it should).

    check_examples.py --examples packaging/doc/examples --tests tests/monitoring
"""

import argparse
import pathlib
import shutil
import subprocess
import sys
import tempfile


def run(*args: str) -> bool:
    proc = subprocess.run(args, capture_output=True, text=True)
    print(f"$ {' '.join(args)}\n{proc.stdout}{proc.stderr}", flush=True)
    return proc.returncode == 0


def main() -> int:
    parser = argparse.ArgumentParser()
    parser.add_argument("--examples", type=pathlib.Path, required=True)
    parser.add_argument("--tests", type=pathlib.Path, required=True)
    args = parser.parse_args()
    ok = True
    with tempfile.TemporaryDirectory(prefix="kiosk-monitoring-") as work:
        work = pathlib.Path(work)
        for name in ("kiosk-alerts.yml", "kiosks.yml"):
            shutil.copy(args.examples / name, work / name)
        shutil.copy(args.tests / "kiosk-alerts.test.yml", work / "kiosk-alerts.test.yml")
        # The configuration names the files where the guide puts them, in /etc/prometheus.
        config = (args.examples / "prometheus-kiosks.yml").read_text()
        (work / "prometheus.yml").write_text(config.replace("/etc/prometheus/", f"{work}/"))
        ok &= run("promtool", "check", "rules", str(work / "kiosk-alerts.yml"))
        ok &= run("promtool", "check", "config", str(work / "prometheus.yml"))
        ok &= run("promtool", "test", "rules", str(work / "kiosk-alerts.test.yml"))
    print("PASS" if ok else "FAIL")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
