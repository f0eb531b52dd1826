# Drives Korvane from outside under Wine and X: sourced by the end-to-end test
# and the screenshot script. Needs: emulator (the Wine wrapper), probe
# (probe.exe), korvane (korvane.exe), title (the main window's caption);
# subst_log, when set, is where the subst stand-in records its command lines;
# console_log, whether it was started with a console window.

probe() { "$emulator" "$probe" "$@" </dev/null 2>/dev/null | tr -d '\r'; }
fail() { echo "FAIL: $*" >&2; exit 1; }
# Whether a condition came to hold, polled every 0.2 s at most `tries` times
# (300: about a minute).
came_to_hold() {  # condition [tries]
  for _ in $(seq 1 "${2:-300}"); do
    if eval "$1"; then return 0; fi
    sleep 0.2
  done
  return 1
}
wait_for() {  # a condition, polled for at most about a minute
  came_to_hold "$1" || fail "timed out waiting for: $1"
}
korvane_pid=""
start_korvane() {
  KORVANE_SUBST_LOG="${subst_log:-}" KORVANE_SUBST_CONSOLE_LOG="${console_log:-}" \
    "$emulator" "$korvane" </dev/null >/dev/null 2>&1 &
  korvane_pid=$!
  wait_for 'probe window "$title" >/dev/null'
}
stop_korvane() {
  [ -n "$korvane_pid" ] || return 0
  "$emulator" cmd /c taskkill /f /im korvane.exe </dev/null >/dev/null 2>&1 || true
  # Bounded: a Wine process that has not ended in 30 s is killed, not waited for.
  came_to_hold '! kill -0 "$korvane_pid" 2>/dev/null' 150 || kill -9 "$korvane_pid" 2>/dev/null || true
  wait "$korvane_pid" 2>/dev/null || true
  korvane_pid=""
}
# The screen point at the middle of a control: class, n-th of that class.
control_centre() {
  probe controls "$title" | awk -F'\t' -v c="$1" -v n="$2" \
    '$1 == c && $2 == n { split($3, r, " "); printf "%d %d\n", (r[1] + r[3]) / 2, (r[2] + r[4]) / 2 }'
}
control_rect() {
  probe controls "$title" | awk -F'\t' -v c="$1" -v n="$2" '$1 == c && $2 == n { print $3 }'
}
control_text() {
  probe controls "$title" | awk -F'\t' -v c="$1" -v n="$2" '$1 == c && $2 == n { print $4 }'
}
# The lines of the listing (the main window's first text box), one per line.
listing_lines() { control_text Edit 0 | sed 's/\\r\\n/\n/g' | sed '/^$/d'; }
click() { xdotool mousemove --sync "$1" "$2" click 1; }
run_key='HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Run'
run_value() { "$emulator" reg query "$run_key" /v "$1" </dev/null 2>/dev/null | tr -d '\r' | grep -F REG_SZ || true; }

# The labels of the main window have no window of their own: a point of it
# in design pixels (96 DPI) from its client area's corner, as "x y" on the screen.
main_point() {
  local cx cy
  read -r cx cy _ _ <<<"$(probe window "$title")"
  echo "$((cx + $1)) $((cy + $2))"
}
toggle_label() { main_point 227 32; }  # ">>" / "<<"
close_label() { main_point 227 81; }   # "X"
about_label() { main_point 227 129; }  # " !"
