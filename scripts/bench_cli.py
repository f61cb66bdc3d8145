"""Measures zorv-cli against gateway-sim: one target's get, and fleets of simulated gateways
read by the one zorv-cli process: every gateway at once (`--workers` as many as there are
gateways) beside one gateway alone, taken in turns; many workers against one after another;
the processes the fleet run starts (its execve calls, under strace); then the whole fleet's
drift against the backups just taken (with its HTML report) beside a second get into them.
The fleets are run twice: against gateways that answer at once over loopback, and against
gateways that answer each request after a delay, as gateways across a network do. Then
10,000 gateways, some of them silent or dropping the link, and the most one target holds.
Writes the figures as JSON.

    bench_cli.py BUILD_DIR OUT.json [GATEWAYS] [WORKERS] [REPLY_DELAY_MS]
"""
import json
import mmap
import os
import re
import shutil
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
reply_delay_ms = int(sys.argv[5]) if len(sys.argv) > 5 else 20
cli = build / "cli" / "zorv-cli"
sim_path = build / "tools" / "gateway-sim" / "gateway-sim"
strace = shutil.which("strace")
gnu_time = "/usr/bin/time"
env = dict(os.environ, ZORV_PASSWORD="admin")
clock_ticks = os.sysconf("SC_CLK_TCK")


def measured(args, cwd, codes=(0,), output=None, said=None):
    """Wall time, the processor time of the command and any children it reaped, its peak
    resident memory (KiB) and the whole resource usage. Standard output goes to the file
    `output` when given; what the command said on standard error is appended to the list
    `said`.

    The peak is what GNU time reports for the command it starts: a process keeps the peak of
    the one it was forked from (the kernel carries the high-water mark over the execve), so
    wait4's own figure for a child of this script would be at least this script's size, which
    grows with the results it reads."""
    with tempfile.TemporaryFile() as errors, open(output or os.devnull, "wb") as out, \
            tempfile.NamedTemporaryFile() as peak_file:
        start = time.monotonic()
        process = subprocess.Popen([gnu_time, "-f", "%M", "-o", peak_file.name, *args], cwd=cwd,
                                   env=env, stdout=out, stderr=errors)
        _, status, usage = os.wait4(process.pid, 0)
        wall = time.monotonic() - start
        process.returncode = os.waitstatus_to_exitcode(status)
        errors.seek(0)
        text = errors.read().decode()
        if process.returncode not in codes:
            sys.exit(f"bench_cli: {' '.join(map(str, args))} failed:\n{text}")
        if said is not None:
            said.append(text)
        peak = int(Path(peak_file.name).read_text().split()[-1])
    return wall, usage.ru_utime + usage.ru_stime, peak, usage


def timed(args, cwd):
    """Wall time and the processor time of the command."""
    wall, cpu, _, _ = measured(args, cwd)
    return wall, cpu


class Simulator:
    """One gateway-sim process serving the fleet; its processor time is read from /proc. Each
    port comes with its fault ("silent", "dropping"; "" for a sound gateway)."""

    def __init__(self, delay_ms, count=None, extra=()):
        self.delay_ms = delay_ms
        count = count or gateways
        self.process = subprocess.Popen(
            [sim_path, "--listen", "127.0.0.1:0", "--gateways", str(count),
             "--delay-ms", str(delay_ms), *extra], stdout=subprocess.PIPE)
        self.ports, self.faults = [], []
        for _ in range(count):
            words = self.process.stdout.readline().decode().rsplit(":", 1)[1].split()
            self.ports.append(int(words[0]))
            self.faults.append(words[1].strip("()") if len(words) > 1 else "")

    def cpu(self):
        fields = Path(f"/proc/{self.process.pid}/stat").read_text().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / clock_ticks

    def stop(self):
        self.process.terminate()
        self.process.wait()


def inventory(sim, work, name=None):
    name = name or f"fleet-{sim.delay_ms}"
    Path(work, f"{name}.yml").write_text(
        "defaults:\n  password_env: ZORV_PASSWORD\nhosts:\n" + "".join(
            f'  gw{i + 1}: {{ target: "tcp:127.0.0.1:{port}" }}\n'
            for i, port in enumerate(sim.ports)))
    return name


def fresh(path):
    shutil.rmtree(path, ignore_errors=True)
    return path


def all_at_once(sim, work, name, rounds=7):
    """Every gateway of the fleet at once (`--workers` as many as there are gateways) beside
    one gateway of the same simulator alone, taken in turns so that what else the machine
    does weighs on both alike: the medians, and the peak memory and processor time of the
    fleet runs."""
    fleet_runs, alone = [], []
    for i in range(rounds):
        alone.append(timed([cli, "get", f"tcp:127.0.0.1:{sim.ports[i]}", "-o", "alone.cfg"],
                           work)[0])
        served = sim.cpu()
        wall, cpu, peak, usage = measured([cli, "get", "--inventory", f"{name}.yml", "--out",
                                           fresh(Path(work, f"{name}-all")), "--workers",
                                           str(gateways)], work)
        fleet_runs.append((wall, cpu, peak, sim.cpu() - served, usage.ru_utime,
                           usage.ru_stime, usage.ru_minflt))
    alone.append(timed([cli, "get", f"tcp:127.0.0.1:{sim.ports[rounds]}", "-o", "alone.cfg"],
                       work)[0])
    walls = sorted(fleet_runs)
    wall, cpu, peak, simulator, user, system, faults = walls[len(walls) // 2]
    figures = {"all_wall_s": wall, "all_cpu_s": cpu, "all_simulator_cpu_s": simulator,
               "all_user_s": user, "all_system_s": system, "all_page_faults": faults,
               "all_peak_kib": max(r[2] for r in fleet_runs), "all_rounds": rounds,
               "alone_wall_s": statistics.median(alone), "alone_runs": len(alone)}
    figures["all_to_alone"] = figures["all_wall_s"] / figures["alone_wall_s"]
    # The same fleet with its backups in memory (tmpfs): what the flush of each file to the
    # disk adds, since every file is written safely and flushed on the one thread.
    if in_memory():
        memory = Path(tempfile.mkdtemp(prefix="bench-cli-", dir="/dev/shm"))
        try:
            wall, cpu = timed([cli, "get", "--inventory", f"{name}.yml", "--out", memory,
                               "--workers", str(gateways)], work)
        finally:
            shutil.rmtree(memory, ignore_errors=True)
        figures["all_in_memory_wall_s"] = wall
        figures["all_in_memory_cpu_s"] = cpu
    return figures


def traced(sim, work, name):
    """A fleet get with every gateway at once under strace, children and threads followed:
    its execve calls (1: zorv-cli started no other program), the time each flush of a
    backup to the disk (fsync) held the thread, and its sends to the gateways (writes to a
    TCP socket), those of the pager's blanks alone apart. Only those calls stop the
    program."""
    trace = Path(work, f"{name}.trace")
    timed([strace, "-f", "--seccomp-bpf", "-qq", "-yy", "-T", "-e",
           "trace=execve,fsync,sendto,write", "-o", trace,
           cli, "get", "--inventory", f"{name}.yml", "--out",
           fresh(Path(work, f"{name}-traced")), "--workers", str(gateways)], work)
    text = trace.read_text()
    flushes = [float(t) for t in re.findall(r"fsync.*<([0-9.]+)>$", text, re.MULTILINE)]
    sends = re.findall(r'\b(?:sendto|write)\([0-9]+<TCPv?6?:\[[^]]*\]>, "(.*?)", [0-9]+', text)
    return {"execve_calls": len(re.findall(r"\bexecve\(", text)), "fsync_calls": len(flushes),
            "sends": len(sends), "blank_sends": sum(1 for text in sends if text.strip(" ") == ""),
            "fsync_total_s": sum(flushes),
            "fsync_median_ms": statistics.median(flushes) * 1000 if flushes else 0}


def first_touch_us(pages=20000):
    """What touching a page of fresh memory costs on this machine (the page fault), in µs: a
    pass over fresh pages less a second pass over the same pages."""
    memory = mmap.mmap(-1, pages * mmap.PAGESIZE)
    passes = []
    for _ in range(2):
        start = time.perf_counter()
        for offset in range(0, pages * mmap.PAGESIZE, mmap.PAGESIZE):
            memory[offset] = 1
        passes.append(time.perf_counter() - start)
    memory.close()
    return (passes[0] - passes[1]) / pages * 1e6


def in_memory():
    """Whether /dev/shm is a memory file system, where a flush costs nothing."""
    mounts = Path("/proc/mounts").read_text().split("\n")
    return any(m.split()[1:3] == ["/dev/shm", "tmpfs"] for m in mounts if m)


def fleet(sim, work):
    """The whole fleet at once beside one gateway alone, then read with many workers and
    one target after another."""
    name = inventory(sim, work)
    figures = {"reply_delay_ms": sim.delay_ms, "loadavg_before": os.getloadavg()}
    figures.update(all_at_once(sim, work, name))
    for key, count in (("parallel", workers), ("sequential", 1)):
        served = sim.cpu()
        wall, cpu = timed([cli, "get", "--inventory", f"{name}.yml", "--out", f"{name}-{key}",
                           "--workers", str(count)], work)
        figures[f"{key}_wall_s"] = wall
        figures[f"{key}_cpu_s"] = cpu
        figures[f"{key}_simulator_cpu_s"] = sim.cpu() - served
    figures["speedup"] = figures["sequential_wall_s"] / figures["parallel_wall_s"]
    # The fleet as it is now against the backups just taken: get finds every file unchanged,
    # drift every gateway compliant, and writes its page.
    backups = f"{name}-parallel"
    for key, args in (("get", ["get", "--out", backups]),
                      ("drift", ["drift", "--intended", backups, "--html", f"{name}.html"])):
        wall, cpu, peak, _ = measured([cli, *args[:1], "--inventory", f"{name}.yml",
                                       *args[1:], "--workers", str(workers)], work)
        figures[f"{key}_wall_s"] = wall
        figures[f"{key}_cpu_s"] = cpu
        figures[f"{key}_peak_kib"] = peak
    if strace:
        figures.update(traced(sim, work, name))
    figures["loadavg_after"] = os.getloadavg()
    return figures


def apply_with_restart(work, restart_ms=2000, runs=3):
    """`set --restart` with a health check against a gateway whose restart takes restart_ms:
    the wall times of a few runs, each changing the H323 ID back and forth."""
    sim = subprocess.Popen([sim_path, "--listen", "127.0.0.1:0", "--reboot-ms", str(restart_ms)],
                           stdout=subprocess.PIPE)
    try:
        port = int(sim.stdout.readline().decode().rsplit(":", 1)[1])
        walls = []
        for i in range(runs):
            wall, _ = timed([cli, "set", f"tcp:127.0.0.1:{port}", f"h323.id=bench-{i}",
                             "--restart", "--healthy", "WAN[^L]*Link +: up", "--backup-dir", "backups"],
                            work)
            walls.append(wall)
    finally:
        sim.terminate()
        sim.wait()
    return {"restart_ms": restart_ms, "runs": runs, "median_wall_s": statistics.median(walls),
            "max_wall_s": max(walls)}


def read_results(path):
    return [json.loads(line) for line in Path(path).read_text().split("\n") if line]


def faulty_fleet_run(sim, work, name, out_dir, workers_asked, timeout_s):
    """One `get` of the whole fleet: wall, processor time, peak, the workers the planner let
    run, and each result checked against its gateway's fault."""
    said = []
    results_path = Path(work, f"{name}.json")
    wall, cpu, peak, _ = measured(
        [cli, "get", "--inventory", f"{name}.yml", "--out", fresh(Path(out_dir)), "--workers",
         str(workers_asked), "--timeout", str(timeout_s), "--format", "json"], work,
        codes=(0, 4), output=results_path, said=said)
    cut = re.findall(r"; ([0-9]+) at a time", said[0])
    results = {r["target"]: r for r in read_results(results_path)}
    counts = {"sound_backed_up": 0, "silent_reported": 0, "dropping_reported": 0, "other": 0}
    for i, fault in enumerate(sim.faults):
        r = results.get(f"gw{i + 1}")
        message = ((r or {}).get("error") or {}).get("message", "")
        code = ((r or {}).get("error") or {}).get("code")
        if fault == "" and r and r["ok"]:
            counts["sound_backed_up"] += 1
        elif fault == "silent" and code == 6 and "sent nothing" in message:
            counts["silent_reported"] += 1
        elif fault == "dropping" and code == 6 and "lost" in message:
            counts["dropping_reported"] += 1
        else:
            counts["other"] += 1
    backups = sorted(p.name for p in Path(out_dir).iterdir())
    return {"wall_s": wall, "cpu_s": cpu, "peak_kib": peak,
            "workers": int(cut[-1]) if cut else workers_asked,
            "results": len(results), "backups": len(backups),
            "distinct_backups": len(set(backups)), **counts}


def large_fleet(work, count=10000, delay_ms=50, silent=200, dropping=100, timeout_s=5):
    """10,000 simulated gateways answering each request 50 ms late, 2 % of them silent (they
    take the connection and never answer) and 1 % dropping the link in the middle of the read,
    read by one `get --workers 10000`, which the planner cuts to what fits: the backups on the
    disk, then in memory (tmpfs) beside the same fleet with every gateway sound and the same
    workers, so that what the dead ones add is seen apart from the disk's flushes."""
    faulty = Simulator(delay_ms, count, ["--silent-gateways", str(silent),
                                         "--dropping-gateways", str(dropping)])
    try:
        name = inventory(faulty, work, "large-faulty")
        figures = {"gateways": count, "reply_delay_ms": delay_ms, "silent": silent,
                   "dropping": dropping, "timeout_s": timeout_s, "workers_asked": count,
                   "loadavg_before": os.getloadavg()}
        figures["disk"] = faulty_fleet_run(faulty, work, name, Path(work, "large-disk"), count,
                                           timeout_s)
        if in_memory():
            # What the dead ones add is the difference of two runs of some 15 s each, which
            # the machine's other work moves by a second or two: five pairs, each faulty run
            # followed by a sound one with as many workers (the planner may cut one further
            # when less memory is free; the sound run is then held to the faulty one's).
            memory = Path(tempfile.mkdtemp(prefix="bench-large-", dir="/dev/shm"))
            sound = Simulator(delay_ms, count)
            try:
                sound_name = inventory(sound, work, "large-sound")
                figures["memory_pairs"] = []
                for _ in range(5):
                    faulty_run = faulty_fleet_run(faulty, work, name, memory / "faulty",
                                                  figures["disk"]["workers"], timeout_s)
                    sound_run = faulty_fleet_run(sound, work, sound_name, memory / "sound",
                                                 faulty_run["workers"], timeout_s)
                    figures["memory_pairs"].append({"faulty": faulty_run, "sound": sound_run})
            finally:
                sound.stop()
                shutil.rmtree(memory, ignore_errors=True)
        figures["loadavg_after"] = os.getloadavg()
        return figures
    finally:
        if faulty:
            faulty.stop()


def largest_target(work, step_kib=512):
    """The most one target holds: a `get --format json` of a gateway whose configuration is
    the largest a read takes (as many voice ports with their numbers as fit in the 512 KiB a
    read may take, every name and number a token as long as the framer takes), against the
    same of the sample gateway."""
    example = (Path(__file__).resolve().parent.parent / "tests" / "data" /
               "worked-example.cfg").read_text()
    start = example.index("! Voice port configuration.")
    end = example.index("! Voip peer configuration.")
    token = 1024
    # A port's lines in the answer: its voice-port line, its type and its dial peer.
    count = step_kib * 1024 * 9 // 10 // (3 * token + 64)
    ports, peers = [], []
    for i in range(count):
        name = f"{i}/" + "9" * (token - len(str(i)) - 1)
        ports.append(f"voice-port {name}\n! FXS\n!\n")
        peers.append(f"dial-peer voice {i} pots\ndestination-pattern {'5' * token}\n"
                     f"port {name}\n!\n")
    config = Path(work, "largest.cfg")
    config.write_text(example[:start] + "! Voice port configuration.\n" + "".join(ports) +
                      "!\n! Pots peer configuration.\n!\n" + "".join(peers) + "!\n" +
                      example[end:])
    peaks = {}
    for key, extra in (("sample", []), ("largest", ["--config", str(config)])):
        sim = subprocess.Popen([sim_path, "--listen", "127.0.0.1:0", *extra],
                               stdout=subprocess.PIPE)
        try:
            port = int(sim.stdout.readline().decode().rsplit(":", 1)[1])
            peaks[key] = max(measured([cli, "get", f"tcp:127.0.0.1:{port}", "--format", "json",
                                       "-o", f"{key}.cfg"], work)[2] for _ in range(3))
        finally:
            sim.terminate()
            sim.wait()
    return {"sample_peak_kib": peaks["sample"], "largest_peak_kib": peaks["largest"],
            "voice_ports": count, "token_bytes": token, "step_kib": step_kib}


sims = []
try:
    for delay_ms in (0, reply_delay_ms):
        sims.append(Simulator(delay_ms))
    with tempfile.TemporaryDirectory() as work:
        one = [timed([cli, "get", f"tcp:127.0.0.1:{sims[0].ports[0]}", "-o", "one.cfg"], work)
               for _ in range(7)]
        help_runs = [timed([cli, "--help"], work) for _ in range(7)]
        fleets = [fleet(sim, work) for sim in sims]
        restart = apply_with_restart(work)
        for sim in sims:
            sim.stop()
        sims = []
        large = large_fleet(work)
        largest = largest_target(work)
finally:
    for sim in sims:
        sim.stop()

result_path.write_text(json.dumps({
    "gateways": gateways,
    "workers": workers,
    "cpus": os.cpu_count(),
    "one_wall_ms": statistics.median(w for w, _ in one) * 1000,
    "one_cpu_ms": statistics.median(c for _, c in one) * 1000,
    "startup_cpu_ms": statistics.median(c for _, c in help_runs) * 1000,
    "first_touch_us": statistics.median(first_touch_us() for _ in range(3)),
    "fleets": fleets,
    "apply_with_restart": restart,
    "large_fleet": large,
    "largest_target": largest,
}, indent=2))
