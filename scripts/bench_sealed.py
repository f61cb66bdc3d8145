"""Measures sealed backups and the drift page of a large fleet, and writes the figures as JSON:

- what sealing adds to a 200-gateway `get --out DIR --git`: into a new folder (every file
  written and sealed) and again over it (every file unchanged), with and without
  .zorv-recipients, taken in turns, medians of nine; against gateways that answer 20 ms late
  (as across a network) and at once;
- 30 runs of `get --git` over 1,000 unchanged gateways into a sealing folder, without the
  identity: how many commits and changed files they make (none is the aim);
- the drift page of 10,000 gateways, grouped, with 90 days of history from a repository of
  one commit a day (drift_page_probe): how long it takes to write and how large it is, and
  how long headless Chromium takes to open it against an empty page.

    bench_sealed.py BUILD_DIR OUT.json
"""
import hashlib
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

from bench_simulator import Simulator

build = Path(sys.argv[1]).resolve()
result_path = Path(sys.argv[2])
cli = build / "cli" / "zorv-cli"
sim_path = build / "tools" / "gateway-sim" / "gateway-sim"
probe = build / "tests" / "drift_page_probe"
work = Path(tempfile.mkdtemp(prefix="bench-sealed-"))
env = dict(os.environ, ZORV_PASSWORD="admin", XDG_STATE_HOME=str(work / "state"))
env.pop("ZORV_IDENTITY", None)


def run(args, cwd=work, check=True):
    start = time.monotonic()
    process = subprocess.run(args, cwd=cwd, env=env, stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE)
    wall = time.monotonic() - start
    if check and process.returncode != 0:
        sys.exit(f"bench_sealed: {' '.join(map(str, args))} failed:\n"
                 f"{process.stderr.decode()}")
    return wall, process


def timed(args):
    """Wall time and processor time of a command (and the children it reaped: git)."""
    before = os.times()
    wall, _ = run(args)
    after = os.times()
    return wall, (after.children_user - before.children_user +
                  after.children_system - before.children_system)


team = []


def recipients(folder, count=2):
    """The folder's .zorv-recipients: the recipients of `count` identities made once."""
    while len(team) < count:
        _, made = run([cli, "keygen", work / f"identity-{len(team)}"])
        team.append(made.stdout.decode().strip())
    folder.mkdir(parents=True, exist_ok=True)
    (folder / ".zorv-recipients").write_text("# the backup team\n" + "\n".join(team[:count]) + "\n")


def fresh(path, sealed):
    shutil.rmtree(path, ignore_errors=True)
    if sealed:
        recipients(path)
    return path


def commits(repository):
    _, counted = run(["git", "-C", repository, "rev-list", "--count", "HEAD"])
    return int(counted.stdout.decode().strip())


def folder_digest(folder):
    digest = hashlib.sha256()
    for path in sorted(folder.glob("*.cfg")):
        digest.update(path.name.encode() + path.read_bytes())
    return digest.hexdigest()


def sealing_cost(delay_ms, gateways=200, rounds=9):
    sim = Simulator(sim_path, gateways, ["--delay-ms", str(delay_ms)])
    try:
        inventory = sim.inventory(work / "fleet-200.yml")
        figures = {}
        for kind in ("new", "unchanged"):
            for sealed in (False, True):
                figures[f"{kind}_{'sealed' if sealed else 'plain'}"] = []
        for i in range(rounds):
            # Each goes first in every other round: what the one before left to the disk
            # weighs on both alike.
            for sealed in ((False, True) if i % 2 == 0 else (True, False)):
                name = "sealed" if sealed else "plain"
                folder = fresh(work / f"history-{name}-{delay_ms}", sealed)
                args = [cli, "get", "--inventory", inventory, "--out", folder, "--git",
                        "--workers", "32"]
                figures[f"new_{name}"].append(timed(args))
                figures[f"unchanged_{name}"].append(timed(args))
        result = {"gateways": gateways, "rounds": rounds, "reply_delay_ms": delay_ms}
        for key, runs in figures.items():
            result[f"{key}_wall_s"] = statistics.median(w for w, _ in runs)
            result[f"{key}_cpu_s"] = statistics.median(c for _, c in runs)
        for kind in ("new", "unchanged"):
            result[f"{kind}_ratio"] = result[f"{kind}_sealed_wall_s"] / result[f"{kind}_plain_wall_s"]
        return result
    finally:
        sim.stop()


def unchanged_runs(gateways=1000, runs=30):
    sim = Simulator(sim_path, gateways)
    try:
        inventory = sim.inventory(work / "fleet-1000.yml")
        folder = fresh(work / "history-1000", True)
        args = [cli, "get", "--inventory", inventory, "--out", folder, "--git", "--workers", "64"]
        run(args)
        first = commits(folder)
        digest = folder_digest(folder)
        walls = [run(args)[0] for _ in range(runs)]
        return {"gateways": gateways, "runs": runs, "commits": commits(folder) - first,
                "files_unchanged": folder_digest(folder) == digest,
                "median_wall_s": statistics.median(walls)}
    finally:
        sim.stop()


def history_repository(sample, gateways=10000, days=90):
    """A --git history of `gateways` backups, one commit a day for `days` days: at first
    every backup is its intended file; each day 1 % of the gateways drift in their HTTP port
    and those that drifted a week before are mended."""
    repository = work / "history-10000"
    intended = work / "intended-10000"
    shutil.rmtree(repository, ignore_errors=True)
    shutil.rmtree(intended, ignore_errors=True)
    intended.mkdir()
    run(["git", "init", "-q", "--initial-branch=main", repository])
    scripts = [sample.replace(b"\nh323-id ", f"\nh323-id site-{i + 1}-".encode(), 1)
               for i in range(gateways)]
    for i, script in enumerate(scripts):
        (intended / f"gw{i + 1}.cfg").write_bytes(script)
    start = int(time.time()) - days * 86400
    stream = bytearray()

    def commit(when, files, message):
        stream.extend(f"commit refs/heads/main\ncommitter zorv-cli <zorv-cli@localhost> {when} "
                      f"+0000\ndata {len(message)}\n{message}\n".encode())
        for name, data in files:
            stream.extend(f"M 100644 inline {name}\ndata {len(data)}\n".encode() + data + b"\n")

    commit(start, [(f"gw{i + 1}.cfg", s) for i, s in enumerate(scripts)], "Backup: all")
    drifted = {}
    for day in range(1, days):
        files = []
        for i in range(day * 37 % 100, gateways, 100):
            drifted[i] = day
            files.append((f"gw{i + 1}.cfg",
                          scripts[i].replace(b"service-port httpd 80\n", b"service-port httpd 8081\n")))
        for i, since in list(drifted.items()):
            if since == day - 7:
                files.append((f"gw{i + 1}.cfg", scripts[i]))
                del drifted[i]
        commit(start + day * 86400, files, f"Backup: day {day}")
    subprocess.run(["git", "-C", repository, "fast-import", "--quiet"], input=bytes(stream),
                   check=True, env=env)
    return repository, intended


def chromium_open_s(page, runs=3):
    """Wall time of headless Chromium loading a page and printing its document, median."""
    browser = shutil.which("chromium")
    if not browser:
        return None
    profile = work / "chromium-profile"
    walls = []
    for _ in range(runs):
        wall, _ = run([browser, "--headless=new", "--no-sandbox", "--disable-gpu",
                       f"--user-data-dir={profile}", "--dump-dom", page.as_uri()], check=False)
        walls.append(wall)
    return statistics.median(walls)


def drift_page(gateways=10000):
    sim = Simulator(sim_path, 1)
    try:
        sample_path = work / "sample.cfg"
        run([cli, "get", f"tcp:127.0.0.1:{sim.ports[0]}", "-o", sample_path])
        sample = sample_path.read_bytes()
    finally:
        sim.stop()
    repository, intended = history_repository(sample, gateways)
    out = work / "page"
    out.mkdir(exist_ok=True)
    runs = []
    for _ in range(3):
        _, probed = run([probe, repository, intended, out, str(gateways)])
        runs.append(json.loads(probed.stdout))
    result = sorted(runs, key=lambda r: r["seconds"])[1]
    page = out / "drift.html"
    empty = work / "empty.html"
    empty.write_text("<!DOCTYPE html><html><head><title>empty</title></head><body></body></html>")
    result["chromium_s"] = chromium_open_s(page)
    result["chromium_empty_s"] = chromium_open_s(empty)
    return result


try:
    result = {"cpus": os.cpu_count(), "sealing": [sealing_cost(20), sealing_cost(0)],
              "unchanged": unchanged_runs(), "drift_page": drift_page()}
finally:
    shutil.rmtree(work, ignore_errors=True)
result_path.write_text(json.dumps(result, indent=2))
