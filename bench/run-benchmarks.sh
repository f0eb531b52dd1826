#!/usr/bin/env bash
# Measures Korvane under Wine and writes docs/benchmarks.md:
#  - start to main window shown, painted and idle, against an empty Win32
#    window and against the same window with what Korvane asks of the system,
#    and against Korvane as it was before the last round of start-up work
#    (BEFORE_REVISION), the programs started in turn round after round;
#  - where Korvane's start-up time goes, timed inside the program step by
#    step beside the controls yardstick, with the system calls and the
#    messages of the showing that make the difference;
#  - what 10,000 foreign values in the Run key add to the start, against one
#    enumeration of the key's value names, measured in the same rounds
#    (crowded_start: Korvane started with the key empty, with the 24 drive
#    names, and with both those and the foreign values, and the names
#    enumerated once, in turn each round);
#  - the listing of that key against a loop that enumerates the value names
#    only;
#  - the size of korvane.exe as shipped.
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/lib.sh"
cd "$KORVANE_ROOT"
ROUNDS="${ROUNDS:-${RUNS:-21}}"
# The revision the last round of start-up work began from.
BEFORE_REVISION="${BEFORE_REVISION:-72f58ba}"
FOREIGN_VALUES=10000
# The crowded key's growth is the difference of two starts, with the noise of
# both: more rounds, so that its median holds still (3 to 5 s a round here).
CROWDED_ROUNDS="${CROWDED_ROUNDS:-$((2 * ROUNDS - 1))}"

ensure_packages "${BUILD_PACKAGES[@]}" "${RUN_PACKAGES[@]}"
ensure_libjpeg
say "Windows cross build"
cmake --preset windows -Dlibjpeg-turbo_DIR="$LIBJPEG_PREFIX/lib/cmake/libjpeg-turbo" >/dev/null
cmake --build --preset windows --target korvane empty_window system_yardstick controls_yardstick \
  start_timer listing_bench crowded_start startup_phases

bin="$KORVANE_ROOT/build/windows"
before_exe=""
before_tree="$KORVANE_ROOT/build/bench-before"
if git -C "$KORVANE_ROOT" cat-file -e "$BEFORE_REVISION^{commit}" 2>/dev/null; then
  say "Korvane at $BEFORE_REVISION, for the figures before"
  rm -rf "$before_tree" && mkdir -p "$before_tree"
  git -C "$KORVANE_ROOT" archive "$BEFORE_REVISION" | tar -x -C "$before_tree"
  (cd "$before_tree" &&
    cmake --preset windows -Dlibjpeg-turbo_DIR="$LIBJPEG_PREFIX/lib/cmake/libjpeg-turbo" >/dev/null &&
    cmake --build --preset windows --target korvane)
  before_exe="$before_tree/build/windows/ui/korvane.exe"
else
  say "no revision $BEFORE_REVISION here (a shallow clone?): no figures before"
fi

export WINEPREFIX="$bin/bench-prefix"
unset KORVANE_SUBST_DOUBLE
[ -d "$WINEPREFIX" ] && wineserver -k 2>/dev/null || true
export KORVANE_ROOT
# The raw figures are kept beside the build.
results="$bin/bench-results"
rm -rf "$results" && mkdir -p "$results"

say "measuring ($ROUNDS rounds)"
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  set -e
  # Now and then Wine ends a program at its start, with status 1, before it
  # writes a byte: such a run is made once more, and said. A failure names
  # the program.
  run() {
    local output status attempt
    output="$(mktemp)"
    for attempt in 1 2; do
      status=0
      "$KORVANE_ROOT/scripts/wine-run" "$@" > "$output" || status=$?
      if [ "$status" -eq 0 ] || [ -s "$output" ] || [ "$attempt" -eq 2 ]; then
        break
      fi
      echo "$(basename "$1") ended with status $status before writing anything; starting it again" >&2
    done
    cat "$output"
    rm -f "$output"
    [ "$status" -eq 0 ] || echo "failed with status $status: $*" >&2
    return "$status"
  }
  bin="$1"; rounds="$2"; out="$3"; before="$4"; foreign="$5"; crowded_rounds="$6"
  programs=("$bin/bench/empty_window.exe" "$bin/bench/system_yardstick.exe" "$bin/ui/korvane.exe"
            "$bin/bench/controls_yardstick.exe")
  [ -n "$before" ] && programs+=("$before")
  phases="$bin/bench/startup_phases.exe"
  run "$bin/bench/listing_bench.exe" clean
  # One untimed round warms the prefix and the file cache.
  run "$bin/bench/start_timer.exe" 1 "${programs[@]}" >/dev/null
  run "$bin/bench/start_timer.exe" "$rounds" "${programs[@]}" > "$out/plain"
  for ((i = 0; i < rounds; i++)); do
    run "$phases" >> "$out/phases"
    run "$phases" yardstick >> "$out/yardstick"
    run "$phases" calls >> "$out/calls"
    run "$phases" yardstick-messages >> "$out/yardstick-messages"
  done
  run "$bin/bench/crowded_start.exe" "$crowded_rounds" "$foreign" "${programs[2]}" > "$out/crowded"
  run "$bin/bench/listing_bench.exe" populate "$foreign"
  run "$bin/bench/listing_bench.exe" measure "$rounds" > "$out/listing"
  run "$bin/bench/listing_bench.exe" clean
  wineserver -k
' _ "$bin" "$ROUNDS" "$results" "$before_exe" "$FOREIGN_VALUES" "$CROWDED_ROUNDS"
for f in plain phases yardstick calls yardstick-messages crowded listing; do
  tr -d '\r' < "$results/$f" > "$results/$f.txt"
done

python3 - "$results" "$bin/ui/korvane.exe" "$ROUNDS" "$BEFORE_REVISION" "$FOREIGN_VALUES" <<'PY'
import datetime, os, platform, statistics, subprocess, sys

results, exe, rounds, before_revision = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
foreign = int(sys.argv[5])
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
EMPTY, SYSTEM, KORVANE, CONTROLS, BEFORE = 0, 1, 2, 3, 4
has_before = BEFORE in plain
vs_empty = ratio(plain, KORVANE, EMPTY)
vs_system = ratio(plain, KORVANE, SYSTEM)
vs_controls = ratio(plain, KORVANE, CONTROLS)
system_vs_empty = ratio(plain, SYSTEM, EMPTY)
controls_vs_empty = ratio(plain, CONTROLS, EMPTY)
if has_before:
    before_vs_empty = ratio(plain, BEFORE, EMPTY)
    before_vs_controls = ratio(plain, BEFORE, CONTROLS)
    after_vs_before = ratio(plain, KORVANE, BEFORE)
def fastest(p):
    return min(plain[p]['ms'].values())
ws = {p: statistics.median(plain[p]['ws']) for p in plain}
commit = {p: statistics.median(plain[p]['commit']) for p in plain}
ws_over_system = ws[KORVANE] - ws[SYSTEM]

korvane_ms = statistics.median(plain[KORVANE]['ms'].values())

# Per round: the start with the key empty, with the drive names, crowded,
# and one names-only enumeration of the crowded key.
crowded = [[float(v) for v in row[1:]] for row in rows('crowded')]
key_empty_ms, key_drives_ms, key_crowded_ms, enumeration_ms = (
    statistics.median(r[i] for r in crowded) for i in range(4))
growth = quartiles([r[2] - r[1] for r in crowded])
growth_from_empty = quartiles([r[2] - r[0] for r in crowded])
lines_cost = quartiles([r[1] - r[0] for r in crowded])
growth_vs_names = quartiles([(r[2] - r[1]) / r[3] for r in crowded])
growth_from_empty_vs_names = quartiles([(r[2] - r[0]) / r[3] for r in crowded])
crowded_vs_empty_key = quartiles([r[2] / r[0] for r in crowded])
# The same figures as docs/benchmarks.md gave them at revision 6b03b8d, before
# the start read the key once: the crowded start (the 24 drive names and
# 10,000 foreign values) less the start with the key empty, and the
# names-only loop, each the median of its own run.
EARLIER_REVISION = '6b03b8d'
EARLIER_GROWTH_MS, EARLIER_NAMES_MS = 519.9, 230.5

listing = [[float(v) for v in row] for row in rows('listing')]
names_ms = statistics.median(r[0] for r in listing)
data_ms = statistics.median(r[1] for r in listing)
list_ms = statistics.median(r[2] for r in listing)
list_vs_names = quartiles([r[2] / r[0] for r in listing])
list_vs_data = quartiles([r[2] / r[1] for r in listing])

def columns(name):
    table = [[float(v) for v in row if v.strip()] for row in rows(name)]
    width = min(len(r) for r in table)
    return [quartiles([r[i] for r in table]) for i in range(width)], table

# Korvane's steps: loaded, initialize, main window, folder window, about
# window, showing handler, shown, first painting, then the two later ones.
korvane_steps, korvane_table = columns('phases')
# The yardstick's: loaded, initialize, window made, shown, first painting.
yardstick_steps, yardstick_table = columns('yardstick')
own = quartiles([sum(r[1:8]) for r in korvane_table])
yardstick_own = quartiles([sum(r[1:5]) for r in yardstick_table])
calls, _ = columns('calls')
yardstick_messages, _ = columns('yardstick-messages')

def ms(q):
    return f"{q[1]:.1f} ({q[0]:.1f} to {q[2]:.1f})"

# Step, Korvane's column, the yardstick's column (None: no such step).
step_rows = [
    ("Process creation until the program's entry (Wine starting a process from the shell, the "
     "loader, the DLLs, the C++ start; each program loads what it imports)", 0, 0),
    ("Common controls (`TApplication::Initialize`; `InitCommonControlsEx`)", 1, 1),
    ("Main window made (`CreateForm(Form1)` with its `FormCreate`: the window, the Run key read, "
     "the two lists made and filled, the drive mask; the yardstick: its class and window)", 2, 2),
    ("Folder and about windows (`CreateForm(Form2)`, `CreateForm(Form3)`: made on first use)", 3, None),
    ("Main window's showing handler (`FormShow`: the lines of that reading listed)", 5, None),
    ("Main window shown (`ShowWindow`: activation, the focus with the input method's window "
     "and the COM it starts, the frames drawn)", 6, 3),
    ("Messages waiting then handled (the first painting)", 7, 4),
]
later_steps = [
    ("Folder window made on its first use (the first tick of a name)", 8),
    ("About window made on its first use (the first \" !\"), the picture decoded", 9),
]
call_rows = [
    "The monitor's DPI through `GetDpiForMonitor` (shcore loaded): no longer asked at start, "
    "where the window's own DPI (`GetDpiForWindow`) is the monitor's",
    "The drive mask (`GetLogicalDrives`)",
    "The remembered network drives: `HKCU\\Network` looked at; mpr loaded and "
    "`WNetOpenEnum` called only when it records a drive",
]
message_rows = [
    ("Main window: `WM_NCACTIVATE` (the caption drawn active)", 3, 0),
    ("Main window: `WM_ACTIVATE` (the focus given: to the first list in Korvane, to the window "
     "in the yardstick; the input method's window and COM started on the thread)", 4, 1),
    ("Main window: `WM_NCPAINT` (frame and caption)", 5, 2),
    ("Main window: `WM_ERASEBKGND`", 6, 3),
    ("Main window: `WM_PAINT` (Korvane: its graphic controls in one buffer, three fonts, one turned)", 7, 4),
    ("List of installed drives: `WM_NCPAINT` (the themed frame)", 8, None),
    ("List of installed drives: `WM_ERASEBKGND` and `WM_PAINT`", (9, 10), None),
    ("Check list of free names: `WM_NCPAINT` (the themed frame and scroll bar)", 11, None),
    ("Check list of free names: `WM_ERASEBKGND` and `WM_PAINT` (the items, tick boxes of the theme)",
     (12, 13), None),
]
def call_ms(column):
    if isinstance(column, tuple):
        return quartiles([sum(r[c] for c in column) for r in call_table])
    return calls[column]
_, call_table = columns('calls')

size = os.path.getsize(exe)
debug = os.path.join(os.path.dirname(exe), 'korvane.debug')
cpu = next((l.split(':', 1)[1].strip() for l in open('/proc/cpuinfo') if l.startswith('model name')), 'unknown')
wine = subprocess.run(['wine', '--version'], capture_output=True, text=True).stdout.strip()
load = open('/proc/loadavg').read().split()[0]

def met(ok):
    return 'yes' if ok else '**no**'

# A ratio's goal is judged on the median as the table shows it (two decimals),
# so that a figure shown at the limit is not called over it.
def within(q, limit):
    return round(q[1], 2) <= limit

LISTING_LIMIT = GROWTH_LIMIT = 1.10
goal_rows = [
    ("Start to idle main window, against the empty window", "at most 1.20x",
     spread(vs_empty), met(within(vs_empty, 1.20))),
    ("Start to idle main window, against the system yardstick", "at most 1.15x",
     spread(vs_system), met(within(vs_system, 1.15))),
    ("Start to idle main window, against the controls yardstick", "at most 1.08x",
     spread(vs_controls), met(within(vs_controls, 1.08))),
    ("Listing of the crowded key, against the names-only loop", f"at most {LISTING_LIMIT:.1f}x",
     spread(list_vs_names), met(within(list_vs_names, LISTING_LIMIT))),
    (f"Start's growth with {foreign:,} foreign values, against one names-only enumeration",
     f"at most {GROWTH_LIMIT:.1f}x", spread(growth_vs_names), met(within(growth_vs_names, GROWTH_LIMIT))),
    ("`korvane.exe` as shipped, before any signature", "at most 512 KiB",
     f"{size / 1024:.0f} KiB", met(size <= LIMIT_BYTES)),
    ("Peak working set, over the system yardstick", "at most 2048 KiB",
     f"{ws_over_system:+.0f} KiB", met(ws_over_system <= 2048)),
]

names = ["Empty Win32 window (`bench/empty_window.cpp`)",
         "System yardstick (the same, with Korvane's manifest, `InitCommonControlsEx`, shell32 and ole32)",
         "Korvane, empty Run key",
         "Controls yardstick (the same, with Korvane's manifest and `InitCommonControlsEx` only)",
         f"Korvane before the last round of start-up work (revision {before_revision}), empty Run key"]

out = []
w = out.append
w("# Benchmarks\n")
w(f"Measured on {datetime.date.today().isoformat()} by `bench/run-benchmarks.sh` on {cpu} "
  f"({os.cpu_count()} cores, load average {load} at the end), {platform.system()} {platform.release()}, "
  f"{wine}, Xvfb display.\n")
w(f"Each start is timed from process start until the program shows a window, has painted it "
  f"and waits for input (`start_timer.exe`: `CreateProcess`, then `WaitForInputIdle`, a visible "
  f"top-level window, and no window of the program with anything left to paint, read with "
  f"`GetUpdateRect`); memory is the peak working set and peak committed memory of the process "
  f"at that moment. The programs are started in turn, round after round ({rounds} rounds, the "
  f"first to start changing each round), so that the machine's drift falls on all alike; a ratio "
  f"is taken within each round, and shown as the median with the middle half of the rounds in "
  f"brackets.\n")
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
    if p not in plain:
        continue
    times = list(plain[p]['ms'].values())
    w(f"| {name} | {statistics.median(times):.1f} | {min(times):.1f} | {ws[p]:.0f} | {commit[p]:.0f} |")
w("")
w(f"Korvane takes {spread(vs_empty)} the time of the empty window and {spread(vs_system)} that "
  f"of the system yardstick; the system yardstick itself takes {spread(system_vs_empty)} the "
  f"empty window's. Korvane loads the shell and COM only when it first needs them (browsing for "
  f"a folder, a link, an elevated run), so at start it asks of the system what the controls "
  f"yardstick does: against that one Korvane takes {spread(vs_controls)}, and the controls "
  f"yardstick takes {spread(controls_vs_empty)} the empty window's. Fastest to fastest, Korvane "
  f"takes {fastest(KORVANE) / fastest(EMPTY):.2f}x the empty window and "
  f"{fastest(KORVANE) / fastest(CONTROLS):.2f}x the controls yardstick.\n")
if has_before:
    w("### Before and after the last round of start-up work\n")
    w(f"Korvane as it was at revision {before_revision} was started in the same rounds:\n")
    w("| Measure | Before | After |")
    w("|---|---|---|")
    w(f"| Against the empty window | {spread(before_vs_empty)} | {spread(vs_empty)} |")
    w(f"| Against the controls yardstick | {spread(before_vs_controls)} | {spread(vs_controls)} |")
    w(f"| Median start (ms) | {statistics.median(plain[BEFORE]['ms'].values()):.1f} | {korvane_ms:.1f} |")
    w(f"| Peak working set (KiB) | {ws[BEFORE]:.0f} | {ws[KORVANE]:.0f} |")
    w(f"| After against before, round by round | | {spread(after_vs_before)} |")
    w("")
w("### Where the start-up time goes\n")
w(f"Timed inside the program by `bench/startup_phases.cpp`, which runs the steps of `ui/main.cpp` "
  f"with a clock around each, and runs the controls yardstick's steps the same way, with the same "
  f"manifest ({rounds} starts of each, medians, the middle half in brackets, ms):\n")
w("| Step | Korvane | Controls yardstick |")
w("|---|---|---|")
for name, k, y in step_rows:
    w(f"| {name} | {ms(korvane_steps[k])} | {ms(yardstick_steps[y]) if y is not None else '-'} |")
w(f"| Own work from the entry to the first painting done | {ms(own)} | {ms(yardstick_own)} |")
for name, k in later_steps:
    w(f"| Later, not part of the start: {name} | {ms(korvane_steps[k])} | - |")
w("")
w(f"What Korvane asks of the system beyond the yardstick, each on its first use in a fresh "
  f"process (`startup_phases calls`; {rounds} starts, ms):\n")
w("| System call | ms |")
w("|---|---|")
for index, name in enumerate(call_rows):
    w(f"| {name} | {ms(calls[index])} |")
w("")
w(f"The showing and the first painting, message by message: the time each window spends in a "
  f"message, what it sends on included, summed over the start (`startup_phases calls` and "
  f"`startup_phases yardstick-messages`, each window's procedure wrapped by a clock; {rounds} "
  f"starts of each, ms):\n")
w("| Window and message | Korvane | Controls yardstick |")
w("|---|---|---|")
for name, k, y in message_rows:
    w(f"| {name} | {ms(call_ms(k))} | {ms(yardstick_messages[y]) if y is not None else '-'} |")
w("")
made_over = korvane_steps[2][1] - yardstick_steps[2][1]
shown_over = korvane_steps[6][1] - yardstick_steps[3][1]
painted_over = korvane_steps[7][1] - yardstick_steps[4][1]
lists_frames = call_ms(8)[1] + call_ms(11)[1]
check_frame = call_ms(11)[1]
activation = call_ms(4)[1] - yardstick_messages[1][1]
form_paint = call_ms(7)[1] - yardstick_messages[4][1]
w(f"**What holds the rest.** Korvane's own work is {own[1] - yardstick_own[1]:.1f} ms over the "
  f"yardstick's: {made_over:.1f} ms in making the main window, {shown_over:.1f} ms in showing it "
  f"and {painted_over:.1f} ms in its first painting. The making is the two list windows "
  f"(`CreateWindowEx` of the system's list box class, each opening its theme), the drive mask "
  f"({calls[1][1]:.1f} ms for `GetLogicalDrives`) and the class's icons. In the showing, the "
  f"lists' frames take {lists_frames:.1f} ms, {check_frame:.1f} ms of it the check list's "
  f"`WM_NCPAINT`, where the system's list box has Wine's theme code draw its frame and scroll "
  f"bar, loading the scroll bar's pictures from the theme on their first use; the activation, "
  f"with the focus given to the first list, {activation:.1f} ms more than the yardstick's; the "
  f"rest is the system showing and sizing the two child windows. The first painting draws what "
  f"the window shows: the form's graphic controls in their fonts ({form_paint:.1f} ms over the "
  f"yardstick's empty painting) and the two lists' items. None of these can go without showing "
  f"less: the lists, the scroll bar and the labels are the window. Prepared on a second thread, "
  f"the theme's pictures made the start slower under Wine (see the notes below). On Windows a "
  f"round trip to the Wine server is a call inside the process, and the theme's pictures are "
  f"shared between processes and loaded already.\n")
w("## A crowded Run key\n")
w(f"The crowded key holds {foreign:,} values of other programs and all 24 drive names with "
  f"`subst` commands for folders that are not there. Its goals: the start grows with the "
  f"{foreign:,} foreign values by at most {GROWTH_LIMIT:.1f}x one names-only enumeration of the "
  f"same key, and the listing costs at most {LISTING_LIMIT:.1f}x the names-only loop.\n")
w("### The start\n")
w(f"`bench/crowded_start.cpp` starts Korvane three times a round, timed as above: with the key "
  f"holding none of the benchmark's values, with the 24 drive names only, and crowded; and in "
  f"the same round it enumerates the crowded key's value names once in its own process "
  f"(`RegOpenKeyExW`, then `RegEnumValueW` over every value, names only), timed by a clock around "
  f"it. The key is changed between the measures, never during one; the crowded start and the "
  f"enumeration come one after the other, and the order of the three parts turns from round to "
  f"round ({len(crowded)} rounds, one untimed round before them). The start's growth with the "
  f"foreign values is the crowded start less the start with the drive names only, taken within "
  f"each round and set against that round's enumeration; shown as the median with the middle "
  f"half of the rounds in brackets.\n")
w("| Measure | Median ms |")
w("|---|---|")
w(f"| Korvane start, key empty | {key_empty_ms:.1f} |")
w(f"| Korvane start, the 24 drive names (24 lines listed) | {key_drives_ms:.1f} |")
w(f"| Korvane start, the 24 drive names and {foreign:,} foreign values (24 lines listed) | "
  f"{key_crowded_ms:.1f} |")
w(f"| One names-only enumeration of the crowded key | {enumeration_ms:.1f} |")
w("")
w(f"Beside the figures before the start read the key once (`docs/benchmarks.md` at revision "
  f"{EARLIER_REVISION}, where the crowded start, the start with the key empty and the names-only "
  f"loop were each the median of its own run, not taken in the same rounds):\n")
w("| Measure | Before | Today |")
w("|---|---|---|")
w(f"| Start's growth with the {foreign:,} foreign values (crowded against the drive names only), "
  f"ms | - | {ms(growth)} |")
w(f"| Start's growth, crowded key against the empty key, ms | {EARLIER_GROWTH_MS:.1f} | "
  f"{ms(growth_from_empty)} |")
w(f"| One names-only enumeration of the crowded key, ms | {EARLIER_NAMES_MS:.1f} | "
  f"{enumeration_ms:.1f} |")
w(f"| Growth with the foreign values, against the enumeration (the goal, at most "
  f"{GROWTH_LIMIT:.1f}x) | - | {spread(growth_vs_names)} |")
w(f"| Growth against the empty key, against the enumeration | "
  f"{EARLIER_GROWTH_MS / EARLIER_NAMES_MS:.2f}x (from the medians) | "
  f"{spread(growth_from_empty_vs_names)} |")
w("")
w(f"So the {foreign:,} foreign values add {spread(growth_vs_names)} one names-only enumeration to "
  f"the start, where they used to add about {EARLIER_GROWTH_MS / EARLIER_NAMES_MS:.1f}x: the start "
  f"enumerates the key's names once, reads the values named by a drive name each alone and opens "
  f"the marks' key once. The 24 drive entries themselves add {ms(lines_cost)} ms to the start with "
  f"the key empty (their 24 values read, each drive looked for, the lines listed and the window "
  f"shown wide); the crowded start takes {spread(crowded_vs_empty_key)} the start with the key "
  f"empty.\n")
w("### The listing\n")
w("| Measure | Median ms |")
w("|---|---|")
w(f"| Names-only loop: `RegEnumValueW` over every value, names only | {names_ms:.1f} |")
w(f"| Loop over every value with its data | {data_ms:.1f} |")
w(f"| Korvane's listing of the same key (`ListRecordedMappings`) | {list_ms:.1f} |")
w("")
w(f"`bench/listing_bench.cpp`, the three in turn in one process, {len(listing)} rounds: the listing "
  f"costs {spread(list_vs_names)} the names-only loop (and {spread(list_vs_data)} the loop that "
  f"also reads every value's data).\n")
w("## Size\n")
w(f"`korvane.exe` as shipped (static, Release, stripped; the installer, the zip and the MSI "
  f"package carry this file, signed in a release; the signature is not counted, as a real "
  f"certificate's chain and timestamp add 8 to 12 KB that are not the program's): {size:,} bytes ({size / 1024:.0f} KiB), limit 512 KiB (checked by the test "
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
