#!/usr/bin/env bash
# Builds Korvane for the host and for Windows and runs every test: the core
# natively, then under the sanitizers with its fuzz targets run briefly, then
# everything under Wine on a virtual display.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
cd "$KORVANE_ROOT"

ensure_packages "${BUILD_PACKAGES[@]}" "${RUN_PACKAGES[@]}" "${SANITIZE_PACKAGES[@]}"
ensure_libjpeg

say "native build and tests (core)"
cmake --preset native >/dev/null
cmake --build --preset native
ctest --preset native

say "core tests under AddressSanitizer and UndefinedBehaviorSanitizer, and brief fuzz runs"
cmake --preset sanitize >/dev/null
cmake --build --preset sanitize
ctest --preset sanitize

say "Windows cross build"
cmake --preset windows -Dlibjpeg-turbo_DIR="$LIBJPEG_PREFIX/lib/cmake/libjpeg-turbo" >/dev/null
cmake --build --preset windows

say "tests under Wine (throwaway prefix in build/windows/wineprefix, virtual display)"
export WINEPREFIX="$KORVANE_ROOT/build/windows/wineprefix"
# A wineserver left from an earlier run may hold a display that is gone.
[ -d "$WINEPREFIX" ] && wineserver -k 2>/dev/null || true
status=0
xvfb-run -a -s "-screen 0 1280x1024x24" ctest --preset windows "$@" || status=$?
wineserver -k 2>/dev/null || true
if [ "$status" -eq 0 ]; then say "all tests passed"; else say "tests failed"; fi
exit "$status"
