#!/usr/bin/env python3
"""Measures the program as a player starts it, in a real window (run it under an X server, e.g. Xvfb):

  first-frame   exec to the first presented main-menu frame, with an empty art cache and with a warm one
  idle-cpu      share of one core used by the idle main menu, and by the pause panel with nothing moving
  peak-memory   peak resident memory of a run that shows the main menu for two seconds, and beside it
                the most private memory (anonymous pages: heap, textures, stacks) it held meanwhile

Every figure is the median of --runs runs. Usage:
  DISPLAY=:1 bench/measure_menu.py --bin build/release/cratefall [--renderer software] [--runs 7]
"""

import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

TICKS = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS  # utime + stime


def launch(args, env, extra):
    cmd = [args.bin, "--renderer", args.renderer, "--data-dir", env["CRATEFALL_BENCH_DATA"]] + extra
    return subprocess.Popen(cmd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)


def first_frame(args, env):
    started = time.time()
    proc = launch(args, env, ["--verbose", "--frames", "3"])
    _, err = proc.communicate(timeout=30)
    found = re.search(r"first frame shown at ([0-9.]+)", err)
    if not found:
        sys.exit("no first-frame line from the program:\n" + err)
    return (float(found.group(1)) - started) * 1000.0


def idle_cpu(args, env, extra, before, window):
    proc = launch(args, env, extra + ["--seconds", str(before + window + 2)])
    try:
        time.sleep(before)
        if "--play" in extra:
            # The pause button sits at the top right corner of a 1280 x 720 window.
            subprocess.run(["xdotool", "mousemove", "1218", "58", "click", "1"], env=env, check=True)
            time.sleep(1.0)
        c0, t0 = cpu_seconds(proc.pid), time.monotonic()
        time.sleep(window)
        c1, t1 = cpu_seconds(proc.pid), time.monotonic()
    finally:
        proc.kill()
        proc.wait()
    return 100.0 * (c1 - c0) / (t1 - t0)


def anonymous_kib(pid):
    """Private anonymous memory of a live process (kB), or None once it is gone."""
    try:
        with open(f"/proc/{pid}/smaps_rollup") as f:
            for line in f:
                if line.startswith("Anonymous:"):
                    return int(line.split()[1])
    except (FileNotFoundError, ProcessLookupError, PermissionError):
        return None
    return None


def peak_memory(args, env):
    """(peak resident MiB, most private anonymous MiB seen while it ran)."""
    proc = launch(args, env, ["--frames", "120"])
    most = 0
    while True:
        # Sampled, so a short peak between two samples can be missed: a floor, not a ceiling.
        anon = anonymous_kib(proc.pid)
        if anon is not None:
            most = max(most, anon)
        pid, status, usage = os.wait4(proc.pid, os.WNOHANG)
        if pid == proc.pid:
            break
        time.sleep(0.02)
    proc.returncode = os.waitstatus_to_exitcode(status)
    proc.stderr.read()
    return usage.ru_maxrss / 1024.0, most / 1024.0


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--bin", default="build/release/cratefall")
    parser.add_argument("--renderer", default="software")
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--only", choices=["first-frame", "idle-cpu", "peak-memory"])
    args = parser.parse_args()
    if "DISPLAY" not in os.environ:
        sys.exit("needs an X server: DISPLAY=:N (Xvfb :N -screen 0 1280x720x24 &)")

    scratch = tempfile.mkdtemp(prefix="cratefall-measure-")
    env = dict(os.environ, SDL_AUDIODRIVER="dummy", CRATEFALL_BENCH_DATA=os.path.join(scratch, "data"))
    cache = os.path.join(scratch, "cache")
    env["XDG_CACHE_HOME"] = cache
    try:
        def report(name, values, unit):
            values = sorted(values)
            print(f"{name:32s} median {statistics.median(values):8.1f} {unit}   "
                  f"(min {values[0]:.1f}, max {values[-1]:.1f}, {len(values)} runs)")

        if args.only in (None, "first-frame"):
            cold = []
            for _ in range(args.runs):
                shutil.rmtree(cache, ignore_errors=True)
                cold.append(first_frame(args, env))
            report("first frame, first start", cold, "ms")
            first_frame(args, env)
            report("first frame, warm cache", [first_frame(args, env) for _ in range(args.runs)], "ms")
        if args.only in (None, "idle-cpu"):
            report("idle main menu", [idle_cpu(args, env, [], 3.0, 4.0) for _ in range(max(3, args.runs // 2))],
                   "% of a core")
            report("idle pause panel", [idle_cpu(args, env, ["--play"], 3.0, 4.0)
                                         for _ in range(max(3, args.runs // 2))], "% of a core")
        if args.only in (None, "peak-memory"):
            runs = [peak_memory(args, env) for _ in range(args.runs)]
            report("peak resident memory at menu", [r[0] for r in runs], "MiB")
            report("private (anonymous) at menu", [r[1] for r in runs], "MiB")
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
