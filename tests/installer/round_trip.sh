#!/usr/bin/env bash
# Installs Korvane silently into the test prefix, starts it from where it was
# installed, uninstalls it silently and checks that exactly what the installer
# added is gone again, while the user's drives in the Run key stay.
# Usage: round_trip.sh <wine emulator script> <wine prefix> <installer.exe>
set -euo pipefail
emulator="$1" prefix="$2" installer="$3"
export WINEPREFIX="$prefix"
run() { "$emulator" "$@" </dev/null 2>/dev/null; }

program_dir="$prefix/drive_c/Program Files/Korvane"
shortcut="$prefix/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Korvane.lnk"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Korvane'
run_key='HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Run'

fail() { echo "FAIL: $*" >&2; exit 1; }
# Polls for a condition, at most about a minute.
wait_for() {
  for _ in $(seq 1 600); do
    if eval "$1"; then return 0; fi
    sleep 0.1
  done
  fail "timed out waiting for: $1"
}
cleanup() {
  run cmd /c taskkill /f /im korvane.exe >/dev/null 2>&1 || true
  run reg delete "$run_key" /v W /f >/dev/null 2>&1 || true
  if [ -f "$program_dir/uninstall.exe" ]; then
    run "C:\\Program Files\\Korvane\\uninstall.exe" /S "_?=C:\\Program Files\\Korvane" || true
  fi
  rm -rf "$program_dir" "$shortcut"
  run reg delete "$uninstall_key" /f >/dev/null 2>&1 || true
}
trap cleanup EXIT

[ ! -e "$program_dir" ] || fail "Korvane is installed before the test"

echo "installing silently"
run "$installer" /S
[ -f "$program_dir/korvane.exe" ] || fail "korvane.exe not installed"
[ -f "$program_dir/uninstall.exe" ] || fail "no uninstaller"
[ -f "$shortcut" ] || fail "no Start-menu shortcut"
run reg query "$uninstall_key" /v DisplayName | grep -q Korvane || fail "not in the programs list"
run reg query "$uninstall_key" /v UninstallString | grep -qi 'uninstall.exe' || fail "no UninstallString"

echo "starting the installed program"
"$emulator" "C:\\Program Files\\Korvane\\korvane.exe" </dev/null >/dev/null 2>&1 &
wait_for 'xdotool search --onlyvisible --name "^Korvane v 2.0 Vista$" >/dev/null 2>&1'
run cmd /c taskkill /f /im korvane.exe >/dev/null 2>&1 || true
wait

# A drive the user made: the uninstaller must leave it alone.
run reg add "$run_key" /v W /t REG_SZ /d 'subst W: C:\users' /f >/dev/null

echo "uninstalling silently"
run "C:\\Program Files\\Korvane\\uninstall.exe" /S
# The uninstaller runs from a copy of itself in the temporary folder.
wait_for '[ ! -e "$program_dir" ]'
[ ! -e "$shortcut" ] || fail "shortcut left behind"
if run reg query "$uninstall_key" >/dev/null 2>&1; then fail "programs-list entry left behind"; fi
run reg query "$run_key" /v W | grep -q 'subst W: C:\\users' || fail "the user's drive entry was removed"
echo "PASS"
