#!/usr/bin/env bash
# The signing password is read from its file by osslsigncode alone: it is not
# in the cache, in the build's rules (where every command line is written),
# in the signing settings, nor in what signing prints.
# Usage: password_stays_secret.sh <password file> <build tree> <signing.cmake> <sign.cmake>
#          <unsigned korvane.exe> <scratch folder>
set -euo pipefail
password_file="$1" build="$2" settings="$3" sign_script="$4" exe="$5" scratch="$6"
fail() { echo "FAIL: $*" >&2; exit 1; }
password="$(head -n1 "$password_file")"
[ "${#password}" -ge 16 ] || fail "the test password is too short to look for"
rm -rf "$scratch" && mkdir -p "$scratch"
trap 'rm -rf "$scratch"' EXIT

# What signing one file prints, as the build log shows it.
cp "$exe" "$scratch/unsigned.exe"
cmake -DSIGNING="$settings" -DFILE="$scratch/unsigned.exe" -P "$sign_script" >"$scratch/sign.log" 2>&1 ||
  fail "signing failed: $(cat "$scratch/sign.log")"
grep -q 'signed unsigned.exe' "$scratch/sign.log" || fail "signing said nothing: $(cat "$scratch/sign.log")"

places=("$build/CMakeCache.txt" "$settings" "$scratch/sign.log")
# Every rule and command line of the build (the Wine prefixes and binaries aside).
while IFS= read -r -d '' file; do places+=("$file"); done < <(
  find "$build" \( -path "$build/wineprefix*" -o -path "$build/test-signing" \) -prune -o -type f \
    \( -name '*.make' -o -name Makefile -o -name '*.cmake' -o -name '*.txt' -o -name '*.sh' \) -print0)
[ "${#places[@]}" -gt 20 ] || fail "found only ${#places[@]} files to look through"
for place in "${places[@]}"; do
  if grep -qF -- "$password" "$place"; then fail "the password is written in $place"; fi
done
# And the check itself finds a password where one is written.
echo "-pass $password" >"$scratch/planted.make"
grep -qF -- "$password" "$scratch/planted.make" || fail "the search cannot find the password"
echo "PASS: looked through ${#places[@]} files"
