#!/usr/bin/env bash
# The signing password is read from its file by osslsigncode alone: it is not
# in the cache, in the build's rules (where every command line is written),
# in the signing settings, nor in what signing prints. The search is checked
# too: a password written into the places it names is found there.
# Usage: password_stays_secret.sh <password file> <build tree> <signing.cmake> <sign.cmake>
#          <unsigned korvane.exe> <scratch folder inside the build tree>
set -euo pipefail
password_file="$1" build="$2" settings="$3" sign_script="$4" exe="$5" scratch="$6"
fail() { echo "FAIL: $*" >&2; exit 1; }
password="$(head -n1 "$password_file")"
[ "${#password}" -ge 16 ] || fail "the test password is too short to look for"
case "$scratch" in "$build"/*) ;; *) fail "the scratch folder $scratch is not inside $build" ;; esac
rm -rf "$scratch" && mkdir -p "$scratch"
trap 'rm -rf "$scratch"' EXIT

# What signing one file prints, as the build log shows it.
cp "$exe" "$scratch/unsigned.exe"
cmake -DSIGNING="$settings" -DFILE="$scratch/unsigned.exe" -P "$sign_script" >"$scratch/sign.log" 2>&1 ||
  fail "signing failed: $(cat "$scratch/sign.log")"
grep -q 'signed unsigned.exe' "$scratch/sign.log" || fail "signing said nothing: $(cat "$scratch/sign.log")"

# Where the password must not be: the cache, the signing settings, what
# signing printed, and every rule, command line and log of the build (the
# Wine prefixes and the test certificate's own folder aside).
places() {
  printf '%s\0' "$build/CMakeCache.txt" "$settings" "$scratch/sign.log"
  find "$build" \( -path "$build/wineprefix*" -o -path "$build/test-signing" \) -prune -o -type f \
    \( -name '*.make' -o -name Makefile -o -name '*.cmake' -o -name '*.txt' -o -name '*.sh' -o -name '*.log' \) \
    -print0
}
# The places that hold the text, one a line.
holding() { places | xargs -0 grep -lF -- "$1" | sort -u || true; }

count="$(places | tr -cd '\0' | wc -c)"
[ "$count" -gt 20 ] || fail "found only $count files to look through"
found="$(holding "$password")"
[ -z "$found" ] || fail "the password is written in: $found"

# The search finds a password where it looks: in what signing printed, and
# in a rule file of the build tree (the scratch folder is inside it).
echo "-readpass $password" >>"$scratch/sign.log"
echo "sign: -pass $password" >"$scratch/planted.make"
found="$(holding "$password")"
[ "$found" = "$(printf '%s\n' "$scratch/planted.make" "$scratch/sign.log" | sort)" ] ||
  fail "the search did not find the password planted in its places, only: ${found:-nothing}"
echo "PASS: looked through $count files"
