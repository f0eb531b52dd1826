#!/usr/bin/env bash
# The Wine wrapper's second start of a test program, with a stand-in for wine
# that ends each start as a plan says: only a start ended with status 1 before
# any output is made again, and each such start is noted in the log; a program
# gets only its own standard output on standard output.
# Usage: wine_run_test.sh <scripts/wine-run>
set -euo pipefail
wrapper="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin" "$work/prefix"
echo 2 >"$work/prefix/.korvane-ready"
cat >"$work/bin/wine" <<'STUB'
#!/usr/bin/env bash
[ "$1" = cmd ] && exit 0  # the wrapper's start of the server
starts=$(($(cat "$STUB_DIR/starts") + 1))
echo "$starts" >"$STUB_DIR/starts"
IFS='|' read -r status out err < <(sed -n "${starts}p" "$STUB_DIR/plan")
if [ -n "$out" ]; then echo "$out"; fi
if [ -n "$err" ]; then echo "$err" >&2; fi
exit "$status"
STUB
printf '#!/bin/sh\nexit 0\n' >"$work/bin/wineserver"
chmod +x "$work/bin/wine" "$work/bin/wineserver"

failures=0
# name | each start's "status|stdout|stderr", ';' between starts | status,
# starts, lines in the log, standard output expected
while IFS='#' read -r name plan want_status want_starts want_logged want_out; do
  [ -n "$name" ] || continue
  tr ';' '\n' <<<"$plan" >"$work/plan"
  echo 0 >"$work/starts"
  rm -f "$work/restarts.log"
  status=0
  PATH="$work/bin:$PATH" STUB_DIR="$work" WINEPREFIX="$work/prefix" KORVANE_RERUN_UNSTARTED=1 \
    KORVANE_RERUN_LOG="$work/restarts.log" KORVANE_SUBST_DOUBLE='' \
    bash "$wrapper" program.exe --gtest_list_tests >"$work/out" 2>"$work/err" || status=$?
  starts="$(cat "$work/starts")"
  logged=0
  [ -f "$work/restarts.log" ] && logged="$(wc -l <"$work/restarts.log")"
  out="$(cat "$work/out")"
  if [ "$status" != "$want_status" ] || [ "$starts" != "$want_starts" ] ||
    [ "$logged" != "$want_logged" ] || [ "$out" != "$want_out" ]; then
    echo "FAIL: $name: status $status (want $want_status), starts $starts (want $want_starts)," \
      "log lines $logged (want $want_logged), output '$out' (want '$want_out')"
    failures=$((failures + 1))
  fi
  if [ "$logged" != 0 ] && ! grep -q 'program.exe --gtest_list_tests: ended with status 1' "$work/restarts.log"; then
    echo "FAIL: $name: the log does not name the program: $(cat "$work/restarts.log")"
    failures=$((failures + 1))
  fi
  if [ "$want_starts" = 2 ] && ! grep -q 'started again' "$work/err"; then
    echo "FAIL: $name: the second start is not said on standard error"
    failures=$((failures + 1))
  fi
done <<'CASES'
Wine's silent status 1, then a start that runs#1||;0|[ok]|#0#2#1#[ok]
Wine's silent status 1 twice#1||;1||#1#2#1#
a missing DLL, silent with WINEDEBUG=-all#53||;0|[ok]|#53#1#0#
a crash in static start-up#5||;0|[ok]|#5#1#0#
status 1 after writing a line#1|[ RUN ] A.B|;0|[ok]|#1#1#0#[ RUN ] A.B
status 1 after a line on standard error#1||err:module:import_dll;0|[ok]|#1#1#0#
Wine's messages kept out of the list of tests#0|Suite.|wine: a message#0#1#0#Suite.
CASES

if ! grep -q 'wine: a message' "$work/err"; then
  echo "FAIL: the program's standard error did not reach standard error"
  failures=$((failures + 1))
fi
[ "$failures" -eq 0 ]
