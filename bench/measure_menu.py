#!/usr/bin/env python3
"""Measures the program as a player starts it, in a real window (run it under an X server, e.g. Xvfb):

  first-frame   exec to the first presented main-menu frame, with an empty art cache and with a warm one
  idle-cpu      share of one core used by the idle main menu, and by the pause panel with nothing moving
  peak-memory   peak resident memory of a run that shows the main menu for two seconds, and beside it
                the most private memory (anonymous pages: heap, textures, stacks) it held meanwhile

Every figure is the median of --runs runs. Usage:
  DISPLAY=:1 bench/measure_menu.py --bin build/release/cratefall [--renderer software] [--runs 7]

--beside-empty measures the game beside bench/EmptyWindow (built with the benchmarks: the same
shared libraries, one cleared frame, then waiting for events) in one run of interleaved rounds, the
two taking turns to go first: first frame (the game with an empty and a warm art cache), peak
resident memory and private memory (the game's with its art on disk, and its peak on a first start),
and idle CPU over --idle-seconds at the menu once its scenery has come to rest (--settle-seconds),
each a median, with the game's figure against the window's:
  DISPLAY=:1 bench/measure_menu.py --beside-empty [--empty build/release/EmptyWindow] [--runs 5]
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


def launch_empty(args, env, extra):
    cmd = [args.empty, "--renderer", "gl" if args.renderer == "gl" else "software"] + extra
    return subprocess.Popen(cmd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)


# How each program is asked to show its first frame and quit, to stay up a while, or to stay about as
# long as the menu's peak-memory run.
GAME = {"launch": launch, "first": ["--verbose", "--frames", "3"], "memory": ["--frames", "120"],
        "stay": lambda seconds: ["--seconds", str(seconds)]}
EMPTY = {"launch": launch_empty, "first": ["--verbose", "--seconds", "0"], "memory": ["--seconds", "2"],
         "stay": lambda seconds: ["--seconds", str(seconds)]}


def first_frame(args, env, program=GAME):
    started = time.time()
    proc = program["launch"](args, env, program["first"])
    _, err = proc.communicate(timeout=30)
    found = re.search(r"first frame shown at ([0-9.]+)", err)
    if not found:
        sys.exit("no first-frame line from the program:\n" + err)
    return (float(found.group(1)) - started) * 1000.0


def idle_cpu(args, env, extra, before, window, program=GAME):
    proc = program["launch"](args, env, extra + program["stay"](before + window + 2))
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
        # Left to quit by itself: a killed run leaves its stores to be recovered by the next start,
        # which would then be timed with that work.
        try:
            proc.wait(timeout=15)
        except subprocess.TimeoutExpired:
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


def peak_memory(args, env, program=GAME):
    """(peak resident MiB, most private anonymous MiB seen while it ran)."""
    proc = program["launch"](args, env, program["memory"])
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


def beside_empty(args, env, cache):
    """The game and the empty window in interleaved rounds; prints medians and the goals' comparisons."""
    figures = {}

    def add(name, value):
        figures.setdefault(name, []).append(value)

    def game_round():
        shutil.rmtree(cache, ignore_errors=True)
        add("game first frame, first start", first_frame(args, env))
        shutil.rmtree(cache, ignore_errors=True)
        peak, _ = peak_memory(args, env)
        add("game peak resident, first start", peak)
        # The idle menu has long since written the art it prepares ahead: later starts find it all.
        add("game idle menu", idle_cpu(args, env, [], args.settle_seconds, args.idle_seconds))
        add("game first frame, warm cache", first_frame(args, env))
        peak, private = peak_memory(args, env)
        add("game peak resident", peak)
        add("game private", private)

    def empty_round():
        add("empty first frame", first_frame(args, env, EMPTY))
        peak, private = peak_memory(args, env, EMPTY)
        add("empty peak resident", peak)
        add("empty private", private)
        add("empty idle", idle_cpu(args, env, [], args.settle_seconds, args.idle_seconds, EMPTY))

    for r in range(args.runs):
        for step in ((game_round, empty_round) if r % 2 == 0 else (empty_round, game_round)):
            step()
        print(f"round {r + 1} of {args.runs} done", file=sys.stderr)

    units = {"resident": "MiB", "private": "MiB", "idle": "% of a core", "first": "ms"}
    median = {}
    for name, values in figures.items():
        values = sorted(values)
        median[name] = statistics.median(values)
        unit = next(u for word, u in units.items() if word in name)
        print(f"{name:32s} median {median[name]:8.1f} {unit}   "
              f"(min {values[0]:.1f}, max {values[-1]:.1f}, {len(values)} runs)")
    empty_first = max(median["empty first frame"], 1e-9)
    print(f"first frame against the window      {median['game first frame, first start'] / empty_first:.2f}x "
          f"first start, {median['game first frame, warm cache'] / empty_first:.2f}x warm (goal: at most 1.6x)")
    print(f"peak resident                       {median['game peak resident']:.1f} MiB (goal: at most 32)")
    print(f"private above the window            {median['game private'] - median['empty private']:+.1f} MiB "
          "(goal: at most 8)")
    print(f"idle menu                           {median['game idle menu']:.2f} % of a core (goal: at most 1)")
    print(f"load average at the end             {' '.join(f'{x:.2f}' for x in os.getloadavg())}")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--bin", default="build/release/cratefall")
    parser.add_argument("--renderer", default="software")
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--only", choices=["first-frame", "idle-cpu", "peak-memory"])
    parser.add_argument("--beside-empty", action="store_true",
                        help="measure beside the empty SDL window, in interleaved rounds")
    parser.add_argument("--empty", help="the empty window program (default: EmptyWindow beside --bin)")
    parser.add_argument("--idle-seconds", type=float, default=20.0,
                        help="how long idle CPU is counted in --beside-empty (default 20)")
    # The menu's scenery drifts for 14 s after it opens: the menu is idle once that is over.
    parser.add_argument("--settle-seconds", type=float, default=16.0,
                        help="how long after the start idle CPU begins to count in --beside-empty (default 16)")
    args = parser.parse_args()
    if args.empty is None:
        args.empty = os.path.join(os.path.dirname(args.bin) or ".", "EmptyWindow")
    if args.beside_empty and not os.access(args.empty, os.X_OK):
        sys.exit(f"no empty window program at {args.empty}: build the benchmarks, or name it with --empty")
    if "DISPLAY" not in os.environ:
        sys.exit("needs an X server: DISPLAY=:N (Xvfb :N -screen 0 1280x720x24 &)")

    scratch = tempfile.mkdtemp(prefix="cratefall-measure-")
    env = dict(os.environ, SDL_AUDIODRIVER="dummy", CRATEFALL_BENCH_DATA=os.path.join(scratch, "data"))
    cache = os.path.join(scratch, "cache")
    env["XDG_CACHE_HOME"] = cache
    try:
        if args.beside_empty:
            beside_empty(args, env, cache)
            return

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
