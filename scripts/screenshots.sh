#!/usr/bin/env bash
# Takes the README's screenshots of the three windows on a virtual display:
# docs/screenshots/main.png, folder.png and about.png.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
cd "$KORVANE_ROOT"
ensure_packages "${BUILD_PACKAGES[@]}" "${RUN_PACKAGES[@]}" fonts-wine
ensure_libjpeg
cmake --preset windows -Dlibjpeg-turbo_DIR="$LIBJPEG_PREFIX/lib/cmake/libjpeg-turbo" >/dev/null
cmake --build --preset windows --target korvane e2e_probe subst_double

bin="$KORVANE_ROOT/build/windows"
export WINEPREFIX="$bin/shots-prefix" LANG=C.UTF-8 LC_ALL=C.UTF-8
# Wine's own subst maps nothing: the project's stand-in maps the drives shown.
export KORVANE_SUBST_DOUBLE="$bin/tests/subst_double.exe"
[ -d "$WINEPREFIX" ] && wineserver -k 2>/dev/null || true
mkdir -p docs/screenshots
ensure_caption_font
say "taking screenshots on a virtual display"
xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  set -euo pipefail
  emulator="$1/scripts/wine-run" probe="$2/tests/e2e_probe.exe" korvane="$2/ui/korvane.exe"
  title="Korvane v 2.0 Vista"
  source "$1/tests/e2e/driver.sh"
  # Two recorded drives, so the main window opens in its wide view; mapped
  # as after a log-on, so they stand among the installed letters and are not
  # offered as free names.
  mkdir -p "$WINEPREFIX/drive_c/users/Public/My Photos" "$WINEPREFIX/drive_c/users/Public/Music"
  "$emulator" reg add "$run_key" /v G /t REG_SZ /d "subst G: \"C:\\users\\Public\\My Photos\"" /f >/dev/null
  "$emulator" reg add "$run_key" /v M /t REG_SZ /d "subst M: C:\\users\\Public\\Music" /f >/dev/null
  "$emulator" subst G: "C:\users\Public\My Photos"
  "$emulator" subst M: "C:\users\Public\Music"
  probe drive G || fail "G was not mapped"
  probe drive M || fail "M was not mapped"
  shot() {  # the X window of a Wine window, frame included
    local id; id="$(xdotool search --onlyvisible --name "^$1\$" | head -n1)"
    import -window "$id" "$2"
  }
  start_korvane
  sleep 1  # let the first paint settle before the picture is taken
  shot "$title" docs/screenshots/main.png
  read -r l t _ _ <<<"$(control_rect ListBox 1)"
  click $((l + 9)) $((t + 9))
  wait_for "xdotool search --onlyvisible --name \"^Выбор директории\$\" >/dev/null 2>&1"
  xdotool type --delay 20 "C:\\users\\Public\\Music Library"
  sleep 1
  shot "Выбор директории" docs/screenshots/folder.png
  xdotool key Escape
  read -r x y <<<"$(about_label)"
  click "$x" "$y"
  wait_for "xdotool search --onlyvisible --name \"^О программе\$\" >/dev/null 2>&1"
  sleep 1
  shot "О программе" docs/screenshots/about.png
  stop_korvane
  "$emulator" reg delete "$run_key" /v G /f >/dev/null
  "$emulator" reg delete "$run_key" /v M /f >/dev/null
  wineserver -k
' _ "$KORVANE_ROOT" "$bin"
say "written docs/screenshots/main.png, folder.png, about.png"
