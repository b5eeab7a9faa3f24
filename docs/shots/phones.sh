#!/usr/bin/env bash
# The main menu, an endless run and its result on phones and a tablet of real shapes, headless.
# Usage: docs/shots/phones.sh [HOOKRUN]   (run from a folder with a "shots" folder in it)
set -euo pipefail
hookrun=${1:-build/release/app/hookrun}
script=$(mktemp)
trap 'rm -f "$script"; rm -rf /tmp/hr-phones' EXIT
for size in 720x1280 1080x2340 1170x2532 1440x3200 1536x2048; do
  cat >"$script" <<SCRIPT
1 set-string Tutorial OK
90 screenshot shots/phone-$size-menu.png
91 click ButtonClickPlay
110 click ButtonClickEndlessMode
250 screenshot shots/phone-$size-run.png
251 world-tap 0.75 2.15
400 screenshot shots/phone-$size-result.png
401 quit
SCRIPT
  rm -rf /tmp/hr-phones
  "$hookrun" --headless --frames 500 --seed 1 --size "$size" --data-dir /tmp/hr-phones --script "$script"
done
