#!/usr/bin/env python3
"""What the autoplayer itself costs a frame: --autoplay against the replay of its own session.

The session is recorded first (`--autoplay --record`, seed 1, an empty save, 36,000 frames); then
every round runs the raw Box2D peer (../shared/peers, at 1 and at 36,000 frames), the autoplay
session and its recording replayed with --script (the same game, frame for frame, without the
planner). Autoplay minus replay is the planner's own time; both include the same start-up, so it
cancels. CPU seconds of the process (user + system), medians over interleaved rounds.

    bench/course/autoplay_cost.py build/release/app/hookrun --peers ../shared/peers [--baseline OTHER/hookrun]
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "frame"))
from frame_bench import FRAMES, run  # noqa: E402

GAME = ["--headless", "--seed", "1", "--fps", "60", "--size", "720x1280"]


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("hookrun")
    ap.add_argument("--peers", required=True, help="the peers' folder (../shared/peers): raw Box2D is built from it")
    ap.add_argument("--baseline", help="another build's hookrun, measured in the same rounds")
    ap.add_argument("--rounds", type=int, default=9)
    args = ap.parse_args()

    tmp = tempfile.mkdtemp(prefix="autoplay-cost-")
    raw = os.path.join(tmp, "peer-raw")
    flags = subprocess.run(["pkg-config", "--cflags", "--libs", "box2d"], check=True, capture_output=True,
                           text=True).stdout.split()
    subprocess.run(["g++", "-O2", "-std=c++20", os.path.join(args.peers, "raw", "main.cpp"), "-o", raw] + flags,
                   check=True)
    builds = {"now": os.path.abspath(args.hookrun)}
    if args.baseline:
        builds["baseline"] = os.path.abspath(args.baseline)
    work = {"raw 1": [raw, "1"], f"raw {FRAMES}": [raw, str(FRAMES)]}
    for name, game in builds.items():
        session = os.path.join(tmp, f"session-{name}.txt")
        run([game] + GAME + ["--frames", str(FRAMES), "--autoplay", "--record", session], cwd=tempfile.mkdtemp(dir=tmp))
        work[f"{name} autoplay"] = [game] + GAME + ["--frames", str(FRAMES), "--autoplay"]
        work[f"{name} replay"] = [game] + GAME + ["--script", session]

    cpu = {w: [] for w in work}
    for r in range(args.rounds):
        for w, cmd in work.items():  # each game run on an empty save of its own
            cpu[w].append(run(cmd, cwd=tempfile.mkdtemp(dir=tmp))[0])
        print(f"round {r + 1} of {args.rounds} done", file=sys.stderr)
    med = {w: statistics.median(v) for w, v in cpu.items()}
    raw_frame = (med[f"raw {FRAMES}"] - med["raw 1"]) / (FRAMES - 1)
    print(f"{args.rounds} interleaved rounds, CPU medians; raw Box2D {raw_frame * 1e6:.2f} us a frame")
    for name in builds:
        auto, replay = med[f"{name} autoplay"] / FRAMES, med[f"{name} replay"] / FRAMES
        print(f"{name:9} autoplay {auto * 1e6:6.2f} us a frame, its session replayed {replay * 1e6:6.2f} us: "
              f"the autoplayer {(auto - replay) * 1e6:5.2f} us = {(auto - replay) / raw_frame:.2f} x raw Box2D")


if __name__ == "__main__":
    sys.exit(main())
