#!/usr/bin/env python3
"""The game's headless frame on the course, alone or held against the peers.

Workloads (each run twice, at 1 frame and at 36,000, so that per frame = (t36000 - t1) / 35999
and start-up = t1, as the peers' README computes them; the game's start-up is its --autoplay run
at 1 frame, as the replay's includes reading the 6,500-line session):

  replay    the recorded autoplay session bench/frame/session.txt replayed with --script (the
            taps only: no planner)
  autoplay  --autoplay itself, seed 1
  raw, love, godot  the peers' workload (--peers DIR: ../shared/peers), raw Box2D built here

Every round runs every workload once, in the same order (interleaved, so that a change in the
machine's load touches all of them alike); the figures are medians over the rounds. Times are
CPU seconds of the process (user + system, from its rusage): on a shared machine they move far
less than wall time. Wall medians are printed beside them.

With --alloc-test PATH (the game_alloc_tests executable of a build) the allocations of a steady
frame are read from its output as well.

  bench/frame/frame_bench.py build/release/app/hookrun                         # our frame only
  bench/frame/frame_bench.py build/release/app/hookrun --peers ../shared/peers \\
      --alloc-test build/release/tests/game/game_alloc_tests                  # the comparison
  ... --baseline OTHER/hookrun                                                 # and before/after
  ... --cpu 3                                                                  # all on processor 3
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

FRAMES = 36000
HERE = os.path.dirname(os.path.abspath(__file__))
SESSION = os.path.join(HERE, "session.txt")


def run(cmd, cwd=None, env=None, cpu=None):
    """(cpu seconds, wall seconds) of one run; its output is dropped, a failure ends the bench.
    cpu: the one processor it may run on (None: any)."""
    start = time.perf_counter()
    pin = (lambda: os.sched_setaffinity(0, {cpu})) if cpu is not None else None
    proc = subprocess.Popen(cmd, cwd=cwd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                            preexec_fn=pin)
    _, status, usage = os.wait4(proc.pid, 0)
    wall = time.perf_counter() - start
    err = proc.stderr.read().decode(errors="replace")
    proc.stderr.close()
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"frame_bench: {' '.join(cmd)} failed:\n{err}")
    return usage.ru_utime + usage.ru_stime, wall


def session_upto(frames, folder):
    """The recorded session cut at `frames` (its taps before, then a quit)."""
    path = os.path.join(folder, f"session-{frames}.txt")
    with open(SESSION) as src, open(path, "w") as out:
        for line in src:
            head = line.split(" ", 1)[0]
            if head.isdigit() and int(head) >= frames:
                continue
            out.write(line)
        out.write(f"{frames} quit\n")
    return path


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("hookrun", help="the game's executable (a release build)")
    ap.add_argument("--peers", help="the peers' folder (../shared/peers): adds raw Box2D, LÖVE and Godot")
    ap.add_argument("--alloc-test", help="game_alloc_tests of the same build: allocations per steady frame")
    ap.add_argument("--baseline", help="another build's hookrun (e.g. before a change): its replay and autoplay too")
    ap.add_argument("--rounds", type=int, default=7, help="interleaved rounds (default 7)")
    ap.add_argument("--cpu", type=int, help="run every workload on this one processor: on a shared machine the "
                                            "workloads then meet the same core, not whichever is free")
    args = ap.parse_args()

    tmp = tempfile.mkdtemp(prefix="frame-bench-")
    try:
        game = os.path.abspath(args.hookrun)
        replay = ["--headless", "--seed", "1", "--fps", "60", "--size", "720x1280", "--script"]
        work = {
            "replay": {n: [game] + replay + [session_upto(n, tmp)] for n in (1, FRAMES)},
            "autoplay": {n: [game, "--headless", "--seed", "1", "--frames", str(n), "--autoplay"] for n in (1, FRAMES)},
        }
        if args.baseline:
            base = os.path.abspath(args.baseline)
            work["replay-base"] = {n: [base] + replay + [session_upto(n, tmp)] for n in (1, FRAMES)}
            work["autoplay-base"] = {n: [base, "--headless", "--seed", "1", "--frames", str(n), "--autoplay"]
                                     for n in (1, FRAMES)}
        cwd = {}
        env = {}
        if args.peers:
            peers = os.path.abspath(args.peers)
            raw = os.path.join(tmp, "peer-raw")
            flags = subprocess.run(["pkg-config", "--cflags", "--libs", "box2d"], check=True, capture_output=True,
                                   text=True).stdout.split()
            subprocess.run(["g++", "-O2", "-std=c++20", os.path.join(peers, "raw", "main.cpp"), "-o", raw] + flags,
                           check=True)
            work["raw"] = {n: [raw, str(n)] for n in (1, FRAMES)}
            for name, exe in (("love", "love"), ("godot", "godot3-server")):
                if not shutil.which(exe):
                    sys.exit(f"frame_bench: {exe} is not installed (apt-get install {exe})")
            work["love"] = {n: ["love", "love"] for n in (1, FRAMES)}
            work["godot"] = {n: ["godot3-server", "--path", "godot", "--fixed-fps", "60"] for n in (1, FRAMES)}
            for name in ("raw", "love", "godot"):
                cwd[name] = peers
            for n in (1, FRAMES):
                env[("love", n)] = dict(os.environ, XDG_RUNTIME_DIR=tmp, FRAMES=str(n))
                env[("godot", n)] = dict(os.environ, FRAMES=str(n))

        cpu = {(w, n): [] for w in work for n in (1, FRAMES)}
        wall = {(w, n): [] for w in work for n in (1, FRAMES)}
        for r in range(args.rounds):
            for w, by in work.items():
                for n, cmd in by.items():
                    c, t = run(cmd, cwd=cwd.get(w), env=env.get((w, n)), cpu=args.cpu)
                    cpu[(w, n)].append(c)
                    wall[(w, n)].append(t)
            print(f"round {r + 1} of {args.rounds} done", file=sys.stderr)

        def med(table, w, n):
            return statistics.median(table[(w, n)])

        def per_frame(table, w):
            return (med(table, w, FRAMES) - med(table, w, 1)) / (FRAMES - 1)

        print(f"{args.rounds} interleaved rounds, medians; CPU (user+system) first, wall in brackets")
        print(f"{'workload':14} {'per frame':>22} {'1 frame':>26}")
        for w in work:
            print(f"{w:14} {per_frame(cpu, w) * 1e6:9.2f} us [{per_frame(wall, w) * 1e6:7.2f} us]"
                  f" {med(cpu, w, 1) * 1e3:10.2f} ms [{med(wall, w, 1) * 1e3:7.2f} ms]")
        if args.peers:
            print("ratios (CPU; wall in brackets)")

            def ratio(label, num, den, aim):
                print(f"  {label:34} {num[0] / den[0]:5.2f} [{num[1] / den[1]:5.2f}]   aim {aim}")

            raw = (per_frame(cpu, "raw"), per_frame(wall, "raw"))
            ratio("replay per frame / raw Box2D", (per_frame(cpu, "replay"), per_frame(wall, "replay")), raw, "<= 2")
            ratio("autoplay per frame / raw Box2D", (per_frame(cpu, "autoplay"), per_frame(wall, "autoplay")), raw,
                  "<= 3")
            love = (per_frame(cpu, "love"), per_frame(wall, "love"))
            ratio("replay per frame / LOVE", (per_frame(cpu, "replay"), per_frame(wall, "replay")), love, "-")
            ratio("start-up / LOVE", (med(cpu, "autoplay", 1), med(wall, "autoplay", 1)),
                  (med(cpu, "love", 1), med(wall, "love", 1)), "<= 0.8")
        if args.baseline:
            print("against the baseline (CPU; wall in brackets)")
            for w in ("replay", "autoplay"):
                print(f"  {w + ' per frame / baseline':34} {per_frame(cpu, w) / per_frame(cpu, w + '-base'):5.2f}"
                      f" [{per_frame(wall, w) / per_frame(wall, w + '-base'):5.2f}]")
            print(f"  {'start-up / baseline':34} {med(cpu, 'autoplay', 1) / med(cpu, 'autoplay-base', 1):5.2f}"
                  f" [{med(wall, 'autoplay', 1) / med(wall, 'autoplay-base', 1):5.2f}]")
        if args.alloc_test:
            out = subprocess.run([args.alloc_test], capture_output=True, text=True)
            worst = [int(m) for m in re.findall(r"at most (\d+) allocations", out.stdout)]
            verdict = "passed" if out.returncode == 0 else "FAILED"
            print(f"allocations in a steady frame: at most {max(worst) if worst else '?'} (test {verdict})   aim 0")
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    main()
