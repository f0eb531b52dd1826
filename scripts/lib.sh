# Shared helpers for the set-up scripts; sourced, not run.
set -euo pipefail

KORVANE_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
KORVANE_CACHE="${KORVANE_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/korvane}"
# The folder's name changes whenever the build flags below change, so that a
# library built with older flags is not used again.
LIBJPEG_PREFIX="$KORVANE_CACHE/libjpeg-turbo-mingw64-small2"

say() { printf '\033[1m== %s\033[0m\n' "$*"; }

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

_apt_updated=0
apt_update_once() {
  if [ "$_apt_updated" -eq 0 ]; then
    say "apt-get update"
    as_root apt-get update -qq
    _apt_updated=1
  fi
}

# Installs the Debian packages that are not installed yet.
ensure_packages() {
  local missing=()
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
  done
  if [ "${#missing[@]}" -gt 0 ]; then
    apt_update_once
    say "installing ${missing[*]}"
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
  fi
}

# libexpat1-dev: the core's tests read the log-on task's XML back with expat.
# nsis makes the installer; wixl and msitools (msibuild) the MSI package;
# osslsigncode signs them when a certificate is given.
BUILD_PACKAGES=(cmake make g++ g++-mingw-w64-x86-64-posix libgtest-dev libexpat1-dev nasm dpkg-dev wine wine64 nsis
  wixl msitools osslsigncode openssl)
# fonts-liberation gives Wine a face with the metrics of Arial, the windows' font.
RUN_PACKAGES=(xvfb xauth xdotool imagemagick fonts-liberation x11-utils)
# The core's tests under the sanitizers and its fuzz targets (libFuzzer).
SANITIZE_PACKAGES=(clang-14 libclang-rt-14-dev)
# The signing tests: a SoftHSM token driven through OpenSSL's PKCS#11 engine,
# filled with pkcs11-tool (opensc); a timestamp authority on loopback (python3).
SIGNING_TEST_PACKAGES=(softhsm2 libengine-pkcs11-openssl opensc python3)

# Debian has no MinGW build of libjpeg, so build the static library from
# Debian's own source package once and keep it outside the source tree.
# Korvane decodes one small picture: the library is built for size, without
# the SIMD code (most of its bulk, and fast only for large pictures), the
# arithmetic coding and the environment look-up, and with the C runtime's own
# stdio, not MinGW's larger replacement. The picture is a baseline JPEG decoded
# whole, to full colour, with the accurate integer transform: the decoder's
# other paths (progressive files, scaled output, colour quantizing, the merged
# upsampling and the two other transforms) are left out of the build.
JPEG_UNUSED_FEATURES='DCT_IFAST|DCT_FLOAT|D_MULTISCAN_FILES|D_PROGRESSIVE|BLOCK_SMOOTHING|IDCT_SCALING|UPSAMPLE_MERGING|QUANT_1PASS|QUANT_2PASS'
ensure_libjpeg() {
  if [ -f "$LIBJPEG_PREFIX/lib/cmake/libjpeg-turbo/libjpeg-turboConfig.cmake" ]; then
    return
  fi
  say "building libjpeg-turbo for MinGW-w64 into $LIBJPEG_PREFIX"
  local sources=/etc/apt/sources.list.d/korvane-deb-src.sources
  if ! grep -rqs '^Types:.*deb-src' /etc/apt/sources.list.d/ && ! grep -qs '^deb-src' /etc/apt/sources.list; then
    say "adding Debian's source packages to apt: $sources (remove it when done, if you like)"
    as_root tee "$sources" >/dev/null <<'SRC'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
    _apt_updated=0
  fi
  apt_update_once
  local work="$LIBJPEG_PREFIX-src"
  rm -rf "$work" && mkdir -p "$work"
  (cd "$work" && apt-get source -qq libjpeg-turbo >/dev/null 2>&1)
  local src
  src="$(find "$work" -maxdepth 1 -mindepth 1 -type d -name 'libjpeg-turbo-*' | head -n1)"
  sed -i -E "s/^#define (($JPEG_UNUSED_FEATURES)_SUPPORTED)\b/#undef \1/" "$src/jmorecfg.h"
  cmake -S "$src" -B "$work/build" -G "Unix Makefiles" \
    -DCMAKE_TOOLCHAIN_FILE="$KORVANE_ROOT/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=MinSizeRel -DENABLE_SHARED=OFF -DWITH_TURBOJPEG=OFF \
    -DWITH_SIMD=OFF -DWITH_ARITH_ENC=OFF -DWITH_ARITH_DEC=OFF \
    -DCMAKE_C_FLAGS="-ffunction-sections -fdata-sections -DNO_GETENV -D__USE_MINGW_ANSI_STDIO=0" \
    -DCMAKE_INSTALL_PREFIX="$LIBJPEG_PREFIX" >/dev/null
  cmake --build "$work/build" -j"$(nproc)" >/dev/null
  cmake --install "$work/build" >/dev/null
  rm -rf "$work"
}

# Wine draws the title-bar buttons with its Marlett font, looked for in the
# prefix's Fonts folder. Debian keeps Wine's own fonts in /usr/share/wine/fonts
# (package fonts-wine) and a new prefix gets none of them, so the buttons come
# out as Marlett's letters "0 1 r". Makes the prefix WINEPREFIX if need be and
# gives it the font; the Wine server is stopped so that the next program sees it.
ensure_caption_font() {
  local fonts="$WINEPREFIX/drive_c/windows/Fonts"
  [ -f "$fonts/marlett.ttf" ] && return
  "$KORVANE_ROOT/scripts/wine-run" cmd /c exit </dev/null >/dev/null 2>&1
  cp /usr/share/wine/fonts/marlett.ttf "$fonts/"
  wineserver -k 2>/dev/null || true
}
