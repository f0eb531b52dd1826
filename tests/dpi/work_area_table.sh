#!/usr/bin/env bash
# Runs the work-area tests on screens of 1024 x 768 and 1280 x 1024 pixels at
# 100, 125, 150 and 200 %: each screen a virtual display of its own (Xvfb),
# in a prefix of its own whose LogPixels is set to each scale in turn (each
# run of the tests reads it afresh); its server is ended after each screen,
# as a server keeps the display it started on.
# Usage: work_area_table.sh <wine-run> <prefix> <dpi_tests.exe>
set -euo pipefail

if [ "$1" = --screen ]; then  # every scale, on the display made for the screen
  run="$2" tests="$3"
  failed=0
  for dpi in 96 120 144 192; do
    echo "== $4 at $dpi DPI ($((dpi * 100 / 96)) %)"
    "$run" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f \
      >/dev/null 2>&1
    KORVANE_LOGPIXELS="$dpi" KORVANE_SCREEN="$4" \
      "$run" "$tests" --gtest_filter='WorkAreaTest.*' --gtest_brief=1 || failed=1
  done
  wineserver -k 2>/dev/null || true
  exit "$failed"
fi

run="$1" prefix="$2" tests="$3"
export WINEPREFIX="$prefix" WINEDEBUG=-all KORVANE_THROWAWAY_PREFIX=1
status=0
for screen in 1024x768 1280x1024; do
  xvfb-run -a -s "-screen 0 ${screen}x24" bash "$0" --screen "$run" "$tests" "$screen" || status=1
done
exit "$status"
