#!/usr/bin/env bash
# Measures Korvane under Wine and writes docs/benchmarks.md:
#  - start to main window shown and idle, against an empty Win32 window;
#  - start with 10,000 foreign values and all 24 drive names in the Run key,
#    and the listing against a bare loop over the same values;
#  - the size of korvane.exe.
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/lib.sh"
cd "$KORVANE_ROOT"
RUNS="${RUNS:-15}"

ensure_packages "${BUILD_PACKAGES[@]}" "${RUN_PACKAGES[@]}"
ensure_libjpeg
say "Windows cross build"
cmake --preset windows -Dlibjpeg-turbo_DIR="$LIBJPEG_PREFIX/lib/cmake/libjpeg-turbo" >/dev/null
cmake --build --preset windows --target korvane empty_window start_timer listing_bench

bin="$KORVANE_ROOT/build/windows"
export WINEPREFIX="$bin/bench-prefix"
unset KORVANE_SUBST_DOUBLE
[ -d "$WINEPREFIX" ] && wineserver -k 2>/dev/null || true
export KORVANE_ROOT
results="$(mktemp)"

say "measuring ($RUNS starts of each program)"
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  set -e
  run() { "$KORVANE_ROOT/scripts/wine-run" "$@"; }
  bin="$1"; runs="$2"
  run "$bin/bench/listing_bench.exe" clean
  # One untimed start of each warms the prefix and the file cache.
  run "$bin/bench/start_timer.exe" 1 "$bin/bench/empty_window.exe" "$bin/ui/korvane.exe" >/dev/null
  echo "plain $(run "$bin/bench/start_timer.exe" "$runs" "$bin/bench/empty_window.exe" "$bin/ui/korvane.exe" | tr "\n" "\t")"
  run "$bin/bench/listing_bench.exe" populate 10000
  echo "crowded $(run "$bin/bench/start_timer.exe" "$runs" "$bin/ui/korvane.exe" | tr "\n" "\t")"
  echo "listing $(run "$bin/bench/listing_bench.exe" measure "$runs")"
  run "$bin/bench/listing_bench.exe" clean
  wineserver -k
' _ "$bin" "$RUNS" | tr -d '\r' > "$results"
cat "$results"

python3 - "$results" "$bin/ui/korvane.exe" "$RUNS" <<'PY'
import os, platform, subprocess, sys, datetime
lines = {l.split(' ', 1)[0]: l.split(' ', 1)[1].split('\t') for l in open(sys.argv[1]) if ' ' in l}
exe, runs = sys.argv[2], sys.argv[3]
plain, crowded, listing = lines['plain'], lines['crowded'], lines['listing']
empty_ms, empty_ws, empty_commit = float(plain[1]), int(plain[3]), int(plain[4])
korv_ms, korv_ws, korv_commit = float(plain[6]), int(plain[8]), int(plain[9])
crowd_ms = float(crowded[1])
bare_ms, list_ms, list_ratio = float(listing[0]), float(listing[1]), float(listing[2])
cpu = next((l.split(':', 1)[1].strip() for l in open('/proc/cpuinfo') if l.startswith('model name')), 'unknown')
wine = subprocess.run(['wine', '--version'], capture_output=True, text=True).stdout.strip()
size = os.path.getsize(exe)
doc = f"""# Benchmarks

Measured on {datetime.date.today().isoformat()} by `bench/run-benchmarks.sh` on {cpu}
({os.cpu_count()} cores), {platform.system()} {platform.release()}, {wine}, Xvfb display.
Times are medians of {runs} starts, from process start until the program shows a
window and waits for input (`start_timer.exe`: `CreateProcess`, then
`WaitForInputIdle` and a visible top-level window); memory is the peak working
set and peak committed memory of the process at that moment.

## Start-up

| Program | Median start (ms) | Peak working set (KiB) | Peak commit (KiB) |
|---|---|---|---|
| Empty Win32 window (`bench/empty_window.cpp`) | {empty_ms:.1f} | {empty_ws} | {empty_commit} |
| Korvane, empty Run key | {korv_ms:.1f} | {korv_ws} | {korv_commit} |

Korvane takes **{korv_ms / empty_ms:.2f}x** the time of the empty window. Beyond
what the empty window does, it loads the themed common controls, the shell and
COM libraries, creates three windows (the folder and about windows hidden, the
about picture decoded) with their fonts, and reads the Run key before showing
the main window; timed inside the program once under Wine, creating the main
window took about 45 ms, the other two about 20 ms together, and showing the
main window (listing included) about 30 ms.

## A crowded Run key

The Run key holds 10,000 values of other programs and all 24 drive names with
`subst` commands.

| Measure | ms |
|---|---|
| Korvane start, crowded key (24 lines listed) | {crowd_ms:.1f} |
| Bare loop: `RegEnumValueW` over every value with its data | {bare_ms:.1f} |
| Korvane's listing of the same key (`ListRecordedMappings`) | {list_ms:.1f} |

The listing costs **{list_ratio:.2f}x** the bare loop; the crowded key adds
{crowd_ms - korv_ms:.1f} ms to Korvane's start.

## Size

`korvane.exe` (static, stripped of nothing, Release): {size:,} bytes ({size / 1024:.0f} KiB).
"""
open('docs/benchmarks.md', 'w').write(doc)
print(doc)
PY
say "written docs/benchmarks.md"
