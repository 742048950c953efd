#!/usr/bin/env python3
"""The test bench's default sweep beside the peer simulator ngspice.

For a sample record it writes the matched ngspice netlist (a Gummel-Poon card from the
record's derived quantities and fields, the same Vce and Ib grid, the same temperature),
then runs, alternately, the whole `qimhost curves N --csv FILE` process and the whole
`ngspice -b` batch run (which writes its raw file), and the sweep alone (sweep_bench)
beside ngspice's own reported analysis time. It prints the medians and the ratios.

    python3 bench/peer_bench.py [--build build] [--db examples] [--record 1] [--rounds 21]

Needs ngspice (Debian package `ngspice`) and a build with the benchmarks (build/bin).
"""
import argparse
import json
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree as ET

PREFIXES = {"a": 1e-18, "f": 1e-15, "p": 1e-12, "n": 1e-9, "u": 1e-6, "\u00b5": 1e-6, "m": 1e-3, "": 1.0,
            "k": 1e3, "M": 1e6, "G": 1e9}


def stored_fields(db_folder, record):
    root = ET.parse(os.path.join(db_folder, "DBTrans.xml")).getroot()
    rec = root.findall("record")[record - 1]
    fields = {}
    for line in rec.find("numbers").text.split("\n"):
        if ":" in line:
            k, v = line.split(":", 1)
            fields[int(k)] = float(v)
    return rec.find("name").text, fields


def run(cmd, **kw):
    return subprocess.run(cmd, check=True, capture_output=True, text=True, **kw)


def derived_quantities(qimhost, db, record):
    """BetaF, BetaR and IS0 as the plug-in derives them, from `qimhost info`."""
    out = run([qimhost, "--db", db, "info", str(record)]).stdout
    is0 = re.search(r"Is0=([-0-9.e+]+)\s*([a-zA-Z\u00b5]?)A", out)
    bf = re.search(r"BF=([-0-9.e+]+)", out)
    br = re.search(r"BR=([-0-9.e+]+)", out)
    if not (is0 and bf and br):
        raise SystemExit("cannot read the derived quantities from: " + out)
    return float(bf.group(1)), float(br.group(1)), float(is0.group(1)) * PREFIXES[is0.group(2)]


def bench_settings(qimhost, db, record):
    """The settings the bench takes for the record: its first report line."""
    out = run([qimhost, "--db", db, "curves", str(record)]).stdout
    m = re.search(r"Vce max (\S+) V, Ic max (\S+) A, Ib max (\S+) A, Ib step (\S+) A, Vce typ (\S+) V, (\S+) C", out)
    points = re.search(r"(\d+) curves, (\d+) points, ([0-9.]+) Newton", out)
    if not m or not points:
        raise SystemExit("cannot read the bench's settings from: " + out)
    vce_max, _, ib_max, ib_step, _, temp = (float(g) for g in m.groups())
    # The curves the bench draws, whatever the rounding of the values shown.
    ib_max = ib_step * (int(points.group(1)) - 1)
    return vce_max, ib_max, ib_step, temp, int(points.group(2)), float(points.group(3))


def netlist(name, d, bf, br, is0, vce_max, ib_max, ib_step, temp):
    """The same circuit as the bench's: Vce across collector-emitter, Ib into the base."""
    npn = d[0] == 1.0
    s = 1.0 if npn else -1.0
    model = (f"IS={is0:.6g} BF={bf:.6g} BR={br:.6g} NF={d[30]:.6g} NR={d[30]:.6g} "
             f"VAF={d[26]:.6g} VAR={d[27]:.6g} IKF={d[41]:.6g} IKR={d[42]:.6g} "
             f"ISE={d[39]:.6g} NE={d[38]:.6g} ISC={d[40]:.6g} NC={d[25]:.6g} "
             f"RB={d[20]:.6g} RC={d[18]:.6g} RE={d[19]:.6g} EG={d[37]:.6g} XTI=3 TNOM=26.85")
    steps = 329  # the bench's Vce steps per curve
    return "\n".join([
        f"* {name}: the test bench's sweep with a Gummel-Poon card of matched gain",
        ".options acct",
        f".temp {temp:.6g}",
        "VCE c 0 0",
        "IB 0 b 0" if npn else "IB b 0 0",
        "Q1 c b 0 QT",
        f".model QT {'NPN' if npn else 'PNP'}({model})",
        f".dc VCE 0 {s * vce_max:.9g} {s * vce_max / steps:.9g} IB 0 {ib_max * (1 + 1e-9):.9g} {ib_step:.9g}",
        ".end", ""])


def timed(cmd):
    start = time.perf_counter()
    out = run(cmd)
    return time.perf_counter() - start, out


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--build", default="build")
    p.add_argument("--db", default="examples")
    p.add_argument("--record", type=int, default=1)
    p.add_argument("--rounds", type=int, default=21)
    a = p.parse_args()
    qimhost = os.path.join(a.build, "bin", "qimhost")
    sweep_bench = os.path.join(a.build, "bin", "sweep_bench")

    name, d = stored_fields(a.db, a.record)
    bf, br, is0 = derived_quantities(qimhost, a.db, a.record)
    vce_max, ib_max, ib_step, temp, points, newton = bench_settings(qimhost, a.db, a.record)
    work = tempfile.mkdtemp(prefix="peer-bench-")
    cir = os.path.join(work, "sweep.cir")
    with open(cir, "w") as f:
        f.write(netlist(name, d, bf, br, is0, vce_max, ib_max, ib_step, temp))

    ours, peer, ours_sweep, peer_analysis = [], [], [], []
    peer_iterations = None
    for _ in range(a.rounds):
        t, _ = timed([qimhost, "--db", a.db, "curves", str(a.record), "--csv", os.path.join(work, "ours.csv")])
        ours.append(t)
        t, out = timed(["ngspice", "-b", "-r", os.path.join(work, "peer.raw"), cir])
        peer.append(t)
        text = out.stdout + out.stderr
        peer_analysis.append(float(re.search(r"Total analysis time \(seconds\) = ([0-9.e+-]+)", text).group(1)))
        peer_iterations = int(re.search(r"Total iterations = (\d+)", text).group(1))
        sweep = run([sweep_bench, f"--benchmark_filter=BM_DefaultSweep/{a.record}$", "--benchmark_min_time=0.05",
                     "--benchmark_format=json"], env=dict(os.environ, QT_QPA_PLATFORM="offscreen")).stdout
        ours_sweep.append(json.loads(sweep)["benchmarks"][0]["real_time"] / 1e3)  # ms -> s

    med = statistics.median
    peer_points = 330 * (round(ib_max / ib_step) + 1)
    print(f"record {a.record} {name}: {points} points (ngspice {peer_points}), {a.rounds} alternating rounds, "
          f"load average {os.getloadavg()[0]:.1f} on {os.cpu_count()} cores")
    print(f"  whole process: qimhost curves --csv {med(ours) * 1e3:7.1f} ms   ngspice -b {med(peer) * 1e3:7.1f} ms"
          f"   ratio {med(ours) / med(peer):.2f}")
    print(f"  sweep alone:   sweep_bench        {med(ours_sweep) * 1e3:7.1f} ms   ngspice analysis "
          f"{med(peer_analysis) * 1e3:7.1f} ms   ratio {med(ours_sweep) / med(peer_analysis):.2f}")
    print(f"  Newton iterations per point: qimhost {newton:.2f}, ngspice {peer_iterations / peer_points:.2f}")
    print(f"  netlist: {cir}")


if __name__ == "__main__":
    sys.exit(main())
