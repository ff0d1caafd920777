#!/usr/bin/env python3
"""Times the start-up: runs the game N times to its first frame and prints the median
of every start-up phase, for a window (on $DISPLAY, e.g. under Xvfb) and headless.

  Xvfb :99 -screen 0 1080x1920x24 &
  DISPLAY=:99 scripts/measure-startup.py --runs 15 [--binary build/inkguard] [--baseline OLD]

With --baseline, the two programs take turns run by run, so both meet the same load.

"cold-ish" runs each start on a new, empty data folder (nothing cached there yet);
"warm" runs all share one data folder that a first, untimed run has filled.
"""
import argparse
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time


def run_once(binary, data_dir, windowed):
    mode = ["--first-frame"] if windowed else ["--headless", "--scene", "Loading", "--seconds", "0.016"]
    env = dict(os.environ)
    if not windowed:
        env.pop("DISPLAY", None)
    # The game counts from this moment, so the loading of its libraries shows too.
    env["INKGUARD_LAUNCHED_AT"] = str(time.monotonic_ns())
    out = subprocess.run([binary, "--data-dir", data_dir, "--frame-stats", *mode], env=env,
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, check=True).stdout
    line = next(l for l in out.splitlines() if l.startswith("{"))
    return json.loads(line)["startupMs"]


def series(binaries, runs, windowed, warm):
    results = {b: [] for b in binaries}
    with tempfile.TemporaryDirectory(prefix="inkguard-startup-") as root:
        shared = {b: os.path.join(root, f"warm{n}") for n, b in enumerate(binaries)}
        if warm:
            for b in binaries:
                run_once(b, shared[b], windowed)
        for i in range(runs):
            for n, b in enumerate(binaries):
                folder = shared[b] if warm else os.path.join(root, f"cold{n}-{i}")
                results[b].append(run_once(b, folder, windowed))
    medians = {}
    for b, rs in results.items():
        names = list(rs[0].keys())
        medians[b] = {n: statistics.median(r[n] for r in rs if n in r) for n in names}
    return medians


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--binary", default=os.path.join(os.path.dirname(__file__), "..", "build", "inkguard"))
    parser.add_argument("--runs", type=int, default=15)
    parser.add_argument("--baseline", help="another build to time in turn with --binary")
    args = parser.parse_args()
    binaries = [args.binary] + ([args.baseline] if args.baseline else [])
    modes = [("headless", False)]
    if os.environ.get("DISPLAY"):
        modes.insert(0, ("window", True))
    else:
        print("no DISPLAY: headless only", file=sys.stderr)
    print(f"load average before: {' '.join(f'{v:.2f}' for v in os.getloadavg())}")
    for label, windowed in modes:
        for warm in (False, True):
            for b, medians in series(binaries, args.runs, windowed, warm).items():
                phases = ", ".join(f"{n} {v:.1f}" for n, v in medians.items())
                print(f"{b}: {label} {'warm' if warm else 'cold-ish'} (median ms since start, {args.runs} runs): "
                      f"{phases}")
    print(f"load average after: {' '.join(f'{v:.2f}' for v in os.getloadavg())}")


if __name__ == "__main__":
    main()
