"""Measures zorv-cli against gateway-sim: one target's get, and a fleet of simulated gateways
with many workers against one after another. Writes the figures as JSON.

    bench_cli.py BUILD_DIR OUT.json [GATEWAYS] [WORKERS]
"""
import json
import os
import resource
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

build = Path(sys.argv[1]).resolve()
result_path = Path(sys.argv[2])
gateways = int(sys.argv[3]) if len(sys.argv) > 3 else 200
workers = int(sys.argv[4]) if len(sys.argv) > 4 else 32
cli = build / "cli" / "zorv-cli"
sim_path = build / "tools" / "gateway-sim" / "gateway-sim"
env = dict(os.environ, ZORV_PASSWORD="admin")


def timed(args, cwd):
    """Wall time and the processor time of the command and all its workers."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.monotonic()
    done = subprocess.run(args, cwd=cwd, env=env, stdout=subprocess.DEVNULL,
                          stderr=subprocess.PIPE)
    wall = time.monotonic() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    if done.returncode != 0:
        sys.exit(f"bench_cli: {' '.join(map(str, args))} failed:\n{done.stderr.decode()}")
    return wall, cpu


sim = subprocess.Popen([sim_path, "--listen", "127.0.0.1:0", "--gateways", str(gateways)],
                       stdout=subprocess.PIPE)
try:
    ports = [int(sim.stdout.readline().decode().rsplit(":", 1)[1]) for _ in range(gateways)]
    with tempfile.TemporaryDirectory() as work:
        inventory = "defaults:\n  password_env: ZORV_PASSWORD\nhosts:\n" + "".join(
            f'  gw{i + 1}: {{ target: "tcp:127.0.0.1:{port}" }}\n' for i, port in enumerate(ports))
        Path(work, "fleet.yml").write_text(inventory)
        one = [timed([cli, "get", f"tcp:127.0.0.1:{ports[0]}", "-o", "one.cfg"], work)
               for _ in range(7)]
        parallel = timed([cli, "get", "--inventory", "fleet.yml", "--out", "par",
                          "--workers", str(workers)], work)
        sequential = timed([cli, "get", "--inventory", "fleet.yml", "--out", "seq",
                            "--workers", "1"], work)
finally:
    sim.terminate()
    sim.wait()

result_path.write_text(json.dumps({
    "gateways": gateways,
    "workers": workers,
    "cpus": os.cpu_count(),
    "one_wall_ms": statistics.median(w for w, _ in one) * 1000,
    "one_cpu_ms": statistics.median(c for _, c in one) * 1000,
    "parallel_wall_s": parallel[0],
    "parallel_cpu_s": parallel[1],
    "sequential_wall_s": sequential[0],
    "sequential_cpu_s": sequential[1],
    "speedup": sequential[0] / parallel[0],
}, indent=2))
