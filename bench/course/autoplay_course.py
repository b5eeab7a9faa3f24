#!/usr/bin/env python3
"""How well --autoplay plays the course: the endless distance and level 1, over many seeds.

Each seed is one headless run of the game from a fresh save (the tutorial marked done): the
endless run the autoplayer starts from the menu, or level 1 picked by a script. The script dumps
the state every 50 frames, so the first run's end is always seen before the autoplayer presses on
(it waits 75 frames on a result panel). A dead player's distance no longer changes, so the dump
after a death holds the distance it died at.

    bench/course/autoplay_course.py build/release/app/hookrun [--seeds 20] [--frames 9000]

Prints one line per seed and the summary: the median endless distance and the levels won.
"""
import argparse
import json
import os
import statistics
import subprocess
import sys
import tempfile

DUMP_EVERY = 50  # frames; shorter than the autoplayer's wait on a result panel


def player(dump):
    for o in dump["objects"]:
        hook = o["components"].get("ThrowHook")
        if hook is not None:
            return hook
    return None


def first_run(hookrun, seed, frames, menu_lines):
    """The first run's end: ('dead'|'won'|'alive', distance, diamonds)."""
    with tempfile.TemporaryDirectory(prefix="hookrun-bench-") as tmp:
        script = os.path.join(tmp, "script.txt")
        with open(script, "w") as f:
            f.write("1 set-string Tutorial OK\n")
            f.writelines(line + "\n" for line in menu_lines)
            for frame in range(DUMP_EVERY, frames + 1, DUMP_EVERY):
                f.write(f"{frame} dump {tmp}/d{frame}.json\n")
        subprocess.run([hookrun, "--headless", "--seed", str(seed), "--frames", str(frames), "--autoplay",
                        "--data-dir", os.path.join(tmp, "data"), "--script", script],
                       check=True, stdout=subprocess.DEVNULL)
        last, gems = 0, 0
        for frame in range(DUMP_EVERY, frames + 1, DUMP_EVERY):
            path = f"{tmp}/d{frame}.json"
            if not os.path.exists(path):
                break
            with open(path) as f:
                dump = json.load(f)
            os.remove(path)
            hook = player(dump) if dump["scene"] == "LightScene" else None
            if hook is None:
                continue
            last, gems = hook["distance"], hook["diamonds"]
            if hook["isFinish"]:
                return "won", last, gems
            if hook["isDeath"]:
                return "dead", last, gems
        return "alive", last, gems


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("hookrun")
    ap.add_argument("--seeds", type=int, default=20)
    ap.add_argument("--frames", type=int, default=9000, help="frames per endless run (60 a second)")
    args = ap.parse_args()

    distances = []
    for seed in range(1, args.seeds + 1):
        how, d, gems = first_run(args.hookrun, seed, args.frames, [])
        distances.append(d)
        print(f"endless seed {seed:2}: {how:5} at {d} M, {gems} diamonds", flush=True)

    level = ["20 click ButtonClickPlay", "40 click ButtonClickLevelMode", "60 click LevelButton1"]
    won, won_gems = 0, []
    for seed in range(1, args.seeds + 1):
        how, d, gems = first_run(args.hookrun, seed, 3600, level)
        if how == "won":
            won += 1
            won_gems.append(gems)
        print(f"level 1 seed {seed:2}: {how:5} at {d} M, {gems} diamonds", flush=True)

    print(f"endless: median {statistics.median(distances):.0f} M over {args.seeds} seeds "
          f"(min {min(distances)}, max {max(distances)}; a run still alive at the end counts its distance then)")
    gems = f", a median {statistics.median(won_gems):.0f} diamonds a win (20 for three stars)" if won_gems else ""
    print(f"level 1: won on {won} of {args.seeds} seeds{gems}")


if __name__ == "__main__":
    sys.exit(main())
