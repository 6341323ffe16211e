#!/usr/bin/env python3
"""Writes the demo project of celloria-host: a faulted corner-point grid of two zones, deviated wells
(deviation surveys) with porosity, permeability and facies logs (LAS 2.0). Seeded: every run writes the
same files.  Usage: python3 make_demo.py [folder]   (default: the folder of this script)"""
import math
import os
import random
import sys

NI, NJ = 60, 40
UPPER, LOWER = 12, 18  # layers per zone
NK = UPPER + LOWER
DX, DY = 50.0, 50.0
X0, Y0 = 452000.0, 6780000.0
FAULT_I = 31  # the pillar line of the fault: columns from here on are dropped
THROW = 18.0
rng = random.Random(20261213)
# The porosity level of each bed comes from a stream of its own, so that the facies logs do not depend on it.
bed_rng = random.Random(20261214)


def top_depth(x, y):
    """Depth of the reservoir top: a dome dipping to the south-east, dropped east of the fault."""
    u, v = (x - X0) / (NI * DX), (y - Y0) / (NJ * DY)
    dome = 35.0 * math.exp(-((u - 0.35) ** 2 + (v - 0.55) ** 2) / 0.08)
    return 2000.0 + 40.0 * u + 25.0 * v - dome


def thickness_upper(x, y):
    """The upper zone thins out to nothing in the north-west corner (cells of zero volume)."""
    u, v = (x - X0) / (NI * DX), (y - Y0) / (NJ * DY)
    return max(0.0, 30.0 * min(1.0, 2.2 * (u + (1.0 - v)) - 0.25))


def thickness_lower(x, y):
    u = (x - X0) / (NI * DX)
    return 50.0 + 10.0 * u


def layer_depths(x, y, dropped):
    """The depth of each of the NK + 1 layer interfaces at (x, y)."""
    top = top_depth(x, y) + (THROW if dropped else 0.0)
    tu, tl = thickness_upper(x, y), thickness_lower(x, y)
    depths = [top + tu * k / UPPER for k in range(UPPER + 1)]
    depths += [top + tu + tl * k / LOWER for k in range(1, LOWER + 1)]
    return depths


def write_grid(path):
    lines = ["-- Demo field: %d x %d x %d cells, zone Upper in layers 1-%d, zone Lower in layers %d-%d." % (
        NI, NJ, NK, UPPER, UPPER + 1, NK),
        "-- A normal fault between columns %d and %d drops the east block by %g m; the upper zone pinches out"
        % (FAULT_I, FAULT_I + 1, THROW),
        "-- in the north-west. Made by make_demo.py.", "SPECGRID", "%d %d %d 1 F /" % (NI, NJ, NK), "", "COORD"]
    for j in range(NJ + 1):
        for i in range(NI + 1):
            x, y = X0 + i * DX, Y0 + j * DY
            lines.append("%.1f %.1f 1800.0 %.1f %.1f 2300.0" % (x, y, x, y))
    lines += ["/", "", "ZCORN"]
    # Interface depths per pillar and side of the fault (rounded to 0.01 m).
    cache = {}

    def depths_at(i, j, dropped):
        key = (i, j, dropped)
        if key not in cache:
            cache[key] = [round(d, 2) for d in layer_depths(X0 + i * DX, Y0 + j * DY, dropped)]
        return cache[key]

    for k in range(NK):
        for face in (0, 1):  # top, then bottom of layer k
            for j in range(NJ):
                for side_j in (0, 1):
                    row = []
                    for i in range(NI):
                        dropped = i + 1 >= FAULT_I
                        for side_i in (0, 1):
                            row.append(depths_at(i + side_i, j + side_j, dropped)[k + face])
                    # Repeats keep the file small: equal neighbours become n*value.
                    tokens, n = [], 0
                    while n < len(row):
                        m = n
                        while m + 1 < len(row) and row[m + 1] == row[n]:
                            m += 1
                        count = m - n + 1
                        tokens.append(("%d*%.2f" % (count, row[n])) if count > 1 else "%.2f" % row[n])
                        n = m + 1
                    lines.append(" ".join(tokens))
    lines += ["/", ""]
    with open(path, "w") as f:
        f.write("\n".join(lines))


# Wells: name, surface (x, y), target (x, y) at the reservoir, kick-off depth.
WELLS = [
    ("A1", (452600.0, 6780500.0), (452900.0, 6780700.0), 1500.0),
    ("A2", (453300.0, 6781500.0), (453100.0, 6781200.0), 1400.0),
    ("A3", (452400.0, 6781600.0), (452700.0, 6781350.0), 1600.0),
    ("B1", (454300.0, 6780400.0), (454600.0, 6780650.0), 1500.0),
    ("B2", (454200.0, 6781500.0), (454400.0, 6781750.0), 1450.0),
    ("B3", (453700.0, 6780300.0), (453950.0, 6780900.0), 1550.0),
    ("C1", (453550.0, 6781850.0), (453700.0, 6781450.0), 1500.0),
    ("C2", (452300.0, 6780300.0), (452550.0, 6780250.0), 1650.0),
]


def path_of(surface, target, kickoff):
    """Stations (md, x, y, tvd): vertical to the kick-off, then a straight slant reaching the target at
    2000 m TVD and going on to 2150 m TVD."""
    stations = [(0.0, surface[0], surface[1], 0.0), (kickoff, surface[0], surface[1], kickoff)]
    dz = 2000.0 - kickoff
    sx, sy = (target[0] - surface[0]) / dz, (target[1] - surface[1]) / dz
    tvd = kickoff
    while tvd < 2150.0:
        tvd = min(2150.0, tvd + 25.0)
        x, y = surface[0] + sx * (tvd - kickoff), surface[1] + sy * (tvd - kickoff)
        md0, x0, y0, z0 = stations[-1]
        md = md0 + math.sqrt((x - x0) ** 2 + (y - y0) ** 2 + (tvd - z0) ** 2)
        stations.append((md, x, y, tvd))
    return stations


def position_at(stations, md):
    for a, b in zip(stations, stations[1:]):
        if a[0] <= md <= b[0]:
            t = (md - a[0]) / (b[0] - a[0])
            return tuple(a[c] + t * (b[c] - a[c]) for c in (1, 2, 3))
    return None


def zone_at(x, y, tvd):
    """0 upper, 1 lower, None outside the reservoir."""
    dropped = (x - X0) / DX >= FAULT_I - 1
    d = layer_depths(x, y, dropped)
    if d[0] <= tvd < d[UPPER]:
        return 0
    if d[UPPER] <= tvd < d[NK]:
        return 1
    return None


def write_well(folder, name, surface, target, kickoff):
    stations = path_of(surface, target, kickoff)
    with open(os.path.join(folder, name + ".dev"), "w") as f:
        f.write("# Deviation survey of well %s (made by make_demo.py): MD, X, Y, TVD in m\n" % name)
        f.write("MD X Y TVD\n")
        for md, x, y, tvd in stations:
            f.write("%.2f %.2f %.2f %.2f\n" % (md, x, y, tvd))

    # Logs from 30 m above the reservoir to the end of the path, every 0.5 m of MD.
    first = next(md for md, x, y, tvd in stations if tvd >= 1960.0)
    last = stations[-1][0]
    rows = []
    md = math.ceil(first * 2) / 2
    facies, bed_end, bed_shift = 0, md, 0.0
    sand_fraction = (0.55, 0.40)
    while md <= last:
        x, y, tvd = position_at(stations, md)
        zone = zone_at(x, y, tvd)
        if md >= bed_end:
            # A new bed: sand or shale, 1 to 6 m thick.
            frac = sand_fraction[zone] if zone is not None else 0.2
            facies = 1 if rng.random() < frac else 0
            bed_end = md + rng.uniform(1.0, 6.0)
            # Each bed has its own porosity level (its sorting and cementation) about the facies' mean.
            bed_shift = bed_rng.gauss(0.0, 0.02 if facies == 1 else 0.015)
        if zone is None:
            phi = max(0.01, rng.gauss(0.05, 0.01))
        elif facies == 1:
            phi = min(0.34, max(0.12, rng.gauss((0.25 if zone == 0 else 0.21) + bed_shift, 0.012)))
        else:
            phi = min(0.15, max(0.02, rng.gauss(0.08 + bed_shift, 0.012)))
        perm = 10 ** (-1.0 + 13.0 * phi + rng.gauss(0.0, 0.15))
        rows.append((md, phi, perm, facies if zone is not None else 0))
        md += 0.5
    with open(os.path.join(folder, name + ".las"), "w") as f:
        f.write("~VERSION INFORMATION\n VERS.   2.0 : CWLS LOG ASCII STANDARD - VERSION 2.0\n"
                " WRAP.   NO  : ONE LINE PER DEPTH STEP\n")
        f.write("~WELL INFORMATION\n STRT.M %.1f : START DEPTH\n STOP.M %.1f : STOP DEPTH\n"
                " STEP.M 0.5 : STEP\n NULL.  -999.25 : NULL VALUE\n WELL.  %s : WELL\n"
                " FLD.   DEMO : FIELD\n" % (rows[0][0], rows[-1][0], name))
        f.write("~CURVE INFORMATION\n DEPT.M      : MEASURED DEPTH\n PHIT.V/V    : TOTAL POROSITY\n"
                " PERM.MD     : PERMEABILITY\n FACIES.     : 0 SHALE, 1 SAND\n")
        f.write("~ASCII\n")
        for n, (md, phi, perm, fac) in enumerate(rows):
            # The first metres were not logged: NULL values.
            if n < 6:
                f.write("%.1f -999.25 -999.25 -999.25\n" % md)
            else:
                f.write("%.1f %.4f %.3f %d\n" % (md, phi, perm, fac))


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    os.makedirs(os.path.join(folder, "wells"), exist_ok=True)
    write_grid(os.path.join(folder, "grid.grdecl"))
    for name, surface, target, kickoff in WELLS:
        write_well(os.path.join(folder, "wells"), name, surface, target, kickoff)


if __name__ == "__main__":
    main()
