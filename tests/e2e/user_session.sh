#!/usr/bin/env bash
# Korvane worked from outside, as a person would. Tick a free name in its tick
# box (the keys then go to the path); minimise the folder window (the keys go to
# the main window and map nothing), close it from its minimised caption and tick
# again: it is back restored, the keys in its path. From there by the keyboard
# alone: type a folder with a trailing backslash, press Return. With the Run key
# refusing changes, as it does for a standard user, the elevated run cannot
# record the drive either: a box in front says so, Return dismisses it, and no
# drive, value or line is left; the keys are back in the path. With the key
# open, Return again: the listing line, the Run value and the drive standing for
# the folder are there, and the main window has the keys back after subst.
# Tab to the listing, Ctrl+Home, Tab to the remove button, Return: the
# value and the drive are gone and the name is free again. Then with the mouse:
# tick and OK once more (the keys come back to the main window), close with X
# and start again: the mapping is listed and the window is wide. The remove
# button without a line warns and leaves the keys on the button; in the narrow
# view the keys reach only the lists. Click the line, press the remove button:
# all gone again, and the main window still has the keys. subst never had a
# console window.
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
console_unix="$prefix/drive_c/users/Public/korvane-e2e-console.log"
console_log='C:\users\Public\korvane-e2e-console.log'

source "$(dirname "${BASH_SOURCE[0]}")/driver.sh"
tab=$'\t'
# Before a check that keys did nothing: one more key whose effect shows (Tab
# moves the focus away from where it is now) goes through the same input
# after them, so once the focus has moved every key before it was handled.
keys_handled() {
  local before now
  before="$(probe focus)"
  [ -n "$before" ] || fail "no window has the keys"
  xdotool key Tab
  # Another control of the same window: not a moment with no focus at all.
  wait_for 'now="$(probe focus)"; [ "${now%%"$tab"*}" = "${before%%"$tab"*}" ] && [ "$now" != "$before" ]'
}

letter=""
cleanup() {
  probe run-key writable || true
  stop_korvane
  if [ -n "$letter" ]; then
    "$emulator" reg delete "$run_key" /v "$letter" /f </dev/null >/dev/null 2>&1 || true
    probe drive "$letter" && "$emulator" subst "$letter:" /D </dev/null >/dev/null 2>&1 || true
  fi
  rm -rf "$folder_unix" "$log_unix" "$console_unix"
}
trap cleanup EXIT

mkdir -p "$folder_unix"
rm -f "$log_unix" "$console_unix"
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
typed_into="$(probe focus)"
xdotool type --delay 30 'C:\windows'
xdotool key Return
keys_handled
[ "$(probe focus | cut -f1)" = "$title" ] || fail "the keys went to '$(probe focus)'"
[ -z "$(run_value "$letter")" ] || fail "keys typed after minimising recorded $letter"
[ -z "$(listing_lines)" ] || fail "keys typed after minimising listed $(listing_lines)"
probe drive "$letter" && fail "keys typed after minimising mapped $letter"
xdotool key shift+Tab
wait_for '[ "$(probe focus)" = "$typed_into" ]'
xdotool key Home   # the first free name back in view

echo "close it from its minimised caption, tick $letter again: back restored, keys in the path"
probe syscommand "$folder_title" close || fail "no minimised folder window to close"
wait_for '! xdotool search --onlyvisible --name "^$folder_title\$" >/dev/null 2>&1'
click $((l + 2 + 7)) $((t + 2 + 7))
wait_for 'xdotool search --onlyvisible --name "^$folder_title\$" >/dev/null 2>&1'
if probe iconic "$folder_title"; then fail "the folder window came back minimised"; fi
wait_for '[ "$(probe focus | cut -f1,3)" = "$folder_title${tab}Edit" ]'

echo "a Run key that refuses changes: type the folder with a trailing backslash, press Return"
probe run-key read-only || fail "could not lock the Run key"
xdotool type --delay 30 "$folder_windows\\"
xdotool key Return
wait_for 'probe box "$title" >/dev/null'
refusal="$(probe box "$title" | head -n1)"
# The elevated run started, but the key refused it too: a failure, not a declined consent.
[ "$refusal" = "Диск $letter: не записан в список автозагрузки: запуск с правами администратора не удался. Диск не создан." ] ||
  fail "the refusal reads '$refusal'"
# After subst has run twice, the box has the keys.
wait_for '[ "$(probe focus | cut -f1,2)" = "$title${tab}#32770" ]'
import -window root "$shots/e2e-refused.png"
xdotool key Return
wait_for '! probe box "$title" >/dev/null'
wait_for '[ "$(probe focus | cut -f1,3)" = "$folder_title${tab}Edit" ]'
[ -z "$(run_value "$letter")" ] || fail "a Run value was left: $(run_value "$letter")"
wait_for '! probe drive "$letter"'
[ -z "$(listing_lines)" ] || fail "a listing line was left: $(listing_lines)"

echo "the Run key open again: Return once more"
probe run-key writable || fail "could not open the Run key"
xdotool key Return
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
# The keys are back where the name was ticked.
wait_for '[ "$(probe focus)" = "$title${tab}KorvaneForm${tab}ListBox${tab}1" ]'
import -window root "$shots/e2e-mapped.png"

echo "remove it with the keys: Tab to the listing, Ctrl+Home, Tab to the button, Return"
xdotool key Tab
wait_for '[ "$(probe focus | cut -f3,4)" = "Edit${tab}0" ]'
xdotool key ctrl+Home Tab
wait_for '[ "$(probe focus | cut -f3,4)" = "Button${tab}0" ]'
xdotool key Return
wait_for '[ -z "$(run_value "$letter")" ]'
wait_for '! probe drive "$letter"'
wait_for '[ -z "$(listing_lines)" ]'
wait_for 'control_text ListBox 1 | tr "|" "\n" | grep -qx "$letter"'   # free again
# The button went out of view with the last line: the keys are in the first list.
wait_for '[ "$(probe focus)" = "$title${tab}KorvaneForm${tab}ListBox${tab}0" ]'

echo "with the mouse: tick $letter again and press OK (the path is kept)"
read -r l t _ _ <<<"$(control_rect ListBox 1)"
index=$(control_text ListBox 1 | tr '|' '\n' | grep -nx "$letter" | cut -d: -f1)
click $((l + 2 + 7)) $((t + 2 + 7 + (index - 1) * 14))
wait_for 'xdotool search --onlyvisible --name "^$folder_title\$" >/dev/null 2>&1'
read -r ox oy <<<"$(title="$folder_title" control_centre Button 1)"
click "$ox" "$oy"
wait_for '[ -n "$(run_value "$letter")" ]'
wait_for 'probe drive "$letter"'
# After subst the main window is active again, the keys on the name.
wait_for '[ "$(probe focus)" = "$title${tab}KorvaneForm${tab}ListBox${tab}1" ]'

echo "close with X and start again"
read -r px py <<<"$(close_label)"
click "$px" "$py"
wait_for '! kill -0 "$korvane_pid" 2>/dev/null'   # the program ended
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
read -r px py <<<"$(toggle_label)"
click "$px" "$py"
wait_for '[ "$(probe window "$title" | cut -d" " -f3)" -eq 270 ]'
# The focused remove button went out of view: the first list has the focus.
wait_for '[ "$(probe focus | cut -f3,4)" = "ListBox${tab}0" ]'
for next in 1 0 1 0 1 0; do
  xdotool key Tab
  wait_for '[ "$(probe focus | cut -f3,4)" = "ListBox${tab}$next" ]'
done
xdotool key space Return
keys_handled   # the keys now in the other list
[ -n "$(run_value "$letter")" ] || fail "a key out of sight removed $letter"
[ "$(listing_lines | wc -l)" -eq 1 ] || fail "the listing lost its line"
read -r px py <<<"$(toggle_label)"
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
# The lists follow once subst is done.
wait_for 'control_text ListBox 1 | tr "|" "\n" | grep -qx "$letter"'       # free again
wait_for '! control_text ListBox 0 | tr "|" "\n" | grep -qx "$letter"'     # no longer installed
read -r _ _ width _ <<<"$(probe window "$title")"
[ "$width" -eq 270 ] || fail "the last removal did not narrow the window ($width)"
wait_for '[ "$(probe focus | cut -f1,2)" = "$title${tab}KorvaneForm" ]'
import -window root "$shots/e2e-removed.png"

echo "every subst ran without a console window"
runs="$(tr -d '\r' <"$console_unix" | sort | uniq -c | sed 's/^ *//')"
[ "$(grep -c '' "$log_unix")" -ge 5 ] || fail "subst ran only $(grep -c '' "$log_unix") times"
[ "$runs" = "$(grep -c '' "$log_unix") none" ] || fail "subst's consoles: $runs"
echo "PASS"
