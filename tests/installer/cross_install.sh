#!/usr/bin/env bash
# One installation at a time, tried as an administrator would under Wine: with
# Korvane installed from the MSI package the installer is refused (exit code
# 1638), with Korvane installed by the installer the MSI package is refused;
# each time nothing of the first installation changes and it still works.
# Between the two the machine is moved from one to the other with the commands
# README.md gives, and at the end nothing of Korvane's is left but the user's
# drive, which stayed through all of it.
# Usage: cross_install.sh <wine emulator script> <wine prefix> <installer.exe> <korvane.msi>
#          <shipped korvane.exe>
set -euo pipefail
emulator="$1" prefix="$2" installer="$3" msi="$4" shipped_exe="$5"
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

product_code="$(msi_property "$msi" ProductCode)"
[ -n "$product_code" ] || fail "the package has no product code"
msi_installed() { run reg query "$uninstall_root\\$product_code" >/dev/null 2>&1; }
installer_installed() { run reg query "$installer_uninstall_key" >/dev/null 2>&1; }
installer_uninstaller='C:\Program Files\Korvane\uninstall.exe'
move_windows='C:\users\Public\korvane-move.cmd'
move_unix="$prefix/drive_c/users/Public/korvane-move.cmd"

cleanup() {
  run cmd /c taskkill /f /im korvane.exe >/dev/null 2>&1 || true
  remove_users_drive
  if msi_installed; then msiexec /x "$product_code" /qn || true; fi
  if [ -f "$program_dir/uninstall.exe" ]; then
    run "$installer_uninstaller" /S "_?=C:\\Program Files\\Korvane" || true
  fi
  rm -rf "$program_dir" "${msi_shortcuts[@]}" "$export_unix" "$exit_code_unix" "$move_unix"
  run reg delete "$installer_uninstall_key" /f >/dev/null 2>&1 || true
  run reg delete "$verb_key" /f >/dev/null 2>&1 || true
}
# Checked before anything is cleaned up: an installation that was there is
# not the test's to remove.
[ ! -e "$program_dir" ] || fail "Korvane is installed before the test"
! msi_installed || fail "the package is installed before the test"
! installer_installed || fail "the installer's Korvane is installed before the test"
trap cleanup EXIT

# All that makes up an installation of Korvane, as text: the files under
# Program Files and the shortcuts with their checksums, Explorer's command,
# both kinds of programs-list entry, Windows Installer's own records of
# products and the packages it keeps.
installation_state() {
  (
    cd "$prefix/drive_c"
    find "Program Files/Korvane" windows/Installer -type f 2>/dev/null || true
    find ProgramData/Microsoft/Windows/Start\ Menu/Programs users/*/AppData/Roaming/Microsoft/Windows/Start\ Menu/Programs \
      -iname 'korvane*' 2>/dev/null || true
  ) | sort | while IFS= read -r file; do sha256sum "$prefix/drive_c/$file"; done
  local key
  for key in "$verb_key" "$installer_uninstall_key" "$uninstall_root\\$product_code" \
    'HKLM\Software\Classes\Installer' 'HKLM\Software\Microsoft\Windows\CurrentVersion\Installer'; do
    echo "[$key]"
    run reg query "$key" /s 2>/dev/null | tr -d "\r" | grep -v "^$" || true
  done
}

check_msi_installation() {
  msi_installed || fail "the package's entry is not in the programs list"
  ! installer_installed || fail "the installer's entry is in the programs list"
  cmp -s "$program_dir/korvane.exe" "$shipped_exe" || fail "korvane.exe is not the shipped one"
  [ ! -e "$program_dir/uninstall.exe" ] || fail "the installer's uninstaller is there"
  check_folder_verb
}
check_installer_installation() {
  installer_installed || fail "the installer's entry is not in the programs list"
  ! msi_installed || fail "the package's entry is in the programs list"
  cmp -s "$program_dir/korvane.exe" "$shipped_exe" || fail "korvane.exe is not the shipped one"
  [ -f "$program_dir/uninstall.exe" ] || fail "the installer's uninstaller is missing"
  [ -f "$installer_shortcut" ] || fail "the installer's shortcut is missing"
  check_folder_verb
}
check_nothing_installed() {
  ! msi_installed || fail "the package's entry is left in the programs list"
  ! installer_installed || fail "the installer's entry is left in the programs list"
  [ ! -e "$program_dir" ] || fail "left in Program Files: $(ls -A "$program_dir")"
  check_no_folder_verb
}

record_users_drive

echo "the MSI package installed, then the installer: refused"
msiexec /i "$(windows_path "$msi")" /qn || fail "msiexec /i failed"
check_msi_installation
before="$(installation_state)"
status="$(exit_code_of "$(windows_path "$installer")" /S)"
[ "$status" = 1638 ] || fail "the installer over the package ended with exit code '$status', not 1638"
diff <(echo "$before") <(installation_state) || fail "the refused installer changed the installation"
check_msi_installation
check_installed_program_starts

echo "moved to the installer as README.md says"
msiexec /x "$product_code" /qn || fail "msiexec /x failed"
check_nothing_installed
status="$(exit_code_of "$(windows_path "$installer")" /S)"
[ "$status" = 0 ] || fail "the installer ended with exit code '$status' on a PC without Korvane"
check_installer_installation

echo "the installer's Korvane installed, then the MSI package: refused"
before="$(installation_state)"
status="$(exit_code_of msiexec /i "$(windows_path "$msi")" /qn)"
[ "$status" = 1603 ] || fail "the package over the installer's Korvane ended with exit code '$status', not 1603"
diff <(echo "$before") <(installation_state) || fail "the refused package changed the installation"
check_installer_installation
check_installed_program_starts

echo "moved to the MSI package as README.md says"
printf '%s\r\n' 'start "" /wait "%ProgramFiles%\Korvane\uninstall.exe" /S _?=%ProgramFiles%\Korvane' \
  'del "%ProgramFiles%\Korvane\uninstall.exe"' 'rmdir "%ProgramFiles%\Korvane"' >"$move_unix"
run cmd /c "$move_windows" >/dev/null || fail "the commands to remove the installer's Korvane failed"
rm -f "$move_unix"
check_nothing_installed
msiexec /i "$(windows_path "$msi")" /qn || fail "msiexec /i failed after the installer's Korvane was removed"
check_msi_installation
msiexec /x "$product_code" /qn || fail "msiexec /x failed"
check_nothing_installed
check_users_drive_kept
echo "PASS"
