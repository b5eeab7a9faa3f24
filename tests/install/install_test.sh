#!/usr/bin/env bash
# The installed game: its desktop files validate, and it runs headless from another folder (and
# after the whole tree is moved), finding its art by itself.
#   install_test.sh BUILD_DIR
set -euo pipefail
build="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

cmake --install "$build" --prefix "$work/prefix" >/dev/null
desktop-file-validate "$work"/prefix/share/applications/*.desktop
appstreamcli validate --no-net --pedantic "$work"/prefix/share/metainfo/*.metainfo.xml

fail() { echo "install_test: $*" >&2; exit 1; }
for size in 32 48 64 128 256 512; do
  [ -s "$work/prefix/share/icons/hicolor/${size}x${size}/apps/org.hookrun.Hookrun.png" ] || fail "no ${size}px icon"
done
[ -s "$work/prefix/share/icons/hicolor/scalable/apps/org.hookrun.Hookrun.svg" ] || fail "no scalable icon"

# From / with nothing but the prefix: a drawn menu, no word of missing art.
run() {
  local bin="$1" shot="$2"
  (cd / && "$bin" --headless --frames 30 --seed 1 --data-dir "$work/data" --screenshot "$shot") >"$work/out" 2>&1 ||
    { cat "$work/out"; fail "$bin exited $?"; }
  if grep -E "cannot read|art is not in" "$work/out"; then fail "$bin did not find its art"; fi
  [ -s "$shot" ] || fail "no screenshot from $bin"
}
run "$work/prefix/bin/hookrun" "$work/a.png"
mv "$work/prefix" "$work/moved"
run "$work/moved/bin/hookrun" "$work/b.png"
cmp -s "$work/a.png" "$work/b.png" || fail "the moved install draws another picture"
echo "install_test: ok"
