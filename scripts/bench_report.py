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


def get(prefix):
    return next(v for k, v in runs.items() if k.startswith(prefix))


mb = 1024 * 1024
reader0, reader12 = get("ReceiveReaderMode/0"), get("ReceiveReaderMode/12")
status, per_line = get("ReceiveStatusMode"), get("ReaderPerLine")
read, save, probe = get("FullRead"), get("Save"), get("ProbeWaits")
full_ms, full_kb = startup("full.txt")
min_ms, min_kb = startup("minimal.txt")
serial_bytes_per_s = 9600 / 10


def cli_section():
    path = out / "cli.json"
    if not path.exists():
        return ""
    c = json.loads(path.read_text())
    verdict = "meets" if c["speedup"] >= 10 else "misses"
    return f"""## zorv-cli

| | wall time | processor time (with workers) |
|---|---|---|
| one target's `get` to a file | {c['one_wall_ms']:.0f} ms | {c['one_cpu_ms']:.1f} ms |
| {c['gateways']} simulated gateways, `--workers {c['workers']}` | {c['parallel_wall_s']:.2f} s | {c['parallel_cpu_s']:.2f} s |
| the same {c['gateways']}, `--workers 1` (one after another) | {c['sequential_wall_s']:.2f} s | {c['sequential_cpu_s']:.2f} s |

Many workers are {c['speedup']:.1f}× faster than one after another on {c['cpus']} CPUs, which
{verdict} the aim of 10×. One target's time is mostly waiting (process start, the connect and
the read's round trips), which workers overlap. Their wall time
cannot fall below their processor time divided by the CPUs
({c['parallel_cpu_s']:.2f} s / {c['cpus']} here), so the ratio drops on a machine busy with
other work. One target: the median of seven runs. The gateways are one
`gateway-sim --gateways {c['gateways']}` process on loopback.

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

The reader costs {per_line['cpu_time']:.0f} ns of processor time per call (one call per line
end; a CR LF line makes two). Most of it is the copy of the 2048-entry vector that every call
takes, so that a request sent from inside the reader cannot change the line being read.

## A whole read and a save against the simulator over loopback

| | wall time | utility's processor time | simulator's serving time | utility / simulator |
|---|---|---|---|---|
| read (login to the name server's end tag) | {read['real_time']:.1f} ms | {read['utility_cpu_ms']:.2f} ms | {read['gateway_cpu_ms']:.2f} ms | {read['utility_to_gateway']:.1f} |
| save (Save to the completion box) | {save['real_time']:.1f} ms | {save['utility_cpu_ms']:.2f} ms | {save['gateway_cpu_ms']:.2f} ms | {save['utility_to_gateway']:.1f} |

Most of a read's wall time is the connection dialog's fixed 100 ms wait for the TCP connect;
the rest is the request chain's round trips. The gateway sends {read['gateway_bytes']:.0f}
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
| zorv-config (four windows, the main one shown) | {full_ms:.0f} ms | {full_kb / 1024:.1f} MiB |
| one minimal window built the same way | {min_ms:.0f} ms | {min_kb / 1024:.1f} MiB |
| ratio | {full_ms / min_ms:.2f} | {full_kb / min_kb:.2f} |

Medians of five starts on the offscreen platform.

{cli_section()}## Reproducing

```sh
scripts/bench        # installs what is missing, builds, runs, rewrites this file
```

The programs are `build/tests/link_bench` (Google Benchmark; its usual flags apply),
`build/tests/startup_probe [minimal]` and `scripts/bench_cli.py BUILD OUT.json [GATEWAYS]
[WORKERS]` (zorv-cli against gateway-sim).
""")
