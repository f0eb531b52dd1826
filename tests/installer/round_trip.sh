#!/usr/bin/env bash
# Installs Korvane silently into the test prefix, checks Explorer's command for
# folders (its Russian text read back byte for byte), starts it from where it
# was installed, uninstalls it silently and checks that exactly what the
# installer added is gone again, while the user's drives in the Run key stay.
# Usage: round_trip.sh <wine emulator script> <wine prefix> <installer.exe>
set -euo pipefail
emulator="$1" prefix="$2" installer="$3"
export WINEPREFIX="$prefix"
run() { "$emulator" "$@" </dev/null 2>/dev/null; }

program_dir="$prefix/drive_c/Program Files/Korvane"
shortcut="$prefix/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Korvane.lnk"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Korvane'
run_key='HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Run'
verb_key='HKLM\Software\Classes\Directory\shell\Korvane.MakeDrive'
export_windows='C:\users\Public\korvane-verb.reg'
export_unix="$prefix/drive_c/users/Public/korvane-verb.reg"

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
  rm -rf "$program_dir" "$shortcut" "$export_unix"
  run reg delete "$uninstall_key" /f >/dev/null 2>&1 || true
  run reg delete "$verb_key" /f >/dev/null 2>&1 || true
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

echo "Explorer's command for folders"
# Exported by the registry itself (UTF-16), so that the text is compared as
# stored, not as a console shows it.
rm -f "$export_unix"
run reg export "$verb_key" "$export_windows" /y >/dev/null || fail "no command for folders"
exported="$(iconv -f UTF-16 -t UTF-8 "$export_unix" | tr -d '\r')"
expected_verb="$(cat <<'REG'
[HKEY_LOCAL_MACHINE\Software\Classes\Directory\shell\Korvane.MakeDrive]
"Icon"="C:\\Program Files\\Korvane\\korvane.exe,0"
"MultiSelectModel"="Single"
"MUIVerb"="Сделать диском..."

[HKEY_LOCAL_MACHINE\Software\Classes\Directory\shell\Korvane.MakeDrive\command]
@="\"C:\\Program Files\\Korvane\\korvane.exe\" \"%1\""
REG
)"
# The Russian text as bytes, whatever the locale of this shell.
grep -qF "$(printf '"MUIVerb"="\xd0\xa1\xd0\xb4\xd0\xb5\xd0\xbb\xd0\xb0\xd1\x82\xd1\x8c \xd0\xb4\xd0\xb8\xd1\x81\xd0\xba\xd0\xbe\xd0\xbc..."')" <<<"$exported" ||
  fail "the menu text is not «Сделать диском...»: $(grep MUIVerb <<<"$exported" | od -c | head -n 4)"
diff <(sed '/^$/d' <<<"$expected_verb" | sort) <(grep -v -e '^Windows Registry Editor' -e '^$' <<<"$exported" | sort) ||
  fail "the command for folders is not as expected"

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
if run reg query "$verb_key" >/dev/null 2>&1; then fail "the command for folders was left behind"; fi
if run reg query 'HKLM\Software\Classes\Directory\shell' /s 2>/dev/null | grep -qi korvane; then
  fail "something of Korvane's left under Directory\shell"
fi
run reg query "$run_key" /v W | grep -q 'subst W: C:\\users' || fail "the user's drive entry was removed"
echo "PASS"
