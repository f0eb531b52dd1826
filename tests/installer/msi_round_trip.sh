#!/usr/bin/env bash
# The MSI package under Wine's msiexec, as an organisation deploys it: a silent
# install (files, shortcut, Explorer's command for folders, the programs-list
# entry), the same package again (nothing doubled), a repair of a deleted
# korvane.exe, an upgrade to a newer version built here from the same source
# (the older one goes), a refused downgrade, and a silent removal that leaves
# nothing of Korvane's but the user's start-up values; then an installation
# into a folder of the administrator's choice (INSTALLDIR), upgraded and
# removed there.
# Usage: msi_round_trip.sh <wine emulator script> <wine prefix> <korvane.msi> <shipped korvane.exe>
#          <korvane.wxs> <msi.cmake> <wixl> <msibuild> <scratch folder> [<root.pem>]
set -euo pipefail
emulator="$1" prefix="$2" msi="$3" shipped_exe="$4" wxs="$5" msi_script="$6" wixl="$7" msibuild="$8"
scratch="$9" root="${10:-}"
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

entry_of() { run reg query "$uninstall_root\\$1" /v "$2" 2>/dev/null | tr -d '\r' | awk -v name="$2" '$1 == name { print $3 }'; }
installed_products() {
  local code
  for code in "$product_code" "${newer_code:-}"; do
    [ -n "$code" ] && run reg query "$uninstall_root\\$code" >/dev/null 2>&1 && echo "$code"
  done
  return 0
}

rm -rf "$scratch" && mkdir -p "$scratch"
product_code="$(msi_property "$msi" ProductCode)"
[ -n "$product_code" ] || fail "the package has no product code"
newer_code=""

cleanup() {
  run cmd /c taskkill /f /im korvane.exe >/dev/null 2>&1 || true
  remove_users_drive
  for code in $(installed_products); do msiexec /x "$code" /qn || true; done
  rm -rf "$program_dir" "${msi_shortcuts[@]}" "$export_unix" "$scratch" "$chosen_unix"
  rmdir "$(dirname "$chosen_unix")" 2>/dev/null || true
  run reg delete 'HKLM\Software\Korvane' /f >/dev/null 2>&1 || true
  run reg delete "$verb_key" /f >/dev/null 2>&1 || true
}
chosen_windows='C:\Apps\Korvane'
chosen_unix="$prefix/drive_c/Apps/Korvane"
# Checked before anything is cleaned up: an installation that was there is
# not the test's to remove.
[ ! -e "$program_dir" ] || fail "Korvane is installed before the test"
[ ! -e "$chosen_unix" ] || fail "$chosen_windows is there before the test"
[ -z "$(installed_products)" ] || fail "the package is installed before the test"
trap cleanup EXIT

echo "what the package holds"
[ "$(msi_property "$msi" ALLUSERS)" = 1 ] || fail "the package is not per machine"
# No custom actions: nothing in the package can run code of its own, so it
# cannot touch the users' drives, start-up values or tasks.
if [ -n "$(msiinfo export "$msi" CustomAction | tr -d '\r' | tail -n +4)" ]; then
  fail "the package has custom actions: $(msiinfo export "$msi" CustomAction)"
fi
check_signed "$msi" "$root"

record_users_drive

echo "installing silently"
msiexec /i "$(windows_path "$msi")" /qn || fail "msiexec /i failed"
[ -f "$program_dir/korvane.exe" ] || fail "korvane.exe not installed"
cmp -s "$program_dir/korvane.exe" "$shipped_exe" || fail "the installed korvane.exe is not the shipped one"
check_signed "$program_dir/korvane.exe" "$root"
shortcut=""
for candidate in "${msi_shortcuts[@]}"; do [ -f "$candidate" ] && shortcut="$candidate"; done
[ -n "$shortcut" ] || fail "no Start-menu shortcut"
[ "$(entry_of "$product_code" DisplayName)" = Korvane ] || fail "not in the programs list"
[ "$(entry_of "$product_code" DisplayVersion)" = 2.0.0 ] || fail "the programs list shows another version"
check_folder_verb
check_installed_program_starts

echo "the same package again, then a repair"
msiexec /i "$(windows_path "$msi")" /qn || fail "installing the same package again failed"
[ "$(installed_products)" = "$product_code" ] || fail "installed twice: $(installed_products)"
rm -f "$program_dir/korvane.exe"
# The repair as properties: Wine 8's msiexec refuses /fa, which Windows reads as the same.
msiexec /i "$(windows_path "$msi")" /qn REINSTALL=ALL REINSTALLMODE=vomus || fail "the repair failed"
cmp -s "$program_dir/korvane.exe" "$shipped_exe" || fail "the repair did not bring korvane.exe back"

echo "an upgrade to a newer version"
cmake -DWIXL="$wixl" -DMSIBUILD="$msibuild" -DWXS="$wxs" -DEXE="$shipped_exe" \
  -DICON="$(dirname "$wxs")/../resources/korvane.ico" -DVERSION=2.0.1 -DOUT="$scratch/korvane-2.0.1.msi" \
  -DWORK="$scratch/work" -P "$msi_script" >/dev/null
newer="$scratch/korvane-2.0.1.msi"
newer_code="$(msi_property "$newer" ProductCode)"
[ "$newer_code" != "$product_code" ] || fail "the newer version has the same product code"
[ "$(msi_property "$newer" UpgradeCode)" = "$(msi_property "$msi" UpgradeCode)" ] || fail "the upgrade code changed"
msiexec /i "$(windows_path "$newer")" /qn || fail "installing the newer version failed"
[ "$(installed_products)" = "$newer_code" ] || fail "after the upgrade the programs list holds: $(installed_products)"
[ "$(entry_of "$newer_code" DisplayVersion)" = 2.0.1 ] || fail "the upgrade is not listed as 2.0.1"
[ -f "$program_dir/korvane.exe" ] || fail "korvane.exe gone after the upgrade"
check_folder_verb

echo "a downgrade is refused"
if msiexec /i "$(windows_path "$msi")" /qn; then fail "the older package installed over the newer one"; fi
[ "$(installed_products)" = "$newer_code" ] || fail "the refused downgrade changed what is installed"

echo "removing silently"
msiexec /x "$(windows_path "$newer")" /qn || fail "msiexec /x failed"
[ -z "$(installed_products)" ] || fail "programs-list entry left behind: $(installed_products)"
[ ! -e "$program_dir" ] || fail "left in Program Files: $(ls -A "$program_dir")"
for candidate in "${msi_shortcuts[@]}"; do [ ! -e "$candidate" ] || fail "shortcut left behind: $candidate"; done
check_no_folder_verb
check_users_drive_kept
if run reg query 'HKLM\Software\Korvane' >/dev/null 2>&1; then fail "the remembered folder was left behind"; fi

echo "installed into $chosen_windows"
msiexec /i "$(windows_path "$msi")" "INSTALLDIR=$chosen_windows" /qn || fail "msiexec /i with INSTALLDIR failed"
cmp -s "$chosen_unix/korvane.exe" "$shipped_exe" || fail "korvane.exe is not in $chosen_windows"
[ ! -e "$program_dir" ] || fail "installed under Program Files all the same"
run reg query "$verb_key\\command" /ve | grep -qF "\"$chosen_windows\\korvane.exe\" \"%1\"" ||
  fail "Explorer's command does not start $chosen_windows\\korvane.exe"
echo "upgraded there"
msiexec /i "$(windows_path "$newer")" /qn || fail "upgrading the package in $chosen_windows failed"
[ "$(installed_products)" = "$newer_code" ] || fail "after the upgrade the programs list holds: $(installed_products)"
cmp -s "$chosen_unix/korvane.exe" "$shipped_exe" || fail "the upgrade left $chosen_windows"
[ ! -e "$program_dir" ] || fail "the upgrade went to Program Files"
msiexec /x "$newer_code" /qn || fail "msiexec /x failed"
[ ! -e "$chosen_unix" ] || fail "left in $chosen_windows: $(ls -A "$chosen_unix")"
[ -z "$(installed_products)" ] || fail "programs-list entry left behind: $(installed_products)"
check_no_folder_verb
echo "PASS"
