"""The package's Ansible role and sample playbook (packaging/ansible), without a unit to run on:
ansible-lint passes them (and fails a copy with a fault planted, so that the check is seen to
bite), the sample playbook and inventory parse, and kiosk.ini's template writes the office-hours
settings only when their variables are set (a kiosk package without them refuses a name it
does not know).

    test_ansible_role.py --source-dir SRC
"""

from __future__ import annotations

import argparse
import json
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "e2e"))
import harness  # noqa: E402

# (name, what the fault is, the text replaced in roles/kiosk/tasks/settings.yml, the rule named)
PLANTED = [
    ("a task without a name", "- name: Make the staging folder\n  ansible.builtin.file:",
     "- ansible.builtin.file:", "name[missing]"),
    ("a module by its short name", "  ansible.builtin.fail:", "  fail:", "fqcn"),
    ("a command that always says changed", "  changed_when: false\n  failed_when: false",
     "  failed_when: false", "no-changed-when"),
]

HASHES = {key: f"$argon2id$v=19$m=32768,t=5,p=1${key}salt${key}hash"
          for key in ("ExitCode", "ServiceExitCode", "ShutdownCode", "ShellCode")}
SITE = {
    "kiosk_city_portal_url": "http://xzql.lanchuan.gov.cn/",
    "kiosk_district_portal_url": "http://xzql.songlin.gov.cn/xzql/index.htm",
    "kiosk_news_portal_url": "http://www.lanchuan.cn/",
    "kiosk_portal_server_url": "http://10.12.8.20",
    "kiosk_region_fragments": [".lanchuan", ".songlin", ".minjiang"],
    "kiosk_gov_suffix": ".gov.cn",
    "kiosk_city_domain_fragment": "lanchuan.cn",
    "kiosk_portal_server_fragment": "10.12.8.20",
    "kiosk_weather_path_fragment": "weather/59134",
    "kiosk_support_phone": "0591-8765432",
    "kiosk_code_hashes": HASHES,
}
OFFICE_HOURS_KEYS = ["OfficeHours", "WorkingCalendar", "OffHours", "WakeMinutes",
                     "MaintenanceTime"]
# (case, variables beyond the site's, the office-hours lines expected, in order)
TEMPLATE_CASES = [
    ("none set", {}, []),
    ("hours in two ranges", {"kiosk_office_hours": "08:00-12:00,13:30-17:30"},
     [("OfficeHours", '"08:00-12:00,13:30-17:30"')]),
    ("every one", {"kiosk_office_hours": "22:00-02:00",
                   "kiosk_working_calendar": "files/calendar-2027.txt",
                   "kiosk_off_hours": "power-off", "kiosk_wake_minutes": 0,
                   "kiosk_maintenance_time": "03:30"},
     [("OfficeHours", '"22:00-02:00"'), ("WorkingCalendar", "calendar-2027.txt"),
      ("OffHours", "power-off"), ("WakeMinutes", "0"), ("MaintenanceTime", "03:30")]),
]


def lint(tree: pathlib.Path) -> subprocess.CompletedProcess:
    # Offline: nothing is fetched from Galaxy. The paths are named, so that files git does not
    # know (a copy outside the repository) are linted too.
    return subprocess.run(["ansible-lint", "--offline", "--nocolor", "site.yml", "inventory.yml",
                           "group_vars", "roles/kiosk"], cwd=tree, capture_output=True,
                          text=True, timeout=240,
                          env={**os.environ, "NO_COLOR": "1", "HOME": str(tree.parent)})


def main() -> int:
    p = argparse.ArgumentParser()
    p.add_argument("--source-dir", required=True)
    a = p.parse_args()
    source = pathlib.Path(a.source_dir).resolve() / "packaging" / "ansible"
    for tool in ("ansible-lint", "ansible-playbook", "ansible"):
        if not shutil.which(tool):
            print(f"FAIL: no {tool} (scripts/install-deps installs it)", flush=True)
            return 1
    r = harness.Results("ansible-role")
    work = pathlib.Path(tempfile.mkdtemp(prefix="kiosk-ansible-role-"))
    try:
        with r.section("ansible-lint"):
            shipped = lint(source)
            r.check("passes the shipped role, playbook and inventory", shipped.returncode == 0,
                    (shipped.stdout + shipped.stderr)[-1500:])
            for name, fault, planted, rule in PLANTED:
                tree = work / "planted" / name.replace(" ", "-")
                shutil.copytree(source, tree)
                tasks = tree / "roles/kiosk/tasks/settings.yml"
                text = tasks.read_text()
                r.require(f"{name}: the text to plant the fault in is there", fault in text)
                tasks.write_text(text.replace(fault, planted, 1))
                done = lint(tree)
                r.check(f"fails {name} ({rule})",
                        done.returncode != 0 and rule in done.stdout + done.stderr,
                        (done.stdout + done.stderr)[-600:])

        with r.section("the sample playbook and inventory parse"):
            env = {**os.environ, "ANSIBLE_NOCOLOR": "1", "HOME": str(work)}
            done = subprocess.run(["ansible-playbook", "--syntax-check", "-i", "inventory.yml",
                                   "site.yml"], cwd=source, capture_output=True, text=True,
                                  timeout=120, env=env)
            r.check("ansible-playbook --syntax-check", done.returncode == 0,
                    (done.stdout + done.stderr)[-800:])
            done = subprocess.run(["ansible-inventory", "-i", "inventory.yml", "--list"],
                                  cwd=source, capture_output=True, text=True, timeout=120,
                                  env=env)
            hosts = json.loads(done.stdout).get("kiosks", {}).get("hosts", []) \
                if done.returncode == 0 else []
            r.check("the sample inventory lists its kiosks in the group the playbook takes",
                    len(hosts) > 1, (done.stdout + done.stderr)[-400:])

        with r.section("kiosk.ini's template and the office-hours settings"):
            role = source / "roles/kiosk"
            for case, extra, expected in TEMPLATE_CASES:
                # No blank in the paths: the module's arguments are parted at blanks.
                slug = case.replace(" ", "-")
                variables = work / f"{slug}.json"
                variables.write_text(json.dumps({**SITE, **extra}))
                out = work / f"{slug}.ini"
                done = subprocess.run(
                    ["ansible", "localhost", "-c", "local", "-m", "ansible.builtin.template",
                     "-a", f"src={role}/templates/kiosk.ini.j2 dest={out}",
                     "-e", f"@{role}/defaults/main.yml", "-e", f"@{role}/vars/main.yml",
                     "-e", f"@{variables}"], capture_output=True, text=True, timeout=120,
                    env={**os.environ, "ANSIBLE_NOCOLOR": "1", "HOME": str(work),
                         "ANSIBLE_LOCALHOST_WARNING": "0",
                         "ANSIBLE_INVENTORY_UNPARSED_WARNING": "0"})
                if not r.check(f"{case}: rendered", done.returncode == 0 and out.exists(),
                               (done.stdout + done.stderr)[-800:]):
                    continue
                ini = harness.read_ini(out)
                keys = [k for k, _ in ini]
                r.equal(f"{case}: the office-hours lines",
                        [(k, v) for k, v in ini if k in OFFICE_HOURS_KEYS], expected)
                r.equal(f"{case}: no setting twice", sorted(set(keys)), sorted(keys))
                settings = dict(ini)
                r.equal(f"{case}: the codes' hashes, quoted (they hold commas)",
                        {k: settings.get(k) for k in HASHES},
                        {k: f'"{h}"' for k, h in HASHES.items()})
                r.equal(f"{case}: the region labels, one quoted value",
                        settings.get("RegionFragments"), '".lanchuan,.songlin,.minjiang"')
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return r.finish()


if __name__ == "__main__":
    sys.exit(main())
