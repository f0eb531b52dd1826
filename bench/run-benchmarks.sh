#!/usr/bin/env bash
# Measures Korvane under Wine and writes docs/benchmarks.md:
#  - start to main window shown and idle, against an empty Win32 window and
#    against the same window with what Korvane asks of the system, the
#    programs started in turn round after round;
#  - where Korvane's start-up time goes, timed inside the program;
#  - start with 10,000 foreign values and all 24 drive names in the Run key,
#    and the listing against a loop that enumerates the value names only;
#  - the size of korvane.exe as shipped.
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/lib.sh"
cd "$KORVANE_ROOT"
ROUNDS="${ROUNDS:-${RUNS:-21}}"

ensure_packages "${BUILD_PACKAGES[@]}" "${RUN_PACKAGES[@]}"
ensure_libjpeg
say "Windows cross build"
cmake --preset windows -Dlibjpeg-turbo_DIR="$LIBJPEG_PREFIX/lib/cmake/libjpeg-turbo" >/dev/null
cmake --build --preset windows --target korvane empty_window system_yardstick controls_yardstick \
  start_timer listing_bench startup_phases

bin="$KORVANE_ROOT/build/windows"
export WINEPREFIX="$bin/bench-prefix"
unset KORVANE_SUBST_DOUBLE
[ -d "$WINEPREFIX" ] && wineserver -k 2>/dev/null || true
export KORVANE_ROOT
results="$(mktemp -d)"
trap 'rm -rf "$results"' EXIT

say "measuring ($ROUNDS rounds)"
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  set -e
  run() { "$KORVANE_ROOT/scripts/wine-run" "$@"; }
  bin="$1"; rounds="$2"; out="$3"
  programs=("$bin/bench/empty_window.exe" "$bin/bench/system_yardstick.exe" "$bin/ui/korvane.exe"
            "$bin/bench/controls_yardstick.exe")
  run "$bin/bench/listing_bench.exe" clean
  # One untimed round warms the prefix and the file cache.
  run "$bin/bench/start_timer.exe" 1 "${programs[@]}" >/dev/null
  run "$bin/bench/start_timer.exe" "$rounds" "${programs[@]}" > "$out/plain"
  for ((i = 0; i < rounds; i++)); do run "$bin/bench/startup_phases.exe"; done > "$out/phases"
  run "$bin/bench/listing_bench.exe" populate 10000
  run "$bin/bench/start_timer.exe" "$rounds" "${programs[0]}" "${programs[2]}" > "$out/crowded"
  run "$bin/bench/listing_bench.exe" measure "$rounds" > "$out/listing"
  run "$bin/bench/listing_bench.exe" clean
  wineserver -k
' _ "$bin" "$ROUNDS" "$results"
for f in plain phases crowded listing; do tr -d '\r' < "$results/$f" > "$results/$f.txt"; done

python3 - "$results" "$bin/ui/korvane.exe" "$ROUNDS" <<'PY'
import datetime, os, platform, statistics, subprocess, sys

results, exe, rounds = sys.argv[1], sys.argv[2], int(sys.argv[3])
LIMIT_BYTES = 512 * 1024

def rows(name):
    return [line.split('\t') for line in open(os.path.join(results, name + '.txt')) if line.strip()]

def quartiles(values):
    values = list(values)
    if len(values) < 2:
        return values[0], values[0], values[0]
    q = statistics.quantiles(sorted(values), n=4, method='inclusive')
    return q[0], statistics.median(values), q[2]

def starts(name):
    """Per program: start ms by round, peak working set and commit (KiB) by round."""
    runs = {}
    for round_, program, ms, ws, commit in rows(name):
        entry = runs.setdefault(int(program), {'ms': {}, 'ws': [], 'commit': []})
        entry['ms'][int(round_)] = float(ms)
        entry['ws'].append(int(ws))
        entry['commit'].append(int(commit))
    return runs

def ratio(runs, a, b):
    """Program a's start over program b's, round by round: quartiles."""
    return quartiles([runs[a]['ms'][r] / runs[b]['ms'][r] for r in runs[a]['ms']])

def spread(q, unit='x', digits=2):
    low, mid, high = q
    return f"**{mid:.{digits}f}{unit}** ({low:.{digits}f} to {high:.{digits}f})"

plain = starts('plain')
EMPTY, SYSTEM, KORVANE, CONTROLS = 0, 1, 2, 3
vs_empty = ratio(plain, KORVANE, EMPTY)
vs_system = ratio(plain, KORVANE, SYSTEM)
vs_controls = ratio(plain, KORVANE, CONTROLS)
system_vs_empty = ratio(plain, SYSTEM, EMPTY)
controls_vs_empty = ratio(plain, CONTROLS, EMPTY)
def fastest(p):
    return min(plain[p]['ms'].values())
ws = {p: statistics.median(plain[p]['ws']) for p in plain}
commit = {p: statistics.median(plain[p]['commit']) for p in plain}
ws_over_system = ws[KORVANE] - ws[SYSTEM]

crowded = starts('crowded')
crowded_vs_empty = ratio(crowded, 1, 0)
crowded_ms = statistics.median(crowded[1]['ms'].values())
korvane_ms = statistics.median(plain[KORVANE]['ms'].values())

listing = [[float(v) for v in row] for row in rows('listing')]
names_ms = statistics.median(r[0] for r in listing)
data_ms = statistics.median(r[1] for r in listing)
list_ms = statistics.median(r[2] for r in listing)
list_vs_names = quartiles([r[2] / r[0] for r in listing])
list_vs_data = quartiles([r[2] / r[1] for r in listing])

steps = [
    "Process creation until the program's entry (Wine starting a process from the shell, "
    "the loader, the DLLs, the C++ start; more than for a start from a Windows program)",
    "Common controls (`TApplication::Initialize`; COM is started only where the shell needs it)",
    "Main window made (`CreateForm(Form1)`, its `FormCreate` included)",
    "Folder window (`CreateForm(Form2)`: made on its first use)",
    "About window (`CreateForm(Form3)`: made on its first use)",
    "Main window's showing handler (`FormShow`: the listing of the Run key)",
    "Main window shown (`ShowWindow`: activation, the focus with the input method's window "
    "and COM it starts, the frames drawn)",
    "Messages waiting then handled (the first painting)",
]
later_steps = [
    "Folder window made on its first use (the first tick of a name)",
    "About window made on its first use (the first \" !\"), the picture decoded",
]
phases = [[float(v) for v in row] for row in rows('phases')]
columns = len(steps) + len(later_steps)
step_medians = [statistics.median(r[i] for r in phases) for i in range(columns)]
step_quartiles = [quartiles([r[i] for r in phases]) for i in range(columns)]
own = [sum(r[1:len(steps)]) for r in phases]

size = os.path.getsize(exe)
debug = os.path.join(os.path.dirname(exe), 'korvane.debug')
cpu = next((l.split(':', 1)[1].strip() for l in open('/proc/cpuinfo') if l.startswith('model name')), 'unknown')
wine = subprocess.run(['wine', '--version'], capture_output=True, text=True).stdout.strip()
load = open('/proc/loadavg').read().split()[0]

def met(ok):
    return 'yes' if ok else '**no**'

goal_rows = [
    ("Start to idle main window, against the empty window", "at most 1.20x",
     spread(vs_empty), met(vs_empty[1] <= 1.20)),
    ("Start to idle main window, against the system yardstick", "at most 1.15x",
     spread(vs_system), met(vs_system[1] <= 1.15)),
    ("Start to idle main window, against the controls yardstick", "at most 1.08x",
     spread(vs_controls), met(vs_controls[1] <= 1.08)),
    ("Listing of the crowded key, against the names-only loop", "at most 1.1x",
     spread(list_vs_names), met(list_vs_names[1] <= 1.10)),
    ("`korvane.exe` as shipped", "at most 512 KiB",
     f"{size / 1024:.0f} KiB", met(size <= LIMIT_BYTES)),
    ("Peak working set, over the system yardstick", "at most 2048 KiB",
     f"{ws_over_system:+.0f} KiB", met(ws_over_system <= 2048)),
]

names = ["Empty Win32 window (`bench/empty_window.cpp`)",
         "System yardstick (the same, with Korvane's manifest, `InitCommonControlsEx`, shell32 and ole32)",
         "Korvane, empty Run key",
         "Controls yardstick (the same, with Korvane's manifest and `InitCommonControlsEx` only)"]

out = []
w = out.append
w("# Benchmarks\n")
w(f"Measured on {datetime.date.today().isoformat()} by `bench/run-benchmarks.sh` on {cpu} "
  f"({os.cpu_count()} cores, load average {load} at the end), {platform.system()} {platform.release()}, "
  f"{wine}, Xvfb display.\n")
w(f"Each start is timed from process start until the program shows a window and waits for input "
  f"(`start_timer.exe`: `CreateProcess`, then `WaitForInputIdle` and a visible top-level window); "
  f"memory is the peak working set and peak committed memory of the process at that moment. "
  f"The programs are started in turn, round after round ({rounds} rounds, the first to start "
  f"changing each round), so that the machine's drift falls on all alike; a ratio is taken "
  f"within each round, and shown as the median with the middle half of the rounds in brackets.\n")
w("## Goals\n")
w("| Goal | Limit | Measured | Met |")
w("|---|---|---|---|")
for row in goal_rows:
    w("| " + " | ".join(row) + " |")
w("")
w("## Start-up\n")
w("| Program | Median start (ms) | Fastest (ms) | Peak working set (KiB) | Peak commit (KiB) |")
w("|---|---|---|---|---|")
for p, name in enumerate(names):
    times = list(plain[p]['ms'].values())
    w(f"| {name} | {statistics.median(times):.1f} | {min(times):.1f} | {ws[p]:.0f} | {commit[p]:.0f} |")
w("")
w(f"Korvane takes {spread(vs_empty)} the time of the empty window and {spread(vs_system)} that "
  f"of the system yardstick; the system yardstick itself takes {spread(system_vs_empty)} the "
  f"empty window's: that much of Korvane's start is the system's share (the themed common "
  f"controls, the shell and COM), the rest Korvane's own work. On a busy machine the "
  f"fastest starts are the least disturbed: fastest to fastest, Korvane takes "
  f"{fastest(KORVANE) / fastest(EMPTY):.2f}x the empty window and "
  f"{fastest(KORVANE) / fastest(SYSTEM):.2f}x the system yardstick.\n")
w(f"Korvane now loads the shell and COM only when it first needs them (browsing for a folder, "
  f"a link, an elevated run), so at start it asks of the system only what the controls "
  f"yardstick does: against that one Korvane takes {spread(vs_controls)}, and the controls "
  f"yardstick takes {spread(controls_vs_empty)} the empty window's.\n")
w("### Where the start-up time goes\n")
w(f"Timed inside the program by `bench/startup_phases.cpp`, which runs the steps of "
  f"`ui/main.cpp` with a clock around each ({rounds} starts, medians, the middle half in brackets):\n")
w("| Step | ms |")
w("|---|---|")
for name, median_, q in zip(steps, step_medians, step_quartiles):
    w(f"| {name} | {median_:.1f} ({q[0]:.1f} to {q[2]:.1f}) |")
w(f"| Korvane's own work from its entry to the first painting done | {statistics.median(own):.1f} |")
for name, median_, q in zip(later_steps, step_medians[len(steps):], step_quartiles[len(steps):]):
    w(f"| Later, not part of the start: {name} | {median_:.1f} ({q[0]:.1f} to {q[2]:.1f}) |")
w("")
w("## A crowded Run key\n")
w("The Run key holds 10,000 values of other programs and all 24 drive names with `subst` commands.\n")
w("| Measure | Median ms |")
w("|---|---|")
w(f"| Korvane start, crowded key (24 lines listed) | {crowded_ms:.1f} |")
w(f"| Names-only loop: `RegEnumValueW` over every value, names only | {names_ms:.1f} |")
w(f"| Loop over every value with its data | {data_ms:.1f} |")
w(f"| Korvane's listing of the same key (`ListRecordedMappings`) | {list_ms:.1f} |")
w("")
w(f"The listing costs {spread(list_vs_names)} the names-only loop (and {spread(list_vs_data)} the "
  f"loop that also reads every value's data); the crowded key adds {crowded_ms - korvane_ms:.1f} ms "
  f"to Korvane's start, which then takes {spread(crowded_vs_empty)} the empty window's.\n")
w("## Size\n")
w(f"`korvane.exe` as shipped (static, Release, stripped; the installer and the zip carry this "
  f"file): {size:,} bytes ({size / 1024:.0f} KiB), limit 512 KiB (checked by the test "
  f"`shipped_exe_size`). Its symbols are kept beside the build in `korvane.debug` "
  + (f"({os.path.getsize(debug) / 1024:.0f} KiB)" if os.path.exists(debug) else "") +
  ", found by debuggers through the exe's debug link.\n")
doc = "\n".join(out)
notes = os.path.join(os.environ['KORVANE_ROOT'], 'bench', 'benchmarks-notes.md')
if os.path.exists(notes):
    doc += "\n" + open(notes).read()
open('docs/benchmarks.md', 'w').write(doc)
print(doc)
PY
say "written docs/benchmarks.md"
