"""End-to-end window table benchmark: a generated site of 120 slab buildings with 3,960 windows on
their south facades, run through cadhost as a user would: closed polylines become slab buildings
(TPoly2Build), windows go onto the facades (TInsWin2p, 11 floors), the buildings get names and one
group (TBuildName, TBuildGroup), then the window table of every window at a one-minute step
(TWinSunAna) and the drawing is saved.

Times are of whole cadhost processes, medians over the repeats, the programs given with --cadhost
run alternately (old and new back to back):
  total     the whole script on the plain site and the save;
  command   TWinSunAna on the prepared site (buildings, names, windows) and the save, less the load
            and save of the same drawing without it;
  analysis  the same, less the same command left at the table point (selections, windows read,
            dialogs): the periods, the table and the table's part of the save;
  step      the analysis step alone, timed from outside: the same command run with its output on a
            pseudo-terminal (so that every line arrives as it is written), from the echo of the
            table point to the line "共耗时N秒；" (the periods of every window, their texts, the
            filter and the sort).
With --engine (bench_insolar_site_engine) the windows of the prepared site are read back here and
one call of the threaded period routine on the same buildings and windows is timed for comparison,
once per repeat in its own process: its first call there is cold, as the window table's is in
cadhost, and the calls after it are warm. The step is quoted against both.

usage: /usr/bin/python3 bench/insolar_site.py --cadhost BUILD/bin/cadhost [--cadhost OTHER/bin/cadhost]
           [--engine BUILD/bin/bench_insolar_site_engine] [--repeat R] [--work DIR]"""
import argparse
import os
import pty
import re
import statistics
import subprocess
import sys
import tempfile
import time

import ezdxf

COLUMNS, ROWS = 12, 10
PITCH_X, PITCH_Y = 48000, 42000          # mm between building origins
WIDTH, DEPTH = 36000, 12000
FLOOR = 3000
WINDOW_FLOORS = 11
WINDOW_WIDTH = 1500
WINDOW_AT = (6000, 16500, 27000)         # left sill points along the south facade
TABLE_POINT = "-60000,%d" % (ROWS * PITCH_Y + 20000)
HERE = os.path.dirname(os.path.abspath(__file__))
SUPPORT = os.path.join(os.path.dirname(HERE), "support")


def buildings():
    """(name, x0, y0, floors) of every building, west to east, south to north."""
    out = []
    for r in range(ROWS):
        for c in range(COLUMNS):
            floors = 12 + (7 * c + 5 * r) % 7
            out.append(("%d#" % (r * COLUMNS + c + 1), c * PITCH_X, r * PITCH_Y, floors))
    return out


def write_site(path):
    doc = ezdxf.new("R2010")
    doc.header["$INSUNITS"] = 4
    doc.layers.add("建筑", color=4)
    msp = doc.modelspace()
    for _, x, y, _ in buildings():
        msp.add_lwpolyline([(x, y), (x + WIDTH, y), (x + WIDTH, y + DEPTH), (x, y + DEPTH)], close=True,
                           dxfattribs={"layer": "建筑"})
    doc.saveas(path)


def box(x, y):
    return "W %d,%d %d,%d\n" % (x - 1000, y - 1000, x + WIDTH + 1000, y + DEPTH + 1000)


def model_script():
    """Buildings, windows, names and the group."""
    s = []
    for _, x, y, floors in buildings():
        s.append("TPoly2Build\n" + box(x, y) + "\n%d\n0\n" % (floors * FLOOR))
    s.append("TInsWin2p\n@重复层数=%d\n@层号=1\n@窗位=1\n" % WINDOW_FLOORS)
    for _, x, y, _ in buildings():
        for a in WINDOW_AT:
            s.append("%d,%d\n%d,%d\n" % (x + a, y, x + a + WINDOW_WIDTH, y))
    s.append("\n")
    for name, x, y, _ in buildings():
        s.append("TBuildName\n%s\n" % name + box(x, y) + "\n%d,%d\n" % (x + WIDTH / 2, y + DEPTH / 2))
    s.append("TBuildGroup\n现状\nW -1000,-1000 %d,%d\n\n" % (COLUMNS * PITCH_X, ROWS * PITCH_Y))
    return "".join(s)


def analysis_script(place=True):
    """The window table of every window against every building: national standard, Beijing, the
    winter solstice, an interval of one minute (the step, by config.ini). Without `place` the
    table point is refused, so the command ends before any period is computed."""
    site = "W -1000,-1000 %d,%d\n" % (COLUMNS * PITCH_X, ROWS * PITCH_Y)
    point = TABLE_POINT + "\n" if place else "\n"
    return "TWinSunAna\n" + site + "\n" + site + "\n@日照标准=国家标准\n@当前地点=北京\n@节气=冬至\n@计算精度=1\n@OK\n" + point


def run(cadhost, work, drawing, script, out):
    env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(work, "config"), CADHOST_SUPPORT_DIR=SUPPORT)
    cmd = [cadhost, "--load", "insolar", drawing, "--script", script, "--out", out]
    started = time.perf_counter()
    r = subprocess.run(cmd, cwd=work, env=env, capture_output=True, text=True)
    elapsed = time.perf_counter() - started
    if r.returncode != 0:
        sys.exit("cadhost failed (%d): %s\n%s%s" % (r.returncode, " ".join(cmd), r.stdout[-2000:], r.stderr[-2000:]))
    return elapsed, r.stdout


def step_time(cadhost, work, drawing, script, out):
    """Seconds from the echo of the table point to the elapsed-time line, cadhost writing to a
    pseudo-terminal."""
    env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(work, "config"), CADHOST_SUPPORT_DIR=SUPPORT)
    cmd = [cadhost, "--load", "insolar", drawing, "--script", script, "--out", out]
    point = ("表格位置:" + TABLE_POINT).encode()
    done = "共耗时".encode()
    master, slave = pty.openpty()
    p = subprocess.Popen(cmd, cwd=work, env=env, stdin=subprocess.DEVNULL, stdout=slave, stderr=slave)
    os.close(slave)
    seen, start, end = b"", None, None
    while True:
        try:
            chunk = os.read(master, 65536)
        except OSError:   # the program has ended and closed the terminal
            break
        if not chunk:
            break
        now = time.perf_counter()
        seen += chunk
        if start is None and point in seen:
            start, seen = now, seen[seen.index(point):]
        if start is not None and end is None and done in seen:
            end = now
    os.close(master)
    if p.wait() != 0 or start is None or end is None:
        sys.exit("cadhost on a terminal failed or did not show the analysis step: %s\n%s"
                 % (" ".join(cmd), seen[-2000:].decode("utf-8", "replace")))
    return end - start


def engine_calls(engine, data, repeat):
    """The engine's report and its cold first call and the median of its warm calls, in seconds."""
    r = subprocess.run([engine, data, "--repeat", str(repeat)], capture_output=True, text=True)
    if r.returncode != 0:
        sys.exit("engine run failed: %s" % r.stderr)
    m = re.search(r"first \(cold\) call ([0-9.]+) ms, median of \d+ warm calls ([0-9.]+) ms", r.stdout)
    if not m:
        sys.exit("engine run printed no call times:\n%s" % r.stdout)
    return r.stdout, float(m.group(1)) / 1000, float(m.group(2)) / 1000


def window_count(path):
    return sum(1 for e in ezdxf.readfile(path).modelspace().query("INSERT") if e.dxf.name == "_SUNWD")


def write_engine_input(prepared, path):
    """Buildings (x0 y0 x1 y1 height) and windows (insertion x y z, rotation, width, height) of the
    prepared drawing, for the engine run."""
    doc = ezdxf.readfile(prepared)
    with open(path, "w") as f:
        for _, x, y, floors in buildings():
            f.write("B %d %d %d %d %d\n" % (x, y, x + WIDTH, y + DEPTH, floors * FLOOR))
        for e in doc.modelspace().query("INSERT"):
            if e.dxf.name != "_SUNWD":
                continue
            p = e.dxf.insert
            f.write("W %.6f %.6f %.6f %.12f %.6f %.6f\n" % (p.x, p.y, p.z, e.dxf.rotation, e.dxf.xscale, e.dxf.zscale))


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--cadhost", action="append", required=True)
    ap.add_argument("--engine")
    ap.add_argument("--repeat", type=int, default=3)
    ap.add_argument("--work")
    a = ap.parse_args()
    work = a.work or tempfile.mkdtemp(prefix="insolar_site_")
    os.makedirs(os.path.join(work, "config", "cadhost"), exist_ok=True)
    # The interval shown as "计算精度" is the step itself.
    with open(os.path.join(work, "config", "cadhost", "config.ini"), "w") as f:
        f.write("[分析/高级设置]\n是否计算精度等同计算间隔=1\n")
    write_site(os.path.join(work, "site.dxf"))
    model, analysis = model_script(), analysis_script()
    for name, text in (("model.scr", model), ("analysis.scr", analysis), ("full.scr", model + analysis),
                       ("left.scr", analysis_script(place=False)), ("nothing.scr", "")):
        with open(os.path.join(work, name), "w") as f:
            f.write(text)

    hosts = [os.path.abspath(c) for c in a.cadhost]
    for k, c in enumerate(hosts):
        run(c, work, "site.dxf", "model.scr", "prepared%d.dxf" % k)
    windows = window_count(os.path.join(work, "prepared0.dxf"))
    print("site: %d buildings, %d windows; work folder %s" % (len(buildings()), windows, work))

    data = os.path.join(work, "engine_input.txt")
    if a.engine:
        write_engine_input(os.path.join(work, "prepared0.dxf"), data)
    times = {k: {"total": [], "with": [], "left": [], "without": [], "step": []} for k in range(len(hosts))}
    cold, warm, report = [], [], ""
    for _ in range(a.repeat):
        for k, c in enumerate(hosts):
            times[k]["total"].append(run(c, work, "site.dxf", "full.scr", "full%d.dxf" % k)[0])
            times[k]["with"].append(run(c, work, "prepared%d.dxf" % k, "analysis.scr", "analysed%d.dxf" % k)[0])
            times[k]["left"].append(run(c, work, "prepared%d.dxf" % k, "left.scr", "left%d.dxf" % k)[0])
            times[k]["without"].append(run(c, work, "prepared%d.dxf" % k, "nothing.scr", "unchanged%d.dxf" % k)[0])
            times[k]["step"].append(step_time(c, work, "prepared%d.dxf" % k, "analysis.scr", "stepped%d.dxf" % k))
        if a.engine:
            report, first, rest = engine_calls(a.engine, data, a.repeat)
            cold.append(first)
            warm.append(rest)
    for k, c in enumerate(hosts):
        t = times[k]
        total, with_, left, without = (statistics.median(t[n]) for n in ("total", "with", "left", "without"))
        print("%s: total %.2f s; TWinSunAna %.2f s, of which periods and table %.2f s (runs on the prepared site: "
              "%.2f s with the table, %.2f s left at the table point, %.2f s without; medians of %d)"
              % (c, total, with_ - without, with_ - left, with_, left, without, a.repeat))
    for k, c in enumerate(hosts):
        print("%s: analysis step %.1f ms (table point to \"共耗时\" on a terminal; median of %d: %s)"
              % (c, statistics.median(times[k]["step"]) * 1000, a.repeat,
                 " ".join("%.1f" % (x * 1000) for x in times[k]["step"])))
    if len(hosts) > 1:
        same = all(open(os.path.join(work, "analysed%d.dxf" % k), "rb").read() ==
                   open(os.path.join(work, "analysed0.dxf"), "rb").read() for k in range(len(hosts)))
        print("analysed drawings byte-identical across programs: %s" % ("yes" if same else "NO"))

    if a.engine:
        sys.stdout.write(report)
        first, rest = statistics.median(cold), statistics.median(warm)
        print("engine call: cold (first in its process) %.1f ms, warm %.1f ms (medians of %d processes)"
              % (first * 1000, rest * 1000, a.repeat))
        for k, c in enumerate(hosts):
            step = statistics.median(times[k]["step"])
            print("%s: analysis step / engine call: %.2f against the cold call, %.2f against the warm calls"
                  % (c, step / first, step / rest))


if __name__ == "__main__":
    main()
