#!/usr/bin/env bash
# Builds Korvane for the host and for Windows and runs every test: the core
# natively, then under the sanitizers with its fuzz targets run briefly, then
# everything under Wine on a virtual display.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
cd "$KORVANE_ROOT"

ensure_packages "${BUILD_PACKAGES[@]}" "${RUN_PACKAGES[@]}" "${SANITIZE_PACKAGES[@]}" "${SIGNING_TEST_PACKAGES[@]}"
ensure_libjpeg

say "native build and tests (core)"
cmake --preset native >/dev/null
cmake --build --preset native
ctest --preset native

say "core tests under AddressSanitizer and UndefinedBehaviorSanitizer, and brief fuzz runs"
cmake --preset sanitize >/dev/null
cmake --build --preset sanitize
ctest --preset sanitize

say "Windows cross build, its release files signed with a throwaway test certificate"
# Made in the build tree and trusted by nothing but the tests. A build tree
# configured here signs with it until it is configured otherwise: build a
# release from a clean clone (README, «Releasing»).
signing="$KORVANE_ROOT/build/windows/test-signing"
bash tests/signing/make_test_certificate.sh "$signing"
cmake --preset windows -Dlibjpeg-turbo_DIR="$LIBJPEG_PREFIX/lib/cmake/libjpeg-turbo" \
  -DKORVANE_SIGN_PKCS12="$signing/signing.p12" -DKORVANE_SIGN_PASSWORD_FILE="$signing/password" \
  -DKORVANE_TEST_SIGNING_ROOT="$signing/root.pem" >/dev/null
cmake --build --preset windows

say "tests under Wine (throwaway prefix in build/windows/wineprefix, virtual display)"
export WINEPREFIX="$KORVANE_ROOT/build/windows/wineprefix"
# A wineserver left from an earlier run may hold a display that is gone.
[ -d "$WINEPREFIX" ] && wineserver -k 2>/dev/null || true
# Every test program Wine ended silently with status 1 and the wrapper started
# again is noted here (scripts/wine-run): the list of this run is shown below.
restarts="$KORVANE_ROOT/build/windows/wine-restarts.log"
rm -f "$restarts"
status=0
xvfb-run -a -s "-screen 0 1280x1024x24" ctest --preset windows "$@" || status=$?
wineserver -k 2>/dev/null || true
if [ -s "$restarts" ]; then
  say "test programs started twice (Wine ended the first start with status 1 before any output)"
  cat "$restarts"
else
  say "no test program was started twice"
fi
if [ "$status" -eq 0 ]; then say "all tests passed"; else say "tests failed"; fi
exit "$status"
