#!/usr/bin/env bash
# Installs Korvane silently into the test prefix, checks Explorer's command for
# folders (its Russian text read back byte for byte), starts it from where it
# was installed, uninstalls it silently and checks that exactly what the
# installer added is gone again, while the user's drives in the Run key stay.
# Given the test root, the installed korvane.exe and uninstaller must verify
# against it: the uninstaller is signed while makensis writes it.
# Usage: round_trip.sh <wine emulator script> <wine prefix> <installer.exe> [<root.pem>]
set -euo pipefail
emulator="$1" prefix="$2" installer="$3" root="${4:-}"
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

cleanup() {
  run cmd /c taskkill /f /im korvane.exe >/dev/null 2>&1 || true
  remove_users_drive
  if [ -f "$program_dir/uninstall.exe" ]; then
    run "C:\\Program Files\\Korvane\\uninstall.exe" /S "_?=C:\\Program Files\\Korvane" || true
  fi
  rm -rf "$program_dir" "$installer_shortcut" "$export_unix"
  run reg delete "$installer_uninstall_key" /f >/dev/null 2>&1 || true
  run reg delete "$verb_key" /f >/dev/null 2>&1 || true
}
# Checked before anything is cleaned up: an installation that was there is
# not the test's to remove.
[ ! -e "$program_dir" ] || fail "Korvane is installed before the test"
trap cleanup EXIT

echo "installing silently"
run "$installer" /S
[ -f "$program_dir/korvane.exe" ] || fail "korvane.exe not installed"
[ -f "$program_dir/uninstall.exe" ] || fail "no uninstaller"
[ -f "$installer_shortcut" ] || fail "no Start-menu shortcut"
run reg query "$installer_uninstall_key" /v DisplayName | grep -q Korvane || fail "not in the programs list"
run reg query "$installer_uninstall_key" /v UninstallString | grep -qi 'uninstall.exe' || fail "no UninstallString"
check_signed "$program_dir/korvane.exe" "$root"
check_signed "$program_dir/uninstall.exe" "$root"

echo "Explorer's command for folders"
check_folder_verb

echo "starting the installed program"
check_installed_program_starts

record_users_drive

echo "uninstalling silently"
run "C:\\Program Files\\Korvane\\uninstall.exe" /S
# The uninstaller runs from a copy of itself in the temporary folder.
wait_for '[ ! -e "$program_dir" ]'
[ ! -e "$installer_shortcut" ] || fail "shortcut left behind"
if run reg query "$installer_uninstall_key" >/dev/null 2>&1; then fail "programs-list entry left behind"; fi
check_no_folder_verb
check_users_drive_kept
echo "PASS"
