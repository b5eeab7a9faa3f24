#!/usr/bin/env bash
# The real window under Xvfb: it opens fitted to the display, comes back where it was left, and
# --size overrides it without being remembered.
#   window_test.sh HOOKRUN
set -euo pipefail
bin="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export SDL_AUDIODRIVER=dummy

cat >"$work/run.sh" <<'INNER'
set -euo pipefail
bin="$1"; work="$2"
fail() { echo "window_test: $*" >&2; exit 1; }
state() { tr -d ' \n' <"$work/data/window.json"; }
# Width x height of a PNG, from its header.
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{printf "%dx%d", $3*256+$4, $7*256+$8}'; }
run() { "$bin" --frames 5 --data-dir "$work/data" "$@" >"$work/out" 2>&1 || { cat "$work/out"; fail "exit $?"; }; }

# 1080 px high display, no panel: 90 % is 972 px, at 9:16 546 px wide, centred. A virtual display
# has no GPU: SDL's software renderer draws, not OpenGL done in software.
run
grep -q "renderer software" "$work/out" || { cat "$work/out"; fail "not the software renderer"; }
[ "$(state)" = '{"fullscreen":false,"height":972,"width":546,"x":687,"y":54}' ] || fail "fitted: $(state)"

# Where the player left it: the same again, and the picture letterboxed into it.
echo '{"x": 100, "y": 50, "width": 600, "height": 900, "fullscreen": false}' >"$work/data/window.json"
run --screenshot "$work/kept.png"
[ "$(state)" = '{"fullscreen":false,"height":900,"width":600,"x":100,"y":50}' ] || fail "kept: $(state)"
[ "$(png_size "$work/kept.png")" = 506x900 ] || fail "kept picture $(png_size "$work/kept.png")"

# --size wins and is not remembered.
run --size 360x640 --screenshot "$work/sized.png"
[ "$(png_size "$work/sized.png")" = 360x640 ] || fail "--size picture $(png_size "$work/sized.png")"
[ "$(state)" = '{"fullscreen":false,"height":900,"width":600,"x":100,"y":50}' ] || fail "after --size: $(state)"

# A damaged file is named, the window opens fitted and the file is made good again.
echo 'not json' >"$work/data/window.json"
run
grep -q "window.json: not a window placement" "$work/out" || { cat "$work/out"; fail "no word of the damaged file"; }
[ "$(state)" = '{"fullscreen":false,"height":972,"width":546,"x":687,"y":54}' ] || fail "after damage: $(state)"
echo "window_test: ok"
INNER
xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" bash "$work/run.sh" "$bin" "$work"
