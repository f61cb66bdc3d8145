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
}


def get(prefix):
    return next(v for k, v in runs.items() if k.startswith(prefix))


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


def cli_section():
    path = out / "cli.json"
    if not path.exists():
        return ""
    c = json.loads(path.read_text())
    n, cpus = c["gateways"], c["cpus"]
    at_once, delayed = c["fleets"]
    delay = delayed["reply_delay_ms"]

    def row(f, answer):
        per_target = f["parallel_cpu_s"] / n * 1000
        return (f"| {answer} | {f['parallel_wall_s']:.2f} s | {f['sequential_wall_s']:.2f} s |"
                f" {f['speedup']:.1f}× ({check(f['speedup'], 10, False)}) |"
                f" {f['parallel_cpu_s']:.2f} s ({per_target:.1f} ms a target) |"
                f" {f['parallel_simulator_cpu_s']:.2f} s |")

    floor = at_once["parallel_cpu_s"] / cpus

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
{restart_rows}
{n} simulated gateways read with `get`, `--workers {c['workers']}` against `--workers 1` (one
after another), in the same run on {cpus} CPUs; the aim is 10×:

| the gateways answer | `--workers {c['workers']}` | one after another | ratio | processor time with `--workers {c['workers']}` | the simulator's |
|---|---|---|---|---|---|
{row(at_once, "at once (loopback)")}
{row(delayed, f"each request after {delay} ms")}

Each target runs in a worker process of its own; most of its processor time is the start of
that process (loading and linking the Qt libraries), the rest the connect, the read and the
file. Over loopback the gateways answer at once, so one after another already keeps a CPU
busy {at_once['sequential_cpu_s'] / at_once['sequential_wall_s']:.0%} of the time: many workers can at best spread the same processor time over the
{cpus} CPUs, and their wall time cannot fall below {at_once['parallel_cpu_s']:.2f} s / {cpus} =
{floor:.2f} s, which caps the ratio at {at_once['sequential_wall_s'] / floor:.1f}× here whatever a target costs (less when other
work shares the CPUs).
Gateways in the field answer later: a small embedded processor and a round trip across a
wide-area network take tens of milliseconds. A `get` makes ten requests one after another
(the login and nine reads), so against gateways that answer each one {delay} ms late a target
mostly waits, and the workers overlap those waits: that is what they are for, and what the
second row measures. One target: the median of seven runs against the first simulator. Each
row's gateways are one `gateway-sim --gateways {n}` process on loopback, the second with
`--delay-ms {delay}`.

`drift` over the same {n} gateways, `--workers {c['workers']}`, against the backups the run
above took (every gateway complies, as a fleet mostly does), writing the HTML report; beside
it a second `get --out` into the same backups (every file found unchanged and left alone):

| the gateways answer | command | wall time | processor time | peak memory |
|---|---|---|---|---|
{compared(at_once, "at once (loopback)")}
{compared(delayed, f"each request after {delay} ms")}

Peak memory is the largest resident size of one process, zorv-cli or one of its workers
(what `wait4` reports for the command). A drift reads each gateway as `get` does and then
its intended file into the same settings, and the parent keeps every gateway's result for
the report, so the two stay close.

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

The client socket sends without delay (no Nagle), so no write waits for the acknowledgement of
the one before. The gateway sends {read['gateway_bytes']:.0f}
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

{cli_section()}## Reproducing

```sh
scripts/bench        # installs what is missing, builds, runs, rewrites this file
```

The programs are `build/tests/link_bench` (Google Benchmark; its usual flags apply),
`build/tests/startup_probe [minimal]`, `build/tests/hostile_probe FLOOD` and
`scripts/bench_cli.py BUILD OUT.json [GATEWAYS] [WORKERS] [REPLY_DELAY_MS]` (zorv-cli against
gateway-sim).
""")
