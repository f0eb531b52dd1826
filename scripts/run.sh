#!/usr/bin/env bash
# Builds korvane.exe and starts it under Wine in a prefix of the build tree.
# Without a display it runs on a virtual one and leaves a screenshot.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
cd "$KORVANE_ROOT"

ensure_packages "${BUILD_PACKAGES[@]}" "${RUN_PACKAGES[@]}" fonts-wine
ensure_libjpeg

say "Windows cross build"
cmake --preset windows -Dlibjpeg-turbo_DIR="$LIBJPEG_PREFIX/lib/cmake/libjpeg-turbo" >/dev/null
cmake --build --preset windows --target korvane subst_double

exe="$KORVANE_ROOT/build/windows/ui/korvane.exe"
export WINEPREFIX="$KORVANE_ROOT/build/windows/wine-run-prefix"
# Wine's own subst maps nothing; the project's stand-in makes drives appear.
export KORVANE_SUBST_DOUBLE="$KORVANE_ROOT/build/windows/tests/subst_double.exe"
ensure_caption_font

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  say "starting Korvane (prefix $WINEPREFIX)"
  exec "$KORVANE_ROOT/scripts/wine-run" "$exe"
fi

shot="$KORVANE_ROOT/build/korvane-screenshot.png"
say "no display: starting Korvane on a virtual display"
wineserver -k 2>/dev/null || true
xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  "$1/scripts/wine-run" "$2" &
  for _ in $(seq 1 600); do
    xdotool search --onlyvisible --name "^Korvane v 2.0 Vista$" >/dev/null 2>&1 && break
    sleep 0.1
  done
  sleep 1  # let the first paint finish
  import -window root "$3"
  wineserver -k
' _ "$KORVANE_ROOT" "$exe" "$shot"
say "screenshot: $shot"
