#!/usr/bin/env python3
"""Refits every record of examples/DBTrans.xml to its part's datasheet in
examples/datasheets/ with `qimhost fit --replace`, keeping the parts' names and
order, and rewrites examples/README.md with each part's table.

Usage: python3 examples/refit.py [--check] [BUILD_FOLDER]   (default build/)
  --check  fits without writing (qimhost fit --dry-run) and only reports whether
           every part meets its datasheet.
Last it prints the BetaF, BetaR and IS0 that component creation derives from
each stored record (the table of family/tabor/README.md).
"""
import math
import os
import re
import subprocess
import sys

PARTS = ["2N2222A", "BC547B", "2N3904", "2N2907A", "BC557B", "2N3906", "2N3055", "MJE13005", "BD139", "BD140"]

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.dirname(HERE)

README_HEAD = """# Examples

- `DBTrans.xml`: a sample transistor database of ten parts (small-signal, medium-power, power
  and high-voltage NPN and PNP transistors), in the layout that `family/tabor/README.md`
  describes. Each record is fitted to its part's datasheet with `qimhost fit`.
- `datasheets/`: the datasheets of the ten parts as TOML files, with comments (the format is in
  `fit/README.md`).
- `refit.py`: refits every record to its datasheet and rewrites this file
  (`python3 examples/refit.py`, after a build in `build/`; `--check` fits without writing).
  The suite's `SampleDatasheet` tests check each record against its datasheet.

## The records against their datasheets

Each table is `qimhost fit`'s, for the record as stored, at 25 degC: every datasheet point,
the model's value and its residual (against typ, or past the limit that is broken; 0 inside the
limits). Every hFE point lies within its min and max, every saturation voltage at or below its
maximum, and BVceo within 10 % of its given value. Below each table, the fitted quantities that
end on a bound of the ranges silicon parts span, as the fit's report warns of them.
"""


def run_fit(qimhost, part, record, check):
    sheet = os.path.join(HERE, "datasheets", part + ".toml")
    args = [qimhost, "--db", HERE, "fit", sheet, "--replace", str(record)]
    if check:
        args.append("--dry-run")
    done = subprocess.run(args, capture_output=True, text=True)
    return done.returncode, done.stdout, done.stderr


def table_of(output):
    """The table of points, the summary line and the warnings of quantities that
    end on a bound of silicon."""
    lines = output.splitlines()
    start = next(k for k, line in enumerate(lines) if line.startswith("Point "))
    end = next(k for k, line in enumerate(lines) if line.startswith("The fit "))
    warnings = [line for line in lines[end + 1:] if line.startswith("Warning: ")]
    return lines[start:end], lines[end], warnings


def derived_values():
    """BetaF, BetaR and IS0 of each stored record as component creation derives
    them (300 K, no tolerances): the table of family/tabor/README.md."""
    text = open(os.path.join(HERE, "DBTrans.xml"), encoding="utf-8").read()
    rows = []
    for name, numbers in re.findall(r"<name>(.*?)</name>.*?<numbers>(.*?)</numbers>", text, re.S):
        d = {int(k): float(v) for k, v in re.findall(r"(\d+):\s*(\S+)", numbers)}
        ni = d[36] * 300 ** 1.5 * math.exp(-d[37] * 1.6e-19 / 8.28e-21)
        nb0, pe0, pc0 = ni * ni / d[2], ni * ni / d[8], ni * ni / d[9]
        x = d[4] / d[16]
        beta_f = 1 / (d[5] * pe0 * d[4] / (d[1] * nb0 * d[3]) / math.tanh(d[7] / d[3]) * math.sinh(x)
                      + math.cosh(x) - 1)
        beta_r = 1 / (d[5] * pc0 * d[16] / (d[1] * nb0 * d[6]) / math.tanh(d[17] / d[6]) * math.sinh(x)
                      + math.cosh(x) - 1)
        is0 = 1.6e-19 * d[29] * d[1] * nb0 / (d[16] * math.sinh(x))
        rows.append((name, beta_f, beta_r, is0))
    return rows


def main():
    check = "--check" in sys.argv
    rest = [a for a in sys.argv[1:] if a != "--check"]
    build = rest[0] if rest else os.path.join(TOP, "build")
    qimhost = os.path.join(build, "bin", "qimhost")
    sections = []
    failed = False
    for record, part in enumerate(PARTS, start=1):
        code, out, err = run_fit(qimhost, part, record, check)
        if code == 2 or "Point " not in out:
            sys.exit(f"{part}: qimhost fit refused the datasheet:\n{err}")
        table, summary, warnings = table_of(out)
        print(f"{record:2d} {part:<9} {summary}")
        if code != 0:
            failed = True
            sys.stderr.write(err)
        timing = re.sub(r" \([0-9.]+ s, ([0-9]+) evaluations\)", "", summary)
        notes = "".join(f"\n- {w[len('Warning: '):]}" for w in warnings)
        if notes:
            notes = "\nIt ends on these bounds of silicon (`fit/README.md`):\n" + notes + "\n"
        sections.append(f"### {record}. {part}\n\n```\n" + "\n".join(table) + f"\n```\n\n{timing}\n{notes}")
    if failed:
        sys.exit("some parts do not meet their datasheets")
    if not check:
        with open(os.path.join(HERE, "README.md"), "w", encoding="utf-8", newline="\n") as f:
            f.write(README_HEAD + "\n" + "\n".join(sections))
    print("\n| Record | Name | BetaF | BetaR | IS0 (A) |\n|---|---|---|---|---|")
    for record, (name, beta_f, beta_r, is0) in enumerate(derived_values(), start=1):
        print(f"| {record} | {name} | {beta_f:.1f} | {beta_r:.2f} | {is0:.2e} |")


if __name__ == "__main__":
    main()
