#!/usr/bin/env bash
# `cpack -G DEB` makes a package holding the game and its desktop files, depending on the
# libraries the binary links and on the font it loads.
#   deb_test.sh BUILD_DIR
set -euo pipefail
build="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "deb_test: $*" >&2; exit 1; }

(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work" >"$work/log" 2>&1) ||
  { cat "$work/log"; fail "cpack failed"; }
deb="$(ls "$work"/hookrun_*.deb)"
depends="$(dpkg-deb -f "$deb" Depends)"
for dep in libsdl2-2.0-0 libsdl2-image-2.0-0 libsdl2-ttf-2.0-0 libsdl2-mixer-2.0-0 libbox2d2 \
           libfontconfig1 fonts-comfortaa; do
  grep -q "\b$dep\b" <<<"$depends" || fail "Depends lacks $dep: $depends"
done
files="$(dpkg-deb -c "$deb")"
for f in ./usr/bin/hookrun ./usr/share/hookrun/assets/player_body.svg \
         ./usr/share/applications/org.hookrun.Hookrun.desktop ./usr/share/metainfo/org.hookrun.Hookrun.metainfo.xml \
         ./usr/share/icons/hicolor/scalable/apps/org.hookrun.Hookrun.svg; do
  grep -q " $f\$" <<<"$files" || fail "the package lacks $f"
done
echo "deb_test: ok ($deb)"
