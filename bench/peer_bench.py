#!/usr/bin/env python3
"""The test bench's sweep beside the peer simulator ngspice, on the same job.

For a sample record it writes the ngspice deck of the bench's circuit (Vce across
collector-emitter, Ib into the base) with the Gummel-Poon card that `qimhost spice`
writes for the record at the bench's temperature, on the bench's Vce and Ib grid, so
that both programs solve the same number of points. Then, alternately, round by
round, it runs the whole `qimhost curves N --csv FILE` process, the whole
`ngspice -b -r FILE` batch run, and the sweep alone of a fresh process (sweep_bench's
BM_ColdSweep, timed once) beside ngspice's own reported analysis time (its elapsed
time) and beside its processor time less that of its start alone: all cold. It prints
the medians and the ratios, of the wall clock and of the processor time (user +
system of the child processes), and both programs' points and Newton iterations per
point.

`--scales 1,10,100` repeats the comparison with 10 and 100 times the curves (the Ib
step divided, the same Ib range), so 10 and 100 times the points. `qimhost curves`
draws at most 1000 curves (50 times the default): beyond, only the sweep alone is
compared (sweep_bench's BM_ColdSweep has scales 1, 10, 50 and 100).

    python3 bench/peer_bench.py [--build build] [--db examples] [--record 1] [--rounds 21] [--scales 1]

Needs ngspice (Debian package `ngspice`) and a build with the benchmarks (build/bin).
"""
import argparse
import json
import os
import re
import resource
import statistics
import subprocess
import sys
import tempfile
import time


MAX_CURVES = 1000  # the most curves `qimhost curves` draws in one run


def run(cmd, **kw):
    return subprocess.run(cmd, check=True, capture_output=True, text=True, **kw)


def bench_settings(qimhost, db, record):
    """The settings the bench takes for the record (its first report line) and its curve count."""
    out = run([qimhost, "--db", db, "curves", str(record)]).stdout
    m = re.search(r"Vce max (\S+) V, Ic max (\S+) A, Ib max (\S+) A, Ib step (\S+) A, Vce typ (\S+) V, (\S+) C", out)
    points = re.search(r"(\d+) curves, (\d+) points, ([0-9.]+) Newton", out)
    if not m or not points:
        raise SystemExit("cannot read the bench's settings from: " + out)
    vce_max, _, _, ib_step, _, temp = (float(g) for g in m.groups())
    return vce_max, ib_step, temp, int(points.group(1))


def model_card(qimhost, db, record, temp):
    """The `.model` statement (with its continuation lines) of `qimhost spice` for the record."""
    text = run([qimhost, "--db", db, "spice", str(record), "--temp", f"{temp:.9g}"]).stdout
    card, name, npn = [], None, True
    for line in text.splitlines():
        if line.lower().startswith(".model"):
            words = line.split()
            name, npn = words[1], not words[2].upper().startswith("PNP")
            card.append(line)
        elif card and line.startswith("+"):
            card.append(line)
        elif card:
            break
    if name is None:
        raise SystemExit("no .model statement in qimhost spice's output: " + text)
    return name, npn, card


def netlist(name, npn, card, vce_max, ib_max, ib_step, temp):
    """The same circuit as the bench's: Vce across collector-emitter, Ib into the base."""
    s = 1.0 if npn else -1.0
    steps = 329  # the bench's Vce steps per curve
    return "\n".join([
        f"* the test bench's sweep with the card of qimhost spice ({name})",
        ".options acct",
        f".temp {temp:.9g}",
        "VCE c 0 0",
        "IB 0 b 0" if npn else "IB b 0 0",
        f"Q1 c b 0 {name}",
        *card,
        f".dc VCE 0 {s * vce_max:.17g} {s * vce_max / steps:.17g} IB 0 {ib_max:.17g} {ib_step:.17g}",
        ".end", ""])


def timed(cmd, **kw):
    """Wall seconds, processor seconds (user + system of the child) and the run's output."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    out = run(cmd, **kw)
    wall = time.perf_counter() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return wall, cpu, out


def raw_points(path):
    with open(path, "rb") as f:
        head = f.read(4096).decode("latin-1")
    return int(re.search(r"No\. Points:\s*(\d+)", head).group(1))


def compare(a, qimhost, sweep_bench, work, scale, vce_max, ib_step0, temp, curves0, card):
    name, npn, lines = card
    ib_step = ib_step0 / scale
    ib_max = ib_step * (curves0 * scale - 0.5)
    cir = os.path.join(work, f"sweep-{scale}.cir")
    with open(cir, "w") as f:
        f.write(netlist(name, npn, lines, vce_max, ib_max, ib_step, temp))
    curves_cmd = [qimhost, "--db", a.db, "curves", str(a.record), "--csv", os.path.join(work, "ours.csv")]
    if scale > 1:
        curves_cmd += ["--ib-step", repr(ib_step), "--ib-max", repr(ib_max)]
    sweep_cmd = [sweep_bench, f"--benchmark_filter=BM_ColdSweep/{a.record}/{scale}/", "--benchmark_format=json"]
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    # qimhost curves draws at most this many curves: a larger job is run by the sweep alone.
    whole = curves0 * scale <= MAX_CURVES
    start_cir = os.path.join(work, "start.cir")
    with open(start_cir, "w") as f:
        f.write("* ngspice's start: one resistor's operating point\nV1 1 0 1\nR1 1 0 1\n.op\n.end\n")
    ours, peer, ours_cpu, peer_cpu, sweep, sweep_cpu, analysis, peer_start = [], [], [], [], [], [], [], []
    ours_points = newton = peer_points = peer_iterations = None
    for _ in range(a.rounds):
        if whole:
            t, c, out = timed(curves_cmd)
            ours.append(t)
            ours_cpu.append(c)
            m = re.search(r"(\d+) curves, (\d+) points, ([0-9.]+) Newton", out.stdout)
            ours_points, newton = int(m.group(2)), float(m.group(3))
        t, c, out = timed(["ngspice", "-b", "-r", os.path.join(work, "peer.raw"), cir])
        peer.append(t)
        peer_cpu.append(c)
        text = out.stdout + out.stderr
        analysis.append(float(re.search(r"Total analysis time \(seconds\) = ([0-9.e+-]+)", text).group(1)))
        peer_iterations = int(re.search(r"Total iterations = (\d+)", text).group(1))
        peer_points = raw_points(os.path.join(work, "peer.raw"))
        peer_start.append(timed(["ngspice", "-b", start_cir])[1])
        _, _, out = timed(sweep_cmd, env=env)
        result = json.loads(out.stdout)["benchmarks"][0]
        sweep.append(result["real_time"] / 1e3)  # ms -> s
        sweep_cpu.append(result["cpu_time"] / 1e3)
        if not whole:
            ours_points, newton = int(result["points"]), result["newton/point"]

    med = statistics.median
    print(f"scale {scale}: qimhost {ours_points} points, ngspice {peer_points}; {a.rounds} alternating rounds, "
          f"load average {os.getloadavg()[0]:.1f} on {os.cpu_count()} cores")
    if whole:
        print(f"  whole process, wall: qimhost curves --csv {med(ours) * 1e3:8.1f} ms   ngspice -b "
              f"{med(peer) * 1e3:8.1f} ms   ratio {med(ours) / med(peer):.2f}")
        print(f"  whole process, cpu:  qimhost curves --csv {med(ours_cpu) * 1e3:8.1f} ms   ngspice -b "
              f"{med(peer_cpu) * 1e3:8.1f} ms   ratio {med(ours_cpu) / med(peer_cpu):.2f}")
    else:
        print(f"  whole process: qimhost curves draws at most {MAX_CURVES} curves, not {curves0 * scale}; "
              f"ngspice -b wall {med(peer) * 1e3:.1f} ms, cpu {med(peer_cpu) * 1e3:.1f} ms")
    # ngspice's "Total analysis time" is its elapsed time; its processor time of the
    # analysis is taken as that of the whole run less that of its start alone.
    peer_sweep_cpu = med(peer_cpu) - med(peer_start)
    print(f"  sweep alone, wall:   cold sweep {med(sweep) * 1e3:8.1f} ms   ngspice analysis {med(analysis) * 1e3:8.1f} ms"
          f"   ratio {med(sweep) / med(analysis):.2f}")
    print(f"  sweep alone, cpu:    cold sweep {med(sweep_cpu) * 1e3:8.1f} ms   ngspice run less start "
          f"{peer_sweep_cpu * 1e3:8.1f} ms   ratio {med(sweep_cpu) / peer_sweep_cpu:.2f}")
    print(f"  Newton iterations per point: qimhost {newton:.2f}, ngspice {peer_iterations / peer_points:.2f}")
    print(f"  netlist: {cir}")


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--build", default="build")
    p.add_argument("--db", default="examples")
    p.add_argument("--record", type=int, default=1)
    p.add_argument("--rounds", type=int, default=21)
    p.add_argument("--scales", default="1", help="comma-separated multiples of the default points: 1,10,100")
    a = p.parse_args()
    qimhost = os.path.join(a.build, "bin", "qimhost")
    sweep_bench = os.path.join(a.build, "bin", "sweep_bench")
    vce_max, ib_step, temp, curves = bench_settings(qimhost, a.db, a.record)
    card = model_card(qimhost, a.db, a.record, temp)
    work = tempfile.mkdtemp(prefix="peer-bench-")
    for scale in (int(k) for k in a.scales.split(",")):
        compare(a, qimhost, sweep_bench, work, scale, vce_max, ib_step, temp, curves, card)


if __name__ == "__main__":
    sys.exit(main())
