#!/usr/bin/env bash
# Korvane worked from outside, as a person would, with mouse and keyboard:
# tick a free name in its tick box (the keys then go to the path); minimise
# the folder window (the keys go to the main window and map nothing), close it
# from its minimised caption and tick again: it is back restored, the keys in
# its path; type a
# folder with a trailing backslash, press Enter. With the Run key refusing
# changes, as it does for a standard user, the elevated run cannot record the
# drive either: a message, and no drive, value or line is left. With the key
# open, OK again: the listing line, the Run value and the drive standing for
# the folder are there. Start again: the mapping is listed and the window is
# wide. The remove button without a line warns and leaves the keys on the
# button; in the narrow view the keys reach only the lists. Click the line,
# press the remove button: the value is gone and the name is free again.
# Usage: user_session.sh <wine emulator> <prefix> <korvane.exe> <probe.exe> [<screenshot dir>]
set -euo pipefail
emulator="$1" prefix="$2" korvane="$3" probe="$4" shots="${5:-$(dirname "$korvane")}"
export WINEPREFIX="$prefix" LANG=C.UTF-8 LC_ALL=C.UTF-8
title="Korvane v 2.0 Vista"
folder_title="Выбор директории"
folder_windows='C:\users\Public\Korvane E2E Folder'
folder_unix="$prefix/drive_c/users/Public/Korvane E2E Folder"
log_unix="$prefix/drive_c/users/Public/korvane-e2e-subst.log"
subst_log='C:\users\Public\korvane-e2e-subst.log'

source "$(dirname "${BASH_SOURCE[0]}")/driver.sh"
tab=$'\t'

letter=""
cleanup() {
  probe run-key writable || true
  stop_korvane
  if [ -n "$letter" ]; then
    "$emulator" reg delete "$run_key" /v "$letter" /f </dev/null >/dev/null 2>&1 || true
    probe drive "$letter" && "$emulator" subst "$letter:" /D </dev/null >/dev/null 2>&1 || true
  fi
  rm -rf "$folder_unix" "$log_unix"
}
trap cleanup EXIT

mkdir -p "$folder_unix"
rm -f "$log_unix"
read -r -a free <<<"$(probe free-names)"
letter="${free[0]}"
[ -n "$letter" ] || fail "no free drive name"
[ -z "$(run_value "$letter")" ] || fail "the Run key already has $letter"

echo "start: narrow view, $letter first among the free names"
start_korvane
read -r cx cy width _ <<<"$(probe window "$title")"
[ "$width" -eq 270 ] || fail "first start is $width wide, not 270"
[ "$(control_text ListBox 1 | cut -d'|' -f1)" = "$letter" ] || fail "first free name is not $letter"

echo "tick $letter in its tick box"
read -r l t _ _ <<<"$(control_rect ListBox 1)"
click $((l + 2 + 7)) $((t + 2 + 7))   # the box at the left of the first item
wait_for 'xdotool search --onlyvisible --name "^$folder_title\$" >/dev/null 2>&1'
read -r _ _ width _ <<<"$(probe window "$title")"
[ "$width" -eq 619 ] || fail "ticking did not widen the window ($width)"
# The keys go to the path at once.
wait_for '[ "$(probe focus | cut -f1,3)" = "$folder_title${tab}Edit" ]'

echo "minimise the folder window: the keys go to the main window and map nothing"
probe syscommand "$folder_title" minimize || fail "no folder window to minimise"
wait_for 'probe iconic "$folder_title"'
wait_for '[ "$(probe focus | cut -f1)" = "$title" ]'
xdotool type --delay 30 'C:\windows'
xdotool key Return
[ "$(probe focus | cut -f1)" = "$title" ] || fail "the keys went to '$(probe focus)'"
[ -z "$(run_value "$letter")" ] || fail "keys typed after minimising recorded $letter"
[ -z "$(listing_lines)" ] || fail "keys typed after minimising listed $(listing_lines)"
probe drive "$letter" && fail "keys typed after minimising mapped $letter"
xdotool key Home   # the first free name back in view

echo "close it from its minimised caption, tick $letter again: back restored, keys in the path"
probe syscommand "$folder_title" close || fail "no minimised folder window to close"
wait_for '! xdotool search --onlyvisible --name "^$folder_title\$" >/dev/null 2>&1'
click $((l + 2 + 7)) $((t + 2 + 7))
wait_for 'xdotool search --onlyvisible --name "^$folder_title\$" >/dev/null 2>&1'
if probe iconic "$folder_title"; then fail "the folder window came back minimised"; fi
wait_for '[ "$(probe focus | cut -f1,3)" = "$folder_title${tab}Edit" ]'

echo "a Run key that refuses changes: type the folder with a trailing backslash, press Enter"
probe run-key read-only || fail "could not lock the Run key"
folder_window="$(xdotool search --onlyvisible --name "^$folder_title\$" | head -n1)"
xdotool windowfocus --sync "$folder_window" || true
xdotool type --delay 30 --window "$folder_window" "$folder_windows\\"
xdotool key --window "$folder_window" Return
wait_for 'probe box "$title" >/dev/null'
refusal="$(probe box "$title" | head -n1)"
[ "$refusal" = "Диск $letter: не записан в список автозагрузки, потому что не получены права администратора. Диск не создан." ] ||
  fail "the refusal reads '$refusal'"
import -window root "$shots/e2e-refused.png"
read -r bx by <<<"$(probe box "$title" | tail -n1)"
click "$bx" "$by"
wait_for '! probe box "$title" >/dev/null'
[ -z "$(run_value "$letter")" ] || fail "a Run value was left: $(run_value "$letter")"
wait_for '! probe drive "$letter"'
[ -z "$(listing_lines)" ] || fail "a listing line was left: $(listing_lines)"
xdotool search --onlyvisible --name "^$folder_title\$" >/dev/null || fail "the folder window closed"

echo "the Run key open again: OK once more"
probe run-key writable || fail "could not open the Run key"
read -r ox oy <<<"$(title="$folder_title" control_centre Button 1)"
click "$ox" "$oy"
wait_for '[ -n "$(run_value "$letter")" ]'
expected="subst $letter: \"$folder_windows\""
run_value "$letter" | grep -qF "$expected" || fail "Run value is '$(run_value "$letter")', not '$expected'"
wait_for 'probe drive "$letter"'
target="$(probe target "$letter")"
[[ "$target" == *"$folder_windows" ]] || fail "the drive stands for '$target'"
memo="$(listing_lines)"
[ "$memo" = "  $letter  <=>  $folder_windows" ] || fail "listing shows '$memo'"
wait_for '! xdotool search --onlyvisible --name "^$folder_title\$" >/dev/null 2>&1'
[ "$(grep -cF "$expected" "$log_unix")" -eq 2 ] || fail "subst was not started twice with '$expected'"
grep -qxF "subst $letter: /D" <(tr -d '\r' <"$log_unix") || fail "the refused mapping was not dropped again"
import -window root "$shots/e2e-mapped.png"

echo "close with X and start again"
read -r px py <<<"$(control_centre KorvaneReactiveLabel 1)"
click "$px" "$py"
wait "$korvane_pid" || true
korvane_pid=""
start_korvane
read -r _ _ width _ <<<"$(probe window "$title")"
[ "$width" -eq 619 ] || fail "the second start is $width wide, not 619"
memo="$(listing_lines)"
[ "$memo" = "  $letter  <=> $folder_windows" ] || fail "stored listing shows '$memo'"
import -window root "$shots/e2e-restarted.png"

echo "the remove button without a line: the warning, then the keys are back on the button"
read -r px py <<<"$(control_centre Button 0)"
click "$px" "$py"
wait_for '[ "$(probe focus | cut -f1,2)" = "$title${tab}#32770" ]'
# The keys go to the box now (checked above): Return as the user presses it.
xdotool key Return
wait_for '[ "$(probe focus)" = "$title${tab}KorvaneForm${tab}Button${tab}0" ]'

echo "narrow view: Tab goes between the two lists only, Space removes nothing"
read -r px py <<<"$(control_centre KorvaneReactiveLabel 0)"
click "$px" "$py"
wait_for '[ "$(probe window "$title" | cut -d" " -f3)" -eq 270 ]'
# The focused remove button went out of view: the first list has the focus.
wait_for '[ "$(probe focus | cut -f3,4)" = "ListBox${tab}0" ]'
for next in 1 0 1 0 1 0; do
  xdotool key Tab
  wait_for '[ "$(probe focus | cut -f3,4)" = "ListBox${tab}$next" ]'
done
xdotool key space Return
[ -n "$(run_value "$letter")" ] || fail "a key out of sight removed $letter"
[ "$(listing_lines | wc -l)" -eq 1 ] || fail "the listing lost its line"
read -r px py <<<"$(control_centre KorvaneReactiveLabel 0)"
click "$px" "$py"
wait_for '[ "$(probe window "$title" | cut -d" " -f3)" -eq 619 ]'

echo "click the line, press the remove button"
read -r l t _ _ <<<"$(control_rect Edit 0)"
click $((l + 40)) $((t + 9))
wait_for '[ "$(control_text Edit 1)" = "    $letter" ]'
read -r px py <<<"$(control_centre Button 0)"
click "$px" "$py"
wait_for '[ -z "$(run_value "$letter")" ]'
wait_for '! probe drive "$letter"'
control_text ListBox 1 | tr '|' '\n' | grep -qx "$letter" || fail "$letter is not free again"
if control_text ListBox 0 | tr '|' '\n' | grep -qx "$letter"; then fail "$letter still installed"; fi
read -r _ _ width _ <<<"$(probe window "$title")"
[ "$width" -eq 270 ] || fail "the last removal did not narrow the window ($width)"
import -window root "$shots/e2e-removed.png"
echo "PASS"
