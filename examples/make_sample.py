#!/usr/bin/env python3
"""Writes examples/DBTrans.xml, the sample transistor database, and prints the values
that component creation derives from each record (BetaF, BetaR, IS0) together with the
checks that keep the records fit for simulation.

Usage: python3 examples/make_sample.py [--check]   (--check: only print and verify)

All data are SI: lengths in m, diffusion constants in m^2/s, concentrations per m^3,
area in m^2. The physical data are chosen so that the derived gains and saturation
currents match the published small-signal models of each part.
"""
import math
import os
import sys

Q = 1.6e-19          # elementary charge as the model writes it
TWO_KT_300 = 8.28e-21  # 2 * 1.38e-23 * 300
K_BOLTZMANN = 1.38e-23

NI_CONSTANT = 4.7e21  # field 36
BAND_GAP = 1.12       # field 37, eV


def base_record(kind):
    """Values shared by every part of a polarity; each part overrides what differs."""
    npn = kind == 1
    return {
        0: float(kind),
        1: 2.0e-3 if npn else 8.0e-4,   # DN: electrons (NPN) / holes (PNP) in the base
        5: 2.0e-4 if npn else 4.0e-4,   # DP: holes (NPN) / electrons (PNP) in emitter and collector
        22: 6.0,                         # breakdown multiplication exponent
        25: 2.0,                         # emission coefficient, base-collector leakage
        28: 0.4,                         # grading exponent
        30: 1.0,                         # emission coefficient of the junctions
        36: NI_CONSTANT,
        37: BAND_GAP,
        38: 2.0,                         # emission coefficient, base-emitter leakage
    }


# Each part: name, description, polarity and the fields that differ from base_record.
# Field 21 is the model's avalanche voltage: with exponent 22 it gives
# BVceo = field21 / (BetaF + 1)^(1 / field22) near the part's Vceo rating; the ratings
# proper are fields 31 to 35 (32 = Vcbo, 33 = Vceo, 34 = Vebo).
PARTS = [
    ("2N2222A", "NPN general purpose 40 V 0.6 A", 1, {
        2: 1.0e23, 3: 1.0e-6, 4: 0.8e-6, 6: 14.1e-6, 7: 0.5e-6, 8: 2.0e25, 9: 5.0e21,
        10: 5.0e-9, 11: 1.0e-6, 12: 1.0e-12, 13: 0.5e-12, 14: 22e-12, 15: 7.3e-12,
        16: 8.4e-6, 17: 10e-6, 18: 0.3, 19: 0.2, 20: 10.0, 21: 100.0, 23: 200.0, 24: 350.0,
        26: 100.0, 27: 30.0, 29: 3.7e-8, 31: 0.6, 32: 75.0, 33: 40.0, 34: 6.0, 35: 0.5,
        39: 1.4e-14, 40: 1.0e-14, 41: 0.3, 42: 0.1}),
    ("BC547B", "NPN low noise 45 V 0.1 A", 1, {
        2: 8.0e22, 3: 1.0e-6, 4: 0.6e-6, 6: 14.1e-6, 7: 0.4e-6, 8: 3.0e25, 9: 2.5e21,
        10: 5.0e-9, 11: 1.0e-6, 12: 0.5e-12, 13: 0.3e-12, 14: 11.5e-12, 15: 4.5e-12,
        16: 7.7e-6, 17: 8e-6, 18: 1.0, 19: 0.5, 20: 10.0, 21: 120.0, 23: 150.0, 24: 250.0,
        26: 80.0, 27: 25.0, 29: 1.0e-8, 31: 0.1, 32: 50.0, 33: 45.0, 34: 6.0, 35: 0.5,
        39: 5.0e-15, 40: 2.0e-15, 41: 0.1, 42: 0.05}),
    ("2N3904", "NPN switching 40 V 0.2 A", 1, {
        2: 1.0e23, 3: 1.0e-6, 4: 0.6e-6, 6: 12.0e-6, 7: 0.4e-6, 8: 3.0e25, 9: 3.0e21,
        10: 5.0e-9, 11: 0.7e-6, 12: 0.5e-12, 13: 0.3e-12, 14: 4.5e-12, 15: 3.6e-12,
        16: 7.3e-6, 17: 8e-6, 18: 1.0, 19: 0.3, 20: 10.0, 21: 105.0, 23: 150.0, 24: 200.0,
        26: 75.0, 27: 20.0, 29: 1.3e-8, 31: 0.2, 32: 60.0, 33: 40.0, 34: 6.0, 35: 0.625,
        39: 5.0e-15, 40: 2.0e-15, 41: 0.07, 42: 0.05}),
    ("2N2907A", "PNP general purpose 60 V 0.6 A", 2, {
        2: 1.0e23, 3: 1.4e-6, 4: 0.7e-6, 6: 20.0e-6, 7: 0.5e-6, 8: 2.0e25, 9: 8.0e21,
        10: 5.0e-9, 11: 1.0e-6, 12: 1.0e-12, 13: 0.5e-12, 14: 20e-12, 15: 8.0e-12,
        16: 7.3e-6, 17: 10e-6, 18: 0.3, 19: 0.2, 20: 10.0, 21: 150.0, 23: 200.0, 24: 437.0,
        26: 115.0, 27: 35.0, 29: 3.3e-8, 31: 0.6, 32: 60.0, 33: 60.0, 34: 5.0, 35: 0.4,
        39: 1.0e-14, 40: 5.0e-15, 41: 0.3, 42: 0.1}),
    ("BC557B", "PNP low noise 45 V 0.1 A", 2, {
        2: 8.0e22, 3: 1.4e-6, 4: 0.6e-6, 6: 20.0e-6, 7: 0.4e-6, 8: 3.0e25, 9: 1.0e22,
        10: 5.0e-9, 11: 1.0e-6, 12: 0.5e-12, 13: 0.3e-12, 14: 12e-12, 15: 6.0e-12,
        16: 7.3e-6, 17: 8e-6, 18: 1.0, 19: 0.5, 20: 10.0, 21: 117.0, 23: 150.0, 24: 250.0,
        26: 80.0, 27: 25.0, 29: 4.5e-8, 31: 0.1, 32: 50.0, 33: 45.0, 34: 5.0, 35: 0.5,
        39: 1.0e-14, 40: 5.0e-15, 41: 0.1, 42: 0.05}),
    ("2N3906", "PNP switching 40 V 0.2 A", 2, {
        2: 1.0e23, 3: 1.4e-6, 4: 0.6e-6, 6: 16.0e-6, 7: 0.4e-6, 8: 3.0e25, 9: 1.5e22,
        10: 5.0e-9, 11: 0.6e-6, 12: 0.5e-12, 13: 0.3e-12, 14: 8.1e-12, 15: 4.5e-12,
        16: 6.3e-6, 17: 8e-6, 18: 2.5, 19: 0.5, 20: 10.0, 21: 99.0, 23: 150.0, 24: 200.0,
        26: 60.0, 27: 18.0, 29: 7.3e-9, 31: 0.2, 32: 40.0, 33: 40.0, 34: 5.0, 35: 0.625,
        39: 2.0e-15, 40: 1.0e-15, 41: 0.08, 42: 0.03}),
    ("2N3055", "NPN power 60 V 15 A 115 W", 1, {
        2: 5.0e22, 3: 2.0e-6, 4: 3.0e-6, 6: 30.0e-6, 7: 2.0e-6, 8: 1.0e25, 9: 5.0e21,
        10: 2.0e-8, 11: 4.5e-6, 12: 20e-12, 13: 10e-12, 14: 1.2e-9, 15: 250e-12,
        16: 18.0e-6, 17: 40e-6, 18: 0.05, 19: 0.02, 20: 2.0, 21: 124.0, 23: 200.0, 24: 1.52,
        26: 100.0, 27: 20.0, 29: 4.0e-6, 31: 15.0, 32: 100.0, 33: 60.0, 34: 7.0, 35: 115.0,
        39: 1.0e-13, 40: 5.0e-14, 41: 5.0, 42: 2.0}),
    ("MJE13005", "NPN high voltage 400 V 4 A 75 W", 1, {
        2: 5.0e22, 3: 2.0e-6, 4: 4.0e-6, 6: 40.0e-6, 7: 2.0e-6, 8: 1.0e25, 9: 3.0e21,
        10: 2.0e-8, 11: 8.0e-6, 12: 20e-12, 13: 10e-12, 14: 1.3e-9, 15: 100e-12,
        16: 22.0e-6, 17: 60e-6, 18: 0.5, 19: 0.05, 20: 5.0, 21: 805.0, 23: 150.0, 24: 1.67,
        26: 600.0, 27: 40.0, 29: 4.0e-6, 31: 4.0, 32: 700.0, 33: 400.0, 34: 9.0, 35: 75.0,
        39: 1.0e-13, 40: 5.0e-14, 41: 2.0, 42: 1.0}),
    ("BD139", "NPN medium power 80 V 1.5 A 12.5 W", 1, {
        2: 8.0e22, 3: 1.5e-6, 4: 1.5e-6, 6: 20.0e-6, 7: 1.0e-6, 8: 2.0e25, 9: 5.0e21,
        10: 1.0e-8, 11: 2.0e-6, 12: 5e-12, 13: 2e-12, 14: 150e-12, 15: 30e-12,
        16: 14.0e-6, 17: 20e-6, 18: 0.2, 19: 0.1, 20: 5.0, 21: 191.0, 23: 150.0, 24: 10.0,
        26: 100.0, 27: 25.0, 29: 4.5e-7, 31: 1.5, 32: 80.0, 33: 80.0, 34: 5.0, 35: 12.5,
        39: 3.0e-14, 40: 1.0e-14, 41: 1.0, 42: 0.5}),
    ("BD140", "PNP medium power 80 V 1.5 A 12.5 W", 2, {
        2: 8.0e22, 3: 1.5e-6, 4: 1.2e-6, 6: 25.0e-6, 7: 1.0e-6, 8: 2.0e25, 9: 6.0e21,
        10: 1.0e-8, 11: 2.0e-6, 12: 5e-12, 13: 2e-12, 14: 160e-12, 15: 40e-12,
        16: 10.0e-6, 17: 20e-6, 18: 0.2, 19: 0.1, 20: 5.0, 21: 185.0, 23: 150.0, 24: 10.0,
        26: 100.0, 27: 25.0, 29: 4.0e-7, 31: 1.5, 32: 80.0, 33: 80.0, 34: 5.0, 35: 12.5,
        39: 3.0e-14, 40: 1.0e-14, 41: 1.0, 42: 0.5}),
]

FIELD_COUNT = 43


def derive(d):
    """BetaF, BetaR and IS0 as component creation computes them (300 K, no tolerances)."""
    ni = d[36] * 300 ** 1.5 * math.exp(-d[37] * Q / TWO_KT_300)
    nb0, pe0, pc0 = ni * ni / d[2], ni * ni / d[8], ni * ni / d[9]
    x = d[4] / d[16]
    beta_f = 1 / (d[5] * pe0 * d[4] / (d[1] * nb0 * d[3]) / math.tanh(d[7] / d[3]) * math.sinh(x)
                  + math.cosh(x) - 1)
    beta_r = 1 / (d[5] * pc0 * d[16] / (d[1] * nb0 * d[6]) / math.tanh(d[17] / d[6]) * math.sinh(x)
                  + math.cosh(x) - 1)
    is0 = Q * d[29] * d[1] * nb0 / (d[16] * math.sinh(x))
    return ni, beta_f, beta_r, is0


def records():
    out = []
    for name, text, kind, fields in PARTS:
        d = base_record(kind)
        d.update(fields)
        missing = [k for k in range(FIELD_COUNT) if k not in d]
        if missing:
            raise SystemExit(f"{name}: fields {missing} missing")
        out.append((name, text, [float(d[k]) for k in range(FIELD_COUNT)]))
    return out


def check(name, d, beta_f, beta_r, is0):
    """Returns the list of problems that would make the record a poor simulation example."""
    problems = []
    if not 50 <= beta_f <= 500:
        problems.append(f"BetaF {beta_f:.3g} outside 50..500")
    if not 0.5 <= beta_r <= 20:
        problems.append(f"BetaR {beta_r:.3g} outside 0.5..20")
    if not 1e-16 <= is0 <= 1e-12:
        problems.append(f"IS0 {is0:.3g} outside 1e-16..1e-12")
    for k in (25, 30, 38, 41, 42):
        if d[k] == 0:
            problems.append(f"field {k} is 0")
    # Base current at Vbe = 0.65 V and 25 degC: the ideal part IS0/BetaF must dominate the
    # base-emitter leakage term.
    ut = K_BOLTZMANN * 298.15 / Q
    ideal = is0 / beta_f * math.exp(0.65 / (d[30] * ut))
    leak = d[39] * math.exp(0.65 / (d[38] * ut))
    if leak > 0.01 * ideal:
        problems.append(f"base-emitter leakage {leak:.3g} A not small against {ideal:.3g} A")
    # The test bench sweeps Vce up to BVceo; the Early voltage must stay above it.
    bvceo = math.floor(d[21] / (beta_f + 1) ** (1 / d[22]))
    if not d[33] <= bvceo <= 1.15 * d[33]:
        problems.append(f"BVceo {bvceo} V far from the Vceo rating {d[33]} V")
    if d[26] <= bvceo:
        problems.append(f"Early voltage {d[26]} V not above BVceo {bvceo} V")
    return problems, ideal, leak, bvceo


def number_text(value):
    if value == int(value) and abs(value) < 1e15:
        return str(int(value))
    return repr(value)


def escape(text):
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


def xml_text(recs):
    lines = ['<?xml version="1.0" encoding="UTF-8"?>', '<database version="1">']
    for name, text, numbers in recs:
        lines.append("  <record>")
        lines.append(f"    <name>{escape(name)}</name>")
        lines.append(f"    <text>{escape(text)}</text>")
        lines.append("    <numbers>")
        for k, v in enumerate(numbers):
            lines.append(f"      {k}: {number_text(v)}")
        lines.append("    </numbers>")
        lines.append("  </record>")
    lines.append("</database>")
    return "\n".join(lines) + "\n"


def main():
    recs = records()
    failed = False
    print(f"{'Name':<10} {'BetaF':>8} {'BetaR':>7} {'IS0 (A)':>10} {'Ib ideal':>10} {'Ib leak':>10} {'BVceo':>6}")
    for name, text, numbers in recs:
        d = dict(enumerate(numbers))
        ni, beta_f, beta_r, is0 = derive(d)
        problems, ideal, leak, bvceo = check(name, d, beta_f, beta_r, is0)
        print(f"{name:<10} {beta_f:8.1f} {beta_r:7.2f} {is0:10.3e} {ideal:10.3e} {leak:10.3e} {bvceo:6d}")
        for p in problems:
            print(f"  {name}: {p}")
            failed = True
    print(f"ni = {ni:.4e} per m^3 (Ib columns at Vbe = 0.65 V, 25 degC)")
    if failed:
        raise SystemExit("sample records do not pass their checks")
    if "--check" not in sys.argv:
        path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "DBTrans.xml")
        with open(path, "w", encoding="utf-8", newline="\n") as f:
            f.write(xml_text(recs))
        print(f"wrote {path}")


if __name__ == "__main__":
    main()
