#!/usr/bin/env bash
# Runs the work-area tests on screens of 1024 x 768 and 1280 x 1024 pixels at
# 100, 125, 150 and 200 %: each case on a virtual display of its own (Xvfb),
# in a prefix of its own whose LogPixels is set to the scale, its server
# ended after each case (a server keeps the display it started on).
# Usage: work_area_table.sh <wine-run> <prefix> <dpi_tests.exe>
set -euo pipefail
run="$1" prefix="$2" tests="$3"
export WINEPREFIX="$prefix" WINEDEBUG=-all

one_case() {
  local dpi="$1"
  "$run" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f \
    >/dev/null 2>&1
  local status=0
  "$run" "$tests" --gtest_filter='WorkAreaTest.*' --gtest_brief=1 || status=$?
  wineserver -k 2>/dev/null || true
  return "$status"
}
export -f one_case
export run tests

failed=()
for screen in 1024x768 1280x1024; do
  for dpi in 96 120 144 192; do
    echo "== screen $screen at $dpi DPI ($((dpi * 100 / 96)) %)"
    xvfb-run -a -s "-screen 0 ${screen}x24" bash -c 'one_case "$0"' "$dpi" ||
      failed+=("$screen at $dpi DPI")
  done
done
if [ "${#failed[@]}" -gt 0 ]; then
  printf 'failed: %s\n' "${failed[@]}"
  exit 1
fi
echo "every screen and scale passed"
