# Shared by the installer's and the MSI package's round trips; sourced.
# Expects: emulator (the Wine emulator script) and prefix (its Wine prefix).
export WINEPREFIX="$prefix"
run() { "$emulator" "$@" </dev/null 2>/dev/null; }

program_dir="$prefix/drive_c/Program Files/Korvane"
run_key='HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Run'
uninstall_root='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'
verb_key='HKLM\Software\Classes\Directory\shell\Korvane.MakeDrive'
export_windows='C:\users\Public\korvane-verb.reg'
export_unix="$prefix/drive_c/users/Public/korvane-verb.reg"

fail() { echo "FAIL: $*" >&2; exit 1; }

# The installer's Start-menu shortcut, in the all-users Start menu; the MSI
# package's: Windows Installer puts a per-machine package's shortcut there
# too, Wine 8's msiexec in the installing user's.
installer_shortcut="$prefix/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Korvane.lnk"
msi_shortcuts=("$installer_shortcut"
  "$prefix/drive_c/users/$(id -un)/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Korvane.lnk")
installer_uninstall_key="$uninstall_root\\Korvane"
windows_path() { printf 'Z:%s' "${1//\//\\}"; }
msi_property() { msiinfo export "$1" Property | tr -d '\r' | awk -F'\t' -v name="$2" '$1 == name { print $2 }'; }
msiexec() { "$emulator" msiexec "$@" </dev/null >/dev/null 2>&1; }

# A Windows program's whole exit code, printed (Wine's own exit status keeps
# its low byte only): a batch file waits for the program and prints it.
exit_code_unix="$prefix/drive_c/users/Public/korvane-exit-code.cmd"
exit_code_of() {
  printf '@start "" /wait %%*\r\n@echo exit code %%errorlevel%%\r\n' >"$exit_code_unix"
  local output
  output="$("$emulator" cmd /c 'C:\users\Public\korvane-exit-code.cmd' "$@" </dev/null 2>/dev/null | tr -d '\r')" || true
  rm -f "$exit_code_unix"
  sed -n 's/^exit code \(-\{0,1\}[0-9]\{1,\}\)$/\1/p' <<<"$output" | tail -n1
}

# Polls for a condition, at most about a minute.
wait_for() {
  for _ in $(seq 1 600); do
    if eval "$1"; then return 0; fi
    sleep 0.1
  done
  fail "timed out waiting for: $1"
}

# Explorer's command for folders, exported by the registry itself (UTF-16) so
# that the text is compared as stored, not as a console shows it.
check_folder_verb() {
  rm -f "$export_unix"
  run reg export "$verb_key" "$export_windows" /y >/dev/null || fail "no command for folders"
  local exported expected
  exported="$(iconv -f UTF-16 -t UTF-8 "$export_unix" | tr -d '\r')"
  rm -f "$export_unix"
  expected="$(cat <<'REG'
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
  diff <(sed '/^$/d' <<<"$expected" | sort) <(grep -v -e '^Windows Registry Editor' -e '^$' <<<"$exported" | sort) ||
    fail "the command for folders is not as expected"
}

check_no_folder_verb() {
  if run reg query "$verb_key" >/dev/null 2>&1; then fail "the command for folders was left behind"; fi
  if run reg query 'HKLM\Software\Classes\Directory\shell' /s 2>/dev/null | grep -qi korvane; then
    fail "something of Korvane's left under Directory\\shell"
  fi
}

# Starts the installed korvane.exe and waits for its window.
check_installed_program_starts() {
  "$emulator" "C:\\Program Files\\Korvane\\korvane.exe" </dev/null >/dev/null 2>&1 &
  local started=$!
  wait_for 'xdotool search --onlyvisible --name "^Korvane v 2.0 Vista$" >/dev/null 2>&1'
  run cmd /c taskkill /f /im korvane.exe >/dev/null 2>&1 || true
  wait "$started" || true
}

# A signed file checked against the test root, when the tests were given one.
check_signed() {
  local file="$1" root="$2"
  [ -n "$root" ] || return 0
  osslsigncode verify -CAfile "$root" -in "$file" >/dev/null 2>&1 ||
    fail "$(basename "$file") as installed does not verify against the test root"
}

# A drive the user made, under a letter that has no start-up value yet: no
# uninstaller may remove it. The test removes only the value it made.
users_letter=""
record_users_drive() {
  local letter
  for letter in W V U T; do
    if ! run reg query "$run_key" /v "$letter" >/dev/null 2>&1; then
      users_letter="$letter"
      break
    fi
  done
  [ -n "$users_letter" ] || fail "no free letter among W V U T for the user's drive"
  run reg add "$run_key" /v "$users_letter" /t REG_SZ /d "subst $users_letter: C:\\users" /f >/dev/null
}
check_users_drive_kept() {
  run reg query "$run_key" /v "$users_letter" | grep -q "subst $users_letter: C:\\\\users" ||
    fail "the user's drive entry was removed"
}
remove_users_drive() {
  [ -n "$users_letter" ] || return 0
  run reg delete "$run_key" /v "$users_letter" /f >/dev/null 2>&1 || true
}
