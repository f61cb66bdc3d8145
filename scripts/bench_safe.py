"""Measures what safe changes cost, and writes the figures as JSON:

- the change journal's syncs: a `set --restart --healthy` of 20 gateways under strace, every
  fsync and fdatasync of a journal record or of its folder counted, per target and per stage;
- a 200-gateway `set --restart` against simulators whose restart takes 1 s, this zorv-cli
  against the one from before the journal (BASELINE_CLI), taken in turns, medians of three;
- `recover` over 1,000 records whose gateways already hold the change (verified after its
  restart, as a run killed after the wait for the gateway leaves them) against a fleet `get`
  of the same gateways, in turns, medians of three.

    bench_safe.py BUILD_DIR BASELINE_CLI OUT.json
"""
import hashlib
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from datetime import datetime, timezone
from pathlib import Path

from bench_simulator import Simulator

build = Path(sys.argv[1]).resolve()
baseline = Path(sys.argv[2]).resolve()
result_path = Path(sys.argv[3])
cli = build / "cli" / "zorv-cli"
sim_path = build / "tools" / "gateway-sim" / "gateway-sim"
strace = shutil.which("strace")
work = Path(tempfile.mkdtemp(prefix="bench-safe-"))
state = work / "state"
journal = state / "zorv-cli" / "journal"
env = dict(os.environ, ZORV_PASSWORD="admin", XDG_STATE_HOME=str(state))


def run(args, codes=(0,)):
    start = time.monotonic()
    process = subprocess.run(args, cwd=work, env=env, stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE)
    wall = time.monotonic() - start
    if process.returncode not in codes:
        sys.exit(f"bench_safe: {' '.join(map(str, args))} ended with {process.returncode}:\n"
                 f"{process.stderr.decode()}")
    return wall, process.stdout


def fresh(path):
    shutil.rmtree(path, ignore_errors=True)
    return path


def journal_syncs(count=20):
    """Every sync of a record or of the journal's folder in a `set --restart --healthy`: the
    record is made (the file and its folder synced, the save begun), then each further stage
    begins (read-back, restart, wait, health), each with how the one before ended."""
    if not strace:
        return None
    sim = Simulator(sim_path, count, ["--reboot-ms", "1000"])
    try:
        fleet = sim.inventory(work / "journal.yml")
        trace = work / "journal.trace"
        run([strace, "-f", "--seccomp-bpf", "-qq", "-yy", "-e", "trace=fsync,fdatasync", "-o",
             trace, cli, "set", "--inventory", fleet, "h323.id=journal-bench", "--restart",
             "--healthy", "WAN[^L]*Link +: up", "--workers", str(count), "--backup-dir",
             fresh(work / "journal-backups")])
    finally:
        sim.stop()
    text = trace.read_text()
    # A record is synced under the name it was made with, deleted once it has its own.
    syncs = len(re.findall(
        r"(?:fsync|fdatasync)\([0-9]+<[^>]*(?:\.record[^>]*|/journal)>(?:\(deleted\))?\)", text))
    stages = 5
    return {"gateways": count, "stages": stages, "syncs": syncs,
            "per_target": syncs / count, "per_stage": syncs / count / stages,
            "all_syncs": len(re.findall(r"\b(?:fsync|fdatasync)\(", text))}


def restart_fleet(count=200, restart_ms=1000, runs=3):
    """200 gateways changed and restarted at once, this zorv-cli and the one before the
    journal in turns, each run changing the H323 ID to a new value."""
    sim = Simulator(sim_path, count, ["--reboot-ms", str(restart_ms)])
    walls = {"now": [], "before": []}
    try:
        fleet = sim.inventory(work / "restart.yml")
        for i in range(runs):
            for key, binary in (("before", baseline), ("now", cli)):
                wall, _ = run([binary, "set", "--inventory", fleet, f"h323.id={key}-{i}",
                               "--restart", "--workers", str(count), "--backup-dir",
                               fresh(work / "restart-backups")])
                walls[key].append(wall)
    finally:
        sim.stop()
    now, before = statistics.median(walls["now"]), statistics.median(walls["before"])
    return {"gateways": count, "restart_ms": restart_ms, "runs": runs, "now_wall_s": now,
            "before_wall_s": before, "ratio": now / before}


def gateway_key_file(port):
    key = f"tcp:127.0.0.1:{port}"
    return journal / (hashlib.sha256(key.encode()).hexdigest()[:16] + ".record")


def write_records(ports, backup, sent_hash, backup_hash):
    """A record for each gateway as a run killed after the wait for its restarted gateway
    leaves it: saved, read back, restarted and back, the health check not begun."""
    journal.mkdir(parents=True, exist_ok=True)
    os.chmod(journal, 0o700)
    at = datetime.now(timezone.utc).isoformat(timespec="milliseconds").replace("+00:00", "Z")
    for i, port in enumerate(ports):
        header = {"record": 1, "target": f"gw{i + 1}", "endpoint": f"tcp:127.0.0.1:{port}",
                  "inventory": str(work / "recover.yml"), "login": "admin", "command": "set",
                  "backup": str(backup), "sent_sha256": sent_hash, "backup_sha256": backup_hash,
                  "restart": True, "confirm": 30, "healthy": [], "soak": 0, "fallback": "",
                  "begun": at, "deadline": at, "pid": 0}
        lines = [json.dumps(header)]
        for stage in ("save", "read-back", "restart", "await"):
            lines.append(json.dumps({"stage": stage, "state": "begun", "at": at}))
            lines.append(json.dumps({"stage": stage, "state": "ended", "outcome": "done",
                                     "at": at}))
        path = gateway_key_file(port)
        path.write_text("\n".join(lines) + "\n")
        os.chmod(path, 0o600)


def script_of(port):
    """The gateway's script as zorv-cli keeps it: the file get writes, without its comments."""
    _, out = run([cli, "get", f"tcp:127.0.0.1:{port}", "-o", "-"])
    return b"".join(line + b"\n" for line in out.split(b"\n")
                    if line and not line.strip().startswith(b"#"))


def recover_fleet(count=1000, runs=3, workers=200):
    """`recover` over a record for each of 1,000 gateways that hold the change, against a
    fleet `get` of the same gateways, in turns."""
    sim = Simulator(sim_path, count)
    walls = {"recover": [], "get": []}
    try:
        fleet = sim.inventory(work / "recover.yml")
        before = script_of(sim.ports[0])
        backup = work / "recover-backup.cfg"
        backup.write_bytes(before)
        run([cli, "set", "--inventory", fleet, "h323.id=recovered", "--workers", str(workers),
             "--backup-dir", fresh(work / "recover-backups")])
        sent = script_of(sim.ports[0])
        for _ in range(runs):
            write_records(sim.ports, backup, hashlib.sha256(sent).hexdigest(),
                          hashlib.sha256(before).hexdigest())
            wall, _ = run([cli, "recover", "--workers", str(workers)])
            walls["recover"].append(wall)
            left = list(journal.glob("*.record"))
            if left:
                sys.exit(f"bench_safe: recover left {len(left)} records")
            wall, _ = run([cli, "get", "--inventory", fleet, "--out", fresh(work / "recover-get"),
                           "--workers", str(workers)])
            walls["get"].append(wall)
    finally:
        sim.stop()
    recover, get = statistics.median(walls["recover"]), statistics.median(walls["get"])
    return {"records": count, "workers": workers, "runs": runs, "recover_wall_s": recover,
            "get_wall_s": get, "ratio": recover / get}


try:
    figures = {"cpus": os.cpu_count(), "loadavg_before": os.getloadavg(),
               "journal": journal_syncs(), "restart_fleet": restart_fleet(),
               "recover": recover_fleet()}
    figures["loadavg_after"] = os.getloadavg()
    result_path.write_text(json.dumps(figures, indent=2))
finally:
    shutil.rmtree(work, ignore_errors=True)
