"""Turns the benchmark results into BENCHMARKS.md."""
import json
import statistics
import sys
from pathlib import Path

out = Path(sys.argv[1])
runs = {b["name"]: b for b in json.loads((out / "link.json").read_text())["benchmarks"]}
context = json.loads((out / "link.json").read_text())["context"]


def startup(name):
    shown, peak = [], []
    for line in (out / name).read_text().split("\n"):
        fields = dict(f.split("=") for f in line.split()[1:] if "=" in f)
        if fields:
            shown.append(float(fields["shown_ms"]))
            peak.append(float(fields["peak_kb"]))
    return statistics.median(shown), statistics.median(peak)


def hostile():
    rows = []
    for line in (out / "hostile.txt").read_text().split("\n"):
        fields = dict(f.split("=") for f in line.split() if "=" in f)
        if fields:
            rows.append(fields)
    return rows


def check(value, target, at_most=True):
    return "met" if (value <= target if at_most else value >= target) else "**not met**"


FLOODS = {
    "version-lf": "100 KB of LF after a `get-version` line (six blanks sent and six trace lines each)",
    "status-cr": "2 MB of short CR lines on the status page",
    "voice-ports": "10,000 `voice-port` lines",
    "unread-save-tcp": "`!START-TAG!` lines during a save, the TCP peer never reading",
    "unread-save-pty": "`!START-TAG!` lines during a save, the pty never read",
    "import-lines": "Import of a file of 524,288 short lines (refused at once)",
    "import-random": "Import of 1 MiB of random bytes (refused at once)",
    "import-largest": "Import of the largest configuration (1,024 voice ports with dial peers)",
    "huge-tokens": "one line of 2,048 tokens of 64 KB (128 MiB without a bound in bytes; the link is closed at 256 KiB)",
    "long-status-lines": "12,000 status lines of 1.1 KB each (the page keeps the last 2,000, each cut to 1 KiB)",
    "long-voice-ports": "1,024 voice ports and their numbers, each a token of 1 KiB",
}


def get(prefix):
    return next(v for k, v in runs.items() if k.startswith(prefix))


def safe_section():
    """What safe changes cost (scripts/bench_safe.py)."""
    path = out / "safe.json"
    if not path.exists():
        return ""
    f = json.loads(path.read_text())
    j, r, v = f["journal"], f["restart_fleet"], f["recover"]
    journal_rows = ""
    if j:
        journal_rows = (f"| journal syncs a target (`fsync` and `fdatasync` of its record and"
                        f" the journal's folder, {j['gateways']} gateways under `strace -f`)"
                        f" | {j['per_target']:.1f} for {j['stages']} stages:"
                        f" {j['per_stage']:.1f} a stage | ≤ 2 a stage |"
                        f" {check(j['per_stage'], 2)} |\n")
    return f"""
### Safe changes

What the change journal and recover cost, on {f['cpus']} CPUs, load average {load(f)} (1 minute)
while they ran. The journal makes a target's record with its save begun in one sync of the
file and one of its folder, and each later stage's start is synced with how the one before
ended.
The fleet below is {r['gateways']} simulated gateways restarting in {r['restart_ms'] / 1000:.0f} s
(`--reboot-ms {r['restart_ms']}`), changed with `set --inventory … --restart --workers
{r['gateways']}`, this zorv-cli and the one from before the journal taken in turns, medians of
{r['runs']}; recover reads {v['records']:,} records whose gateways hold the change, verified after
its restart, as a run killed after the wait leaves them, beside a `get --out` of the same
gateways, both `--workers {v['workers']}`, medians of {v['runs']}:

| | measured | target | |
|---|---|---|---|
{journal_rows}| `set --restart` of {r['gateways']} gateways, with the journal | {r['now_wall_s']:.2f} s | | |
| the same before the journal | {r['before_wall_s']:.2f} s | | |
| with against before | {r['ratio']:.2f}× | ≤ 1.5× | {check(r['ratio'], 1.5)} |
| `recover` of {v['records']:,} records | {v['recover_wall_s']:.2f} s | | |
| `get` of the same {v['records']:,} gateways | {v['get_wall_s']:.2f} s | | |
| recover against get | {v['ratio']:.2f}× | ≤ 2× | {check(v['ratio'], 2)} |

"""


def sealed_section():
    """Sealed backups and the drift page of a large fleet (scripts/bench_sealed.py)."""
    path = out / "sealed.json"
    if not path.exists():
        return ""
    f = json.loads(path.read_text())
    u, d = f["unchanged"], f["drift_page"]
    n = f["sealing"][0]["gateways"]

    def rows(s, targeted):
        answer = (f"answers {s['reply_delay_ms']} ms late" if s["reply_delay_ms"]
                  else "answers at once")
        lines = []
        for kind, what in (("new", "new folder"), ("unchanged", "unchanged")):
            ratio = s[f"{kind}_ratio"]
            target = f"≤ 1.10: {check(ratio, 1.10)}" if targeted else ""
            lines.append(f"| {what}, {answer} | {s[f'{kind}_plain_wall_s']:.2f} s |"
                         f" {s[f'{kind}_sealed_wall_s']:.2f} s | {ratio:.2f} |"
                         f" {s[f'{kind}_plain_cpu_s']:.2f} s / {s[f'{kind}_sealed_cpu_s']:.2f} s |"
                         f" {target} |")
        return "\n".join(lines)

    sealing_rows = "\n".join(rows(s, i == 0) for i, s in enumerate(f["sealing"]))
    chromium = d.get("chromium_s")
    chromium_row = (f"| the page opened by headless Chromium (`--dump-dom`; an empty page "
                    f"{d['chromium_empty_s']:.2f} s) | {chromium:.2f} s | ≤ 2 s | "
                    f"{check(chromium, 2)} |" if chromium is not None else
                    "| the page opened by headless Chromium | not measured: no chromium | ≤ 2 s | |")
    page_mb = d["page_bytes"] / 1e6
    return f"""### Sealed backups and the drift page

`get --inventory … --out DIR --git --workers 32` of {n} simulated gateways into a folder with
`.zorv-recipients` (two recipients: every secret sealed) and into one without, taken in
turns; medians of {f['sealing'][0]['rounds']}. "New folder" writes, seals and commits every file;
"unchanged" runs again over them (no file changes, no commit). Processor time is zorv-cli's
and git's, without sealing / sealed. The target is taken for gateways across a network
(answers 20 ms late, as the fleet figures above). Against gateways that answer at once, a new
folder's run is mostly the disk's flushes of {n} files and of git's objects, which vary more
from run to run than sealing costs: there the processor times tell what sealing adds (two
sealed boxes a secret, one for each recipient).

| | without sealing | sealed | sealed / without | processor time | target |
|---|---|---|---|---|---|
{sealing_rows}

{u['runs']} runs of `get --out DIR --git` over {u['gateways']:,} unchanged gateways into a sealing
folder, without the identity (the check key of the machine that sealed tells each secret
unchanged): {u['commits']} commits (target 0: {check(u['commits'], 0)}), the files
{"byte for byte as they were" if u['files_unchanged'] else "**changed**"}; {u['median_wall_s']:.2f} s a run (median).

The drift page of {d['gateways']:,} gateways (`drift_page_probe`: every tenth drifted in one of
five shared ways, every 97th in one of its own; {d['groups']} groups), with {d['days']} days of
history read from a repository of one commit a day ({d['gateways']:,} backups, 1 % drifting each
day and mended a week later), median of three:

| | measured | target | |
|---|---|---|---|
| grouped, history read and the page written | {d['seconds']:.2f} s | ≤ 5 s | {check(d['seconds'], 5)} |
| of which the groups and the history | {d['fleet_seconds']:.2f} s | | |
| the page's size | {page_mb:.2f} MB | ≤ 5 MB | {check(page_mb, 5)} |
{chromium_row}

"""


mb = 1024 * 1024
reader0, reader12 = get("ReceiveReaderMode/0"), get("ReceiveReaderMode/12")
status, per_line = get("ReceiveStatusMode"), get("ReaderPerLine")
read, save, probe = get("FullRead"), get("Save"), get("ProbeWaits")
raw_read, raw_save = get("RawClientRead"), get("RawClientSave")
full_ms, full_kb = startup("full.txt")
min_ms, min_kb = startup("minimal.txt")
serial_bytes_per_s = 9600 / 10

hostile_rows = "\n".join(
    f"| {FLOODS.get(h['flood'], h['flood'])} | {int(h['peak_above_idle_kb']) / 1024:.1f} MB"
    f" ({check(int(h['peak_above_idle_kb']), 64 * 1024)}) | {float(h['longest_gap_ms']):.0f} ms"
    f" ({check(float(h['longest_gap_ms']), 250)}) | {float(h['total_ms']) / 1000:.2f} s |"
    for h in hostile())
copies_rows = "\n".join(
    f"| {FLOODS.get(h['flood'], h['flood'])} | {h['script_copies']}"
    f" ({check(int(h['script_copies']), 1)}) |"
    for h in hostile() if h["flood"].startswith("unread-save"))


def load(f):
    before, after = f["loadavg_before"][0], f["loadavg_after"][0]
    return f"{before:.1f}" if f"{before:.1f}" == f"{after:.1f}" else f"{before:.1f} to {after:.1f}"


# Measured once, when the TCP link moved from a socket of the program's own to Qt's; the
# socket of the program's own is gone, so this is not measured again.
LINK_COST = """
The TCP link is Qt's socket (QTcpSocket, host names through QHostInfo). Measured once when it
took the place of a socket of the program's own (two builds of the same source but for the
link, 200 gateways on loopback, 15 fleet runs and 15 single ones of each build in turns, on a
machine of 15 CPUs busy with other work): the fleet's wall time stays the same (0.25 s against
gateways 20 ms late; 0.07 s against 0.06 s against those that answer at once); the processor
time a target grows from 0.35 to 0.37 ms (at once from 0.29 to 0.32 ms), the peak memory of
the run from 25.3 to 29.3 MB (about 20 KB a link: the socket's own objects and buffers), and
the start of the program by 1 ms (5.1 against 4.1 ms of processor time for `zorv-cli --help`:
QtNetwork and the ten libraries it brings are loaded).
"""


def large_fleet_section(c):
    large, largest = c.get("large_fleet"), c.get("largest_target")
    if not large:
        return ""
    n, t = large["gateways"], large["timeout_s"]
    disk = large["disk"]
    sound_count = n - large["silent"] - large["dropping"]
    peak_mb = disk["peak_kib"] * 1024 / 1e6
    every_backed_up = (disk["sound_backed_up"] == sound_count and disk["backups"] == sound_count
                       and disk["distinct_backups"] == sound_count)
    every_reported = (disk["silent_reported"] == large["silent"]
                      and disk["dropping_reported"] == large["dropping"] and disk["other"] == 0)
    added_row = ""
    if "memory_pairs" in large:
        pairs = large["memory_pairs"]
        added = [p["faulty"]["wall_s"] - p["sound"]["wall_s"] for p in pairs]
        median_added = statistics.median(added)
        faulty_walls = [p["faulty"]["wall_s"] for p in pairs]
        sound_walls = [p["sound"]["wall_s"] for p in pairs]
        at_a_time = sorted({p[k]["workers"] for p in pairs for k in ("faulty", "sound")})
        added_row = (f"| what the dead ones add: the same fleet in memory (tmpfs) with its faults"
                     f" ({statistics.median(faulty_walls):.1f} s) against every gateway sound"
                     f" ({statistics.median(sound_walls):.1f} s), {at_a_time[0]} to"
                     f" {at_a_time[-1]} at a time; the median of {len(pairs)} pairs, each"
                     f" {', '.join(f'{a:.1f}' for a in added)} s |"
                     f" {median_added:.1f} s ({median_added / t:.2f} × `--timeout {t}`) |"
                     f" ≤ {t} s | {check(median_added, t)} |")
    largest_rows = ""
    if largest:
        held = (largest["largest_peak_kib"] - largest["sample_peak_kib"]) / 1024
        largest_rows = f"""
What one target holds at most, which the planner counts (16 MiB a target, against half of the
free memory): the peak of `get --format json` against a gateway whose configuration is the
largest a read takes ({largest['voice_ports']} voice ports with their numbers, every name and
number a token of {largest['token_bytes']:,} bytes, the most the framer takes, in the
{largest['step_kib']} KiB a read may take) less the peak of the same against the sample gateway:
{held:.1f} MiB ({largest['largest_peak_kib'] / 1024:.1f} MiB against {largest['sample_peak_kib'] / 1024:.1f} MiB; the most of three runs each), against
the 16 MiB counted: {check(held, 16)}.
"""
    return f"""
### 10,000 gateways, some of them dead

{n:,} simulated gateways (one `gateway-sim --gateways {n} --delay-ms {large['reply_delay_ms']}
--silent-gateways {large['silent']} --dropping-gateways {large['dropping']}` process): each
answers every request {large['reply_delay_ms']} ms late; {large['silent']} of them take the
connection and never answer, {large['dropping']} close the link in the middle of the read
(after 700 bytes of their answers), spread evenly over the fleet. One
`get --inventory … --out DIR --workers {n} --timeout {t} --format json`, which the planner cut
to {disk['workers']} at a time (the memory free then; load average {load(large)}):

| | measured | target | |
|---|---|---|---|
| wall time, the backups on the disk | {disk['wall_s']:.1f} s | ≤ 60 s | {check(disk['wall_s'], 60)} |
| peak memory (resident) of the run | {peak_mb:.1f} MB | ≤ 200 MB | {check(peak_mb, 200)} |
| reachable gateways backed up, each once | {disk['sound_backed_up']:,} of {sound_count:,} ({disk['backups']:,} files) | all | {"met" if every_backed_up else "**not met**"} |
| the others reported with their cause | {disk['silent_reported']} "sent nothing for {t} s", {disk['dropping_reported']} "connection lost", {disk['other']} else | all | {"met" if every_reported else "**not met**"} |
{added_row}
| processor time of the run | {disk['cpu_s']:.1f} s ({disk['cpu_s'] / n * 1000:.2f} ms a target) | | |

A target whose gateway has said nothing for a second makes room for another, so the
{large['silent']} silent ones hold up the live ones for about a second each, spread over the
workers. What they cannot help is the last of them, the fleet's last target: the run ends
when its `--timeout` has passed, a whole `--timeout` after it started, where the run of sound
gateways ends one read after its last start. So the dead ones add a `--timeout`, less the read
the last one would have taken, plus what the others lost to them.
{largest_rows}"""


def cli_section():
    path = out / "cli.json"
    if not path.exists():
        return ""
    c = json.loads(path.read_text())
    n, cpus, w = c["gateways"], c["cpus"], c["workers"]
    at_once, delayed = c["fleets"]
    delay = delayed["reply_delay_ms"]
    peak_mb = delayed["all_peak_kib"] * 1024 / 1e6
    per_target_ms = delayed["all_cpu_s"] / n * 1000
    startup_ms = c["startup_cpu_ms"]
    beyond_startup_ms = (delayed["all_cpu_s"] * 1000 - startup_ms) / n
    execve = [f.get("execve_calls") for f in (at_once, delayed)]
    execve_row = ""
    if None not in execve:
        counts = " and ".join(str(e) for e in execve)
        execve_row = (f"| programs started (`execve` calls of the run, children followed:"
                      f" `strace -f -e trace=execve`), both fleets | {counts} | 1 |"
                      f" {check(max(execve), 1)} |")
    traced_flushes = ""
    if delayed.get("fsync_calls"):
        traced_flushes = f"""
Under `strace -f --seccomp-bpf -yy -T -e trace=execve,fsync,sendto,write` (which stops the program
at those calls only) the {delayed['fsync_calls']} flushes of one such run held the thread {delayed['fsync_total_s']:.2f} s in all
against the gateways {delay} ms late (median {delayed['fsync_median_ms']:.1f} ms each) and {at_once.get('fsync_total_s', 0):.2f} s against those
that answer at once (median {at_once.get('fsync_median_ms', 0):.1f} ms): what a flush costs depends on what else
the machine writes to its disk.
"""
    in_memory = ""
    if "all_in_memory_wall_s" in delayed:
        flush_s = delayed["all_wall_s"] - delayed["all_in_memory_wall_s"]
        if flush_s > 0:
            flushes = f"""the difference, {flush_s:.2f} s or {flush_s / n * 1000:.1f} ms a backup, is the flush
to the disk: every backup is written safely (a new file, flushed, renamed into place) and
the flush (`fsync`) blocks the one thread that every target shares, so the {n} flushes come
one after another."""
        else:
            flushes = "the flush of each backup to the disk adds nothing measurable here."
        in_memory = f"""
Where the time of the fleet goes: the same `get --workers {n}` with its backups in memory
(tmpfs, where a flush costs nothing) takes {delayed['all_in_memory_wall_s']:.2f} s against gateways that
answer {delay} ms late, against {delayed['all_wall_s']:.2f} s with the backups on the disk (against gateways
that answer at once {at_once.get('all_in_memory_wall_s', 0):.2f} s, against {at_once['all_wall_s']:.2f} s); {flushes}
The rest is the processor time of the run, {delayed['all_cpu_s']:.2f} s on the one thread, of which the
start of the program is {startup_ms:.0f} ms (`zorv-cli --help`, median of seven: loading and
linking the Qt libraries), and the waits for the gateways' answers, which the flows overlap.
{traced_flushes}"""
    split = ""
    if "all_user_s" in delayed:
        faults = delayed['all_page_faults'] / n
        sends = ""
        if "sends" in at_once:
            sends = (f"\nA target's conversation is {at_once['sends'] / n:.0f} sends, "
                     f"{at_once['blank_sends'] / n:.0f} of them the blanks with which the "
                     "gateway's pager is answered: the six blanks that each line of the "
                     "version's answer asks for go out in one send.")
        split = f"""
Of the processor time a target, {delayed['all_system_s'] / n * 1000:.2f} ms is spent in the kernel
(system time: the socket's sends and receives, whose loopback delivery to the simulator is
counted here too, the files and their flushes, and {faults:.0f} page faults a target, memory
touched for the first time: each target's session, stack and settings model, the model the
most of them, about eight, for its 121 controls, about 30 KB in all) and {delayed['all_user_s'] / n * 1000:.2f} ms in the program and its libraries (user time), for a
target whose whole conversation is ten requests and {read['gateway_bytes']:.0f} bytes of answers, read
into a settings model of its own and written to a backup. On this
machine, a virtual one, a page touched for the first time costs {c['first_touch_us']:.1f} µs (measured
by touching fresh pages), so the faults alone are {faults * c['first_touch_us'] / 1000:.2f} ms a target.{sends}
"""

    def row(f, answer):
        per_target = f["parallel_cpu_s"] / n * 1000
        return (f"| {answer} | {f['all_wall_s']:.2f} s | {f['parallel_wall_s']:.2f} s |"
                f" {f['sequential_wall_s']:.2f} s |"
                f" {f['speedup']:.1f}× ({check(f['speedup'], 10, False)}) |"
                f" {f['parallel_cpu_s']:.2f} s ({per_target:.2f} ms a target) |"
                f" {f['parallel_simulator_cpu_s']:.2f} s |")

    def compared(f, answer):
        return "\n".join(
            f"| {answer} | `{key}` | {f[f'{key}_wall_s']:.2f} s | {f[f'{key}_cpu_s']:.2f} s |"
            f" {f[f'{key}_peak_kib'] / 1024:.1f} MiB |" for key in ("get", "drift"))
    restart = c.get("apply_with_restart")
    restart_rows = ""
    if restart:
        limit = restart["restart_ms"] / 1000 + 2
        restart_rows = f"""
A change made to take effect: `set --restart --healthy 'WAN[^L]*Link +: up'` (back up, save, read
back, restart, wait for a login, read back, read the status) against a simulator whose
restart takes {restart['restart_ms'] / 1000:.0f} s (`--reboot-ms {restart['restart_ms']}`); the
median of {restart['runs']} runs; the target is the restart time + 2 s:

| | wall time | slowest run | target |
|---|---|---|---|
| `set --restart` with a health check | {restart['median_wall_s']:.2f} s | {restart['max_wall_s']:.2f} s | ≤ {limit:.0f} s: {check(restart['median_wall_s'], limit)} |
"""
    return f"""## zorv-cli

| | wall time | processor time |
|---|---|---|
| one target's `get` to a file | {c['one_wall_ms']:.0f} ms | {c['one_cpu_ms']:.1f} ms |
| the start of the program alone (`zorv-cli --help`) | | {startup_ms:.1f} ms |
{restart_rows}
### A fleet in one process

zorv-cli works on every target of a fleet in its own one process: each target's flow runs on a
stack of its own (a fiber) on the one event loop, and no other program is started. {n}
simulated gateways (one `gateway-sim --gateways {n}` process on loopback) read with
`get --inventory … --workers {n}`, all at once; in turns with it, one gateway of the same
simulator read alone (`get tcp:…`); medians of {delayed['all_rounds']} fleet runs and
{delayed['alone_runs']} single runs, on {cpus} CPUs, load average {load(delayed)} (1 minute)
while they ran, from other work on the machine:

| | measured | target | |
|---|---|---|---|
| peak memory (resident) of the whole `get --workers {n}` run, answers {delay} ms late | {peak_mb:.1f} MB | ≤ 100 MB | {check(peak_mb, 100)} |
| the {n} at once, answers {delay} ms late | {delayed['all_wall_s']:.2f} s | | |
| one gateway alone, the same simulator | {delayed['alone_wall_s']:.2f} s | | |
| the {n} against one alone | {delayed['all_to_alone']:.2f}× | ≤ 2× | {check(delayed['all_to_alone'], 2)} |
| processor time a target (user + system of the whole run / {n}) | {per_target_ms:.2f} ms | ≤ 1.5 ms | {check(per_target_ms, 1.5)} |
| the same without the start of the program | {beyond_startup_ms:.2f} ms | | |
{execve_row}
{split}
Against gateways that answer at once the {n} take {at_once['all_wall_s']:.2f} s and one alone
{at_once['alone_wall_s']:.2f} s ({at_once['all_to_alone']:.1f}×), with {at_once['all_cpu_s']:.2f} s of processor time
({at_once['all_cpu_s'] / n * 1000:.2f} ms a target) and a peak of {at_once['all_peak_kib'] * 1024 / 1e6:.1f} MB.
Peak memory is what GNU time (`/usr/bin/time -f %M`) reports for the command: the kernel's
high-water mark of its resident size (VmHWM); zorv-cli reaps no child, so it is that of the one
process. (A process keeps the high-water mark of the one it was forked from, so the bench's
own `wait4` would count the bench script's size as well.)
{LINK_COST}{in_memory}
### Many at a time against one after another

{n} simulated gateways read with `get`, `--workers {w}` against `--workers 1` (one after
another), in the same run on {cpus} CPUs (load average {load(at_once)} during the first
row, {load(delayed)} during the second); the aim is 10×. Beside them the `--workers {n}` run
of the table above:

| the gateways answer | `--workers {n}` | `--workers {w}` | one after another | ratio {w} to 1 | processor time with `--workers {w}` | the simulator's |
|---|---|---|---|---|---|---|
{row(at_once, "at once (loopback)")}
{row(delayed, f"each request after {delay} ms")}

Every run is one zorv-cli process; `--workers` says how many targets' flows are under way
at once on its one thread. Each flow waits for its gateway's answers without holding the
thread, so the flows overlap those waits; the processor time of the run is shared by all of
them and is not spread over the {cpus} CPUs. Gateways in the field answer later than
loopback: a small embedded processor and a round trip across a wide-area network take tens
of milliseconds. A `get` makes ten requests one after another (the login and nine reads), so
against gateways that answer each one {delay} ms late a target mostly waits: that is what
many flows at a time are for, and what the second row measures. Over loopback the run is
bound by its processor time on its one thread instead: `--workers {w}` cannot take less than
its {at_once['parallel_cpu_s']:.2f} s, which caps the ratio at {at_once['sequential_wall_s'] / at_once['parallel_cpu_s']:.1f}× here, and the flushes of the files
come on top of it. A flow that waits gives the thread back and is resumed when what it waits
for happens (its gateway's bytes, its link closing, the timer of its own wait), never on a
tick; one after another a target takes {at_once['sequential_wall_s'] / n * 1000:.0f} ms against gateways that answer
at once and {delayed['sequential_wall_s'] / n * 1000:.0f} ms against those {delay} ms late, where one target read alone by a
process of its own takes {at_once['alone_wall_s'] * 1000:.0f} ms and {delayed['alone_wall_s'] * 1000:.0f} ms, the start of
the program included. One target: the median of seven runs against the first simulator.

`drift` over the same {n} gateways, `--workers {w}`, against the backups the run above took
(every gateway complies, as a fleet mostly does), writing the HTML report; beside it a
second `get --out` into the same backups (every file found unchanged and left alone):

| the gateways answer | command | wall time | processor time | peak memory |
|---|---|---|---|---|
{compared(at_once, "at once (loopback)")}
{compared(delayed, f"each request after {delay} ms")}

Peak memory is the resident high-water mark of the one zorv-cli process. A drift reads each
gateway as `get` does and then its intended file into the same settings, and keeps every
gateway's result for the report, so the two stay close; `get` and `drift` ran in the same
conditions, one after the other, and their ratio is what counts.
{large_fleet_section(c)}
"""


def ci_section():
    path = Path(__file__).resolve().parent.parent / "tests" / "bench" / "ci-stages.json"
    if not path.exists():
        return ""
    figures = json.loads(path.read_text())

    def row(cpus):
        f = figures[cpus]
        total = f["normal_s"] + f["sanitize_s"] + f["fuzz_s"]
        low, high = f["load_1min"]
        load = f"{low:.1f}" if f"{low:.1f}" == f"{high:.1f}" else f"{low:.1f} to {high:.1f}"
        mark = f" | {check(total, 30 * 60)}" if cpus == "2" else " | "
        if f.get("failed"):
            mark += f" (failed: {', '.join(f['failed'])})"
        return (f"| {cpus} of {f['machine_cpus']} at {float(f['mhz']):.0f} MHz ({f['when'][:10]}, "
                f"load {load}) | "
                f"{f['normal_s'] / 60:.1f} min | {f['sanitize_s'] / 60:.1f} min | "
                f"{f['fuzz_s'] / 60:.1f} min | {total / 60:.1f} min{mark} |")

    rows = "\n".join(row(cpus) for cpus in sorted(figures, key=int, reverse=True))
    return f"""## The tests in CI

What each stage of `.ci/run` costs on a fresh checkout (every build folder made anew), measured
by `scripts/ci-cost` (on every processor of the machine) and `scripts/ci-cost 2` (held to two of
them with `taskset`, as a 2-core machine runs it; the rest of the machine was busy with other
work meanwhile). `scripts/test` builds, runs ctest with two tests at a time and then each test
program once more whole and shuffled; `--sanitize` does the same on an AddressSanitizer and
UBSan build; `--fuzz 60` builds the libFuzzer targets with clang and runs each of the five for
60 seconds, one after another. The builds are bound by the processor, so on a slower clock they
take longer in proportion (on 2 cores at 2.1 GHz about a quarter longer than at 2.6 GHz); many
tests wait on events and the fuzzers run a fixed time.

| processors | `scripts/test` | `--sanitize` | `--fuzz 60` | `.ci/run` | target ≤ 30 min on 2 |
|---|---|---|---|---|---|
{rows}

"""


print(f"""# Benchmarks

Measured by `scripts/bench` on {context['num_cpus']} CPUs at {context['mhz_per_cpu']} MHz
({context['date']}). The figures depend on the machine; the ratios are what matters.

## Receive path

| case | throughput | against a 9600-baud line |
|---|---|---|
| reader mode, no rules (code 0) | {reader0['bytes_per_second'] / mb:.2f} MB/s | {reader0['bytes_per_second'] / serial_bytes_per_s:,.0f}× |
| reader mode, VoIP rules (code 12) | {reader12['bytes_per_second'] / mb:.2f} MB/s | {reader12['bytes_per_second'] / serial_bytes_per_s:,.0f}× |
| status mode | {status['bytes_per_second'] / mb:.2f} MB/s | {status['bytes_per_second'] / serial_bytes_per_s:,.0f}× |

| target (same run) | ratio | |
|---|---|---|
| reader mode code 0 ≥ 50 % of status mode | {reader0['bytes_per_second'] / status['bytes_per_second']:.0%} | {check(reader0['bytes_per_second'] / status['bytes_per_second'], 0.5, False)} |
| reader mode code 12 ≥ 20 % of status mode | {reader12['bytes_per_second'] / status['bytes_per_second']:.0%} | {check(reader12['bytes_per_second'] / status['bytes_per_second'], 0.2, False)} |

The reader costs {per_line['cpu_time']:.0f} ns of processor time per call (one call per line
end; a CR LF line makes two). Each call copies only the entries of the 2048-entry vector that
can hold text, so that a request sent from inside the reader cannot change the line being read.
With the VoIP rules the `port` rule looks through every row of the phone grid for the port:
the text repeats port 0/0, so once the grid holds its maximum of 1,024 ports every `port` line
visits 1,024 rows. The grid keeps each column in one array with a one-word form of every
short text beside it, so such a visit compares two words and touches no text.

## A whole read and a save against the simulator over loopback

| | wall time | utility's processor time | simulator's serving time | utility / simulator |
|---|---|---|---|---|
| read (Connect to the name server's end tag) | {read['real_time']:.1f} ms | {read['utility_cpu_ms']:.2f} ms | {read['gateway_cpu_ms']:.2f} ms | {read['utility_to_gateway']:.1f} |
| save (Save to the completion box) | {save['real_time']:.1f} ms | {save['utility_cpu_ms']:.2f} ms | {save['gateway_cpu_ms']:.2f} ms | {save['utility_to_gateway']:.1f} |

Against a raw client: a bare socket in the same run, writing the bytes the utility wrote and
waiting for the bytes the simulator sent back, step by step, with nothing else to do.

| | utility | raw client | ratio | target |
|---|---|---|---|---|
| read from the login on (`FullRead`, after the connect) | {read['login_to_end_ms']:.2f} ms | {raw_read['real_time']:.2f} ms | {read['login_to_end_ms'] / raw_read['real_time']:.2f} | ≤ 3: {check(read['login_to_end_ms'] / raw_read['real_time'], 3)} |
| save (`Save`) | {save['real_time']:.2f} ms | {raw_save['real_time']:.2f} ms | {save['real_time'] / raw_save['real_time']:.2f} | ≤ 3: {check(save['real_time'] / raw_save['real_time'], 3)} |

The TCP link (QTcpSocket) sends without delay (no Nagle), so no write waits for the
acknowledgement of the one before. The gateway sends {read['gateway_bytes']:.0f}
bytes for a whole read, which take {read['gateway_bytes_at_9600_baud_s']:.2f} s on a
9600-baud serial line (8N1, ten bits a byte): over a serial cable the line, not the utility,
sets the pace.

## Waiting

The probe's two 100 ms waits on a silent serial line take {probe['real_time']:.0f} ms of wall
time and {probe['cpu_ms_per_probe']:.2f} ms of processor time per probe: the waits sleep
until an event or their end, they do not spin.

## Start-up

| program | first window shown | peak memory |
|---|---|---|
| zorv-config (four windows, the main one shown) | {full_ms:.1f} ms | {full_kb / 1024:.1f} MiB |
| one minimal window built the same way | {min_ms:.1f} ms | {min_kb / 1024:.1f} MiB |
| ratio | {full_ms / min_ms:.2f} | {full_kb / min_kb:.2f} |
| target: ratio ≤ 1.3 | {check(full_ms / min_ms, 1.3)} | {check(full_kb / min_kb, 1.3)} |

Medians of fifteen starts of each, taken in turns, on the offscreen platform. The main window
shows its banner, cover and button bar; the pages under the cover are built when they are
first painted, the hidden windows when they are first shown.

## Hostile peers

Each flood runs in a process of its own against the real windows (offscreen): the peak
resident size above the idle windows (the kernel's peak, reset when the flood starts), and the
longest time the event loop did not turn (the largest gap between two runs of a repeating
zero-timer) while the flood was taken in.

| flood | peak memory above idle | longest stall of the event loop | whole flood |
|---|---|---|---|
{hostile_rows}

Targets: ≤ 64 MB above idle and ≤ 250 ms without a turn of the event loop. The imports run
after a complete read from an in-process simulator, with the message boxes answered unseen.

Copies of the script sent while the gateway repeats its start tag (80,000 extra tags):

| flood | copies of the script sent |
|---|---|
{copies_rows}

Target: 1.

{cli_section()}{safe_section()}{sealed_section()}{ci_section()}## Reproducing

```sh
scripts/bench        # installs what is missing, builds, runs, rewrites this file
```

The programs are `build/tests/link_bench` (Google Benchmark; its usual flags apply),
`build/tests/startup_probe [minimal]`, `build/tests/hostile_probe FLOOD` and
`scripts/bench_cli.py BUILD OUT.json [GATEWAYS] [WORKERS] [REPLY_DELAY_MS]` (zorv-cli against
gateway-sim), `scripts/bench_safe.py BUILD BASELINE_CLI OUT.json` (the journal, a restarted
fleet against the zorv-cli from before the journal, which `scripts/bench` builds into
`build-before-journal/`, and recover) and `scripts/bench_sealed.py BUILD OUT.json` (sealed
backups, and the drift page through `build/tests/drift_page_probe HISTORY INTENDED OUT_DIR
GATEWAYS`).
""")
